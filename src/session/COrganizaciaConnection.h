#pragma once

#include "CDbConnIni.h"

#include <QString>
#include <functional>
#include <optional>

class TDMDefault;

// Selecting and connecting the organisation's database after a sign-in, free of any window: reads
// INI/DBConn.ini, connects TDMDefault (SQLite for "Local", else PostgreSQL), lets the caller show the
// organisation chooser once when that fails and retries, rebuilds the indexes and checks the database
// version against the program's. Fills the organisation's values in CGlobalVar.
class COrganizaciaConnection {
public:
    enum class Result { Connected, ConnectionFailed, VersionMismatch };

    struct Hooks {
        // Shows the organisation chooser (it writes INI/DBConn.ini); given the previous ICO.
        std::function<void(const QString &previousIco)> chooseOrganisation;
        // Asks for the password of a remote role that the password file does not hold; nullopt: none.
        std::function<std::optional<QString>(const QString &server, const QString &role)> askPassword;
    };

    COrganizaciaConnection(TDMDefault &dm, QString homePath);

    Result run(const Hooks &hooks);
    // Why the connection failed, or the version message (for the error window).
    const QString &message() const { return m_message; }

    // The text shown for a database of another version than the program's.
    static QString versionMessage(const QString &databaseVersion, const QString &appVersion);
    // Home + "Database/" + folder + "/" + user + "_" + suffix, for the seven list index names.
    static void storeIndexFileNames(const QString &homePath, const QString &folder, const QString &userName);

private:
    bool connect(const CDbConnIni::Settings &settings, const Hooks &hooks);
    void applyOrganisation(const CDbConnIni::Settings &settings);

    TDMDefault &m_dm;
    QString m_home;
    QString m_message;
};
