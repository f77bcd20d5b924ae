#include "CStatementInterrupt.h"
#include "EventWait.h"
#include "TcpProxy.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString kSleep = u"SELECT pg_sleep(600)"_s;

class StatementInterrupt : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (GetParam() != DbEngine::PostgreSQL)
            GTEST_SKIP() << "SQLite's interrupt stops the statement at once, on the caller's thread";
    }

    void TearDown() override
    {
        if (m_proxy) {
            m_proxy->release();
            if (m_worker.joinable() && !m_ended) {
                // A case that failed half-way must not wait ten minutes for the statement.
                QSqlQuery q(db);
                q.prepare(u"SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND query = ?"_s);
                q.addBindValue(kSleep);
                q.exec();
            }
            if (m_worker.joinable())
                m_worker.join();
            // No request of the case may run on into the next one's.
            EXPECT_TRUE(CStatementInterrupt::awaitCancels(QDeadlineTimer(kEventWaitMs)));
            m_proxy.reset();
        }
        EngineTest::TearDown();
    }

    // Server sessions of this database running the statement.
    int sessionsRunning(const QString &sql)
    {
        QSqlQuery q(db);
        q.prepare(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND state = 'active' AND query = ?"_s);
        q.addBindValue(sql);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    // Runs the long statement on a connection of a thread of its own, through the proxy, and returns once
    // the server runs it and m_interrupt is made for its connection.
    void startSleepThroughProxy()
    {
        m_host = TestDatabase::pgHost().toLatin1();
        m_proxy = std::make_unique<TcpProxy>(m_host.constData(), TestDatabase::pgPort());
        ASSERT_GT(m_proxy->port(), 0);
        m_worker = std::thread([this] {
            {
                QSqlDatabase c = QSqlDatabase::addDatabase(u"QPSQL"_s, u"interrupt_worker"_s);
                c.setHostName(TestDatabase::pgHost());
                c.setPort(m_proxy->port());
                c.setUserName(TestDatabase::pgUser());
                c.setDatabaseName(testDb->databaseName());
                if (c.open()) {
                    m_interrupt = std::make_unique<CStatementInterrupt>(c);
                    m_armed = true;
                    QSqlQuery q(c);
                    if (!q.exec(kSleep))
                        m_error = q.lastError().text();
                    m_interrupt->release();
                } else {
                    m_error = u"not connected: "_s + c.lastError().text();
                    m_armed = true;
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(u"interrupt_worker"_s);
            m_ended = true;
        });
        ASSERT_TRUE(waitUntil([&] { return m_armed.load(); }));
        ASSERT_TRUE(m_interrupt) << m_error.toStdString();
        ASSERT_TRUE(waitUntil([&] { return sessionsRunning(kSleep) == 1; }));
    }

    // That the statement ended as cancelled by the server.
    void expectSleepCancelled()
    {
        ASSERT_TRUE(waitUntil([&] { return m_ended.load(); })) << "the statement was not cancelled";
        m_worker.join();
        EXPECT_TRUE(m_error.contains(u"cancel"_s)) << m_error.toStdString();
        EXPECT_EQ(sessionsRunning(kSleep), 0);
    }

    QByteArray m_host; // the proxy keeps a pointer to it
    std::unique_ptr<TcpProxy> m_proxy;
    std::thread m_worker;
    std::unique_ptr<CStatementInterrupt> m_interrupt;
    std::atomic<bool> m_armed{false}, m_ended{false};
    QString m_error;
};

} // namespace

// The server's cancel is sent while the path to the server accepts the request's connection and then
// holds it: the request would wait there for ever. The application's end waits for it no longer than
// its bound, and goes; the request left behind runs on by itself, and once the path answers it still
// cancels the statement and ends.
TEST_P(StatementInterrupt, PostgresTheEndLeavesACancelOnAPathThatHoldsIt)
{
    ASSERT_NO_FATAL_FAILURE(startSleepThroughProxy());
    m_proxy->hold();
    m_interrupt->interrupt();

    // The end runs on a thread of its own: an end that waits for ever fails the case instead of hanging it.
    std::atomic<bool> endReturned{false};
    bool noneLeft = true;
    qint64 endMs = -1;
    std::thread end([&] {
        QElapsedTimer took;
        took.start();
        noneLeft = CStatementInterrupt::awaitCancelsAtEnd();
        endMs = took.elapsed();
        endReturned = true;
    });
    const auto endJoined = qScopeGuard([&] {
        if (end.joinable()) {
            m_proxy->release();
            end.join();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return endReturned.load(); })) << "the end waits for a cancel on a path that holds it";
    end.join();
    EXPECT_FALSE(noneLeft) << "a request the path holds cannot have ended";
    // The bound is what is tested here: the end's wait, plus a wide margin for a loaded machine (an end
    // that waits for the held request takes as long as the case's own event wait).
    EXPECT_LE(endMs, CStatementInterrupt::kCancelWaitAtEndMs + 5000);

    // Still under way after the end, and ended by itself once the path answers.
    EXPECT_FALSE(CStatementInterrupt::awaitCancels(QDeadlineTimer(0))) << "the request left at the end is not seen";
    m_proxy->release();
    EXPECT_TRUE(CStatementInterrupt::awaitCancels(QDeadlineTimer(kEventWaitMs)));
    expectSleepCancelled();
}

// The server answers the cancel, though its connection comes through late: the application's end waits
// for the request and joins its thread, so nothing of it outlives the end.
TEST_P(StatementInterrupt, PostgresTheEndWaitsForACancelTheServerAnswers)
{
    ASSERT_NO_FATAL_FAILURE(startSleepThroughProxy());
    // Late enough that the request cannot have ended when the end begins, well within the end's wait.
    m_proxy->delayNew(CStatementInterrupt::kCancelWaitAtEndMs / 6);
    m_interrupt->interrupt();
    EXPECT_TRUE(CStatementInterrupt::awaitCancelsAtEnd()) << "a request the server answers was left to outlive the end";
    expectSleepCancelled();
}

KOLVARY_BOTH_ENGINES(StatementInterrupt);
