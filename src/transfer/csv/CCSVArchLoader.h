#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class CAktualization;

// Loads one table's CSV export of an older version (the program's single-table CSV format, CCSV) into
// the connected database, in one transaction per file: all of the file or nothing.
//  - readArch: exports of the older Windows version, values by their position in the line;
//  - readDosArch: exports of the DOS version; cemeteries and grave types are numbered by their line,
//    and the grave files (HROBY, HROBYA, HroboveMiesta) hold one lease per line, split into place,
//    contract, lease period and tenant as the DOS conversion splits them.
// A missing file or a table name it does not know writes nothing. Both return the lines written.
class CCSVArchLoader {
public:
    static int readArch(QSqlDatabase db, const QString &filePath, const QString &tbName);
    static int readDosArch(QSqlDatabase db, const QString &filePath, const QString &tbName);
    // One line of a DOS grave file; columns looked up by the names of the header line.
    static void AtualizationHROBYA(CAktualization &conversion, int lineNumber, const QStringList &header,
                                   const QStringList &values);
};
