#include "TDMDefault.h"

#include "CConnectionOwner.h"
#include "CConnectionSettings.h"
#include "CDbFunctions.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CHomeFolder.h"
#include "CIdAllocator.h"
#include "CKolvaryException.h"
#include "CRecordTables.h"
#include "CRefusal.h"
#include "CService.h"
#include "CPgProbe.h"
#include "CSqlDialect.h"
#include "CStatementFailure.h"
#include "CSqliteFile.h"
#include "CWorkingCopies.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QStringConverter>
#include <QThread>
#include <algorithm>
#include <utility>

namespace {

// The text of message 4, with words of our own when the message file is missing.
QString missingDatabaseText()
{
    const QString text = CErrorText::instance().getErrorMsg(4);
    return text.isEmpty() ? QStringLiteral("Databáza organizácie sa nenašla.") : text;
}

// The columns of a real table as the database names them.
QSqlRecord columnsOf(const QSqlDatabase &db, const QString &table)
{
    return SqlStatement(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0")).exec(db).record();
}

QString transactionLogPath()
{
    return CHomeFolder::filePath(QStringLiteral("transactionText.txt"));
}

void writeLog(const QStringList &lines)
{
    const QString path = transactionLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    CService::WriteFile(lines.join(QStringLiteral("\r\n")), path);
}

QString nextConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("TDMDefault_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

TDMDefault::RemoteAddress TDMDefault::parseRemoteAddress(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\[[^\\]]+\\]|[^:/\\s]+)(?::(\\d{1,5}))?/([^/\\s]+)$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    const int port = m.captured(2).isEmpty() ? 5432 : m.captured(2).toInt();
    if (!m.hasMatch() || port < 1 || port > 65535)
        throw CKolvaryException(QStringLiteral("Adresa databázy „%1“ nemá tvar server:port/databáza.").arg(text));
    RemoteAddress t;
    t.host = m.captured(1);
    if (t.host.startsWith(QLatin1Char('[')))
        t.host = t.host.mid(1, t.host.size() - 2);
    t.port = port;
    t.database = m.captured(3);
    return t;
}

TDMDefault::TDMDefault(QObject *parent)
    : QObject(parent), m_connectionName(nextConnectionName()), m_owner(QThread::currentThread())
{
}

TDMDefault::~TDMDefault()
{
    try {
        setDisconnect();
    } catch (...) {
        // Closing the connection releases whatever is left; from a foreign thread nothing is touched.
    }
}

void TDMDefault::requireOwner(const char *operation) const
{
    CConnectionOwner::require(m_owner, m_connectionName, QStringLiteral("TDMDefault.") + QLatin1String(operation));
}

QSqlDatabase TDMDefault::getAdsConnection() const
{
    requireOwner("getAdsConnection");
    // Qt hands a connection only to the thread that made it: the sign-in's thread uses the handle lent to it.
    if (m_signIn && QThread::currentThread() == m_signIn.get())
        return m_signInDb;
    return QSqlDatabase::database(m_connectionName, false);
}

bool TDMDefault::isConnected() const
{
    if (m_signIn && QThread::currentThread() == m_owner)
        return false;
    requireOwner("isConnected");
    return QSqlDatabase::contains(m_connectionName) && getAdsConnection().isOpen();
}

TDMDefault::ConnectTarget TDMDefault::connectionTarget() const
{
    requireOwner("connectionTarget");
    if (!isConnected())
        throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
    return m_target;
}

// ---------------------------------------------------------------------------------------------------------
// Connection

bool TDMDefault::setConnectToDefDB(const QString &fileName, ServerType srTyp, const QString &userName,
                                   const QString &passw)
{
    requireOwner("setConnectToDefDB");
    m_lastConnectError.clear();
    m_lastConnectNeedsPassword = false;
    if (srTyp == ServerType::Local && !QFileInfo(fileName).isFile()) {
        m_lastConnectError = missingDatabaseText();
        throw CKolvaryException(m_lastConnectError);
    }
    try {
        setDisconnect();
        connectTo({fileName, srTyp, userName, passw});
        return true;
    } catch (const std::exception &e) {
        closeConnection();
        m_lastConnectError = CKolvaryException::messageOf(e);
        throw CKolvaryException(QStringLiteral("TDMDefault.setConnectToDefDB ") + CKolvaryException::classNameOf(e)
                                + QStringLiteral(" - ") + m_lastConnectError);
    }
}

bool TDMDefault::setConnectToDefDB2(const QString &fileName, ServerType srTyp, const QString &userName,
                                    const QString &passw)
{
    try {
        return setConnectToDefDB(fileName, srTyp, userName, passw);
    } catch (const std::exception &) {
        return false;
    }
}

void TDMDefault::connectTo(const ConnectTarget &target)
{
    if (target.type == ServerType::Local)
        connectLocal(target.fileName);
    else
        connectRemote(target.fileName, target.userName, target.password);
    m_target = target;
    m_reconnectTarget = target;
    // Kept while the connection object lives, also while it signs in again: what its copies open with.
    CConnectionSettings::note(getAdsConnection(), target.password);
    ++m_generation;
}

QString TDMDefault::typedPasswordOf(const QString &connectionName)
{
    const std::optional<CConnectionSettings> settings = CConnectionSettings::of(connectionName);
    return settings ? settings->password : QString();
}

void TDMDefault::connectLocal(const QString &fileName)
{
    // One file reached by two paths must share one lock file.
    const QString path = QFileInfo(fileName).canonicalFilePath();
    if (!CSqliteFile::hasHeader(path))
        throw CKolvaryException(QStringLiteral("Súbor %1 nie je databáza programu alebo je poškodený (skrátený, prepísaný).").arg(path));
    if (!CSqliteFile::isWritable(path))
        throw CKolvaryException(QStringLiteral("Databáza %1 je len na čítanie (súbor alebo jeho priečinok); program na nej nemôže "
                                               "pracovať. Správca musí upraviť prístupové práva.")
                                    .arg(path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(CSqlDialect(DbEngine::SQLite).driverName(), m_connectionName);
        CConnectionOwner::registerConnection(m_connectionName);
        db.setDatabaseName(path);
        if (!db.open())
            throw CKolvaryException(QStringLiteral("Databázu %1 nemožno otvoriť: %2").arg(path, db.lastError().text()));
    }
    afterOpen(QStringLiteral("Súbor %1").arg(path));
}

void TDMDefault::connectRemote(const QString &target, const QString &role, const QString &passw)
{
    const RemoteAddress t = parseRemoteAddress(target);
    const QString where = QStringLiteral("Databáza „%1“ na serveri %2:%3 (používateľ „%4“)")
                              .arg(t.database, t.host).arg(t.port).arg(role);
    if (passw.isEmpty()) {
        // Asked first, so that a password is asked for only when the server wants one.
        const CPgProbe::Result probe = CPgProbe::probe(t.host, t.port, t.database, role, connectTimeoutSeconds);
        if (probe.outcome != CPgProbe::Outcome::Accepted) {
            m_lastConnectNeedsPassword = probe.outcome == CPgProbe::Outcome::NeedsPassword;
            throw CKolvaryException(QStringLiteral("K databáze „%1“ na serveri %2:%3 sa nedá pripojiť ako používateľ „%4“: %5")
                                        .arg(t.database, t.host).arg(t.port).arg(role,
                                             m_lastConnectNeedsPassword ? QStringLiteral("server žiada heslo") : probe.reason));
        }
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(CSqlDialect(DbEngine::PostgreSQL).driverName(), m_connectionName);
        CConnectionOwner::registerConnection(m_connectionName);
        db.setHostName(t.host);
        db.setPort(t.port);
        db.setDatabaseName(t.database);
        db.setUserName(role);
        // A dropped network sends no word that the session is gone: the keep-alive probes of an idle
        // connection and a limit on unacknowledged data make a statement fail within ten seconds (the
        // connection is then lost and mended) instead of waiting out the system's quarter of an hour. A
        // path that acknowledges and never answers is found by the connection's watch (CSessionCut).
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=kolvary;keepalives=1;keepalives_idle=5;"
                                            "keepalives_interval=2;keepalives_count=2;tcp_user_timeout=10000")
                                 .arg(connectTimeoutSeconds));
        // The password goes to the driver only: the connection object never holds it.
        const bool ok = passw.isEmpty() ? db.open() : db.open(role, passw);
        if (!ok) {
            QString reason = db.lastError().text();
            if (!passw.isEmpty())
                reason.replace(passw, QStringLiteral("***"));
            throw CKolvaryException(QStringLiteral("K databáze „%1“ na serveri %2:%3 sa nedá pripojiť ako používateľ „%4“: %5")
                                        .arg(t.database, t.host).arg(t.port).arg(role, reason.trimmed()));
        }
    }
    afterOpen(where);
}

// Settings of a fresh connection, after the check that it holds the program's database: a file that is
// not one is left exactly as it was.
void TDMDefault::afterOpen(const QString &where)
{
    QSqlDatabase db = getAdsConnection();
    CKeptStatement::markSession(db);
    try {
        SqlStatement(QStringLiteral("SELECT version FROM tbVerzia WHERE 1 = 0")).exec(db);
    } catch (const std::exception &e) {
        throw CKolvaryException(where + QStringLiteral(" nie je databáza programu alebo je poškodená (tabuľka tbVerzia sa nedá čítať): ")
                                + CKolvaryException::messageOf(e));
    }
    for (const QString &sql : CSqlDialect::of(db).connectionSetup())
        SqlStatement(sql).exec(db);
    for (const QString &sql : CSqlDialect::of(db).pageCacheSetup(QFileInfo(db.databaseName()).size()))
        SqlStatement(sql).exec(db);
    CDbFunctions::registerOn(db);
    m_stringsOfNewDBTables = db.tables(QSql::Tables);
    m_locks = CLockService::create(db);
    m_session = {};
    if (const QString identity = CSqlDialect::of(db).sessionIdentity(); !identity.isEmpty()) {
        QSqlQuery q = SqlStatement(identity).exec(db);
        if (q.next())
            m_session = {q.value(0).toLongLong(), q.value(1).toString()};
    }
    m_cut->arm(CSqlDialect::of(db).socketOf(db));
}

void TDMDefault::endLostSession(const QSqlDatabase &db)
{
    const Session lost = m_lostSession;
    m_lostSession = {};
    const QString sql = CSqlDialect::of(db).endOwnSession();
    if (lost.process == 0 || sql.isEmpty())
        return;
    // The locks it holds are taken again right after; a session the server ended already is not found.
    SqlStatement(sql, {lost.process, lost.started}).exec(db);
}

void TDMDefault::setDisconnect()
{
    CConnectionOwner::require(m_owner, QStringLiteral("TDMDefault.setDisconnect"));
    abandonSignIn();
    m_reconnectTarget = {};
    m_book.forgetLost();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    try {
        // A lost session took its locks with it: there is nothing to release.
        if (m_locks && !isConnectionLost())
            unlockAllRecords();
    } catch (const std::exception &e) {
        closeConnection(); // closing releases the locks anyway
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.CreateDefaultConnection"));
    }
    closeConnection();
}

void TDMDefault::closeConnection()
{
    CConnectionOwner::awaitReturn(m_connectionName);
    m_existsQueries.clear();
    m_transactionStatements.clear();
    m_locks.reset();
    m_book.clear();
    m_stringsOfNewDBTables.clear();
    m_target = {};
    CConnectionSettings::forget(m_connectionName);
    m_session = {};
    m_cut->disarm();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
        CConnectionOwner::forget(m_connectionName);
    }
}

bool TDMDefault::isConnectionLost() const
{
    // Signing in again on a thread of its own: lost until it is set up, and asked without waiting.
    if (m_signIn && QThread::currentThread() == m_owner)
        return true;
    requireOwner("isConnectionLost");
    if (!QSqlDatabase::contains(m_connectionName))
        return false;
    const QSqlDatabase db = getAdsConnection();
    if (!m_cut->wasCut() && !CSqlDialect::of(db).isConnectionBroken(db))
        return false;
    // Nothing prepared in the lost session is freed on it any more (a cut socket may not look broken yet).
    CKeptStatement::endSession(db);
    return true;
}

void TDMDefault::reopen(const ConnectTarget &target)
{
    if (!QSqlDatabase::contains(m_connectionName)) {
        m_existsQueries.clear();
        m_transactionStatements.clear();
        m_locks.reset();
        m_target = {};
        connectTo(target);
        CWorkingCopies::restore(getAdsConnection());
        return;
    }
    // The connection object stays and opens a new session: the windows' working tables and models
    // hold it, and the working tables the old session took with it are written back under it.
    CConnectionOwner::awaitReturn(m_connectionName);
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    closeForReopen(db, target);
    if (const QString failure = signIn(db, target); !failure.isEmpty())
        throw CKolvaryException(failure);
    setUpReopened(db, target);
}

void TDMDefault::closeForReopen(QSqlDatabase &db, const ConnectTarget &target)
{
    CKeptStatement::endSession(db);
    m_existsQueries.clear();
    m_transactionStatements.clear();
    m_locks.reset();
    m_target = {};
    if (m_session.process != 0)
        m_lostSession = m_session;
    m_session = {};
    m_cut->disarm();
    db.close();
}

QString TDMDefault::signIn(QSqlDatabase &db, const ConnectTarget &target)
{
    if (target.password.isEmpty() ? db.open() : db.open(target.userName, target.password))
        return {};
    QString reason = db.lastError().text();
    if (!target.password.isEmpty())
        reason.replace(target.password, QStringLiteral("***"));
    return reason.trimmed();
}

void TDMDefault::setUpReopened(QSqlDatabase &db, const ConnectTarget &target)
{
    if (!db.isOpen())
        return;
    prepareSession(db, target);
    adoptSession(target);
}

void TDMDefault::prepareSession(QSqlDatabase &db, const ConnectTarget &target)
{
    try {
        afterOpen(QStringLiteral("Databáza %1").arg(target.fileName));
        endLostSession(db);
        CWorkingCopies::restore(db);
    } catch (const std::exception &) {
        m_locks.reset();
        m_cut->disarm();
        db.close();
        throw;
    }
}

void TDMDefault::adoptSession(const ConnectTarget &target)
{
    m_target = target;
    m_reconnectTarget = target;
    ++m_generation;
}

bool TDMDefault::beginReconnect(QObject *context, std::function<void()> signedIn)
{
    CConnectionOwner::require(m_owner, QStringLiteral("TDMDefault.beginReconnect"));
    m_lastConnectError.clear();
    if (m_signIn)
        return true;
    const ConnectTarget target = m_reconnectTarget;
    if (target.fileName.isEmpty() || target.type != ServerType::Remote || !QSqlDatabase::contains(m_connectionName))
        return false;
    if (isConnected() && !isConnectionLost())
        return false;
    // A list's piece may still run on the lost session (it fails there): the connection is closed
    // only once it is back.
    CConnectionOwner::awaitReturn(m_connectionName);
    m_book.orphanHeld();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    closeForReopen(db, target);
    m_signInTarget = target;
    m_signInError.clear();
    // The client library lets one thread at a time use a connection: this one keeps off it until the
    // sign-in thread gives it back (CConnectionOwner), and asks only this module's flags meanwhile.
    // Whatever needs the connection on this thread before signedIn has run ends the loan itself, so
    // that no statement runs on the new session before its working tables and locks are back.
    // The new session is set up there too (its settings, the working tables the old one held, the locks
    // taken again): on a large town or a slow path that is many round trips the window does not wait for.
    m_signInSetUp = false;
    m_signInDb = db;
    m_signIn.reset(QThread::create([this, db, target]() mutable {
        m_signInError = signIn(db, target);
        if (!m_signInError.isEmpty())
            return;
        try {
            prepareSession(db, target);
            m_book.retakeOrphaned(lockSession());
            m_signInSetUp = true;
        } catch (const std::exception &e) {
            m_signInError = CKolvaryException::messageOf(e);
        }
    }));
    m_signIn->setObjectName(QStringLiteral("SignInAgain"));
    CConnectionOwner::lend(m_connectionName, m_signIn.get(), [this] { completeSignIn(); });
    QObject::connect(m_signIn.get(), &QThread::finished, context, [done = std::move(signedIn)] { done(); }, Qt::QueuedConnection);
    m_signIn->start();
    return true;
}

bool TDMDefault::finishReconnect()
{
    CConnectionOwner::require(m_owner, QStringLiteral("TDMDefault.finishReconnect"));
    completeSignIn();
    return isConnected() && !isConnectionLost();
}

void TDMDefault::completeSignIn()
{
    if (!m_signIn)
        return;
    m_signIn->wait();
    m_signIn.reset();
    m_signInDb = QSqlDatabase();
    CConnectionOwner::giveBack(m_connectionName);
    const ConnectTarget target = std::exchange(m_signInTarget, ConnectTarget{});
    if (!m_signInError.isEmpty() || !m_signInSetUp) {
        m_lastConnectError = m_signInError;
        return;
    }
    adoptSession(target);
}

void TDMDefault::abandonSignIn()
{
    if (!m_signIn)
        return;
    m_signIn->wait();
    m_signIn.reset();
    m_signInDb = QSqlDatabase();
    CConnectionOwner::giveBack(m_connectionName);
    m_signInTarget = {};
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
}

bool TDMDefault::reconnect(bool serverAnswered)
{
    CConnectionOwner::require(m_owner, QStringLiteral("TDMDefault.reconnect"));
    if (m_signIn)
        return finishReconnect();
    requireOwner("reconnect");
    const ConnectTarget target = m_reconnectTarget;
    if (target.fileName.isEmpty())
        return false;
    if (isConnected() && !isConnectionLost())
        return true;
    m_lastConnectError.clear();
    if (target.type == ServerType::Remote && !serverAnswered) {
        // A server that is down or out of reach is asked briefly, so waiting for it does not hold the
        // window up; connecting proper waits the usual time.
        try {
            const RemoteAddress a = parseRemoteAddress(target.fileName);
            const CPgProbe::Result probe = CPgProbe::probe(a.host, a.port, a.database, target.userName, reconnectProbeSeconds);
            if (probe.outcome == CPgProbe::Outcome::Failed) {
                m_lastConnectError = probe.reason;
                return false;
            }
        } catch (const std::exception &e) {
            m_lastConnectError = CKolvaryException::messageOf(e);
            return false;
        }
    }
    m_book.orphanHeld();
    try {
        reopen(target);
    } catch (const std::exception &e) {
        m_lastConnectError = CKolvaryException::messageOf(e);
        return false;
    }
    m_book.retakeOrphaned(lockSession());
    return true;
}

QList<QPair<QString, qint64>> TDMDefault::lostLocks() const
{
    requireOwner("lostLocks");
    return m_book.lost();
}

bool TDMDefault::isLockLost(qint64 id, const QString &tbName) const
{
    requireOwner("isLockLost");
    return m_book.isLost(CRecordTables::canonical(tbName), id);
}

void TDMDefault::refuseWhenLockLost(qint64 id, const QString &tbName) const
{
    if (isLockLost(id, tbName))
        throw CRefusal::lostLock(CRecordTables::canonical(tbName), id);
}

void TDMDefault::refuseWhenConnectionLost() const
{
    if (!isConnectionLost())
        return;
    throw CRefusal::connectionLost();
}

void TDMDefault::writeLockedRow(const std::function<void()> &write)
{
    if (!m_book.anyLost() || m_inTransaction || CSqlDialect::of(getAdsConnection()).inTransaction(getAdsConnection())) {
        write();
        return;
    }
    adsConnTransaction(write);
}

// ---------------------------------------------------------------------------------------------------------
// Tables, version

void TDMDefault::tableExixts()
{
    requireOwner("tableExixts");
    const QStringList present = getAdsConnection().tables(QSql::Tables);
    for (const QString &name : CGlobalVar::getTableNames()) {
        if (!present.contains(name, Qt::CaseInsensitive))
            throw CKolvaryException(QStringLiteral("TDMDefault.tableExixts Neda sa otvorit tabulku : ") + name);
    }
}

void TDMDefault::setReindex(Check kind)
{
    requireOwner("setReindex");
    try {
        QSqlDatabase db = getAdsConnection();
        const CSqlDialect dialect = CSqlDialect::of(db);
        const QString check = kind == Check::Full ? dialect.integrityCheck() : dialect.quickCheck();
        if (!check.isEmpty()) {
            QStringList faults;
            try {
                QSqlQuery q = SqlStatement(check).exec(db);
                while (q.next()) {
                    const QString line = q.value(0).toString();
                    if (line != QLatin1String("ok"))
                        faults << line;
                }
            } catch (const std::exception &e) {
                faults << CKolvaryException::messageOf(e); // a page that cannot even be read
            }
            if (!faults.isEmpty()) {
                // The first few faults say enough; a badly damaged file reports hundreds.
                const qsizetype shown = 5;
                QString list = faults.mid(0, shown).join(QStringLiteral("; "));
                if (faults.size() > shown)
                    list += QStringLiteral("; … (%1 ďalších)").arg(faults.size() - shown);
                throw CKolvaryException(QStringLiteral("Databáza %1 je poškodená (kontrola celistvosti): %2")
                                            .arg(db.databaseName(), list));
            }
        }
        if (kind == Check::Quick)
            return;
        // Only tables whose names the program knows reach the statement. A clerk's role that does not
        // own the tables leaves their indexes to the owner instead of failing the connection.
        QStringList candidates = m_stringsOfNewDBTables;
        const QString rebuildable = dialect.rebuildableTables();
        if (!rebuildable.isEmpty()) {
            candidates.clear();
            QSqlQuery q = SqlStatement(rebuildable).exec(db);
            while (q.next())
                candidates << q.value(0).toString();
        }
        QStringList tables;
        for (const QString &t : std::as_const(candidates)) {
            for (const QString &known : CGlobalVar::getTableNames() + CRecordTables::all()) {
                if (t.compare(known, Qt::CaseInsensitive) == 0 && !tables.contains(known)) {
                    tables << known;
                    break;
                }
            }
        }
        for (const QString &sql : dialect.reindex(tables))
            SqlStatement(sql).exec(db);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.setReindex"));
    }
}

QString TDMDefault::getDatabaseVersion()
{
    requireOwner("getDatabaseVersion");
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT version FROM tbVerzia")).exec(getAdsConnection());
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

bool TDMDefault::isDatabaseVersionCurrent()
{
    return getDatabaseVersion() == CService::GetAppVersion();
}

// ---------------------------------------------------------------------------------------------------------
// Scripts

void TDMDefault::appendToLog(const SqlScript &script)
{
    QStringList lines;
    lines.reserve(script.size());
    for (const SqlStatement &st : script)
        lines << st.toLogText();
    // The lines of adsConnTransaction's statements are written together before it commits, or as it
    // rolls back: one opening of the log per save instead of one per statement.
    if (m_pendingLog)
        *m_pendingLog << lines;
    else
        writeLog(lines);
}

void TDMDefault::writePendingLog()
{
    if (!m_pendingLog)
        return;
    const QStringList lines = *std::exchange(m_pendingLog, std::nullopt);
    if (!lines.isEmpty())
        writeLog(lines);
}

bool TDMDefault::adsConnExecute(const SqlScript &script)
{
    requireOwner("adsConnExecute");
    if (script.isEmpty())
        return true;
    appendToLog(script);
    adsConnTransaction([&] {
        QSqlDatabase db = getAdsConnection();
        for (const SqlStatement &st : script)
            st.exec(db);
    });
    return true;
}

bool TDMDefault::adsConnExecute(const SqlScript &script, const std::function<bool()> &stillFree)
{
    if (script.isEmpty())
        return true;
    bool free = true;
    adsConnTransaction([&] {
        free = stillFree();
        if (!free)
            return; // the empty transaction ends with nothing written
        appendToLog(script);
        QSqlDatabase db = getAdsConnection();
        for (const SqlStatement &st : script)
            st.exec(db);
    });
    return free;
}

void TDMDefault::adsConnTransaction(const std::function<void()> &body)
{
    QSqlDatabase db = getAdsConnection();
    bool open = false;
    try {
        if (!db.isOpen())
            throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
        SqlStatement(CSqlDialect::of(db).beginWriteTransaction()).exec(db);
        open = true;
        m_pendingLog.emplace();
        m_inTransaction = true;
        m_book.forgetWrites();
        const CRecordLockBook::CoveredRows lost = m_book.rowsOfLostLocks(lockSession());
        body();
        m_book.refuseChangedRows(lockSession(), lost);
        // What the body wrote under the held locks is this connection's own: kept once it commits.
        const CRecordLockBook::CoveredRows written = m_book.versionsAfterWrites(lockSession());
        m_inTransaction = false;
        endTransactionStatements();
        // A log that cannot be written rolls the transaction back.
        writePendingLog();
        SqlStatement(QStringLiteral("COMMIT")).exec(db);
        m_book.keepVersions(written);
        m_book.settle(lockSession());
    } catch (const std::exception &e) {
        m_inTransaction = false;
        m_book.forgetWrites();
        endTransactionStatements();
        if (open) {
            CConnectionOwner::awaitReturn(db);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        }
        // A lock whose release the failed transaction refused goes now.
        m_book.settle(lockSession());
        // What ran before the failure is logged as it was before; the failure travels up, not the log's.
        try {
            writePendingLog();
        } catch (const std::exception &) {
        }
        // A refusal wrote nothing and reaches the window as it is.
        if (const auto *refusal = dynamic_cast<const CRefusal *>(&e))
            throw CRefusal(*refusal);
        refuseWhenConnectionLost();
        throw CKolvaryException(CKolvaryException::messageOf(e) + QStringLiteral(" - ") + CKolvaryException::classNameOf(e)
                                + QStringLiteral(" TDMDefault.adsConnExecute"));
    }
}

QSqlQuery TDMDefault::execInTransaction(const SqlStatement &statement)
{
    appendToLog(SqlScript{statement});
    return execCompiled(statement);
}

QSqlQuery TDMDefault::readCompiled(const SqlStatement &statement)
{
    return execCompiled(statement);
}

QSqlQuery TDMDefault::execCompiled(const SqlStatement &statement)
{
    // A save repeats a few texts with other values (a row per place, period, payment), and every save
    // the same texts again: each is compiled once on the connection and kept for the next (compiling a
    // write with the table's triggers costs SQLite more than running it). Other statements than reads
    // and writes of rows (PostgreSQL cannot prepare LOCK or SET) run as they are.
    static const QRegularExpression rowStatement(QStringLiteral("^\\s*(SELECT|INSERT|UPDATE|DELETE|WITH)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (statement.values.isEmpty() && !rowStatement.match(statement.sql).hasMatch())
        return statement.exec(getAdsConnection(), false);
    // The caller's query shares the kept one's result (a copy, not a move: the statement stays kept).
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return m_transactionStatements.exec(getAdsConnection(), statement);
    QT_WARNING_POP
}

void TDMDefault::endTransactionStatements()
{
    // Their results go; the compiled statements stay for the next transaction.
    m_transactionStatements.finishAll();
}

QSqlQuery TDMDefault::getDataSet(const SqlStatement &command)
{
    requireOwner("getDataSet");
    try {
        return command.exec(getAdsConnection(), false);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.getDataSet"));
    }
}

qint64 TDMDefault::allocateId(const QString &tbName, bool lock)
{
    requireOwner("allocateId");
    const QString tb = CRecordTables::checked(tbName);
    bool locked = false;
    qint64 newId = 0;
    try {
        newId = CIdAllocator::allocate(getAdsConnection(), tb, [&](qint64 id, const QVariant &version) {
            newId = id;
            if (lock) {
                // The row was just written: its version is known, nothing to read again.
                if (!m_book.take(lockSession(), tb, id, version, true))
                    throw CKolvaryException(QStringLiteral("Nový záznam %1 v %2 sa nedá zamknúť").arg(id).arg(tb));
                locked = true;
            }
        }, [this](const SqlStatement &st) { return execCompiled(st); });
    } catch (const std::exception &e) {
        if (locked)
            unlockRecords(newId, tb);
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.allocateId"));
    }
    m_id = newId;
    return newId;
}

qint64 TDMDefault::allocateIdInTransaction(const QString &tbName)
{
    const QString tb = CRecordTables::checked(tbName);
    QVariant version;
    const qint64 id = CIdAllocator::allocateInOpenTransaction(getAdsConnection(), tb, &version,
                                                              [this](const SqlStatement &st) { return execCompiled(st); });
    if (!m_book.take(lockSession(), tb, id, version, true))
        throw CKolvaryException(QStringLiteral("Nový záznam %1 v %2 sa nedá zamknúť").arg(id).arg(tb));
    m_id = id;
    return id;
}

// ---------------------------------------------------------------------------------------------------------
// Record locks

// Locks are taken often (10,000 a minute in bulk work), so the existence test stays prepared per table;
// it reads the row's version on the way.
QVariant TDMDefault::rowVersion(const QString &tb, qint64 id)
{
    auto it = m_existsQueries.find(tb);
    if (it == m_existsQueries.end()) {
        const QString version = CSqlDialect::of(getAdsConnection()).rowVersion();
        const SqlStatement exists(QStringLiteral("SELECT ") + version + QStringLiteral(" FROM ") + tb + QStringLiteral(" WHERE ID = ?"),
                                  {id});
        it = m_existsQueries.insert(tb, CKeptStatement(exists.prepare(getAdsConnection()), getAdsConnection()));
    }
    QSqlQuery &q = it->query();
    q.bindValue(0, id);
    if (!q.exec())
        throw CKolvaryException(CStatementFailure::withoutValues(q.lastError().text()) + QStringLiteral(" - ") + q.lastQuery());
    QVariant version;
    if (q.next())
        version = q.value(0).isNull() ? QVariant(QString()) : QVariant(q.value(0).toString());
    q.finish();
    return version;
}

bool TDMDefault::lockRecords(qint64 id, const QString &tbName)
{
    requireOwner("lockRecords");
    int step = 1;
    try {
        const QString tb = CRecordTables::checked(tbName);
        if (!m_locks)
            throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
        step = 2;
        const QVariant version = rowVersion(tb, id);
        if (!version.isValid())
            return false;
        step = 3;
        return m_book.take(lockSession(), tb, id, version, false);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.lockRecords -riadok") + QString::number(step));
    }
}

bool TDMDefault::unlockRecords(qint64 id, const QString &tbName)
{
    requireOwner("unlockRecords");
    try {
        return m_book.release(lockSession(), CRecordTables::canonical(tbName), id);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.unlockRecords"));
    }
}

void TDMDefault::unlockEveryListing(const QList<QPair<QString, qint64>> &records)
{
    requireOwner("unlockEveryListing");
    try {
        QList<CRecordLockBook::Record> canonical;
        for (const auto &[tb, id] : records)
            canonical << qMakePair(CRecordTables::canonical(tb), id);
        m_book.releaseEveryListing(lockSession(), canonical);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.unlockRecords"));
    }
}

bool TDMDefault::unlockAllRecords()
{
    requireOwner("unlockAllRecords");
    try {
        return m_book.releaseAll(lockSession());
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.unlockRecords"));
    }
}

quint64 TDMDefault::openLockScope()
{
    requireOwner("openLockScope");
    return m_book.openScope();
}

void TDMDefault::closeLockScope(quint64 scope)
{
    requireOwner("closeLockScope");
    try {
        m_book.closeScope(lockSession(), scope);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.unlockRecords"));
    }
}

void TDMDefault::unlockInScope(quint64 scope, qint64 id, const QString &tbName)
{
    requireOwner("unlockInScope");
    try {
        m_book.releaseScope(lockSession(), scope, qMakePair(CRecordTables::canonical(tbName), id));
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.unlockRecords"));
    }
}

QList<RlockedtbNameID> TDMDefault::lockTableList() const
{
    requireOwner("lockTableList");
    return m_book.held();
}

bool TDMDefault::holdsLock(qint64 id, const QString &tbName) const
{
    requireOwner("holdsLock");
    return m_book.isHeld(CRecordTables::canonical(tbName), id);
}

CRecordLockBook::Session TDMDefault::lockSession()
{
    return {m_locks.get(), CSqlDialect::of(getAdsConnection()), m_stringsOfNewDBTables, [this](const SqlStatement &st) { return execCompiled(st); },
            [this] { return isConnectionLost(); }};
}

bool TDMDefault::isLockedRecord(qint64 id, const QString &tbName)
{
    requireOwner("isLockedRecord");
    try {
        const QString tb = CRecordTables::checked(tbName);
        if (!m_locks)
            throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
        return m_locks->isLocked(CRecordTables::number(tb), id);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.isLockedRecord"));
    }
}

bool TDMDefault::tryUseAlone()
{
    requireOwner("tryUseAlone");
    if (!m_locks)
        throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
    return m_locks->tryUseAlone();
}

void TDMDefault::endUseAlone()
{
    requireOwner("endUseAlone");
    if (m_locks)
        m_locks->endUseAlone();
}

bool TDMDefault::isLockedRecordInDataSet(QSqlQuery &ds, const QString &tbName)
{
    requireOwner("isLockedRecordInDataSet");
    try {
        const QString tb = CRecordTables::checked(tbName);
        if (!m_locks)
            throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
        if (!ds.isActive())
            throw CKolvaryException(QStringLiteral("Dataset nie je otvorený."));
        const int col = ds.record().indexOf(QStringLiteral("ID"));
        if (col < 0)
            throw CKolvaryException(QStringLiteral("Dataset nemá stĺpec ID."));
        // The IDs are read first: a PostgreSQL connection runs no other statement while it streams a result.
        const bool scrollable = !ds.isForwardOnly();
        if (scrollable)
            ds.seek(QSql::BeforeFirstRow);
        QList<qint64> ids;
        while (ds.next())
            ids << ds.value(col).toLongLong();
        const int table = CRecordTables::number(tb);
        for (int row = 0; row < ids.size(); ++row) {
            if (m_locks->isLocked(table, ids[row])) {
                if (scrollable)
                    ds.seek(row);
                return true;
            }
        }
        return false;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.isLockedRecordInDataSet"));
    }
}

void TDMDefault::noteOwnWrite(qint64 id, const QString &tb)
{
    // The row's new version is this connection's own: a lock taken again after a lost connection
    // compares with it, not with the version before the save. Inside adsConnTransaction it is read at
    // its end and kept once it commits: a rolled-back write leaves the versions as they were.
    m_book.noteWrite(tb, id);
    if (!m_inTransaction)
        m_book.keepVersions(m_book.versionsAfterWrites(lockSession()));
}

void TDMDefault::insertintoLockedRecord(const QSqlRecord &workingRow, qint64 id, const QString &tbName)
{
    requireOwner("insertintoLockedRecord");
    try {
        const QString tb = CRecordTables::checked(tbName);
        m_book.requireHeld(tb, id);
        writeLockedRow([&] {
            QSqlDatabase db = getAdsConnection();
            const QSqlRecord real = columnsOf(db, tb);
            QStringList sets;
            QVariantList values;
            for (int i = 0; i < real.count(); ++i) {
                const QString name = real.fieldName(i);
                if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    continue;
                const int w = workingRow.indexOf(name);
                if (w < 0)
                    continue; // a column of the older layout that the working table does not carry
                sets << name + QStringLiteral(" = ?");
                values << workingRow.value(w);
            }
            if (sets.isEmpty())
                throw CKolvaryException(QStringLiteral("Pracovný riadok nemá žiadny stĺpec tabuľky %1.").arg(tb));
            values << id;
            // A table's text is the same at every write: compiled once on the connection.
            QSqlQuery q = execCompiled(SqlStatement(QStringLiteral("UPDATE ") + tb + QStringLiteral(" SET ")
                                                        + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID = ?"),
                                                    values));
            if (q.numRowsAffected() != 1)
                throw CKolvaryException(QStringLiteral("Záznam %1 tabuľky %2 neexistuje.").arg(id).arg(tb));
            noteOwnWrite(id, tb);
        });
    } catch (const CRefusal &) {
        throw;
    } catch (const std::exception &e) {
        refuseWhenConnectionLost();
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.insertintoLockedRecord"));
    }
}

void TDMDefault::insertIntoLockedRecordByField(const QString &field, const QVariant &value, qint64 id,
                                               const QString &tbName)
{
    requireOwner("insertIntoLockedRecordByField");
    try {
        const QString tb = CRecordTables::checked(tbName);
        m_book.requireHeld(tb, id);
        writeLockedRow([&] {
            QSqlDatabase db = getAdsConnection();
            const QSqlRecord real = columnsOf(db, tb);
            const int col = real.indexOf(field);
            if (col < 0 || field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                throw CKolvaryException(QStringLiteral("Tabuľka %1 nemá stĺpec %2.").arg(tb, field));
            QSqlQuery q = SqlStatement(QStringLiteral("UPDATE ") + tb + QStringLiteral(" SET ") + real.fieldName(col)
                                           + QStringLiteral(" = ? WHERE ID = ?"),
                                       {value, id})
                              .exec(db);
            if (q.numRowsAffected() != 1)
                throw CKolvaryException(QStringLiteral("Záznam %1 tabuľky %2 neexistuje.").arg(id).arg(tb));
            noteOwnWrite(id, tb);
        });
    } catch (const CRefusal &) {
        throw;
    } catch (const std::exception &e) {
        refuseWhenConnectionLost();
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.insertIntoLockedRecordByField"));
    }
}
