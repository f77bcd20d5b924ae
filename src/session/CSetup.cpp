/*
 * Lays out the home folder, makes the users' database with its administrator, creates or updates
 * an organisation's schema on a PostgreSQL server, and fills an organisation's local database with
 * sample data. run() inspects the users' database first and replaces it only when it is missing,
 * empty or damaged. The server operations share withRemoteDatabase(), which probes, asks for a
 * password if needed, connects and hands the open connection to a callback. Qt keeps connections
 * by name, so handles are dropped before a name is unregistered.
 */
#include "CSetup.h"

#include "CDbSchema.h"
#include "CHomeLayout.h"
#include "CKolvaryException.h"
#include "COrganizaciaDatabase.h"
#include "COrganizacie.h"
#include "CPgProbe.h"
#include "CPostgresSchemaUpdate.h"
#include "CSampleTown.h"
#include "CSqlDialect.h"
#include "CUserAccounts.h"
#include "TDMDefault.h"
#include "TDM_AdsUsers.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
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

// SQLite keeps its journal, write-ahead log and shared memory beside the database under these
// suffixes; one left behind could be taken for part of a new database of the same name.
void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Prompts on stderr, which leaves stdout free, and reads one line with the echo off if the input
// is a terminal. An empty line gives an empty string; end of input gives nullopt.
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
    // The echo is restored before the result is looked at, so a failed read does not leave the
    // terminal silent; the newline stands in for the Enter that was not shown.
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

// Returns what was created; remarks go to m_notes, cleared here so that they belong to this run
// alone. The password source is called only once a new users' database is known to be needed.
QStringList CSetup::run(const PasswordSource &password)
{
    m_notes.clear();
    CHomeLayout layout(m_home, m_data.isEmpty() ? CHomeLayout::defaultShippedDataPath() : m_data);
    QStringList created = layout.ensure();
    const QString users = QDir(m_home).filePath(usersDatabase);
    const QString folder = QFileInfo(users).absolutePath();
    if (!QDir().mkpath(folder))
        throw CKolvaryException(QStringLiteral("Nedá sa vytvoriť priečinok ") + folder);
    // One set-up at a time; the lock of a set-up that was killed is taken over, and what it left
    // half-made is removed.
    QLockFile lock(folder + QStringLiteral("/.setup.lock"));
    // Zero switches off expiry by age: a long set-up keeps its lock, while the lock of a process
    // that no longer runs is still recognised.
    lock.setStaleLockTime(0);
    // A timeout of 0 means no waiting. Only a lock held by another set-up stops the run; a failure
    // for another reason goes on unlocked.
    const bool locked = lock.tryLock(0);
    if (!locked && lock.error() == QLockFile::LockFailedError)
        throw CKolvaryException(QStringLiteral("Iná inštalácia (kolvary --setup) práve beží."));
    // Without the lock the folder is read-only: nothing can be removed there, and the check below says so.
    QDir usersDir(folder);
    // The trailing * also catches the journal files of a temporary database, and QDir::Hidden is
    // needed because the names begin with a dot.
    for (const QString &stale : usersDir.entryList({QStringLiteral(".DBUsers.add.*.tmp*")}, QDir::Files | QDir::Hidden)) {
        if (locked && usersDir.remove(stale))
            m_notes << QStringLiteral("Odstránený nedokončený súbor predchádzajúcej inštalácie: ") + usersDir.filePath(stale);
    }

    const TDM_AdsUsers::Inspection state = TDM_AdsUsers::inspect(users);
    switch (state.state) {
    case TDM_AdsUsers::State::Usable:
        return created;
    case TDM_AdsUsers::State::ReadOnly:
        m_notes << QStringLiteral("Databáza používateľov %1 je len na čítanie; prihlásiť sa dá, spravovať používateľov nie. "
                                  "Inštalácia ju nemení.").arg(users);
        return created;
    case TDM_AdsUsers::State::Missing:
    case TDM_AdsUsers::State::Empty:
    case TDM_AdsUsers::State::Damaged:
        break;
    }
    // Asked before the old database is deleted or renamed: without a password it stays as it was.
    const std::optional<QString> pw = password ? password() : std::nullopt;
    if (!pw || pw->isEmpty())
        throw CKolvaryException(QStringLiteral("Nebolo zadané heslo správcu (admin); databáza používateľov nebola vytvorená."));
    if (state.state == TDM_AdsUsers::State::Empty) {
        removeDatabaseFiles(users);
        m_notes << QStringLiteral("Prázdna databáza používateľov %1 bola nahradená novou.").arg(users);
    } else if (state.state == TDM_AdsUsers::State::Damaged) {
        // The damaged file has to leave its name first, since createUsersDatabase() refuses a path
        // that exists.
        const QString aside = setAside(users);
        m_notes << QStringLiteral("Poškodená databáza používateľov (%1) bola odložená ako %2 a nahradená novou.").arg(state.detail, aside);
    }
    createUsersDatabase(users, *pw);
    created << usersDatabase;
    return created;
}

QString CSetup::setAside(const QString &path)
{
    // A new name that nothing holds yet; the file is renamed, never copied over.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".poskodena-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".poskodena-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, aside))
        throw CKolvaryException(QStringLiteral("Poškodenú databázu %1 sa nepodarilo premenovať na %2").arg(path, aside));
    // Its journal files belong to it: they go with it, so the new database starts without them.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !QFile::rename(companion, aside + QLatin1String(suffix)))
            throw CKolvaryException(QStringLiteral("Súbor %1 sa nepodarilo premenovať").arg(companion));
    }
    return aside;
}

// Builds the database completely under a temporary name and renames it at the end, so path never
// shows one without its schema or administrator. A failure removes the temporary files and is
// thrown again with this function's mark.
void CSetup::createUsersDatabase(const QString &path, const QString &adminPassword, int hashIterations)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw CKolvaryException(QStringLiteral("Nedá sa vytvoriť priečinok ") + target.absolutePath());
    // For DBUsers.add the name is .DBUsers.add. followed by 12 hex digits and .tmp, the pattern by
    // which run() finds leftovers; a new form here needs a new filter there.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
        + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    const QString connection = QStringLiteral("setup_") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        {
            // The inner block ends the handle's life before removeDatabase(); otherwise Qt warns
            // that the connection is still in use.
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
        // Still registered when the failure came from inside the block, already gone when the
        // rename failed.
        if (QSqlDatabase::contains(connection))
            QSqlDatabase::removeDatabase(connection);
        removeDatabaseFiles(temp);
        throw CKolvaryException(CKolvaryException::messageOf(e) + QStringLiteral(" >>CSetup.createUsersDatabase"));
    }
}

std::optional<QString> CSetup::passwordFromEnvironmentOrTerminal()
{
    // A variable that is set but empty is returned as it is, without a prompt, and run() then
    // refuses the empty password.
    if (qEnvironmentVariableIsSet("KOLVARY_ADMIN_PASSWORD"))
        return qEnvironmentVariable("KOLVARY_ADMIN_PASSWORD");
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    // An empty entry and a mismatch each use up one of the three tries, while end of input gives
    // up at once.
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

// Runs work on an open connection and closes it whether work returns or throws. Failures to
// connect become a CKolvaryException naming database, server and role; an exception from work goes
// on unchanged.
void CSetup::withRemoteDatabase(const QString &target, const QString &role, const PasswordSource &askPassword,
                                const std::function<void(QSqlDatabase &)> &work)
{
    // The same address form as the connection settings, an IPv6 server in brackets included.
    TDMDefault::RemoteAddress address;
    try {
        address = TDMDefault::parseRemoteAddress(target);
    } catch (const CKolvaryException &) {
        throw CKolvaryException(QStringLiteral("Cieľ má tvar server[:port]/databáza: ") + target);
    }
    const QString &host = address.host;
    const int port = address.port;
    const QString &dbName = address.database;
    const QString hostPort = target.trimmed().section(QLatin1Char('/'), 0, 0);
    const QString failure = QStringLiteral("Pripojenie k databáze %1 na serveri %2 (rola %3) zlyhalo: %4");
    // The server is asked first: one that refuses or never answers is reported before any password is.
    QString password;
    const CPgProbe::Result probe = CPgProbe::probe(host, port, dbName, role, TDMDefault::connectTimeoutSeconds);
    if (probe.outcome == CPgProbe::Outcome::Failed)
        throw CKolvaryException(failure.arg(dbName, hostPort, role, probe.reason));
    if (probe.outcome == CPgProbe::Outcome::NeedsPassword) {
        const std::optional<QString> given = askPassword ? askPassword() : std::nullopt;
        if (!given || given->isEmpty())
            throw CKolvaryException(failure.arg(dbName, hostPort, role,
                                                QStringLiteral("server žiada heslo; zapíšte ho do súboru hesiel PostgreSQL "
                                                               "(~/.pgpass alebo PGPASSFILE) alebo spustite príkaz v termináli")));
        password = *given;
    }
    const QString name = QStringLiteral("kolvary_remote_setup");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(dbName);
        db.setUserName(role);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=kolvary").arg(TDMDefault::connectTimeoutSeconds));
        const bool opened = db.open();
        // Once the connection has been tried the handle no longer needs the password, so work
        // receives it without one.
        db.setPassword(QString());
        if (!opened) {
            QString why = db.lastError().text();
            // The driver's text may quote the password, so it is masked. The test for empty
            // matters: replacing an empty string would put stars between the characters.
            if (!password.isEmpty())
                why.replace(password, QStringLiteral("***"));
            // db is still in scope here, so it is emptied by hand to let go of the connection
            // before the name is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw CKolvaryException(failure.arg(dbName, hostPort, role, why));
        }
        try {
            work(db);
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

void CSetup::createRemoteOrganisation(const QString &target, const QString &role, const PasswordSource &askPassword)
{
    withRemoteDatabase(target, role, askPassword, [](QSqlDatabase &db) { CDbSchema::createOrganisationDatabase(db); });
}

CPostgresSchemaUpdate::Summary CSetup::updateRemoteOrganisation(const QString &target, const QString &role,
                                                                const PasswordSource &askPassword)
{
    // Filled through the reference the callback captures; the callback has run by the time
    // withRemoteDatabase() returns.
    CPostgresSchemaUpdate::Summary summary;
    withRemoteDatabase(target, role, askPassword, [&](QSqlDatabase &db) { summary = CPostgresSchemaUpdate(db).run(); });
    return summary;
}

// Adds to the organisation's existing database, or to one made from the template first. An ICO
// that is not in the list is refused before a database is made.
qint64 CSetup::addSampleData(const QString &ico)
{
    CHomeLayout(m_home, m_data.isEmpty() ? CHomeLayout::defaultShippedDataPath() : m_data).ensure();
    const QString list = QDir(m_home).filePath(QStringLiteral("INI/Organizacie.csv"));
    const std::optional<COrganizacie::Organizacia> org = COrganizacie::find(COrganizacie::load(list), ico);
    if (!org)
        throw CKolvaryException(QStringLiteral("Organizácia s IČO %1 nie je v zozname organizácií %2.").arg(ico, list));
    const COrganizaciaDatabase databases(m_home);
    databases.ensure(ico);
    // The town's own name without the kind of municipality ("Obec Lumenorovo" -> "Lumenorovo").
    QString obec = org->nazov.trimmed();
    // The space belongs to the prefix, so a name such as Obecnice stays whole, while Mesto
    // Lumenorovo becomes Lumenorovo.
    for (const QString &kind : {QStringLiteral("Obec "), QStringLiteral("Mesto ")}) {
        if (obec.startsWith(kind))
            obec = obec.mid(kind.size()).trimmed();
    }
    const QString connection = QStringLiteral("sample_") + QUuid::createUuid().toString(QUuid::Id128);
    qint64 rows = 0;
    // Errors are kept as text and thrown only after the block, when the connection's name has been
    // removed.
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databases.databaseFile(ico));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            try {
                for (const QString &sql : CSqlDialect::of(db).connectionSetup())
                    SqlStatement(sql).exec(db);
                rows = CSampleTown::fill(db, CSampleTown::villageSeed, CSampleTown::village(), {obec, ico, org->kodObce});
            } catch (const std::exception &e) {
                error = CKolvaryException::messageOf(e);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!error.isEmpty())
        throw CKolvaryException(QStringLiteral("Ukážkové údaje sa do databázy organizácie %1 nepridali: %2").arg(ico, error));
    return rows;
}

std::optional<QString> CSetup::serverPasswordFromTerminal()
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    return readHidden("Heslo roly na serveri PostgreSQL: ");
}
