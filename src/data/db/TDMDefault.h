#pragma once

#include "CKeptStatement.h"
#include "CKeptStatements.h"
#include "CLockService.h"
#include "CRecordLockBook.h"
#include "CSessionCut.h"
#include "SqlStatement.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <functional>
#include <QThread>
#include <memory>
#include <optional>

// The data module of the organisation's database: the one owner of the program's main connection, with
// the table checks, the scripts run in one transaction and logged to "transactionText.txt", the record
// locks of the editing windows and the copy of an edited working row back into its locked real row.
//
// Threads. A data module and its connection belong to the thread that created it; every member
// called from another thread raises CKolvaryException ("EThreadError") before touching the connection,
// and so do the working tables built on it (CWorkingTable). The program's data module lives on the
// main thread. A worker (loader, map, conversions, imports, bulk print) either hands its steps to the
// main thread or opens its own connection with a CWorkerConnection created on the worker thread from
// connectionTarget() (read on the main thread): the same database on the same engine, with its own
// lock-service connection, closed when the scope ends.
//
// Record locks. The main thread's connection takes the record locks: it holds what the windows edit.
// Locks belong to a connection and conflict between any two connections, in one process or in two, so
// a worker's own connection sees the main connection's locks as another connection's: its
// lockRecords() is refused on a row the main connection holds, and its isLockedRecord() reports it. A
// worker that writes rows (deletes, placeholder clean-up, the sums of a lease period) therefore tests
// or takes the lock on its own connection first and skips or refuses a row another connection holds; it
// never borrows the main connection's locks, and it releases its own when its scope ends.
class TDMDefault : public QObject {
    Q_OBJECT
public:
    // Local: the SQLite file of the organisation. Remote: a PostgreSQL server ("host:port/dbname").
    enum class ServerType { Local, Remote };

    // What a worker needs to open its own connection to the same database (see CWorkerConnection).
    // The password, when one was given, stays in memory only.
    struct ConnectTarget {
        QString fileName;
        ServerType type = ServerType::Local;
        QString userName;
        QString password;
    };

    // A remote database's address, "host[:port]/dbname" with an IPv6 host in brackets ("[::1]:5432/kolvary");
    // the port is 5432 when none is given.
    struct RemoteAddress {
        QString host;
        int port = 5432;
        QString database;
    };
    // Throws CKolvaryException naming the text when it has not that form or the port is not 1 to 65535.
    static RemoteAddress parseRemoteAddress(const QString &text);

    explicit TDMDefault(QObject *parent = nullptr);
    ~TDMDefault() override;

    // The main connection (invalid while disconnected).
    QSqlDatabase getAdsConnection() const;
    bool isConnected() const;

    // Connects (after a disconnect) to fileName: the SQLite file for Local, "host[:port]/dbname" for Remote,
    // where userName is the role. An empty password lets libpq read the standard password file
    // (~/.pgpass or PGPASSFILE); a given one is kept in memory only, for workers' own connections.
    // A missing file raises the text of message 4. A local file is refused before it is opened when it is
    // no SQLite database (damaged, truncated, something else) or when it or its folder may not be written
    // (opening it would leave journal files that block it later). Any other failure raises
    // "TDMDefault.setConnectToDefDB " + class name + " - " + a message naming the file, or the host,
    // database and role (never the password). Fills getStringsOfNewDBTables().
    bool setConnectToDefDB(const QString &fileName, ServerType srTyp, const QString &userName, const QString &passw);
    // The same, returning false instead of raising; lastConnectError() then tells why.
    bool setConnectToDefDB2(const QString &fileName, ServerType srTyp, const QString &userName, const QString &passw);
    QString lastConnectError() const { return m_lastConnectError; }
    // True when the last connection failed only because the server wants a password and none was given.
    bool lastConnectNeedsPassword() const { return m_lastConnectNeedsPassword; }
    // How long a remote connection waits for the server, also for one that accepts and never answers.
    static constexpr int connectTimeoutSeconds = 10;
    // The database this module is connected to, for a worker's own connection.
    ConnectTarget connectionTarget() const;
    // The password typed for a module's connection of that name, empty when none was typed or the
    // connection is closed (CConnectionSettings, with which a worker's copy of the connection opens).
    // Any thread may ask; it is kept in memory only, as connectionTarget() keeps it.
    static QString typedPasswordOf(const QString &connectionName);
    // The thread that owns this module and its connection.
    QThread *ownerThread() const { return m_owner; }
    // Releases every record lock and closes the connection.
    void setDisconnect();

    // True when the remote connection's server session has ended under it (server restart, dropped
    // network, the session ended by an administrator): every statement on it fails. False while
    // disconnected and for a local file. Once it has said so, nothing prepared in that session is freed
    // on the connection any more (CKeptStatement).
    bool isConnectionLost() const;
    // Opens the lost (or, after a failed attempt, closed) connection again to the database it was
    // connected to, when the server answers within reconnectProbeSeconds; false otherwise, with
    // lastConnectError(). Nothing is done after an explicit disconnect. The record locks of the old
    // session died with it: each is taken again when no other connection holds it and the rows it stands
    // for (CRecordLockBook) are the very rows, at the very versions, they were when locked or
    // last written by this connection: none changed, none added, none removed. The others are lost
    // (isLockLost): a write through a lost lock is refused with message 53 until the window that took
    // it releases it, also when another window has locked the record afresh meanwhile. A sign-in whose
    // new session ends while the locks are taken again leaves the rest waiting for the next one.
    // connectionGeneration() then moves on, and everything the old session held (working tables,
    // prepared statements, the connection object itself) is gone: holders open theirs again on
    // getAdsConnection().
    // The server session of the lost connection, when it is still there (a network that dropped the
    // client without a word leaves it idle, holding its locks), is ended before the locks are taken
    // again. serverAnswered: the caller has just seen the server answer, so it is not asked first.
    bool reconnect(bool serverAnswered = false);
    static constexpr int reconnectProbeSeconds = 2;
    // The same in two steps, so that the window's thread never waits on the server's sign-in (a slow
    // server or path): beginReconnect() puts the old session's locks aside and signs the connection in
    // again on a thread of its own, the connection lent to it (CConnectionOwner), which also sets the new
    // session up there (its settings, the working tables the old one held, the locks taken again); once
    // that has ended, signedIn runs on this module's thread (queued to context), where finishReconnect()
    // takes the connection back and answers as reconnect() does. Meanwhile the connection counts as lost
    // and not connected, and the lists of locks wait for the sign-in to end. For a server
    // connection that was open before; false otherwise (lastConnectError() tells why, empty when nothing
    // was lost).
    bool beginReconnect(QObject *context, std::function<void()> signedIn);
    bool isReconnecting() const { return m_signIn != nullptr; }
    bool finishReconnect();
    // Lets another thread end the waits of this connection's session (see CSessionCut); after a cut
    // the connection counts as lost. The same object for the module's whole life.
    std::shared_ptr<CSessionCut> sessionCut() const { return m_cut; }
    // The server process of the connection's session (0 for a SQLite file or while disconnected).
    qint64 sessionProcess() const { return m_session.process; }
    QString sessionStarted() const { return m_session.started; }
    // Counts the connections opened by this module; holders of connection state compare it.
    quint64 connectionGeneration() const { return m_generation; }
    // True when this lock was held when the connection was lost and could not be taken again.
    bool isLockLost(qint64 id, const QString &tbName) const;
    // Every such lock, (table, ID): gone when the windows that took it before the outage let it go.
    QList<QPair<QString, qint64>> lostLocks() const;
    // Raises the refusal of a save through that lost lock (message 53 naming the record, in the words
    // every save through it is refused with) when it is lost; returns otherwise.
    void refuseWhenLockLost(qint64 id, const QString &tbName) const;
    // Raises the refusal of a save that the lost connection interrupted (message 54 saying that nothing
    // was saved and the typed values can be saved once the connection is back) when the connection is
    // lost; returns otherwise. For the save pipeline's steps that run outside adsConnTransaction.
    void refuseWhenConnectionLost() const;

    // Requires each table of the program's required list in the database's catalogue; the first missing
    // one raises "TDMDefault.tableExixts Neda sa otvorit tabulku : " + name.
    void tableExixts();
    // Full: checks the whole database's consistency and rebuilds its indexes (the menu command).
    // Quick: the check at every connection, fast on a large town: the page structure of a SQLite file;
    // no index is rebuilt (SQLite's collations never change, and a PostgreSQL server keeps its indexes
    // sound itself; rebuilding them there would hold every other clerk's writes at each start).
    // A fault raises a message naming the database, with " >>TDMDefault.setReindex".
    enum class Check { Full, Quick };
    void setReindex(Check check = Check::Full);
    QStringList getStringsOfNewDBTables() const { return m_stringsOfNewDBTables; }

    // The database's version: the first row of tbVerzia, empty when it has none.
    QString getDatabaseVersion();
    // True when the database's version is the program's own (CService::GetAppVersion).
    bool isDatabaseVersionCurrent();

    // Runs the statements in one transaction after appending each, with its values, to "transactionText.txt"
    // in the home folder. All or nothing: a failure rolls back and raises
    // old message + " - " + class name + " TDMDefault.adsConnExecute". When the log cannot be written
    // nothing runs and the file error travels up.
    bool adsConnExecute(const SqlScript &script);
    bool adsConnExecute(const SqlStatement &statement) { return adsConnExecute(SqlScript{statement}); }
    // Runs body inside one write transaction of the main connection: all of it or nothing. body runs its
    // statements through execInTransaction, which logs each as adsConnExecute does. Any exception rolls
    // back and raises old message + " - " + class name + " TDMDefault.adsConnExecute".
    // Two failures pass as refusals (CRefusal), in their numbered form: a body that wrote a row that a
    // lost record lock stands for (the locked row or one of its dependent rows: a period's payments, a
    // contract's places, periods, notice, payments and deceased, a place's deceased) is rolled back and
    // refused with message 53 naming the record; a transaction the lost connection ended is refused
    // as refuseWhenConnectionLost() does.
    void adsConnTransaction(const std::function<void()> &body);
    // One logged statement of the open transaction (scrollable result). A text that runs again in the
    // same transaction reuses its compiled statement, so read a result before its text runs again.
    QSqlQuery execInTransaction(const SqlStatement &statement);
    // A read through the same kept compiled statements (in a transaction or not), not logged; read its
    // result before its text runs again.
    QSqlQuery readCompiled(const SqlStatement &statement);
    // The same, with stillFree asked inside the transaction before any statement (a delete re-tests
    // there the locks it tested before asking the user). When it answers false the transaction is
    // ended, nothing is logged or written, and the call returns false.
    bool adsConnExecute(const SqlScript &script, const std::function<bool()> &stillFree);
    // Executes a statement and returns its (scrollable) result, positioned before the first row.
    QSqlQuery getDataSet(const SqlStatement &command);

    // A new ID for tbName with its ID-only placeholder row, allocated atomically (CIdAllocator) and,
    // when lock is set, locked for this connection before any other can see it. Kept in getId().
    qint64 allocateId(const QString &tbName, bool lock = true);
    qint64 getId() const { return m_id; }
    // The same inside the transaction of adsConnTransaction: the row and its ID go with a rollback
    // (the caller then releases the lock).
    qint64 allocateIdInTransaction(const QString &tbName);

    // Record locks (CRecordLockBook). Table names are those of CRecordTables (any letter case).
    // Locks the existing row; false when another connection holds it or the row does not exist.
    bool lockRecords(qint64 id, const QString &tbName);
    // Removes the latest listing of id; the lock itself goes with the last one. False when id was not
    // listed. When the release fails while the session lives, the lock stays in the book and goes at its
    // next step; the failure travels up.
    bool unlockRecords(qint64 id, const QString &tbName);
    // Removes every listing of each record, held or lost, as unlockRecords does until it answers false;
    // the locks go together (one statement on PostgreSQL).
    void unlockEveryListing(const QList<QPair<QString, qint64>> &records);
    // Releases every lock and empties the list; true when at least one was listed.
    bool unlockAllRecords();
    // A window that takes locks through the windows and pieces it opens (the contract window) opens a
    // scope: every listing taken while it is the innermost open scope is its own. closeLockScope() lets
    // go of the scope's listings, held or lost, and of no other window's; unlockInScope() of the scope's
    // listings of one record.
    quint64 openLockScope();
    void closeLockScope(quint64 scope);
    void unlockInScope(quint64 scope, qint64 id, const QString &tbName);
    // True when any connection, this one included, holds the row's lock.
    bool isLockedRecord(qint64 id, const QString &tbName);
    // Walks ds from its first row and stops on the first row whose ID is locked (true), ds positioned
    // there when it is scrollable (getDataSet's results are).
    bool isLockedRecordInDataSet(QSqlQuery &ds, const QString &tbName);
    // Writes every column that the working row and the real table share (except ID) into the real row,
    // which this connection must hold locked; columns only the real table has keep their values.
    void insertintoLockedRecord(const QSqlRecord &workingRow, qint64 id, const QString &tbName);
    // Writes one column of the locked real row.
    void insertIntoLockedRecordByField(const QString &field, const QVariant &value, qint64 id, const QString &tbName);
    // The windows' listings of the locks held, per table.
    QList<RlockedtbNameID> lockTableList() const;
    // True when a window of this connection holds (lists) the record's lock.
    bool holdsLock(qint64 id, const QString &tbName) const;
    // The organisation to this connection alone (CLockService::tryUseAlone): false while another
    // connection, of any process, has it open. endUseAlone() shares it again; closing ends it too.
    bool tryUseAlone();
    void endUseAlone();

private:
    // Raises unless called from the owner thread.
    void requireOwner(const char *operation) const;
    void connectLocal(const QString &fileName);
    void connectRemote(const QString &target, const QString &role, const QString &passw);
    void afterOpen(const QString &where);
    void closeConnection();
    // The row's version (CSqlDialect::rowVersion); invalid when the row does not exist.
    QVariant rowVersion(const QString &tb, qint64 id);
    // The open session as the lock book reaches it.
    CRecordLockBook::Session lockSession();
    void connectTo(const ConnectTarget &target);
    // Opens the connection again on a new server session, with the working tables the old one held.
    void reopen(const ConnectTarget &target);
    // reopen()'s steps: the old session closed and forgotten, the new one signed in (on any thread, the
    // connection lent to it), and set up with the working tables the old one held.
    void closeForReopen(QSqlDatabase &db, const ConnectTarget &target);
    static QString signIn(QSqlDatabase &db, const ConnectTarget &target);
    void setUpReopened(QSqlDatabase &db, const ConnectTarget &target);
    // setUpReopened()'s two halves: the new session's statements (on whichever thread holds the
    // connection: the sign-in's own), and taking it as the module's connection (on the owner's thread).
    void prepareSession(QSqlDatabase &db, const ConnectTarget &target);
    void adoptSession(const ConnectTarget &target);
    // Waits for a sign-in under way and ends it unfinished (its connection closed again).
    void abandonSignIn();
    // Waits for a sign-in under way, takes the connection back and sets the new session up: by
    // finishReconnect(), or by whatever needs the connection on this thread first.
    void completeSignIn();
    // Runs one write of a locked row: inside adsConnTransaction when a lock is lost and no transaction
    // is open, so the lost locks' rule applies to it as to every transaction.
    void writeLockedRow(const std::function<void()> &write);
    void noteOwnWrite(qint64 id, const QString &tb);
    // Appends the statements' lines to the log; inside adsConnTransaction they wait for its end.
    void appendToLog(const SqlScript &script);
    // Writes the lines waiting for the transaction's end; throws when the log cannot be written.
    void writePendingLog();
    void endTransactionStatements();
    QSqlQuery execCompiled(const SqlStatement &statement);
    // Ends the session of the lost connection when the server still keeps it.
    void endLostSession(const QSqlDatabase &db);

    QString m_connectionName;
    std::unique_ptr<CLockService> m_locks;
    QHash<QString, CKeptStatement> m_existsQueries;
    // Compiled statements of the transactions, kept per session (texts naming a varying number of IDs
    // are many: a bounded few).
    CKeptStatements m_transactionStatements{256, false};
    // The log lines of the open transaction of adsConnTransaction, in the order its statements ran.
    std::optional<QStringList> m_pendingLog;
    bool m_inTransaction = false; // inside adsConnTransaction's body
    CRecordLockBook m_book;
    QStringList m_stringsOfNewDBTables;
    QString m_lastConnectError;
    bool m_lastConnectNeedsPassword = false;
    qint64 m_id = 0;
    QThread *m_owner = nullptr;
    ConnectTarget m_target;
    // What a lost connection reopens; cleared by an explicit disconnect.
    ConnectTarget m_reconnectTarget;
    quint64 m_generation = 0;
    std::shared_ptr<CSessionCut> m_cut = std::make_shared<CSessionCut>();
    // The server session of the open connection, as the server names it.
    struct Session {
        qint64 process = 0;
        QString started;
    };
    Session m_session;
    Session m_lostSession;
    // The sign-in of beginReconnect() under way, and what it found (written by its thread before it
    // gives the connection back).
    std::unique_ptr<QThread> m_signIn;
    ConnectTarget m_signInTarget;
    QString m_signInError;
    bool m_signInSetUp = false; // the sign-in's thread set the new session up
    QSqlDatabase m_signInDb;    // the connection as the sign-in's thread reaches it
};
