#pragma once

#include "CPostgresSchemaUpdate.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// "kolvary --setup": lays out the home folder and, when it has no usable one, creates the users' database
// with the administrator account "admin" (rights "111"). The administrator's password is given by the
// person setting up. A usable database is never changed; an empty one is replaced, a damaged one is
// renamed aside (never overwritten) before the new one is made. Files a killed set-up left are removed.
class CSetup {
public:
    // Asks for the administrator's password; nullopt when none was given.
    using PasswordSource = std::function<std::optional<QString>()>;

    explicit CSetup(QString homePath, QString shippedDataPath = {});

    // Runs the set-up; returns what was created (paths relative to the home). Throws
    // CKolvaryException when something cannot be created or no usable password was given.
    QStringList run(const PasswordSource &password);
    // What the last run repaired or found and left alone, one Slovak sentence each.
    const QStringList &notes() const { return m_notes; }

    // Creates the users' database at path with the administrator account, through a temporary file
    // renamed into place, so that an interrupted set-up leaves no half-made database.
    static void createUsersDatabase(const QString &path, const QString &adminPassword, int hashIterations = 0);

    // "kolvary --create-remote host[:port]/dbname role": creates the organisation schema in an empty
    // PostgreSQL database. A server that refuses or does not answer (within the connection's time-out) is
    // reported as such; a password is asked for only when the server wants one that the PostgreSQL password
    // file (~/.pgpass, PGPASSFILE) does not hold.
    static void createRemoteOrganisation(const QString &target, const QString &role, const PasswordSource &askPassword = {});
    // "kolvary --update-remote host[:port]/dbname role": brings an organisation database on a PostgreSQL
    // server made by an older version up to this one (its functions and indexes, see CPostgresSchemaUpdate);
    // the role must own them. Connects as createRemoteOrganisation does.
    static CPostgresSchemaUpdate::Summary updateRemoteOrganisation(const QString &target, const QString &role,
                                                                   const PasswordSource &askPassword = {});
    // "kolvary --demo-data ICO": lays out the home folder when needed, makes the organisation's local
    // database when it has none and fills it with a sample village (CSampleTown::village()) to try the
    // program on. The organisation must be listed in INI/Organizacie.csv; a database that already holds
    // records is refused and left as it is. Returns the number of rows written; throws CKolvaryException.
    qint64 addSampleData(const QString &ico);

    // The role's password typed on the terminal without echo; nullopt without a terminal.
    static std::optional<QString> serverPasswordFromTerminal();

    // The password from KOLVARY_ADMIN_PASSWORD, else typed twice on the terminal without echo.
    static std::optional<QString> passwordFromEnvironmentOrTerminal();

private:
    static QString setAside(const QString &path);
    // Opens the organisation database named by target as role (asking for a password only when the server
    // wants one the password file does not hold), runs work on it and closes it; a server that refuses or
    // does not answer is reported as such.
    static void withRemoteDatabase(const QString &target, const QString &role, const PasswordSource &askPassword,
                                   const std::function<void(QSqlDatabase &)> &work);

    QString m_home;
    QString m_data;
    QStringList m_notes;
};
