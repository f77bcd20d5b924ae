#include "CSetup.h"

#include "CDbSchema.h"
#include "CHomeLayout.h"
#include "CKolvaryException.h"
#include "CUserAccounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
const QString usersDatabase = QStringLiteral("Database/DBUsers/DBUsers.add");

std::optional<QString> readHidden(const char *prompt)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios old{};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool ok = bool(std::getline(std::cin, line));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fputs("\n", stderr);
    }
    if (!ok)
        return std::nullopt;
    return QString::fromStdString(line);
}
} // namespace

CSetup::CSetup(QString homePath, QString shippedDataPath) : m_home(std::move(homePath)), m_data(std::move(shippedDataPath))
{
}

QStringList CSetup::run(const PasswordSource &password)
{
    CHomeLayout layout(m_home, m_data.isEmpty() ? CHomeLayout::defaultShippedDataPath() : m_data);
    QStringList created = layout.ensure();
    const QString users = QDir(m_home).filePath(usersDatabase);
    if (QFileInfo::exists(users))
        return created;
    const std::optional<QString> pw = password ? password() : std::nullopt;
    if (!pw || pw->isEmpty())
        throw CKolvaryException(QStringLiteral("Nebolo zadané heslo správcu (admin); databáza používateľov nebola vytvorená."));
    createUsersDatabase(users, *pw);
    created << usersDatabase;
    return created;
}

void CSetup::createUsersDatabase(const QString &path, const QString &adminPassword, int hashIterations)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw CKolvaryException(QStringLiteral("Nedá sa vytvoriť priečinok ") + target.absolutePath());
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
        + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    const QString connection = QStringLiteral("setup_") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(temp);
            if (!db.open())
                throw CKolvaryException(db.lastError().text() + QStringLiteral(" - ") + temp);
            CDbSchema::createUsersDatabase(db);
            CUserAccounts(db, hashIterations).addAdministrator(QStringLiteral("admin"), adminPassword);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        // QFile::rename never replaces an existing file: a database made meanwhile is kept.
        if (QFileInfo::exists(path) || !QFile::rename(temp, path))
            throw CKolvaryException(QStringLiteral("Nedá sa premenovať ") + temp + QStringLiteral(" na ") + path);
    } catch (const std::exception &e) {
        if (QSqlDatabase::contains(connection))
            QSqlDatabase::removeDatabase(connection);
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        QFile::remove(temp + QStringLiteral("-wal"));
        QFile::remove(temp + QStringLiteral("-shm"));
        throw CKolvaryException(CKolvaryException::messageOf(e) + QStringLiteral(" >>CSetup.createUsersDatabase"));
    }
}

std::optional<QString> CSetup::passwordFromEnvironmentOrTerminal()
{
    if (qEnvironmentVariableIsSet("KOLVARY_ADMIN_PASSWORD"))
        return qEnvironmentVariable("KOLVARY_ADMIN_PASSWORD");
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto first = readHidden("Heslo správcu (admin): ");
        if (!first)
            return std::nullopt;
        if (first->isEmpty()) {
            std::fputs("Heslo nesmie byť prázdne.\n", stderr);
            continue;
        }
        const auto second = readHidden("Znova heslo správcu: ");
        if (!second)
            return std::nullopt;
        if (*first == *second)
            return first;
        std::fputs("Heslá sa nezhodujú.\n", stderr);
    }
    return std::nullopt;
}

void CSetup::createRemoteOrganisation(const QString &target, const QString &role)
{
    const int slash = target.indexOf(QLatin1Char('/'));
    const QString hostPort = target.left(slash);
    const QString dbName = slash < 0 ? QString() : target.mid(slash + 1);
    const QString host = hostPort.section(QLatin1Char(':'), 0, 0);
    const int port = hostPort.contains(QLatin1Char(':')) ? hostPort.section(QLatin1Char(':'), 1).toInt() : 5432;
    if (host.isEmpty() || dbName.isEmpty() || port <= 0)
        throw CKolvaryException(QStringLiteral("Cieľ má tvar server[:port]/databáza: ") + target);
    const QString name = QStringLiteral("kolvary_create_remote");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(dbName);
        db.setUserName(role);
        if (!db.open()) {
            const QString why = db.lastError().text();
            QSqlDatabase::removeDatabase(name);
            throw CKolvaryException(QStringLiteral("Pripojenie k databáze %1 na serveri %2 (rola %3) zlyhalo: %4")
                                        .arg(dbName, hostPort, role, why));
        }
        try {
            CDbSchema::createOrganisationDatabase(db);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
