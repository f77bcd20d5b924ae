#include "CStatementInterrupt.h"

#include "CPgRows.h"
#include "CSqliteStatement.h"
#include "CSqlDialect.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <future>
#include <libpq-fe.h>
#include <list>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

struct CStatementInterrupt::PgCancel {
    PGcancel *cancel = nullptr;
    ~PgCancel()
    {
        if (cancel)
            PQfreeCancel(cancel);
    }
};

namespace {

// The cancel requests under way, each on a thread of its own, with the signal of its end. A thread owns
// its request (and with it the cancel object) and the promise it signals its end through; it touches
// nothing of this list, so a thread left at the program's end may run on after the list is gone. Every
// other thread is joined: by the next request, by a wait for them, at the latest at the application's
// end or the process's.
class CancelThreads {
public:
    static CancelThreads &instance()
    {
        static CancelThreads threads;
        return threads;
    }

    ~CancelThreads() { leaveAtEnd(); }

    void start(std::function<void()> request)
    {
        std::promise<void> done;
        std::list<Entry> joined;
        {
            const std::lock_guard lock(m_mutex);
            takeEnded(joined);
            Entry &e = m_threads.emplace_back();
            e.ended = done.get_future().share();
            e.thread = std::thread([request = std::move(request), done = std::move(done)]() mutable {
                request();
                request = nullptr; // what it held is freed before its end is signalled
                done.set_value();
            });
        }
        joinAll(joined);
    }

    bool await(QDeadlineTimer deadline)
    {
        waitFor(endSignals(false), deadline);
        std::list<Entry> joined;
        bool none = false;
        {
            const std::lock_guard lock(m_mutex);
            takeEnded(joined);
            none = m_threads.empty();
        }
        joinAll(joined);
        return none;
    }

    // Waits for the threads not left before at most kCancelWaitAtEndMs, then detaches those still
    // running: they stay in the list only as signals of their end, for await().
    bool leaveAtEnd()
    {
        waitFor(endSignals(true), QDeadlineTimer(CStatementInterrupt::kCancelWaitAtEndMs));
        std::list<Entry> joined;
        bool none = true;
        {
            const std::lock_guard lock(m_mutex);
            takeEnded(joined);
            for (Entry &e : m_threads) {
                if (e.thread.joinable()) {
                    e.thread.detach();
                    none = false;
                }
            }
        }
        joinAll(joined);
        return none;
    }

private:
    CancelThreads()
    {
        // Before the application's own objects and Qt go; the process's end comes after.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { CancelThreads::instance().leaveAtEnd(); });
    }

    struct Entry {
        std::thread thread; // not joinable once left at an end
        std::shared_future<void> ended;
        bool hasEnded() const { return ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    };

    // The end signals of the threads under way (only of those not left at an end, when notLeft).
    std::vector<std::shared_future<void>> endSignals(bool notLeft)
    {
        const std::lock_guard lock(m_mutex);
        std::vector<std::shared_future<void>> ends;
        for (const Entry &e : m_threads) {
            if (!notLeft || e.thread.joinable())
                ends.push_back(e.ended);
        }
        return ends;
    }

    // Outside the lock, so that a request may start meanwhile.
    static void waitFor(const std::vector<std::shared_future<void>> &ends, QDeadlineTimer deadline)
    {
        for (const std::shared_future<void> &s : ends) {
            if (deadline.isForever())
                s.wait();
            else if (s.wait_until(deadline.deadline<std::chrono::steady_clock>()) != std::future_status::ready)
                return;
        }
    }

    // Moves the ended threads out of the list (under the lock), to be joined outside it.
    void takeEnded(std::list<Entry> &ended)
    {
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            const auto e = it++;
            if (e->hasEnded())
                ended.splice(ended.end(), m_threads, e);
        }
    }

    static void joinAll(std::list<Entry> &ended)
    {
        for (Entry &e : ended) {
            if (e.thread.joinable())
                e.thread.join();
        }
    }

    std::mutex m_mutex;
    std::list<Entry> m_threads;
};

} // namespace

CStatementInterrupt::CStatementInterrupt(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return;
    if (CSqlDialect::of(db).engine() == DbEngine::SQLite) {
        m_sqlite = CSqliteStatement::handleOf(db);
        return;
    }
    if (PGconn *conn = CPgRows::handleOf(db)) {
        auto pg = std::make_shared<PgCancel>();
        pg->cancel = PQgetCancel(conn);
        if (pg->cancel)
            m_pg = std::move(pg);
    }
}

CStatementInterrupt::~CStatementInterrupt()
{
    release();
}

void CStatementInterrupt::interrupt()
{
    const QMutexLocker lock(&m_mutex);
    if (m_sqlite)
        sqlite3_interrupt(m_sqlite);
    if (m_pg) {
        // The request opens a connection of its own to the server; its thread keeps its cancel object.
        CancelThreads::instance().start([pg = m_pg] {
            char reason[256];
            PQcancel(pg->cancel, reason, sizeof reason);
        });
    }
}

void CStatementInterrupt::release()
{
    const QMutexLocker lock(&m_mutex);
    m_sqlite = nullptr;
    m_pg.reset();
}

bool CStatementInterrupt::awaitCancels(QDeadlineTimer deadline)
{
    return CancelThreads::instance().await(deadline);
}

bool CStatementInterrupt::awaitCancelsAtEnd()
{
    return CancelThreads::instance().leaveAtEnd();
}
