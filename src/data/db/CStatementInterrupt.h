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
// A cancel request outlives the interrupt that sent it (it holds its own copy of what it needs), but
// not the program: the application's end waits for the requests still under way (on a silent path
// they end within the connection's keepalive limits), and so does the end of the process without one.
class CStatementInterrupt {
public:
    explicit CStatementInterrupt(const QSqlDatabase &db);
    ~CStatementInterrupt();
    CStatementInterrupt(const CStatementInterrupt &) = delete;
    CStatementInterrupt &operator=(const CStatementInterrupt &) = delete;

    void interrupt();
    void release();

    // Waits until every cancel request sent so far has ended, or until deadline; true when none is
    // left under way.
    static bool awaitCancels(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

private:
    struct PgCancel;
    QMutex m_mutex;
    sqlite3 *m_sqlite = nullptr;
    std::shared_ptr<PgCancel> m_pg;
};
