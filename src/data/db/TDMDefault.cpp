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

// The rows a record's lock stands for besides its own: what an editor holding it writes with it (a
// period's window its payments, the contract window the contract's places, periods, notice, payments
// and deceased, a place's window its deceased). Each condition takes the locked record's ID.
struct Dependents {
    const char *table;
    const char *where;
    const char *through = nullptr; // the table the condition reads besides the dependent one
};
QList<Dependents> coveredBy(const QString &lockedTable)
{
    if (lockedTable == QLatin1String("Zmluva"))
        return {{"HroboveMiesta", "ZmluvaID = ?"},
                {"Lehota", "ZmluvaID = ?"},
                {"Vypoved", "ZmlID = ?"},
                {"PlatobneUdaje", "LehotaID IN (SELECT ID FROM Lehota WHERE ZmluvaID = ?)", "Lehota"},
                {"Zosnuly", "HroboveMiestoID IN (SELECT ID FROM HroboveMiesta WHERE ZmluvaID = ?)", "HroboveMiesta"}};
    if (lockedTable == QLatin1String("HroboveMiesta"))
        return {{"Zosnuly", "HroboveMiestoID = ?"}};
    if (lockedTable == QLatin1String("Lehota"))
        return {{"PlatobneUdaje", "LehotaID = ?"}};
    return {};
}

// Message 53 for a record whose lock went with the old session and that another clerk took or wrote.
CRefusal lostLockRefusal(const QString &table, qint64 id)
{
    return CRefusal::lostLock(table, id);
}

// One row a lock stands for, as RlockedtbNameID::versions lists it.
QString versionLine(const QString &table, qint64 id, const QVariant &version)
{
    return table + QLatin1Char(':') + QString::number(id) + QLatin1Char(':') + version.toString();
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
    m_orphanedLocks.clear();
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
    m_lockTableList.clear();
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
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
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
    m_target = target;
    m_reconnectTarget = target;
    ++m_generation;
}

void TDMDefault::orphanHeldLocks()
{
    // The old session's locks wait, with the versions of the rows they stand for, for the new connection.
    for (const RlockedtbNameID &e : std::as_const(m_lockTableList)) {
        for (const qint64 id : e.idList) {
            OrphanedLock &o = m_orphanedLocks[qMakePair(e.tb, id)];
            ++o.listings;
            o.versions = e.versions.value(id);
            o.pending = true;
        }
    }
    m_lockTableList.clear();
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
    orphanHeldLocks();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    closeForReopen(db, target);
    m_signInTarget = target;
    m_signInError.clear();
    // The client library lets one thread at a time use a connection: this one keeps off it until the
    // sign-in thread gives it back (CConnectionOwner), and asks only this module's flags meanwhile.
    // Whatever needs the connection on this thread before signedIn has run ends the loan itself, so
    // that no statement runs on the new session before its working tables and locks are back.
    m_signIn.reset(QThread::create([this, db, target]() mutable { m_signInError = signIn(db, target); }));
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
    CConnectionOwner::giveBack(m_connectionName);
    const ConnectTarget target = std::exchange(m_signInTarget, ConnectTarget{});
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!m_signInError.isEmpty()) {
        m_lastConnectError = m_signInError;
        return;
    }
    try {
        setUpReopened(db, target);
    } catch (const std::exception &e) {
        m_lastConnectError = CKolvaryException::messageOf(e);
        return;
    }
    retakeOrphanedLocks();
}

void TDMDefault::abandonSignIn()
{
    if (!m_signIn)
        return;
    m_signIn->wait();
    m_signIn.reset();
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
    orphanHeldLocks();
    try {
        reopen(target);
    } catch (const std::exception &e) {
        m_lastConnectError = CKolvaryException::messageOf(e);
        return false;
    }
    retakeOrphanedLocks();
    return true;
}

void TDMDefault::retakeOrphanedLocks()
{
    // Taken again only over the very rows locked: a record another clerk locked and saved meanwhile,
    // or one of whose rows (a payment of its period, a deceased of its place, a place) another clerk
    // wrote, added or removed from its own window, reads otherwise, and its lock stays lost even when
    // that clerk has let it go: a save would write the window's older copies over them.
    for (auto it = m_orphanedLocks.begin(); it != m_orphanedLocks.end();) {
        OrphanedLock &o = it.value();
        if (!o.pending) {
            ++it;
            continue;
        }
        o.pending = false;
        const QString &tb = it.key().first;
        const qint64 id = it.key().second;
        // Locked first, then compared: a clerk who wrote the row between a comparison and the lock
        // would otherwise have his save overwritten.
        const int table = CRecordTables::number(tb);
        bool locked = false;
        bool taken = false;
        try {
            locked = m_locks->tryLock(table, id);
            if (locked) {
                const QStringList now = coveredRowVersions(tb, id);
                taken = !now.isEmpty() && now == o.versions;
            }
            if (locked && !taken)
                m_locks->unlock(table, id);
        } catch (const std::exception &) {
            taken = false;
            if (locked) {
                try {
                    m_locks->unlock(table, id);
                } catch (const std::exception &) {
                    // The connection failed again: its locks went with it.
                }
            }
        }
        if (!taken) {
            ++it;
            continue;
        }
        RlockedtbNameID *entry = entryOf(tb);
        if (!entry) {
            m_lockTableList << RlockedtbNameID{tb, {}, {}};
            entry = &m_lockTableList.last();
        }
        for (int i = 0; i < o.listings; ++i)
            entry->idList << id;
        entry->versions.insert(id, o.versions);
        it = m_orphanedLocks.erase(it);
    }
}

QList<QPair<QString, qint64>> TDMDefault::lostLocks() const
{
    QList<QPair<QString, qint64>> lost;
    for (auto it = m_orphanedLocks.cbegin(); it != m_orphanedLocks.cend(); ++it) {
        if (!it->pending)
            lost << it.key();
    }
    return lost;
}

bool TDMDefault::isLockLost(qint64 id, const QString &tbName) const
{
    return m_orphanedLocks.contains(qMakePair(CRecordTables::canonical(tbName), id));
}

void TDMDefault::refuseWhenLockLost(qint64 id, const QString &tbName) const
{
    if (isLockLost(id, tbName))
        throw lostLockRefusal(CRecordTables::canonical(tbName), id);
}

void TDMDefault::refuseWhenConnectionLost() const
{
    if (!isConnectionLost())
        return;
    throw CRefusal::connectionLost();
}

TDMDefault::CoveredRows TDMDefault::rowsOfLostLocks()
{
    CoveredRows rows;
    for (auto it = m_orphanedLocks.cbegin(); it != m_orphanedLocks.cend(); ++it) {
        if (!it->pending)
            rows << qMakePair(it.key(), coveredRowVersions(it.key().first, it.key().second));
    }
    // A write under several lost locks (a payment under its period's and its contract's) is refused
    // naming the narrowest of them, the record nearest to what was written, whatever the hash's order.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return std::make_pair(a.second.size(), a.first) < std::make_pair(b.second.size(), b.first);
    });
    return rows;
}

QStringList TDMDefault::coveredRowVersions(const QString &tb, qint64 id)
{
    const QSqlDatabase db = getAdsConnection();
    const QString version = CSqlDialect::of(db).rowVersion();
    // One statement for the record and all its rows: a contract's lock is taken with one round trip.
    QString sql = QStringLiteral("SELECT '%1' AS tb, ID, %2 AS version FROM %1 WHERE ID = ?").arg(tb, version);
    QVariantList values{id};
    if (locksCanBeLost()) {
        const auto present = [this](const char *table) {
            return !table || m_stringsOfNewDBTables.contains(QLatin1String(table), Qt::CaseInsensitive);
        };
        for (const Dependents &d : coveredBy(tb)) {
            // A database of fewer tables (an older layout) has no such rows to stand for.
            if (!present(d.table) || !present(d.through))
                continue;
            sql += QStringLiteral(" UNION ALL SELECT '%1', ID, %2 FROM %1 WHERE %3")
                       .arg(QString::fromLatin1(d.table), version, QString::fromLatin1(d.where));
            values << id;
        }
    }
    sql += QStringLiteral(" ORDER BY 1, 2");
    QStringList versions;
    bool own = false;
    QSqlQuery q = execCompiled(SqlStatement(sql, values));
    while (q.next()) {
        const QString table = q.value(0).toString();
        const qint64 rowId = q.value(1).toLongLong();
        own = own || (table == tb && rowId == id);
        versions << versionLine(table, rowId, q.value(2));
    }
    q.finish();
    return own ? versions : QStringList();
}

bool TDMDefault::locksCanBeLost() const
{
    return CSqlDialect::of(getAdsConnection()).isPostgres();
}

TDMDefault::CoveredRows TDMDefault::versionsAfterOwnWrites()
{
    const QList<QPair<QString, qint64>> written = std::exchange(m_writtenLocks, {});
    CoveredRows rows;
    if (!locksCanBeLost())
        return rows;
    for (const RlockedtbNameID &e : std::as_const(m_lockTableList)) {
        const bool covers = !coveredBy(e.tb).isEmpty();
        for (const qint64 id : e.versions.keys()) {
            if (covers || written.contains(qMakePair(e.tb, id)))
                rows << qMakePair(qMakePair(e.tb, id), coveredRowVersions(e.tb, id));
        }
    }
    return rows;
}

void TDMDefault::keepVersions(const CoveredRows &versions)
{
    for (const auto &[lock, rows] : versions) {
        RlockedtbNameID *e = entryOf(lock.first);
        if (e && e->versions.contains(lock.second))
            e->versions.insert(lock.second, rows);
    }
}

void TDMDefault::refuseChangedRows(const CoveredRows &before)
{
    for (const auto &[lock, versions] : before) {
        if (coveredRowVersions(lock.first, lock.second) != versions)
            throw lostLockRefusal(lock.first, lock.second);
    }
}

void TDMDefault::writeLockedRow(const std::function<void()> &write)
{
    const bool lost = std::any_of(m_orphanedLocks.cbegin(), m_orphanedLocks.cend(), [](const OrphanedLock &o) { return !o.pending; });
    if (!lost || m_inTransaction || CSqlDialect::of(getAdsConnection()).inTransaction(getAdsConnection())) {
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
        m_writtenLocks.clear();
        const CoveredRows lost = rowsOfLostLocks();
        body();
        refuseChangedRows(lost);
        // What the body wrote under the held locks is this connection's own: kept once it commits.
        const CoveredRows written = versionsAfterOwnWrites();
        m_inTransaction = false;
        endTransactionStatements();
        // A log that cannot be written rolls the transaction back.
        writePendingLog();
        SqlStatement(QStringLiteral("COMMIT")).exec(db);
        keepVersions(written);
    } catch (const std::exception &e) {
        m_inTransaction = false;
        m_writtenLocks.clear();
        endTransactionStatements();
        if (open)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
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
                if (!lockAtVersion(id, tb, version, true))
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
    if (!lockAtVersion(id, tb, version, true))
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

RlockedtbNameID *TDMDefault::entryOf(const QString &tb)
{
    for (RlockedtbNameID &e : m_lockTableList) {
        if (e.tb == tb)
            return &e;
    }
    return nullptr;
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
        return lockAtVersion(id, tb, version, false);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.lockRecords -riadok") + QString::number(step));
    }
}

bool TDMDefault::lockAtVersion(qint64 id, const QString &tb, const QVariant &version, bool newRow)
{
    if (!m_locks)
        throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
    RlockedtbNameID *entry = entryOf(tb);
    if (entry && entry->idList.contains(id)) {
        entry->idList << id; // held already; listed once more
        return true;
    }
    const int table = CRecordTables::number(tb);
    if (!m_locks->tryLock(table, id))
        return false;
    // A lock lost in an outage and now taken afresh: the record is read anew by the window that takes
    // it, so its saves are no longer refused (the window open across the outage has closed: only one
    // window edits a record of this connection at a time).
    m_orphanedLocks.remove(qMakePair(tb, id));
    // The rows it stands for are read once it is held: none of them is written by another clerk's
    // window from then on, and the window reads them after.
    QStringList versions{versionLine(tb, id, version)};
    if (!newRow && locksCanBeLost() && !coveredBy(tb).isEmpty()) {
        try {
            versions = coveredRowVersions(tb, id);
        } catch (const std::exception &) {
            m_locks->unlock(table, id);
            throw;
        }
        if (versions.isEmpty()) { // removed in the meantime
            m_locks->unlock(table, id);
            return false;
        }
    }
    entry = entryOf(tb);
    if (entry) {
        entry->idList << id;
        entry->versions.insert(id, versions);
    } else {
        m_lockTableList << RlockedtbNameID{tb, {id}, {{id, versions}}};
    }
    return true;
}

bool TDMDefault::unlockRecords(qint64 id, const QString &tbName)
{
    requireOwner("unlockRecords");
    try {
        const QString tb = CRecordTables::canonical(tbName);
        for (int i = 0; i < m_lockTableList.size(); ++i) {
            RlockedtbNameID &entry = m_lockTableList[i];
            if (entry.tb != tb || !entry.idList.contains(id))
                continue;
            entry.idList.removeOne(id);
            const bool last = !entry.idList.contains(id);
            if (last)
                entry.versions.remove(id);
            if (entry.idList.isEmpty())
                m_lockTableList.removeAt(i);
            // The listing is gone before the server is asked: an unlock that fails on a lost connection
            // leaves nothing to be taken again at the reconnection (the lock went with the session).
            if (last)
                m_locks->unlock(CRecordTables::number(tb), id);
            return true;
        }
        // A lock of a lost session: its window lets it go, and nothing is left to release.
        const auto orphaned = m_orphanedLocks.find(qMakePair(tb, id));
        if (orphaned != m_orphanedLocks.end()) {
            if (--orphaned->listings <= 0)
                m_orphanedLocks.erase(orphaned);
            return true;
        }
        return false;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.unlockRecords"));
    }
}

void TDMDefault::unlockEveryListing(const QList<QPair<QString, qint64>> &records)
{
    requireOwner("unlockEveryListing");
    try {
        QList<QPair<int, qint64>> locks;
        for (const auto &[tbName, id] : records) {
            const QString tb = CRecordTables::canonical(tbName);
            m_orphanedLocks.remove(qMakePair(tb, id));
            for (int i = 0; i < m_lockTableList.size(); ++i) {
                RlockedtbNameID &entry = m_lockTableList[i];
                if (entry.tb != tb || !entry.idList.contains(id))
                    continue;
                entry.idList.removeAll(id);
                entry.versions.remove(id);
                locks << qMakePair(CRecordTables::number(tb), id);
                if (entry.idList.isEmpty())
                    m_lockTableList.removeAt(i);
                break;
            }
        }
        if (!locks.isEmpty())
            m_locks->unlock(locks);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.unlockRecords"));
    }
}

bool TDMDefault::unlockAllRecords()
{
    requireOwner("unlockAllRecords");
    bool released = !m_orphanedLocks.isEmpty();
    m_orphanedLocks.clear();
    try {
        QList<QPair<int, qint64>> locks;
        while (!m_lockTableList.isEmpty()) {
            const RlockedtbNameID entry = m_lockTableList.takeFirst();
            for (qint64 id : std::as_const(entry.idList)) {
                if (!locks.contains(qMakePair(CRecordTables::number(entry.tb), id)))
                    locks << qMakePair(CRecordTables::number(entry.tb), id);
            }
        }
        if (locks.isEmpty())
            return released;
        m_locks->unlock(locks);
        return true;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TDMDefault.unlockRecords"));
    }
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
    m_writtenLocks << qMakePair(tb, id);
    if (!m_inTransaction)
        keepVersions(versionsAfterOwnWrites());
}

void TDMDefault::requireHeld(qint64 id, const QString &tb) const
{
    for (const RlockedtbNameID &e : m_lockTableList) {
        if (e.tb == tb && e.idList.contains(id))
            return;
    }
    // Lost with the old connection and taken by another clerk (or written by one) meanwhile: every
    // later try fails alike, so the refusal says so and names the record.
    if (m_orphanedLocks.contains(qMakePair(tb, id)))
        throw lostLockRefusal(tb, id);
    throw CKolvaryException(QStringLiteral("Záznam %1 tabuľky %2 nie je zamknutý týmto spojením.").arg(id).arg(tb));
}

void TDMDefault::insertintoLockedRecord(const QSqlRecord &workingRow, qint64 id, const QString &tbName)
{
    requireOwner("insertintoLockedRecord");
    try {
        const QString tb = CRecordTables::checked(tbName);
        requireHeld(id, tb);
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
        requireHeld(id, tb);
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
