#pragma once

#include "CStatementInterrupt.h"

#include <QMutex>
#include <QSqlDatabase>
#include <atomic>

class QThread;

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

    // On the main thread: hands over the thread of a read that was stopped and is not waited for (its
    // window closed). It ends by itself and is freed then; whatever is left of it when the application
    // ends (a read still connecting to a server that does not answer, up to the connect timeout) is
    // waited for there, so that no read outlives the program.
    static void leave(QThread *reader);
    // Waits for every thread left and frees it: what the application's end runs.
    static void awaitLeft();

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
