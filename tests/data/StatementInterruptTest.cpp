#include "CStatementInterrupt.h"
#include "EventWait.h"
#include "TcpProxy.h"
#include "TestDatabase.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class StatementInterrupt : public EngineTest {
protected:
    // Server sessions of this database running the statement.
    int sessionsRunning(const QString &sql)
    {
        QSqlQuery q(db);
        q.prepare(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND state = 'active' AND query = ?"_s);
        q.addBindValue(sql);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
};

} // namespace

// The server's cancel is sent while the path to the server has fallen silent: its request waits there,
// and the wait for the requests under way (what the application's end runs) goes on as long as it does.
// Once the path answers again, the wait ends and the statement it was for has been cancelled. A request
// that nobody waits for would outlive the program.
TEST_P(StatementInterrupt, PostgresACancelOnASilentPathIsWaitedFor)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite's interrupt stops the statement at once, on the caller's thread";
    const QByteArray host = TestDatabase::pgHost().toLatin1();
    TcpProxy proxy(host.constData(), TestDatabase::pgPort());
    ASSERT_GT(proxy.port(), 0);
    const auto released = qScopeGuard([&] { proxy.release(); });

    const QString sleep = u"SELECT pg_sleep(600)"_s;
    std::unique_ptr<CStatementInterrupt> interrupt;
    std::atomic<bool> armed{false}, ended{false};
    QString error;
    // The statement runs on a connection of its own thread, through the proxy.
    std::thread worker([&] {
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(u"QPSQL"_s, u"interrupt_worker"_s);
            c.setHostName(TestDatabase::pgHost());
            c.setPort(proxy.port());
            c.setUserName(TestDatabase::pgUser());
            c.setDatabaseName(testDb->databaseName());
            if (c.open()) {
                interrupt = std::make_unique<CStatementInterrupt>(c);
                armed = true;
                QSqlQuery q(c);
                if (!q.exec(sleep))
                    error = q.lastError().text();
                interrupt->release();
            } else {
                error = u"not connected: "_s + c.lastError().text();
                armed = true;
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(u"interrupt_worker"_s);
        ended = true;
    });
    const auto joined = qScopeGuard([&] {
        proxy.release();
        if (!ended) {
            // A case that failed half-way must not wait ten minutes for the statement.
            QSqlQuery q(db);
            q.prepare(u"SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND query = ?"_s);
            q.addBindValue(sleep);
            q.exec();
        }
        if (worker.joinable())
            worker.join();
    });
    ASSERT_TRUE(waitUntil([&] { return armed.load(); }));
    ASSERT_TRUE(interrupt) << error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return sessionsRunning(sleep) == 1; }));

    proxy.hold();
    interrupt->interrupt();
    // The request cannot end while the path holds it.
    EXPECT_FALSE(CStatementInterrupt::awaitCancels(QDeadlineTimer(0))) << "a cancel request under way was not waited for";

    proxy.release();
    EXPECT_TRUE(CStatementInterrupt::awaitCancels(QDeadlineTimer(kEventWaitMs)));
    ASSERT_TRUE(waitUntil([&] { return ended.load(); })) << "the statement was not cancelled";
    worker.join();
    EXPECT_TRUE(error.contains(u"cancel"_s)) << error.toStdString();
    EXPECT_EQ(sessionsRunning(sleep), 0);
}

KOLVARY_BOTH_ENGINES(StatementInterrupt);
