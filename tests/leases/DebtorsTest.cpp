#include "CDlznikList.h"
#include "CReadStop.h"
#include "EventWait.h"
#include "ModalDriver.h"
#include "OrganisationDbTest.h"
#include "TFDlznik.h"
#include "TableLockedByAnotherClerk.h"
#include "TcpProxy.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Open contracts 1, 4 and 5 owe on their current lease period. Contract 1 also has an older unpaid period;
// contract 2 owes but is terminated; contract 3 owes only on an older period.
class Debtors : public OrganisationDbTest {
protected:
    TDMDefault &dm = addDataModule();

    void fillOrganisation() override
    {
        insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", u"Novák Ján"_s}});
        insert("Najomnik", {{"ID", 2}, {"MenoPriezvisko", u"Firma s.r.o."_s}});
        insert("Najomnik", {{"ID", 3}, {"MenoPriezvisko", u"Malá Eva"_s}});
        insert("Najomnik", {{"ID", 4}, {"MenoPriezvisko", u"Šťastný Peter"_s}});
        insert("Najomnik", {{"ID", 5}, {"MenoPriezvisko", u"čierna Ela"_s}});
        contract(1, "10/2012", 1, 11, d(2012, 1, 1));
        contract(2, "2/2005", 2, 20, d(2005, 1, 1), d(2020, 1, 1));
        contract(3, "3/2015", 3, 31, d(2015, 1, 1));
        contract(4, "4/2011", 4, 40, d(2011, 3, 5));
        contract(5, "5/2020", 5, 50, d(2020, 1, 1));
        period(10, 1, d(2000, 5, 1), d(2010, 4, 30), d(2000, 5, 1), 1000, 10000, 3000, {});
        period(11, 1, d(2010, 5, 1), d(2020, 4, 30), d(2010, 5, 1), 10, 100, {}, 40);
        period(20, 2, d(2005, 1, 1), d(2024, 12, 31), d(2005, 1, 1), 10, 200, {}, {});
        period(30, 3, d(2005, 1, 1), d(2014, 12, 31), d(2005, 1, 1), 10, 100, {}, {});
        period(31, 3, d(2015, 1, 1), d(2024, 12, 31), d(2015, 1, 1), 10, 100, {}, 100);
        period(40, 4, d(2015, 1, 1), d(2034, 12, 31), d(2015, 1, 10), 12.5, 250, {}, {});
        period(50, 5, d(2010, 5, 1), d(2020, 4, 30), d(2010, 5, 1), 1.25, 12.5, {}, {});
    }
    // The window's rows read, as the clerk sees them come.
    static bool loaded(const TFDlznik &w)
    {
        return waitUntil([&] { return !w.isLoading(); });
    }
    static void clickKoniec(TFDlznik &w)
    {
        QPushButton *koniec = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->text() == u"Koniec"_s)
                koniec = b;
        ASSERT_NE(koniec, nullptr);
        QTest::mouseClick(koniec, Qt::LeftButton);
    }
    QStringList column(const CDlznikList &l, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < l.rowCount(); ++r)
            out << l.value(r, field).toString();
        return out;
    }
};

} // namespace

// Only open contracts owing on their current period are debtors; ended contracts and older unpaid
// periods do not count. With one-off fees the rate is due once, so paying it is enough.
TEST_P(Debtors, OpenContractsOwingOnTheirCurrentPeriod)
{
    CDlznikList list(dm.getAdsConnection());
    list.build(u"False"_s);
    EXPECT_EQ(column(list, u"Cislo"_s), (QStringList{u"10/2012"_s, u"4/2011"_s, u"5/2020"_s}));
    EXPECT_DOUBLE_EQ(list.value(0, u"dlh"_s).toDouble(), -60.0);
    EXPECT_DOUBLE_EQ(list.value(1, u"dlh"_s).toDouble(), -250.0);
    EXPECT_EQ(list.value(1, u"zmlOd"_s).toString(), u"05.03.2011"_s);
    EXPECT_EQ(list.value(1, u"MenoPriezvisko"_s).toString(), u"Šťastný Peter"_s);

    list.build(u"True"_s);
    EXPECT_EQ(column(list, u"Cislo"_s), (QStringList{u"4/2011"_s, u"5/2020"_s}));
}

// Sorting, searching and filtering: dates in calendar order, names with Slovak letters folded, a comma
// typed into an amount's filter taken as the decimal point.
TEST_P(Debtors, SortSearchAndFilter)
{
    CDlznikList list(dm.getAdsConnection());
    list.build(QString());
    const auto index = [](const QString &field) {
        for (int i = 0; i < CDlznikList::sortColumns().size(); ++i)
            if (CDlznikList::sortColumns().at(i).field == field)
                return i;
        return -1;
    };
    list.sortBy(index(u"zmlOd"_s));
    EXPECT_EQ(column(list, u"zmlOd"_s), (QStringList{u"05.03.2011"_s, u"01.01.2012"_s, u"01.01.2020"_s}));
    EXPECT_EQ(list.locate(u"01.0"_s), 1);

    list.sortBy(index(u"MenoPriezvisko"_s));
    EXPECT_EQ(column(list, u"MenoPriezvisko"_s), (QStringList{u"čierna Ela"_s, u"Novák Ján"_s, u"Šťastný Peter"_s}));
    EXPECT_EQ(list.locate(u"ŠŤA"_s), 2);
    EXPECT_EQ(list.locate(u"ČIER"_s), 0);
    EXPECT_EQ(list.locate(u"cier"_s), -1); // č is a letter of its own
    EXPECT_EQ(list.locate(u"x"_s), -1);
    EXPECT_EQ(list.filterTyped(u"a,b"_s), u"a,b"_s);
    list.setFilterText(u"no"_s);
    EXPECT_EQ(column(list, u"Cislo"_s), QStringList{u"10/2012"_s});

    list.sortBy(index(u"Predpis"_s));
    EXPECT_TRUE(list.filterText().isEmpty());
    EXPECT_EQ(column(list, u"Predpis"_s), (QStringList{u"12.5"_s, u"100"_s, u"250"_s}));
    const QString typed = list.filterTyped(u"12,5"_s);
    EXPECT_EQ(typed, u"12.5"_s);
    list.setFilterText(typed);
    EXPECT_EQ(column(list, u"Cislo"_s), QStringList{u"5/2020"_s});
    list.setFilterText(QString());
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.positionOfId(4), 2);
}

// The window: the last row current, a choice kept after the window is gone, "Tlač" opens the print
// window with the unpaid fees; with no debtor nothing can be chosen.
TEST_P(Debtors, WindowChoosesAContractAndPrints)
{
    {
        TFDlznik w(dm);
        EXPECT_TRUE(TFDlznik::getSelectedID().isEmpty());
        ASSERT_TRUE(loaded(w));
        EXPECT_EQ(w.grid()->model()->rowCount(), 3);
        EXPECT_TRUE(w.grid()->isColumnHidden(0));
        EXPECT_EQ(w.grid()->currentIndex().row(), 2);
        EXPECT_TRUE(w.vybrat()->isEnabled());
        EXPECT_EQ(w.label()->text(), u"Hľadanie podľa \"Číslo\":"_s);
        EXPECT_EQ(w.grid()->model()->headerData(7, Qt::Horizontal).toString(), u"Meno nájomnika"_s);
        EXPECT_EQ(w.grid()->model()->data(w.grid()->model()->index(1, 6)).toString(), u"-250.00"_s);
        w.show();

        QString printed;
        {
            ModalDriver driver;
            driver.then("TFTlacoveZostavy", [&](QWidget *p) {
                printed = p->windowTitle();
                p->close();
            });
            w.print();
            EXPECT_TRUE(driver.done());
        }
        EXPECT_FALSE(printed.isEmpty());

        QTest::keyClicks(w.searchEdit(), u"4/"_s);
        EXPECT_EQ(w.grid()->currentIndex().row(), 1);
        w.choose();
    }
    EXPECT_EQ(TFDlznik::getSelectedID(), u"4"_s);

    run(u"UPDATE Zmluva SET ZmlDo = ?"_s, {d(2024, 1, 1)});
    TFDlznik empty(dm);
    ASSERT_TRUE(loaded(empty));
    EXPECT_EQ(empty.grid()->model()->rowCount(), 0);
    EXPECT_FALSE(empty.vybrat()->isEnabled());
    empty.choose();
    EXPECT_TRUE(TFDlznik::getSelectedID().isEmpty());
}

// Escape steps back before it closes: the filter's small button drops the filter, the grid gives the
// focus to the window, and only from there does Escape close it.
TEST_P(Debtors, EscapeStepsBackBeforeClosing)
{
    TFDlznik w(dm);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kEventWaitMs));
    ASSERT_TRUE(loaded(w));
    const auto escape = [&] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape); };
    w.showFilter();
    QTest::keyClicks(w.filterEdit(), u"4/"_s);
    ASSERT_EQ(w.grid()->model()->rowCount(), 1);
    QTest::keyClick(w.filterEdit(), Qt::Key_Tab);
    ASSERT_TRUE(w.filterOffButton()->hasFocus());
    escape();
    EXPECT_FALSE(w.filterEdit()->isVisible());
    EXPECT_EQ(w.grid()->model()->rowCount(), 3);
    EXPECT_TRUE(w.grid()->hasFocus());
    escape();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.hasFocus());
    escape();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(TFDlznik::getSelectedID().isEmpty());
}

// Every open contract's balance is reckoned for the window on a thread and a connection of its own: the
// window is there at once, its list empty and closed to the clerk under "Načítavajú sa dlžníci…", and it
// answers while the statement runs (on the server, held here by another clerk's lock on the periods); the
// rows come when the read ends, the last one current and the grid in the focus.
TEST_P(Debtors, TheWindowAnswersWhileItsRowsAreRead)
{
    std::optional<TableLockedByAnotherClerk> lock;
    if (GetParam() == DbEngine::PostgreSQL) {
        lock.emplace(*testDb, u"Lehota"_s);
        ASSERT_TRUE(lock->held());
    }
    TFDlznik w(dm);
    w.show();
    EXPECT_TRUE(w.isLoading());
    EXPECT_FALSE(w.grid()->isEnabled());
    EXPECT_FALSE(w.vybrat()->isEnabled());
    EXPECT_EQ(w.label()->text(), u"Načítavajú sa dlžníci…"_s);
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);
    if (lock) {
        bool answered = false;
        QTimer::singleShot(0, &w, [&] { answered = true; });
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        EXPECT_TRUE(w.isLoading()) << "the rows came while the periods were held";
        lock->release();
    }
    ASSERT_TRUE(loaded(w));
    EXPECT_TRUE(w.grid()->isEnabled());
    EXPECT_EQ(w.grid()->model()->rowCount(), 3);
    EXPECT_EQ(w.grid()->currentIndex().row(), 2);
    EXPECT_TRUE(w.vybrat()->isEnabled());
    EXPECT_EQ(w.label()->text(), u"Hľadanie podľa \"Číslo\":"_s);
    EXPECT_TRUE(isFocusOfItsWindow(w.grid()));
}

// Closing the window while its rows are read (the statement waiting on the server for another clerk's
// lock on the periods) stops the read: the window closes and is freed while the other clerk still holds
// the table, and the read's statement and its connection end on the server without waiting for that.
TEST_P(Debtors, ClosingTheWindowWhileItReadsStopsTheRead)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a reader of a SQLite file never waits for another clerk's writes";
    const auto backends = [&] {
        return count(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"_s);
    };
    const auto waitingOnLock = [&] {
        return count(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'"_s);
    };
    const auto periodsHeld = [&] {
        return count(u"SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                     "WHERE lower(c.relname) = 'lehota' AND l.mode = 'AccessExclusiveLock' AND l.granted"_s) == 1;
    };
    const qint64 before = backends();
    TableLockedByAnotherClerk lock(*testDb, u"Lehota"_s);
    ASSERT_TRUE(lock.held());
    auto w = std::make_unique<TFDlznik>(dm);
    w->show();
    ASSERT_TRUE(waitUntil([&] { return waitingOnLock() == 1; })) << "the read never waited on the periods";
    ASSERT_TRUE(w->isLoading());
    ASSERT_NO_FATAL_FAILURE(clickKoniec(*w));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isLoading());
    w.reset();
    EXPECT_TRUE(periodsHeld()) << "the window waited for the other clerk's hold to end";
    // Nothing of the read is left: no statement waits on the periods, its connection is gone.
    EXPECT_TRUE(waitUntil([&] { return waitingOnLock() == 0 && backends() == before + 1; }))
        << waitingOnLock() << " waiting, " << backends() << " connections, " << before + 1 << " expected";
    EXPECT_TRUE(periodsHeld());
    EXPECT_TRUE(TFDlznik::getSelectedID().isEmpty());
}

// The program ends while the debtors' read is still connecting (the server's path holds every new
// connection, as one that went silent does): the window closes at once, and the application's end
// waits for the read, so that nothing of it (its thread, its connection) outlives the program.
TEST_P(Debtors, PostgresAReadStillConnectingAtTheProgramsEndEndsBeforeIt)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file opens at once";
    const QByteArray host = TestDatabase::pgHost().toLatin1();
    TcpProxy proxy(host.constData(), TestDatabase::pgPort());
    ASSERT_GT(proxy.port(), 0);
    const auto released = qScopeGuard([&] { proxy.release(); });
    auto clerk = std::make_unique<TDMDefault>();
    ASSERT_TRUE(clerk->setConnectToDefDB2(u"%1:%2/%3"_s.arg(TestDatabase::pgHost()).arg(proxy.port()).arg(testDb->databaseName()),
                                          TDMDefault::ServerType::Remote, TestDatabase::pgUser(), QString()))
        << clerk->lastConnectError().toStdString();
    const auto connections = [] {
        QStringList names = QSqlDatabase::connectionNames();
        names.sort();
        return names;
    };
    const QStringList before = connections();
    proxy.hold();
    auto w = std::make_unique<TFDlznik>(*clerk);
    w->show();
    // The read's connection is made and waits for the server.
    ASSERT_TRUE(waitUntil([&] { return connections().size() > before.size(); }));
    ASSERT_NO_FATAL_FAILURE(clickKoniec(*w));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isLoading());
    w.reset();

    CReadStop::awaitLeft(); // what the application's end runs
    EXPECT_EQ(connections(), before) << "the read's connection outlived the program";
    proxy.release();
    clerk.reset();
}

KOLVARY_BOTH_ENGINES(Debtors);
