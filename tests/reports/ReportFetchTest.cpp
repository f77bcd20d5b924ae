#include "CKolvaryException.h"
#include "CReportFetch.h"
#include "EventWait.h"
#include "ModalDriver.h"
#include "ServerHold.h"
#include "ReportOrganisation.h"
#include "TFTlacoveZostavy.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class ReportFetch : public ReportOrganisation {
protected:
    // Runs the fetch and waits for its thread.
    static bool finish(CReportFetch &fetch)
    {
        return waitUntil([&] { return fetch.isFinished(); });
    }
    // Whether a session of the server runs a statement holding text (and is not the one asking).
    bool serverRuns(const QString &text)
    {
        QSqlQuery q = run(u"SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' AND pid <> pg_backend_pid() AND datname = current_database() "
                          "AND position(? in query) > 0"_s,
                          {text});
        return q.next() && q.value(0).toInt() > 0;
    }
};

} // namespace

// Each statement's rows go to its own dataset, read through the fetch's own connection, as the window's
// connection reads them.
TEST_P(ReportFetch, ReadsEachStatementIntoItsDatasetOnAConnectionOfItsOwn)
{
    const QList<CReportFetch::Query> queries{
        {1, SqlStatement(u"SELECT ID, MenoPriezvisko FROM Najomnik ORDER BY ID"_s)},
        {3, SqlStatement(u"SELECT ID, Priezvisko FROM Zosnuly WHERE ID > ? ORDER BY ID"_s, {1})},
    };
    CReportFetch fetch(db, queries);
    fetch.start();
    ASSERT_TRUE(finish(fetch));
    EXPECT_FALSE(fetch.failure());
    EXPECT_EQ(fetch.rowsRead(), 4);
    CReportData fetched;
    fetch.moveDataInto(fetched);
    CReportData here;
    CReportFetch::readInto(db, queries, here);
    for (int n : {1, 3}) {
        ASSERT_EQ(fetched.dataset(n).rowCount(), here.dataset(n).rowCount()) << n;
        EXPECT_EQ(fetched.dataset(n).columns(), here.dataset(n).columns()) << n;
        for (qsizetype r = 0; r < here.dataset(n).rowCount(); ++r)
            EXPECT_EQ(fetched.dataset(n).row(r), here.dataset(n).row(r)) << n << " " << r;
    }
    EXPECT_EQ(fetched.dataset(1).value(1, 1).toString(), u"Eva Malá"_s);
    EXPECT_EQ(fetched.dataset(3).value(0, 1).toString(), u"Novák"_s);
    EXPECT_TRUE(fetched.dataset(2).isEmpty());
}

// A statement that fails is kept as the fetch's failure, naming what failed; nothing is half read.
TEST_P(ReportFetch, AFailedStatementIsKeptForTheCaller)
{
    CReportFetch fetch(db, {{1, SqlStatement(u"SELECT ID FROM Najomnik"_s)}, {2, SqlStatement(u"SELECT x FROM NoSuchTable"_s)}});
    fetch.start();
    ASSERT_TRUE(finish(fetch));
    ASSERT_TRUE(fetch.failure());
    try {
        std::rethrow_exception(fetch.failure());
    } catch (const std::exception &e) {
        EXPECT_TRUE(CKolvaryException::messageOf(e).contains(u"NoSuchTable"_s, Qt::CaseInsensitive))
            << CKolvaryException::messageOf(e).toStdString();
    }
}

// Stopping ends a statement the engine is still working on: SQLite's never ends by itself after its first
// row, the server's sleeps for an hour.
TEST_P(ReportFetch, StopEndsAStatementTheEngineIsStillRunning)
{
    const bool pg = GetParam() == DbEngine::PostgreSQL;
    const SqlStatement endless = pg ? SqlStatement(u"SELECT 1 AS x FROM pg_sleep(3600)"_s)
                                    : SqlStatement(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                                   "SELECT x FROM c WHERE x = 1 OR x < 0"_s);
    CReportFetch fetch(db, {{1, endless}});
    fetch.start();
    // Running: SQLite has handed its first row and looks for the next; the server's session is busy.
    ASSERT_TRUE(waitUntil([&] { return pg ? serverRuns(u"pg_sleep(3600)"_s) : fetch.rowsRead() == 1; }));
    EXPECT_FALSE(fetch.isFinished());
    fetch.stop();
    const bool ended = finish(fetch);
    // A stop that failed to end the server's sleep ends it here, so the failure is told at once.
    if (!ended && pg)
        run(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
            "AND pid <> pg_backend_pid() AND position('pg_sleep(3600)' in query) > 0"_s);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(fetch.stopped());
    EXPECT_FALSE(fetch.failure()); // a stop is no failure
    if (pg)
        EXPECT_TRUE(waitUntil([&] { return !serverRuns(u"pg_sleep(3600)"_s); }));
}

// "Prehľad" of each list report reads on its own connection exactly what the window's connection reads.
TEST_P(ReportFetch, EachListReportOfThePrintWindowReadsWhatTheWindowsConnectionReads)
{
    for (const char *indicator : {"PrehladZosnulych", "ObsadHrobovMiesta", "UkonceneZmluvy", "TypHrobov",
                                  "NezaplatPoplatky", "Stav"}) {
        SCOPED_TRACE(indicator);
        TFTlacoveZostavy window(db);
        window.setParametre(QString::fromLatin1(indicator), u"Zostava"_s, {});
        std::optional<CTlacoveZostavy::Run> shown;
        window.showReport = [&](const CTlacoveZostavy::Run &r) { shown = r; };
        ModalDriver none; // a message would be recorded here
        QTest::mouseClick(window.prehladButton(), Qt::LeftButton);
        EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join(u';').toStdString();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->pending.isEmpty());
        CTlacoveZostavy logic = window.logic();
        const CTlacoveZostavy::Run here = logic.prepare(db);
        int rows = 0;
        for (int n = 1; n <= 4; ++n) {
            const CReportDataset &a = shown->data.dataset(n), &b = here.data.dataset(n);
            ASSERT_EQ(a.rowCount(), b.rowCount()) << n;
            EXPECT_EQ(a.columns(), b.columns()) << n;
            for (qsizetype r = 0; r < a.rowCount(); ++r)
                EXPECT_EQ(a.row(r), b.row(r)) << n << " " << r;
            rows += int(a.rowCount());
        }
        EXPECT_GT(rows, 0);
    }
}

// While the server holds a report's statement (its table locked by another clerk's transaction), the
// print window answers: after a moment it shows the rows read with "Zrušiť", which stops the reading
// and shows nothing; once the lock is gone, the same report is read and shown.
TEST_P(ReportFetch, PostgresPrintWindowShowsTheReadingAndStopsItOnZrusit)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "only the server holds a reader on a lock";
    const ProgressShownAtOnce atOnce;
    TableLockedByAnotherClerk lock(*testDb, u"TypHrobov"_s);
    ASSERT_TRUE(lock.held());

    TFTlacoveZostavy window(db);
    window.setParametre(u"TypHrobov"_s, u"Typy hrobov"_s, {});
    QList<CTlacoveZostavy::Run> shown;
    window.showReport = [&](const CTlacoveZostavy::Run &r) { shown << r; };
    window.show();
    QString label;
    {
        ModalDriver driver;
        driver.then("QProgressDialog", [&](QWidget *w) {
            auto *progress = static_cast<QProgressDialog *>(w);
            label = progress->labelText();
            // The reading waits on the lock, not on the window.
            EXPECT_TRUE(waitUntil([&] { return serverRuns(u"from TypHrobov order by Typ"_s); }));
            QPushButton *stop = progress->findChild<QPushButton *>();
            ASSERT_NE(stop, nullptr);
            EXPECT_EQ(stop->text(), u"Zrušiť"_s);
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        QTest::mouseClick(window.prehladButton(), Qt::LeftButton);
        EXPECT_TRUE(driver.done()) << driver.pending().join(u' ').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_EQ(label, u"Načítané riadky zostavy: 0"_s);
    EXPECT_TRUE(shown.isEmpty());
    // The stopped statement is gone from the server while the lock still stands.
    EXPECT_TRUE(waitUntil([&] { return !serverRuns(u"from TypHrobov order by Typ"_s); }));

    lock.release();
    QTest::mouseClick(window.prehladButton(), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].pending.isEmpty());
    ASSERT_EQ(shown[0].data.dataset(1).rowCount(), 2);
    EXPECT_EQ(shown[0].data.dataset(1).value(0, shown[0].data.dataset(1).columnIndex(u"Typ"_s)).toString(), u"D"_s);
}

KOLVARY_BOTH_ENGINES(ReportFetch);
