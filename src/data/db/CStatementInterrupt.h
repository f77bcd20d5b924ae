#pragma once

#include <QMutex>
#include <QSqlDatabase>
#include <memory>

struct sqlite3;

// Stops the statement a connection is running from another thread: SQLite's interrupt of the handle,
// or the server's cancel request (sent on a short-lived thread of its own, so the caller never waits on
// the network). Made on the connection's thread while it is open; interrupt() may be called from any
// thread until release(), which the connection's thread calls before it closes the connection (the
// destructor does too). The statement running then fails with the engine's "interrupted" or
// "canceled" error; one not running is left alone.
class CStatementInterrupt {
public:
    explicit CStatementInterrupt(const QSqlDatabase &db);
    ~CStatementInterrupt();
    CStatementInterrupt(const CStatementInterrupt &) = delete;
    CStatementInterrupt &operator=(const CStatementInterrupt &) = delete;

    void interrupt();
    void release();

private:
    struct PgCancel;
    QMutex m_mutex;
    sqlite3 *m_sqlite = nullptr;
    std::shared_ptr<PgCancel> m_pg;
};
