#include "CListBuildQueue.h"
#include "CListSynchronizer.h"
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
    EXPECT_TRUE(tenants.isOrderIndexed());
    // Made with the index of its IDs and its order alone; being large, it is made again on the idle
    // ticks with every order's index.
    EXPECT_TRUE(tenants.hasSettleWork());
    int steps = 0;
    while (tenants.settle() && steps < 1000)
        ++steps;
    EXPECT_FALSE(tenants.hasSettleWork());
    for (const ListSort &sort : tenants.definition().sorts) {
        ASSERT_TRUE(tenants.sortBy(sort.code));
        EXPECT_TRUE(tenants.isOrderIndexed()) << sort.code;
    }
    ASSERT_TRUE(tenants.sortBy(1, true));
    EXPECT_EQ(tenants.rowCount(), kMore + 3);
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

// The list the clerk turns to while the copies are made is made next, after the one under way; the
// requests can be ordered with the shown list first.
TEST_P(ListBuildQueue, AListPutFirstIsMadeNext)
{
    const CListBuildQueue::Request contracts{ListKind::Zmluva, 3, false}, deceased{ListKind::Zosnuly, -1, false};
    const QList<CListBuildQueue::Request> asked{places, contracts, tenantsByNameDescending, deceased};
    QList<ListKind> kinds;
    for (const CListBuildQueue::Request &r : CListBuildQueue::withFirst(asked, ListKind::Najomnik))
        kinds << r.kind;
    EXPECT_EQ(kinds, (QList<ListKind>{ListKind::Najomnik, ListKind::HrobMiesta, ListKind::Zmluva, ListKind::Zosnuly}));
    kinds.clear();
    for (const CListBuildQueue::Request &r : CListBuildQueue::withFirst(asked, ListKind::PlatobneUdaje))
        kinds << r.kind;
    EXPECT_EQ(kinds, (QList<ListKind>{ListKind::HrobMiesta, ListKind::Zmluva, ListKind::Najomnik, ListKind::Zosnuly}));

    QSignalSpy finished(&queue, &CListBuildQueue::finished);
    start(asked);
    EXPECT_FALSE(queue.putFirst(ListKind::HrobMiesta)) << "under way already";
    EXPECT_FALSE(queue.putFirst(ListKind::PlatobneUdaje)) << "never asked for";
    EXPECT_TRUE(queue.putFirst(ListKind::Zosnuly));
    EXPECT_EQ(queue.pending(), (QList<ListKind>{ListKind::HrobMiesta, ListKind::Zosnuly, ListKind::Zmluva, ListKind::Najomnik}));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(failed.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(handed, (QList<ListKind>{ListKind::HrobMiesta, ListKind::Zosnuly, ListKind::Zmluva, ListKind::Najomnik}));
}

// A piece grows by half at most from the last one and shrinks to half at least, within its bounds,
// whatever the last one took; the pieces of a copy follow that rule.
TEST_P(ListBuildQueue, APieceGrowsByHalfAtMost)
{
    struct Case { int rows; qint64 tookMs; int next; };
    const int target = CListCopy::kBuildPieceMs;
    const Case cases[] = {
        {1000, 0, 1500},                             // no time at all
        {1000, target / 4, 1500},                    // far quicker than asked
        {1000, target, 1000},                        // as asked
        {1000, target * 10, 500},                    // far slower
        {CListCopy::kMaxPieceRows, 1, CListCopy::kMaxPieceRows},
        {CListCopy::kMinPieceRows, target * 100, CListCopy::kMinPieceRows},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CListCopy::nextPieceRows(c.rows, c.tookMs, target), c.next) << c.rows << " rows in " << c.tookMs << " ms";

    constexpr int kMore = 20000;
    runScript({SqlStatement("INSERT INTO Najomnik (ID, MenoPriezvisko) WITH RECURSIVE g(n) AS (SELECT 100 UNION ALL "
                            "SELECT n + 1 FROM g WHERE n < ?) SELECT n, 'Nájomník ' || n FROM g",
                            {99 + kMore})});
    CListCopy copy(dm.getAdsConnection(), ListKind::Najomnik);
    QObject context;
    QList<int> sizes;
    for (int piece = 0; piece < 1000; ++piece) {
        bool ended = false;
        copy.buildPieceAside(&context, [&] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        bool more = false;
        ASSERT_NO_THROW(more = copy.endSettleAside());
        if (!more)
            break;
        sizes << copy.pieceRows();
    }
    ASSERT_TRUE(copy.isBuilt());
    EXPECT_EQ(copy.rowCount(), kMore + 3);
    ASSERT_GE(sizes.size(), 3);
    for (qsizetype i = 1; i < sizes.size(); ++i) {
        EXPECT_LE(sizes[i], sizes[i - 1] * 3 / 2) << "piece " << i;
        EXPECT_GE(sizes[i], std::max(CListCopy::kMinPieceRows, sizes[i - 1] / 2)) << "piece " << i;
    }
}

// A list handed over is kept in step from that moment: another clerk's change, told while a later
// list's copy is still being made, reaches it between two pieces of that copy, not once all are made.
TEST_P(ListBuildQueue, AListHandedOverIsKeptInStepWhileTheNextIsMade)
{
    constexpr int kMore = 30000;
    runScript({SqlStatement("INSERT INTO Najomnik (ID, MenoPriezvisko) WITH RECURSIVE g(n) AS (SELECT 100 UNION ALL "
                            "SELECT n + 1 FROM g WHERE n < ?) SELECT n, 'Nájomník ' || n FROM g",
                            {99 + kMore})});
    QSqlDatabase other = testDb->open(QStringLiteral("clerkB"));
    CListSynchronizer sync;
    sync.setInterval(3600 * 1000); // only the told ticks run
    sync.setToldMode(true);
    sync.holdSettling(true);
    queue.setBetweenPieces([&sync](qint64 answeredAgoMs, std::function<void()> resume) {
        return sync.betweenPieces(answeredAgoMs, std::move(resume));
    });
    QSignalSpy finished(&queue, &CListBuildQueue::finished);
    QList<ListKind> pendingWhenFetched;
    bool fetched = false;
    QObject::connect(&sync, &CListSynchronizer::listChanged, [&](ListKind k) {
        if (k != ListKind::HrobMiesta || fetched || copies.empty())
            return;
        const CListCopy &places = *copies[0];
        for (const QVariantList &r : copies[0]->rows(0, 2)) {
            if (r.at(places.columnOf(QStringLiteral("HrobSekcia"))).toString() == QLatin1String("Z")) {
                fetched = true;
                pendingWhenFetched = queue.pending();
            }
        }
    });
    queue.start(dm.getAdsConnection(), {places, tenantsByNameDescending},
                [&](const CListBuildQueue::Request &r, std::unique_ptr<CListCopy> copy) {
                    copies.push_back(std::move(copy));
                    if (r.kind != ListKind::HrobMiesta)
                        return;
                    sync.setList(ListKind::HrobMiesta, copies.back().get());
                    sync.setTimerActive(ListKind::HrobMiesta, true);
                    // Once the next copy is under way another clerk changes a place, and the watcher
                    // tells the list (its tick finds the connection lent to the copy's piece).
                    QTimer::singleShot(0, &sync, [&] {
                        SqlStatement("UPDATE HroboveMiesta SET HrobSekcia = 'Z' WHERE ID = 1").exec(other);
                        sync.serverAnswered();
                        sync.markChanged(ListKind::HrobMiesta);
                        sync.tick(ListKind::HrobMiesta);
                    });
                },
                [&](const CListBuildQueue::Request &r, const std::exception &e) {
                    failed << r.kind;
                    failures << QString::fromUtf8(e.what());
                });
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(failed.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fetched) << "the change never reached the list";
    EXPECT_TRUE(pendingWhenFetched.contains(ListKind::Najomnik)) << "the list was kept in step only once all were made";
    sync.setTimerActive(ListKind::HrobMiesta, false);
    sync.setList(ListKind::HrobMiesta, nullptr);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1]->rowCount(), kMore + 3);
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
