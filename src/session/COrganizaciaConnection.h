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
//
// A remote organisation's server is first asked by a worker thread, within the connection time-out,
// while the caller's event loop runs (the caller shows that it is connecting). A server that cannot be
// reached is said to be so, and the caller is asked to try again or to end: the chooser is not shown
// and INI/DBConn.ini is left as it is, so a failed connection never turns the organisation local.
class COrganizaciaConnection {
public:
    enum class Result { Connected, ConnectionFailed, VersionMismatch, ServerUnreachable };

    struct Hooks {
        // Shows the organisation chooser (it writes INI/DBConn.ini); given the previous ICO.
        std::function<void(const QString &previousIco)> chooseOrganisation;
        // Asks for the password of a remote role that the password file does not hold; nullopt: none.
        std::function<std::optional<QString>(const QString &server, const QString &role)> askPassword;
        // The server is being asked (waiting true) or has answered or given up (false); the caller's
        // event loop runs in between.
        std::function<void(const QString &server, bool waiting)> connecting;
        // The server cannot be reached (the message says which, why and what to do): true to try again,
        // false to end. Without this hook the run ends as unreachable.
        std::function<bool(const QString &message)> serverUnreachable;
    };

    COrganizaciaConnection(TDMDefault &dm, QString homePath);

    Result run(const Hooks &hooks);
    // Why the connection failed, or the version message (for the error window), and its code there:
    // "004" for a database that is missing or not chosen, "???" (logged) for one that failed.
    const QString &message() const { return m_message; }
    const QString &messageCode() const { return m_code; }

    // The text shown for a database of another version than the program's.
    static QString versionMessage(const QString &databaseVersion, const QString &appVersion);
    // The text shown for a server that cannot be reached: which server, why, what to do.
    static QString unreachableMessage(const QString &server, const QString &database, const QString &cause);
    // Home + "Database/" + folder + "/" + user + "_" + suffix, for the seven list index names.
    static void storeIndexFileNames(const QString &homePath, const QString &folder, const QString &userName);

private:
    bool connect(const CDbConnIni::Settings &settings, const Hooks &hooks);
    // Asks the remote server from a worker thread until it answers or the caller ends; false when ended.
    bool reachServer(const CDbConnIni::Settings &settings, const Hooks &hooks);
    void applyOrganisation(const CDbConnIni::Settings &settings);
    // Checks the fresh connection; a damaged database is closed again and reported.
    bool checked();
    bool failed(const QString &why);
    void closeQuietly();

    TDMDefault &m_dm;
    QString m_home;
    QString m_message;
    QString m_code;
    bool m_unreachable = false;
};
