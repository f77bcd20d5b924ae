#pragma once

#include "CDbConnIni.h"

#include <QString>
#include <functional>
#include <optional>

class TDMDefault;

// Selecting and connecting the organisation's database after a sign-in, free of any window: reads
// INI/DBConn.ini, connects TDMDefault (SQLite for "Local", else PostgreSQL), lets the caller show the
// organisation chooser once when that fails and retries, checks the database (a damaged one counts as a
// failed connection and is closed again) and its version against the program's. Fills the organisation's values in CGlobalVar.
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
    // Why the connection failed, or the version message (for the error window), and its code there:
    // "004" for a database that is missing or not chosen, "???" (logged) for one that failed.
    const QString &message() const { return m_message; }
    const QString &messageCode() const { return m_code; }

    // The text shown for a database of another version than the program's.
    static QString versionMessage(const QString &databaseVersion, const QString &appVersion);
    // Home + "Database/" + folder + "/" + user + "_" + suffix, for the seven list index names.
    static void storeIndexFileNames(const QString &homePath, const QString &folder, const QString &userName);

private:
    bool connect(const CDbConnIni::Settings &settings, const Hooks &hooks);
    void applyOrganisation(const CDbConnIni::Settings &settings);
    // Checks the fresh connection; a damaged database is closed again and reported.
    bool checked();
    bool failed(const QString &why);
    void closeQuietly();

    TDMDefault &m_dm;
    QString m_home;
    QString m_message;
    QString m_code;
};
