#pragma once

#include "CIniFile.h"

#include <QList>
#include <QString>
#include <optional>

// The program's settings in INI/BasedConfig.ini: one file for all organisations of the
// installation, one section per setting (key "value", except ImportZPelmo with key "adsini").
// Every reader goes through this class, so section names and the reading rule of each setting are
// written down once.
class CBasedConfig {
public:
    enum Setting {
        LehotaSplatnost,     // days from issue to due date of a lease period; missing: 0
        ArchivaciaWithStart, // archive the database when the program ends
        TleciaDoba,          // rest period of a grave in years; missing: none
        OznNeuhrZml,         // mark contracts in arrears in the contract list
        OznPredUkonObd,      // mark contracts whose lease period is about to end
        RucnaSynchUdajov,    // manual synchronisation of the lists
        JednoRazPopl,        // lease fees are one-off amounts
        ImportZEO,           // the residents'-register import is offered
        ImportZPelmo,        // path of the register program's client configuration (key "adsini")
        SposPlatNaZml,       // the payment method is chosen per contract
        UpdateViaInternet,   // start the self-update program after sign-in
        PelmoUserName,       // login to the register program's database
        PelmoPassw,          // its password: a secret, never logged or shown
    };

    // Reads the file (a missing file gives every setting its default).
    explicit CBasedConfig(const QString &fileName = defaultFileName());
    // Home folder + "INI/BasedConfig.ini".
    static QString defaultFileName();

    static QString section(Setting s);
    static QString key(Setting s);
    static bool isLogical(Setting s);
    // The settings the settings window edits, in the order it writes them.
    static const QList<Setting> &windowSettings();
    // Default text of each setting as shipped in data/INI/BasedConfig.ini.
    static QString defaultText(Setting s);

    // The stored text (trimmed), empty when missing.
    QString text(Setting s) const;
    // Stores a text; a logical setting without a value is written "False", so that a save never
    // leaves a value that the strict reading of ImportZEO would refuse. Call save() to write.
    void setText(Setting s, const QString &value);
    void save() const { m_ini.save(); }

    int lehotaSplatnost() const;              // 0 when missing or not a number
    std::optional<int> tleciaDoba() const;    // none when missing or not a number
    bool archivaciaWithStart() const { return exactlyTrue(ArchivaciaWithStart); }
    bool oznNeuhrZml() const { return exactlyTrue(OznNeuhrZml); }
    bool oznPredUkonObd() const { return exactlyTrue(OznPredUkonObd); }
    bool rucnaSynchUdajov() const { return exactlyTrue(RucnaSynchUdajov); }
    bool jednoRazPopl() const { return exactlyTrue(JednoRazPopl); }
    bool updateViaInternet() const { return exactlyTrue(UpdateViaInternet); }
    // "True" in any letter case is on.
    bool sposPlatNaZml() const;
    // Strict logical conversion: "True"/"False" in any letter case or a number (non-zero is on);
    // missing or empty is off. Any other text throws CKolvaryException.
    bool importZEO() const;
    QString importZPelmo() const { return text(ImportZPelmo); }
    void setImportZPelmo(const QString &path) { setText(ImportZPelmo, path); }
    QString pelmoUserName() const { return text(PelmoUserName); }
    QString pelmoPassword() const { return text(PelmoPassw); }

    const CIniFile &ini() const { return m_ini; }

private:
    bool exactlyTrue(Setting s) const { return CIniFile::isTrue(text(s)); }

    CIniFile m_ini;
};
