#pragma once

#include "CBasedConfig.h"
#include "CFieldValidators.h"

#include <QMap>
#include <QString>
#include <array>
#include <optional>
#include <utility>

class TDMDefault;

// What the settings window edits, without the window: the eleven settings of INI/BasedConfig.ini and
// the three payment-method wordings kept in tbEditedFormular, read into one set of values, checked,
// and written back.
//
// - A setting missing from the file reads as its default ("0" days, "False" for a logical one), so a
//   save writes the default back instead of an empty value.
// - A logical box shows what the program's readers make of the text: only the exact "True" is on,
//   except ImportZEO (read strictly: "True" in any letter case or a non-zero number; anything else is
//   off here) and SposPlatNaZml ("True" in any letter case). A save writes "True" or "False".
// - Sections the window does not own (the register login and anything else) stay as they are.
// - Unchecking the register import deletes INI/EOImport.ini, the remembered paths of the DOS import.
class CBaseConfigEditor {
public:
    enum PrintText { SposPlatHotov, SposPlatNaUct, SposPlatHotovNaUct };
    static constexpr int printTextCount = 3;
    // The row's formularMeno.
    static QString printTextName(PrintText text);
    // The longest wording the window takes.
    static constexpr int printTextLength = 200;

    struct Values {
        QString lehotaSplatnost;
        QString tleciaDoba;
        QString importZPelmo;
        QMap<CBasedConfig::Setting, bool> flags; // the eight logical settings
        std::array<QString, printTextCount> printTexts;

        bool flag(CBasedConfig::Setting s) const { return flags.value(s, false); }
        bool operator==(const Values &other) const = default;
    };
    // The field a failed check belongs to.
    enum class Field { None, LehotaSplatnost, TleciaDoba };

    // iniFile: INI/BasedConfig.ini; eoImportIniFile: INI/EOImport.ini.
    CBaseConfigEditor(TDMDefault &dm, QString iniFile, QString eoImportIniFile);

    // The eight logical settings, in the order of the window.
    static const QList<CBasedConfig::Setting> &logicalSettings();

    // The values of the file and of the database. Throws with " >>TFBaseConfig.setBasegConfgiTable".
    Values load() const;

    // Due days: not empty and digits only (message 3, code "03").
    static CFieldCheck checkLehotaSplatnost(const QString &text);
    // Lease years: a whole number above 0 (message 17, code "17").
    static CFieldCheck checkTleciaDoba(const QString &text);
    // Both checks in this order; the first that fails, with its field.
    static std::pair<Field, CFieldCheck> checkBeforeSave(const Values &values);

    // At least one grave type exists: the one-off fee setting may no longer change.
    bool graveTypesExist() const;
    static QString oneOffFeeLockedText();

    // Writes the wordings (one transaction, bound values), then the file, then deletes
    // INI/EOImport.ini when the register import is off. Throws with " >>TFBaseConfig.insertIntoBasedConfig".
    // With loaded (the values the window started from) only the wordings changed since are written, so
    // what another clerk saved meanwhile in the others stays.
    void save(const Values &values, const std::optional<Values> &loaded = std::nullopt) const;

private:
    TDMDefault &m_dm;
    QString m_iniFile;
    QString m_eoImportIniFile;
};
