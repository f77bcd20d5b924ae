#include "CListBuildQueue.h"
#include "EventWait.h"
#include "OrganisationDbTest.h"
#include "TableLockedByAnotherClerk.h"

#include <QSignalSpy>
#include <QTimer>

namespace {

// The lists' copies made anew on the program's connection, as after a reconnection.
class ListBuildQueue : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        runScript({
            SqlStatement("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Jana Nováková'), (2, 'Peter Horváth'), (3, 'Anna Bieľa')"),
            SqlStatement("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo) VALUES "
                         "(1, 1, 'A', '1', 1), (2, 1, 'A', '1', 2)"),
        });
    }

    // Starts the queue on the program's connection; what it hands over is kept in order.
    void start(const QList<CListBuildQueue::Request> &requests)
    {
        queue.start(dm.getAdsConnection(), requests,
                    [this](const CListBuildQueue::Request &r, std::unique_ptr<CListCopy> copy) {
                        handed << r.kind;
                        copies.push_back(std::move(copy));
                    },
                    [this](const CListBuildQueue::Request &r, const std::exception &e) {
                        failed << r.kind;
                        failures << QString::fromUtf8(e.what());
                    });
    }
    // A session of this database waits for a lock on the server.
    bool copyWaitsOnALock()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                     "AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()"))
                   .toInt()
            > 0;
    }

    void TearDown() override
    {
        // Nothing may hold the connection when the data module closes it.
        queue.stop();
        copies.clear();
        OrganisationDbTest::TearDown();
    }

    TDMDefault &dm = addDataModule();
    CListBuildQueue queue;
    QList<ListKind> handed;
    QList<ListKind> failed;
    QStringList failures;
    std::vector<std::unique_ptr<CListCopy>> copies;
};

const CListBuildQueue::Request tenantsByNameDescending{ListKind::Najomnik, 1, true};
const CListBuildQueue::Request places{ListKind::HrobMiesta, -1, false};

// Each copy is handed over whole, in the order asked, sorted as asked; then the run has finished.
TEST_P(ListBuildQueue, CopiesAreHandedOverWholeInTheirOrder)
{
    QSignalSpy finished(&queue, &CListBuildQueue::finished);
    start({tenantsByNameDescending, places});
    EXPECT_TRUE(queue.isRunning());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(queue.isRunning());
    ASSERT_EQ(handed, (QList<ListKind>{ListKind::Najomnik, ListKind::HrobMiesta}));
    EXPECT_TRUE(failed.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(copies[0]->isBuilt());
    EXPECT_EQ(copies[0]->rowCount(), 3);
    EXPECT_EQ(copies[0]->order().code, 1);
    EXPECT_TRUE(copies[0]->descending());
    // The rows, in the order a copy made at once in that order gives them.
    CListCopy atOnce(dm.getAdsConnection(), ListKind::Najomnik);
    atOnce.sortBy(1, true);
    atOnce.build();
    EXPECT_EQ(copies[0]->rows(0, 3), atOnce.rows(0, 3));
    EXPECT_NE(copies[0]->rows(0, 3), [&] { atOnce.sortBy(1, false); return atOnce.rows(0, 3); }());
    EXPECT_EQ(copies[1]->rowCount(), 2);
}

// While a large copy is made after a small one was handed over, a screen of the small one read on this
// thread (as its page paints and scrolls it) is answered between the large copy's pieces, each read
// before the next piece, not once the whole copy is made. The large copy comes whole, as one made at once.
TEST_P(ListBuildQueue, AListHandedOverIsReadBetweenThePiecesOfTheNext)
{
    constexpr int kMore = 20000;
    runScript({SqlStatement("INSERT INTO Najomnik (ID, MenoPriezvisko) WITH RECURSIVE g(n) AS (SELECT 100 UNION ALL "
                            "SELECT n + 1 FROM g WHERE n < ?) SELECT n, 'Nájomník ' || n FROM g",
                            {99 + kMore})});
    QSignalSpy finished(&queue, &CListBuildQueue::finished);
    int readsWhileBuilt = 0;
    QList<QVariantList> screen;
    QTimer painter;
    painter.setInterval(0);
    QObject::connect(&painter, &QTimer::timeout, [&] {
        if (copies.empty() || !queue.pending().contains(ListKind::Najomnik))
            return;
        screen = copies[0]->rows(0, 2);
        readsWhileBuilt += queue.pending().contains(ListKind::Najomnik) ? 1 : 0;
    });
    start({places, tenantsByNameDescending});
    painter.start();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    painter.stop();
    EXPECT_TRUE(failed.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(readsWhileBuilt, 5);
    EXPECT_EQ(screen.size(), 2);
    ASSERT_EQ(copies.size(), 2u);
    CListCopy &tenants = *copies[1];
    EXPECT_EQ(tenants.rowCount(), kMore + 3);
    EXPECT_FALSE(tenants.hasSettleWork());
    EXPECT_TRUE(tenants.isOrderIndexed());
    const QList<QVariantList> first = tenants.rows(0, 40), middle = tenants.rows(kMore / 2, 40);
    const int position = tenants.positionOfId(100 + kMore / 3);
    // A copy made at once takes the list's table on this connection: the pieces' copy is read first.
    copies.clear();
    CListCopy atOnce(dm.getAdsConnection(), ListKind::Najomnik);
    atOnce.sortBy(1, true);
    atOnce.build(CListCopy::Indexes::WithTheCopy);
    EXPECT_EQ(first, atOnce.rows(0, 40));
    EXPECT_EQ(middle, atOnce.rows(kMore / 2, 40));
    EXPECT_EQ(position, atOnce.positionOfId(100 + kMore / 3));
}

// A copy the server makes slowly (another clerk's transaction holds the table it reads) keeps nothing
// of this thread waiting: its events run and nothing is handed over half made; once the table is free
// the copy comes whole.
TEST_P(ListBuildQueue, PostgresACopyTheServerHoldsUpLeavesTheThreadFree)
{
    if (!CSqlDialect::of(db).isPostgres())
        GTEST_SKIP() << "a table held by another clerk's transaction is the server's";
    QSignalSpy finished(&queue, &CListBuildQueue::finished);
    {
        TableLockedByAnotherClerk held(*testDb, QStringLiteral("Najomnik"));
        ASSERT_TRUE(held.held());
        start({tenantsByNameDescending, places});
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        ASSERT_TRUE(waitUntil([&] { return copyWaitsOnALock() && ticks >= 5; }));
        EXPECT_TRUE(handed.isEmpty());
        EXPECT_EQ(queue.pending(), (QList<ListKind>{ListKind::Najomnik, ListKind::HrobMiesta}));
    }
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(handed, (QList<ListKind>{ListKind::Najomnik, ListKind::HrobMiesta}));
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies[0]->rowCount(), 3);
}

// Stopped while the server holds a copy up: its statement is cancelled, nothing is handed over or
// reported, and the connection is free at once for the next statement.
TEST_P(ListBuildQueue, PostgresStopCancelsTheCopyUnderWay)
{
    if (!CSqlDialect::of(db).isPostgres())
        GTEST_SKIP() << "a table held by another clerk's transaction is the server's";
    QSignalSpy finished(&queue, &CListBuildQueue::finished);
    TableLockedByAnotherClerk held(*testDb, QStringLiteral("Najomnik"));
    ASSERT_TRUE(held.held());
    start({tenantsByNameDescending, places});
    ASSERT_TRUE(waitUntil([&] { return copyWaitsOnALock(); }));
    queue.stop();
    EXPECT_FALSE(queue.isRunning());
    EXPECT_FALSE(copyWaitsOnALock());
    QSqlQuery q = dm.getDataSet(SqlStatement("SELECT COUNT(*) FROM HroboveMiesta"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    q.finish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(finished.count(), 0);
}

// On a connection lost again, every copy fails, each reported with its list's trail, and the run ends.
TEST_P(ListBuildQueue, PostgresEachCopyOnALostConnectionIsReported)
{
    if (!CSqlDialect::of(db).isPostgres())
        GTEST_SKIP() << "a file's connection is not lost";
    ASSERT_NO_FATAL_FAILURE(endServerSession(dm));
    QSignalSpy finished(&queue, &CListBuildQueue::finished);
    start({tenantsByNameDescending, places});
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(failed, (QList<ListKind>{ListKind::Najomnik, ListKind::HrobMiesta}));
}

KOLVARY_BOTH_ENGINES(ListBuildQueue);

} // namespace
