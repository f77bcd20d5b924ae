#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// "kolvary --setup": lays out the home folder and, when it has none, creates the users' database with
// the administrator account "admin" (rights "111"). The administrator's password is given by the
// person setting up; nothing that exists already is changed.
class CSetup {
public:
    // Asks for the administrator's password; nullopt when none was given.
    using PasswordSource = std::function<std::optional<QString>()>;

    explicit CSetup(QString homePath, QString shippedDataPath = {});

    // Runs the set-up; returns what was created (paths relative to the home). Throws
    // CKolvaryException when something cannot be created or no usable password was given.
    QStringList run(const PasswordSource &password);

    // Creates the users' database at path with the administrator account, through a temporary file
    // renamed into place, so that an interrupted set-up leaves no half-made database.
    static void createUsersDatabase(const QString &path, const QString &adminPassword, int hashIterations = 0);

    // "kolvary --create-remote host[:port]/dbname role": creates the organisation schema in an empty
    // PostgreSQL database. The password comes from the PostgreSQL password file (~/.pgpass, PGPASSFILE).
    static void createRemoteOrganisation(const QString &target, const QString &role);

    // The password from KOLVARY_ADMIN_PASSWORD, else typed twice on the terminal without echo.
    static std::optional<QString> passwordFromEnvironmentOrTerminal();

private:
    QString m_home;
    QString m_data;
};
