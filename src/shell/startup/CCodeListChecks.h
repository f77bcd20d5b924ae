#pragma once

#include <QString>

class TDMDefault;

// The tests the main window makes before it opens a list or runs a command: are the code lists
// filled, and is a configured residents' register empty. Each count runs on the main connection.
// The Is...Empty tests keep their historical names but answer true when the table HAS rows.
class CCodeListChecks {
public:
    explicit CCodeListChecks(TDMDefault &dm) : m_dm(dm) {}

    bool IsCintorinEmpty();     // Cintorin has a row
    bool IsTypHrobovEmpty();    // TypHrobov has a row
    bool IsUcetPrijemcaEmpty(); // tbUcetPrijemca has a row
    bool IsOrganizaciaEmpty();  // tbOrganizacia has a row
    // All four code lists filled, asked in the order above and stopping at the first empty one.
    bool IsCiselnikyFilled();
    // Cemeteries and grave types filled (what the payment and tenant lists need).
    bool areCemeteriesAndGraveTypesFilled();

    // False only when both files named in INI/EOImport.ini exist and tbEOObyvatelia holds no row:
    // the register is configured but nothing was imported (the caller then shows message 62).
    bool IstbEOObyvatelia(const QString &eoImportIniFile);

private:
    // count(*) of the statement's single column; a failure raises just the failure text.
    qint64 count(const QString &sql, const QString &failureText);

    TDMDefault &m_dm;
};
