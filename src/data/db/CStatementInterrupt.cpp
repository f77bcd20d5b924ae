#include "CStatementInterrupt.h"

#include "CPgRows.h"
#include "CSqliteStatement.h"
#include "CSqlDialect.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <libpq-fe.h>
#include <list>
#include <mutex>
#include <sqlite3.h>
#include <thread>

struct CStatementInterrupt::PgCancel {
    PGcancel *cancel = nullptr;
    ~PgCancel()
    {
        if (cancel)
            PQfreeCancel(cancel);
    }
};

namespace {

// The cancel requests under way, each on a thread of its own, and the ones ended but not yet joined.
// Every thread is joined: by the next request, by a wait for them, at the latest at the application's
// end or the process's.
class CancelThreads {
public:
    static CancelThreads &instance()
    {
        static CancelThreads threads;
        return threads;
    }

    ~CancelThreads() { await(QDeadlineTimer(QDeadlineTimer::Forever)); }

    void start(std::function<void()> request)
    {
        std::list<Entry> ended;
        {
            const std::lock_guard lock(m_mutex);
            takeEnded(ended);
            Entry &e = m_threads.emplace_back();
            e.thread = std::thread([this, &e, request = std::move(request)] {
                request();
                const std::lock_guard lock(m_mutex);
                e.ended = true;
                m_changed.notify_all();
            });
        }
        joinAll(ended);
    }

    bool await(QDeadlineTimer deadline)
    {
        std::list<Entry> ended;
        bool none = false;
        {
            std::unique_lock lock(m_mutex);
            const auto allEnded = [this] {
                return std::all_of(m_threads.begin(), m_threads.end(), [](const Entry &e) { return e.ended; });
            };
            if (deadline.isForever())
                m_changed.wait(lock, allEnded);
            else
                m_changed.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), allEnded);
            takeEnded(ended);
            none = m_threads.empty();
        }
        joinAll(ended);
        return none;
    }

private:
    CancelThreads()
    {
        // Before the application's own objects and Qt go; the process's end comes after.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { CancelThreads::instance().await(QDeadlineTimer(QDeadlineTimer::Forever)); });
    }

    struct Entry {
        std::thread thread;
        bool ended = false;
    };

    // Moves the ended threads out of the list (under the lock), to be joined outside it.
    void takeEnded(std::list<Entry> &ended)
    {
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            const auto e = it++;
            if (e->ended)
                ended.splice(ended.end(), m_threads, e);
        }
    }

    static void joinAll(std::list<Entry> &ended)
    {
        for (Entry &e : ended)
            e.thread.join();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<Entry> m_threads; // a list: an entry stays where its thread marks it ended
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
