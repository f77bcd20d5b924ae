#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QSqlDatabase>
#include <memory>

struct sqlite3;

// Stops the statement a connection is running from another thread: SQLite's interrupt of the handle,
// or the server's cancel request (sent on a thread of its own, so the caller never waits on the
// network). Made on the connection's thread while it is open; interrupt() may be called from any
// thread until release(), which the connection's thread calls before it closes the connection (the
// destructor does too). The statement running then fails with the engine's "interrupted" or
// "canceled" error; one not running is left alone.
//
// A cancel request outlives the interrupt that sent it (its thread owns copies of all it needs), and it
// may outlive the program: on a path that accepts the request's connection and then holds it (a proxy,
// a firewall) the request never ends, as the server's cancel has no time limit of its own. So the
// application's end (and the end of the process without one) waits for the requests under way at most
// kCancelWaitAtEndMs, then goes and leaves the rest to end with the process. Their threads touch nothing
// of the program's but their own copies, so they may run on while everything else is freed.
class CStatementInterrupt {
public:
    explicit CStatementInterrupt(const QSqlDatabase &db);
    ~CStatementInterrupt();
    CStatementInterrupt(const CStatementInterrupt &) = delete;
    CStatementInterrupt &operator=(const CStatementInterrupt &) = delete;

    void interrupt();
    void release();

    // The longest the application's end waits for the cancel requests still under way. A request the
    // server answers ends within a round trip; one that has not ended by then waits on a path that holds
    // it, and the clerk's program must not hang at its close for it.
    static constexpr int kCancelWaitAtEndMs = 3000;

    // Waits until every cancel request sent so far has ended (those left to run on past an end too), or
    // until deadline; true when none is left under way.
    static bool awaitCancels(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // What the application's end runs (and the process's end without one): waits for the requests under
    // way at most kCancelWaitAtEndMs, then leaves those still running to end by themselves, and returns
    // at once; true when none was left. A request left at one end is not waited for again at the next.
    static bool awaitCancelsAtEnd();

private:
    struct PgCancel;
    QMutex m_mutex;
    sqlite3 *m_sqlite = nullptr;
    std::shared_ptr<PgCancel> m_pg;
};
