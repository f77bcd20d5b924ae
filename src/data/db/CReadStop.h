#pragma once

#include "CStatementInterrupt.h"

#include <QMutex>
#include <QSqlDatabase>
#include <atomic>

// The stop of a read that runs on a worker's own connection, given by whoever waits for it (a window
// that closes): the worker arms it with its connection while its statements may run, and asks stopped()
// between rows; stop(), from any thread, makes stopped() true and interrupts the statement the engine is
// running, so that the worker ends at once instead of when the statement would have.
class CReadStop {
public:
    CReadStop() = default;
    CReadStop(const CReadStop &) = delete;
    CReadStop &operator=(const CReadStop &) = delete;

    void stop();
    bool stopped() const { return m_stopped.load(); }

    // Made on the worker's thread while db is open, released before db closes: until then stop()
    // interrupts db's statement. A stop given before the scope began interrupts nothing; the worker
    // asks stopped() before it starts a statement.
    class Armed {
    public:
        Armed(CReadStop &stop, const QSqlDatabase &db);
        ~Armed();
        Armed(const Armed &) = delete;
        Armed &operator=(const Armed &) = delete;

    private:
        CReadStop &m_stop;
        CStatementInterrupt m_interrupt;
    };

private:
    std::atomic_bool m_stopped{false};
    QMutex m_mutex;
    CStatementInterrupt *m_interrupt = nullptr; // while armed
};
