#include "CStatementInterrupt.h"
#include "EventWait.h"
#include "TcpProxy.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString kSleep = u"SELECT pg_sleep(600)"_s;
const char *const kEndChildVariable = "KOLVARY_INTERRUPT_END_CHILD";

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

// Not a test of its own: the child process of the test below. It sends a server's cancel on a path that
// holds it, says so on a line of its own and ends as the program does (its QApplication goes, then the
// process). The proxy is left running to the process's end, so the path holds to the last.
TEST(StatementInterruptEndChild, EndsWithACancelOnAPathThatHoldsIt)
{
    if (qEnvironmentVariableIsEmpty(kEndChildVariable))
        GTEST_SKIP() << "started only by the test of the program's end";
    // A parent that ends first takes it along, instead of leaving it waiting.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    static const QByteArray host = TestDatabase::pgHost().toLatin1();
    static TcpProxy *const proxy = new TcpProxy(host.constData(), TestDatabase::pgPort());
    ASSERT_GT(proxy->port(), 0);
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QPSQL"_s, u"interrupt_end"_s);
        c.setHostName(TestDatabase::pgHost());
        c.setPort(proxy->port());
        c.setUserName(TestDatabase::pgUser());
        c.setDatabaseName(u"postgres"_s);
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        CStatementInterrupt interrupt(c);
        proxy->hold();
        // No statement needs to run: the request goes to the server all the same, and waits on the path.
        interrupt.interrupt();
        interrupt.release();
        c.close();
    }
    QSqlDatabase::removeDatabase(u"interrupt_end"_s);
    EXPECT_FALSE(CStatementInterrupt::awaitCancels(QDeadlineTimer(0)));
    std::printf("INTERRUPTED\n");
    std::fflush(stdout);
}

// The program ends while a server's cancel waits on a path that holds it: the process goes within the
// end's wait for the cancels (plus a wide margin for a loaded machine, since the bound is what is tested),
// and ends normally, its cancel thread still running.
TEST_P(StatementInterrupt, PostgresTheProgramEndsWithACancelOnAPathThatHoldsIt)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kEndChildVariable), u"1"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=StatementInterruptEndChild.*"_s});
    const auto ended = qScopeGuard([&] {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(kEventWaitMs);
        }
    });
    ASSERT_TRUE(child.waitForStarted(kEventWaitMs));
    QByteArray out;
    while (!out.contains("INTERRUPTED\n") && child.state() == QProcess::Running && child.waitForReadyRead(kEventWaitMs))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("INTERRUPTED\n")) << out.toStdString() << child.readAllStandardError().toStdString();
    QElapsedTimer end;
    end.start();
    ASSERT_TRUE(child.waitForFinished(kEventWaitMs)) << "the program's end waits for a cancel on a path that holds it";
    const qint64 endMs = end.elapsed();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << (out + child.readAllStandardOutput()).toStdString();
    EXPECT_LE(endMs, CStatementInterrupt::kCancelWaitAtEndMs + 5000);
}

KOLVARY_BOTH_ENGINES(StatementInterrupt);
