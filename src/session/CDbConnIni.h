#pragma once

#include <QString>

// INI/DBConn.ini: the organisation database to connect to.
//   [ConnectPath]   Value = the organisation's folder (local), or host:port/dbname (remote)
//   [connectioType] value = "Local" for the local SQLite database; anything else is remote (PostgreSQL)
//   [userName]      Value = the database role of a remote set-up
//   [ICO]           value = the organisation's ICO of a remote set-up
// A [passw] value is never read: the password of a remote set-up comes from the PostgreSQL password
// file (~/.pgpass or PGPASSFILE) or is asked for when connecting.
class CDbConnIni {
public:
    struct Settings {
        QString connectPath;
        QString connectionType;
        QString userName;
        QString ico; // [ICO] of the file (remote set-ups)

        // Only the exact text "Local" selects the local database.
        bool isLocal() const { return connectionType == QStringLiteral("Local"); }
        // The organisation's ICO: the last path component of a local ConnectPath, [ICO] of a remote one.
        QString organisationIco() const;
        // Local: ConnectPath + "/" + ICO + ".add".
        QString localDatabaseFile() const;
    };

    // Home folder + "INI/DBConn.ini".
    static QString defaultFileName();
    static bool exists(const QString &fileName = defaultFileName());
    // Missing values read as empty; connectioType defaults to a single space.
    static Settings read(const QString &fileName = defaultFileName());
    // Records the local set-up of an organisation's folder, as the organisation chooser does; the
    // [ICO] of a remote set-up is removed and the password is written empty.
    static void writeLocal(const QString &organisationFolder, const QString &fileName = defaultFileName());
    static void remove(const QString &fileName = defaultFileName());

    // Last path component, "/" or "\" separated, of a path without a trailing separator.
    static QString lastPathComponent(const QString &path);
};
