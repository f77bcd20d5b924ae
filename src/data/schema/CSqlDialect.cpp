#include "CSqlDialect.h"

#include "CPgRows.h"

#include <algorithm>

#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {
// The connection's transaction state. A forward-only query whose rows are not all read (or whose failure
// is not all read) keeps the connection busy, and the client library cannot tell then whether a
// transaction is open or has failed. The next statement would discard those rows anyway (Qt does so
// before it sends one, the freeing of a prepared statement too), so they are discarded here already.
PGTransactionStatusType settledStatus(PGconn *conn)
{
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
        while (PGresult *rest = PQgetResult(conn))
            PQclear(rest);
    }
    return PQtransactionStatus(conn);
}
} // namespace

DbEngine CSqlDialect::engineOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? DbEngine::PostgreSQL : DbEngine::SQLite;
}

CSqlDialect CSqlDialect::of(const QSqlDatabase &db)
{
    return CSqlDialect(engineOf(db));
}

QString CSqlDialect::driverName() const
{
    return isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString CSqlDialect::tempTable(const QString &name) const
{
    return (isPostgres() ? QStringLiteral("pg_temp.") : QStringLiteral("temp.")) + name;
}

QString CSqlDialect::quoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString CSqlDialect::narrowRangeSetup() const
{
    // The server plans a piece of a few thousand rows as it would the whole table: it hashes every row of
    // the joined tables (a period of each payment), and hands the scan to parallel workers whose start
    // alone takes longer than the piece. Looked up by their keys the rows of a piece take a few ms.
    if (!isPostgres())
        return {};
    return QStringLiteral("SELECT set_config('max_parallel_workers_per_gather', '0', true), set_config('enable_hashjoin', 'off', true), "
                          "set_config('enable_mergejoin', 'off', true)");
}

QStringList CSqlDialect::connectionSetup() const
{
    // Reports are long reads over a few tables: compiling them to machine code (jit) costs more than it
    // saves, and their sorts should stay in memory.
    // The notices of "IF EXISTS" and "IF NOT EXISTS" (a working table not there yet, an index built
    // already) say nothing worth a line on standard error, where the client library prints them;
    // warnings still reach it.
    // A client that vanished without a word (a dropped network, a proxy that stops forwarding) must not
    // leave its session holding record locks for the system's two hours: the server asks an idle
    // client after 10 s and gives up on unacknowledged data after 10 s.
    // The lists' copies are temporary tables, read through the session's own buffers: at the server's
    // 8 MB every search of a copy of a large town went through temporary files. The buffers are taken as
    // the copies grow, up to this (set before the session's first temporary table, as it must be), which
    // holds the five copies of a town five times the large one.
    if (isPostgres())
        return {QStringLiteral("SET jit = off"), QStringLiteral("SET work_mem = '32MB'"), QStringLiteral("SET temp_buffers = '1GB'"),
                QStringLiteral("SET client_min_messages = warning"), QStringLiteral("SET tcp_keepalives_idle = 10"),
                QStringLiteral("SET tcp_keepalives_interval = 3"), QStringLiteral("SET tcp_keepalives_count = 3"),
                QStringLiteral("SET tcp_user_timeout = 10000")};
    // Working tables (the lists' copies among them) live in memory: a copy of a large town is tens of
    // megabytes and would otherwise spill through a small page cache into a temporary file. Their pages
    // are 16 KB: a list's header sort or search reads a whole copy, and larger pages make that read a
    // tenth faster (each page holds its rows with less to step over between them).
    // Every commit waits until it is on disk (stated, so the reservations can return to it). A clerk's
    // day is many small transactions (an ID is reserved for every row a window adds): the log is copied
    // into the file every 4,000 pages instead of SQLite's 1,000, so a save waits for that copy and its
    // two syncs a quarter as often, and a page written again and again is copied once.
    return {QStringLiteral("PRAGMA busy_timeout = 10000"), QStringLiteral("PRAGMA journal_mode = WAL"),
            QStringLiteral("PRAGMA foreign_keys = OFF"), QStringLiteral("PRAGMA temp_store = MEMORY"),
            QStringLiteral("PRAGMA temp.page_size = 16384"),
            QStringLiteral("PRAGMA synchronous = FULL"), QStringLiteral("PRAGMA wal_autocheckpoint = 4000")};
}

QStringList CSqlDialect::pageCacheSetup(qint64 databaseBytes) const
{
    if (isPostgres())
        return {};
    // The lists join the town's tables by ID in no order of the file: with SQLite's default 2 MB cache
    // those lookups become reads from the file. The file is mapped (its pages are shared with every
    // other connection through the system's cache, with room to grow), and each connection keeps a cache
    // of a quarter of the file for what it writes and what the map cannot hold.
    constexpr qint64 MiB = 1024 * 1024;
    const qint64 mapped = std::min<qint64>(2 * databaseBytes + 64 * MiB, 2048 * MiB - 1);
    const qint64 cache = std::clamp<qint64>(databaseBytes / 4, 8 * MiB, 256 * MiB);
    return {QStringLiteral("PRAGMA mmap_size = %1").arg(mapped), QStringLiteral("PRAGMA cache_size = -%1").arg(cache / 1024)};
}

QStringList CSqlDialect::beginReservation() const
{
    // SQLite keeps WAL frames in order: the next synced commit syncs the reservation's frames too.
    if (isPostgres())
        return {QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL synchronous_commit TO OFF")};
    return {QStringLiteral("PRAGMA synchronous = NORMAL"), QStringLiteral("BEGIN IMMEDIATE")};
}

QStringList CSqlDialect::endReservation() const
{
    if (isPostgres())
        return {};
    return {QStringLiteral("PRAGMA synchronous = FULL")};
}

bool CSqlDialect::inTransaction(const QSqlDatabase &db) const
{
    if (!db.isOpen() || !db.driver())
        return false;
    if (isPostgres()) {
        PGconn *conn = CPgRows::handleOf(db);
        if (!conn)
            return false;
        const PGTransactionStatusType status = settledStatus(conn);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *conn = *static_cast<sqlite3 *const *>(handle.data());
    return conn && sqlite3_get_autocommit(conn) == 0;
}

bool CSqlDialect::isConnectionBroken(const QSqlDatabase &db) const
{
    return isPostgres() && isDriverBroken(db.driver());
}

bool CSqlDialect::isDriverBroken(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return false;
    // Qt's driver closes a connection whose server went away at the first statement that finds out.
    if (!driver->isOpen())
        return true;
    PGconn *conn = CPgRows::handleOf(driver);
    return conn && PQstatus(conn) == CONNECTION_BAD;
}

bool CSqlDialect::isDriverInFailedTransaction(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return false;
    PGconn *conn = CPgRows::handleOf(driver);
    return conn && settledStatus(conn) == PQTRANS_INERROR;
}

int CSqlDialect::socketOf(const QSqlDatabase &db) const
{
    if (!isPostgres() || !db.driver() || !db.isOpen())
        return -1;
    PGconn *conn = CPgRows::handleOf(db);
    return conn ? PQsocket(conn) : -1;
}

QString CSqlDialect::sessionIdentity() const
{
    if (!isPostgres())
        return {};
    return QStringLiteral("SELECT pid, CAST(backend_start AS text) FROM pg_stat_activity WHERE pid = pg_backend_pid()");
}

QString CSqlDialect::sessionAlive() const
{
    if (!isPostgres())
        return {};
    return QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND CAST(backend_start AS text) = ?");
}

QString CSqlDialect::endOwnSession() const
{
    if (!isPostgres())
        return {};
    return QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE pid = ? "
                          "AND CAST(backend_start AS text) = ? AND usename = current_user AND pid <> pg_backend_pid()");
}

QString CSqlDialect::beginWriteTransaction() const
{
    return isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString CSqlDialect::beginSnapshotRead() const
{
    // SQLite in WAL mode: a deferred transaction reads one snapshot from its first read to its end.
    return isPostgres() ? QStringLiteral("BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY")
                        : QStringLiteral("BEGIN DEFERRED");
}

QString CSqlDialect::lockTableForInsert(const QString &table) const
{
    // SHARE ROW EXCLUSIVE conflicts with itself and with plain inserts, not with readers.
    return isPostgres() ? QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table) : QString();
}

QString CSqlDialect::lockRowsRead() const
{
    return isPostgres() ? QStringLiteral(" FOR UPDATE") : QString();
}

QString CSqlDialect::integrityCheck() const
{
    return isPostgres() ? QString() : QStringLiteral("PRAGMA integrity_check");
}

QString CSqlDialect::quickCheck() const
{
    return isPostgres() ? QString() : QStringLiteral("PRAGMA quick_check");
}

QString CSqlDialect::rebuildableTables() const
{
    // REINDEX needs the table's owner or a member of the owning role.
    return isPostgres() ? QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"
                                         " AND pg_has_role(tableowner, 'USAGE')")
                        : QString();
}

QStringList CSqlDialect::reindex(const QStringList &tables) const
{
    if (!isPostgres())
        return {QStringLiteral("REINDEX")};
    QStringList list;
    for (const QString &t : tables)
        list << QStringLiteral("REINDEX TABLE ") + t;
    return list;
}

QString CSqlDialect::columnType(DbColumnType type, int size) const
{
    // SQLite keeps dates as ISO text; the declared names still tell tools what the column holds.
    switch (type) {
    case DbColumnType::Integer: return QStringLiteral("integer");
    case DbColumnType::Char: return QStringLiteral("varchar(%1)").arg(size > 0 ? size : 255);
    case DbColumnType::Date: return QStringLiteral("date");
    case DbColumnType::Timestamp: return isPostgres() ? QStringLiteral("timestamp(0)") : QStringLiteral("timestamp");
    case DbColumnType::Logical: return QStringLiteral("boolean");
    case DbColumnType::Double: return QStringLiteral("double precision");
    case DbColumnType::Numeric: return QStringLiteral("numeric");
    case DbColumnType::Memo: return QStringLiteral("text");
    case DbColumnType::Blob: return isPostgres() ? QStringLiteral("bytea") : QStringLiteral("blob");
    }
    return {};
}

QString CSqlDialect::nowTimestampSql() const
{
    // clock_timestamp, not now(): a long transaction must not stamp its rows with its start time.
    return isPostgres() ? QStringLiteral("date_trunc('second', clock_timestamp()::timestamp)::timestamp(0)")
                        : QStringLiteral("datetime('now','localtime')");
}

QString CSqlDialect::ascendingSerialKey() const
{
    return isPostgres() ? QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                        : QStringLiteral("integer PRIMARY KEY AUTOINCREMENT");
}

QString CSqlDialect::nowDateSql() const
{
    return isPostgres() ? QStringLiteral("clock_timestamp()::date") : QStringLiteral("date('now','localtime')");
}

QString CSqlDialect::wholeNumber(const QString &expr) const
{
    const QString t = QStringLiteral("trim(%1)").arg(expr);
    if (isPostgres())
        return QStringLiteral("CASE WHEN %1 ~ '^[0-9]+$' THEN CAST(%1 AS BIGINT) END").arg(t);
    return QStringLiteral("CASE WHEN %1 <> '' AND %1 NOT GLOB '*[^0-9]*' THEN CAST(%1 AS INTEGER) END").arg(t);
}

QString CSqlDialect::slovakSortKey(const QString &expr) const
{
    if (!isPostgres())
        return QStringLiteral("SkFold(%1)").arg(expr);
    // The same key from built-in functions only, so it may stand in an index; upper-case letters are
    // mapped before lower() so that the key does not depend on the database's character type.
    static const char *const own[][2] = {{"ä", "a"}, {"Ä", "a"}, {"č", "c"}, {"Č", "c"}, {"ô", "o"}, {"Ô", "o"},
                                         {"ř", "r"}, {"Ř", "r"}, {"š", "s"}, {"Š", "s"}, {"ž", "z"}, {"Ž", "z"}};
    QString s = expr;
    for (const auto &p : own)
        s = QStringLiteral("replace(%1, '%2', '%3' || chr(127))").arg(s, QString::fromUtf8(p[0]), QLatin1String(p[1]));
    s = QStringLiteral("translate(%1, '%2', '%3')")
            .arg(s, QStringLiteral("áÁéÉíÍóÓúÚýÝĺĹľĽŕŔňŇťŤďĎöÖüÜěĚůŮ"), QStringLiteral("aaeeiioouuyyllllrrnnttddoouueeuu"));
    // A text of ASCII alone (numbers, codes, many names) skips the mapping, which walks the whole table
    // of letters for every character; it would leave such a text as it is.
    return QStringLiteral("(CASE WHEN octet_length(%1) = length(%1) THEN replace(lower(%1), 'ch', 'h' || chr(127)) "
                          "ELSE replace(lower(%2), 'ch', 'h' || chr(127)) END COLLATE \"C\")")
        .arg(expr, s);
}

QString CSqlDialect::sortKeyType() const
{
    return isPostgres() ? QStringLiteral("text COLLATE \"C\"") : QStringLiteral("TEXT");
}

QString CSqlDialect::sortKeyColumn(const QString &name, const QString &field) const
{
    return QStringLiteral("%1 %2 GENERATED ALWAYS AS (%3) STORED").arg(name, sortKeyType(), slovakSortKey(field));
}

QString CSqlDialect::copyKeyColumn(const QString &name, const QString &field) const
{
    if (keepsSortKeyColumns())
        return sortKeyColumn(name, field);
    return QStringLiteral("%1 %2 GENERATED ALWAYS AS (%3) VIRTUAL").arg(name, sortKeyType(), slovakSortKey(field));
}

QString CSqlDialect::descendingKey(const QString &expr) const
{
    // The exact reverse of ascendingKey: NULL last. SQLite does so by itself.
    return isPostgres() ? expr + QStringLiteral(" DESC NULLS LAST") : expr + QStringLiteral(" DESC");
}

QString CSqlDialect::ascendingKey(const QString &expr, bool inIndex) const
{
    // SQLite puts NULL first in ascending order and takes no NULLS clause in an index.
    if (!isPostgres())
        return expr;
    return inIndex ? expr + QStringLiteral(" NULLS FIRST") : expr + QStringLiteral(" ASC NULLS FIRST");
}

