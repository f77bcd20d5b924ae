#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

enum class DbEngine { SQLite, PostgreSQL };

// Column types of the schema, named as the data model names them.
enum class DbColumnType { Integer, Char, Date, Timestamp, Logical, Double, Numeric, Memo, Blob };

// The one place that answers "how does this engine say it". Code outside this class
// never asks which engine it runs on.
class CSqlDialect {
public:
    explicit CSqlDialect(DbEngine engine) : m_engine(engine) {}
    static CSqlDialect of(const QSqlDatabase &db);
    static DbEngine engineOf(const QSqlDatabase &db);

    DbEngine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == DbEngine::SQLite; }
    bool isPostgres() const { return m_engine == DbEngine::PostgreSQL; }

    // Qt driver name for the engine ("QSQLITE", "QPSQL").
    QString driverName() const;
    // Qualified name of a connection-private working table, e.g. temp.tmp_X / pg_temp.tmp_X.
    QString tempTable(const QString &name) const;
    // Identifiers are written unquoted everywhere (PostgreSQL folds them to lower case, SQLite ignores
    // case), so one SQL text serves both engines. Only report column aliases, whose case the templates
    // need, are quoted with this.
    static QString quoted(const QString &identifier);
    // The engine's column type for a schema column (size counts only for Char).
    QString columnType(DbColumnType type, int size = 0) const;
    // The database clock as the engine writes a stamp: local time to the second, or the day only.
    QString nowTimestampSql() const;
    QString nowDateSql() const;
    // A key column numbered by the engine in ascending order (never reused): a log's sequence.
    QString ascendingSerialKey() const;

    // The Slovak sort key of a text expression (CDbFunctions::slovakSortKey), compared byte by byte;
    // NULL stays NULL. Usable in an index of a working table.
    QString slovakSortKey(const QString &expr) const;
    // The type of a column that keeps such keys and compares them as the key expression does, byte by byte.
    QString sortKeyType() const;
    // True where the key costs more to compute than to read (PostgreSQL builds it from string functions):
    // a working copy sorted by it keeps it in a column of its own, computed once as each row is written
    // (sortKeyColumn), and reads, searches and indexes that column.
    bool keepsSortKeyColumns() const { return isPostgres(); }
    // The definition, for ALTER TABLE ... ADD COLUMN, of a column named name that keeps the Slovak sort
    // key of the text column field and follows every write of the row.
    QString sortKeyColumn(const QString &name, const QString &field) const;
    // The same for a working copy only its own connection reads: where the key is cheap (SQLite, which
    // cannot add a stored column to a table either), a column that gives the key as it is read; an index
    // on it reckons the key once, as each row is written.
    QString copyKeyColumn(const QString &name, const QString &field) const;
    // The name of the column that keeps the Slovak sort key of a field, in a copy and in a table that
    // keeps its keys for the copies (CDbTriggers::contractListKeyStatements).
    static QString sortKeyColumnName(const QString &field) { return QStringLiteral("sk_") + field; }
    // The text expression, trimmed, as a whole number when it is digits only; NULL otherwise.
    QString wholeNumber(const QString &expr) const;
    // True when a scan of a list's working copy, computing the Slovak sort key of every row on the way,
    // costs a fraction of building an index on the copy (SQLite: the key is a native function, and
    // indexing 150,000 rows costs several scans). A copy is then searched by scans (its IDs and its
    // opening order are indexed as it is built), and another order is indexed only for reads far from
    // any row found or read before. Where it is false the key is a column of the copy (keepsSortKeyColumns):
    // a search scans that column too, and seeks from its range's start once the order is indexed.
    bool scansCopiesCheaply() const { return isSqlite(); }
    // A working table read by a scan of its own rows: an index whose keys lead an ORDER BY but not all of
    // it would otherwise be walked, each row looked up from it, and every run of equal leading keys sorted
    // (on SQLite; the server's planner weighs this itself).
    QString scannedTable(const QString &table) const { return isSqlite() ? table + QStringLiteral(" NOT INDEXED") : table; }
    // True when an integer primary key left out of an INSERT takes the next number after the largest
    // (SQLite's rowid), so a set-based copy need not number its rows itself.
    bool numbersOmittedIntegerKey() const { return isSqlite(); }
    // An ascending key of an index or an ORDER BY, with NULL before every value on both engines.
    QString ascendingKey(const QString &expr, bool inIndex) const;
    // The same key in the exact reverse order (NULL last), for ORDER BY.
    QString descendingKey(const QString &expr) const;

    // Statements run on every new connection (SQLite: WAL journal, busy timeout, foreign keys off).
    QStringList connectionSetup() const;
    // The statement that sets, for the transaction it runs in, the planner up for a read of a narrow range
    // of a table joined to others by their keys (a piece of a list's copy); empty where nothing is set.
    QString narrowRangeSetup() const;
    // The page cache a connection to a database of that size wants (run after connectionSetup; empty
    // where the server keeps the cache).
    QStringList pageCacheSetup(qint64 databaseBytes) const;
    // True when a transaction is open on the connection, however it was begun (asked of the engine's
    // client library, not of Qt, which knows only the transactions begun through its own calls). On
    // PostgreSQL the unread rows of a forward-only query are discarded first, as the next statement would.
    bool inTransaction(const QSqlDatabase &db) const;
    // True when the connection, opened and not closed by its owner, has lost its server session (a
    // server restart, a dropped network, an administrator ending it): every statement on it fails until
    // it is opened again. Known once a statement has failed on it. Never for a SQLite file, which has no
    // session to lose.
    bool isConnectionBroken(const QSqlDatabase &db) const;
    // The same for a connection's driver, whatever its engine.
    static bool isDriverBroken(const QSqlDriver *driver);
    // True while a server connection's transaction has failed: the server runs nothing on it but the
    // transaction's end (not even the freeing of a prepared statement). Never for a SQLite file. Unread
    // rows are discarded first, as for inTransaction().
    static bool isDriverInFailedTransaction(const QSqlDriver *driver);
    // The socket of a server connection (-1 for a SQLite file or a closed connection): another thread
    // shuts it down to end a statement that waits on a silent network (CSessionCut).
    int socketOf(const QSqlDatabase &db) const;
    // The connection's own server session: a statement reading its process number and start, empty where
    // the engine has no sessions. endOwnSession() ends such a session of this role, bound to those two
    // values (a number the server has given to another session since is left alone), and waits for it.
    QString sessionIdentity() const;
    QString endOwnSession() const;
    // Counts the sessions with that process number and start (1 while that session lives).
    QString sessionAlive() const;
    // An expression that changes whenever a row is written (PostgreSQL: the writing transaction of the
    // row's current version), to tell whether someone wrote a row between two reads; the row's ID where
    // the engine has no such thing (a SQLite file's record locks never outlive their connection).
    QString rowVersion() const { return isPostgres() ? QStringLiteral("xmin::text") : QStringLiteral("ID"); }
    // Starts a transaction that writes: SQLite takes the write lock at once, so a script never fails
    // half-way on a lock another writer took after its first read.
    QString beginWriteTransaction() const;
    // Starts a read-only transaction whose reads all see one consistent state of the database, however
    // other connections write meanwhile (a snapshot for an archive).
    QString beginSnapshotRead() const;
    // True when the whole database is one file whose pages SQLite's backup API can copy while other
    // connections keep writing; otherwise an archive reads the tables into such a file.
    bool archivesByFileBackup() const { return isSqlite(); }
    // A write transaction that only reserves an ID (an empty placeholder row) need not wait for the disk:
    // a power cut can lose the reservation and nothing else, the database stays consistent, and the next
    // ordinary commit writes it to disk first. Run in this order: the statements that begin it, the
    // reservation, COMMIT or ROLLBACK, then the statements that end it (every commit after waits again).
    QStringList beginReservation() const;
    QStringList endReservation() const;
    // Serialises writers of one table inside a write transaction (empty where the transaction already does).
    QString lockTableForInsert(const QString &table) const;
    // Appended to a SELECT inside a write transaction: the rows it reads stay as read until the
    // transaction ends, and a row another writer is changing is read once that writer has finished
    // (empty where the write transaction already holds the whole database).
    QString lockRowsRead() const;
    // Consistency check of the whole database; each result row reports a fault, a single "ok" none.
    // Empty where the engine keeps no such check.
    QString integrityCheck() const;
    // The same check without matching every index against its table: fast enough for every start.
    QString quickCheck() const;
    // Names of the tables whose indexes the connected role may rebuild (PostgreSQL: those it owns);
    // empty where it may rebuild every one.
    QString rebuildableTables() const;
    // Rebuilds the indexes of the given tables (names checked by the caller).
    QStringList reindex(const QStringList &tables) const;

private:
    DbEngine m_engine;
};
