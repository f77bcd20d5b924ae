#include "CRefusal.h"
#include "CContractSession.h"
#include "CGravePlaceWindow.h"
#include "CKolvaryException.h"
#include "CQuestionDialog.h"
#include "LeasesDbTest.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "EventWait.h"
#include "TFHroboveMiestaAll.h"
#include "TFPlatobneUdajeFromDBGridKolvary.h"
#include "TFZmluva.h"
#include "TcpProxy.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Tenant 4 and grave type A; contract 3 holds place 1 and two periods: 6 (2010-2019, paid by payment 11)
// and 7 (2020-2029, its current one). Contract 2 has no grave place.
class ContractButtons : public LeasesDbTest {
protected:
    void fillOrganisation() override
    {
        typeA();
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, PSC, Obec, SupisneCislo) "
             "VALUES (4, 'Starý Peter', '500101', '123', 'EA1', '85101', 'Bratislava', 5)"_s);
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (3, '3/2010', 4, 7, '2010-01-01'), "
             "(2, '2/2010', 4, NULL, '2010-01-01')"_s);
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, PocetPochov, ZmluvaID) "
             "VALUES (1, 1, 'S', 'R', 7, 'A', 2, 3)"_s);
        exec(u"INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, PracovnaSadzb, Predpis, UhradaEur, ZmluvaID) "
             "VALUES (6, '2010-01-01', '2019-12-31', 10, '2010-01-01', 10, 100, 100, 3), "
             "(7, '2020-01-01', '2029-12-31', 10, '2020-01-01', 10, 100, NULL, 3)"_s);
        exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, DatumPlatby, PlatbaEur, PotrvCislo) VALUES (11, 6, '2010-02-01', 100, '5')"_s);
    }
    QTableView *periodsGrid(TFZmluva &w) { return w.findChildren<QTableView *>().at(1); }
    // A click on the first visible cell of a grid row, as the clerk selects a period.
    void clickRow(QTableView *grid, int row)
    {
        int column = 0;
        while (grid->isColumnHidden(column))
            ++column;
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The clerk opens payment 13 of period 7 from the payment list, types amount over the old one, saves
    // it and confirms the question the save asks.
    void changePaymentFromList(TDMDefault &dm, const QString &amount)
    {
        ModalDriver driver;
        driver
            .then("TFPlatobneUdajeFromDBGridKolvary",
                  [amount](QWidget *shown) {
                      auto *payment = static_cast<TFPlatbaForm *>(shown);
                      QLineEdit *field = payment->field(u"PlatbaEur"_s);
                      QTest::mouseClick(field, Qt::LeftButton);
                      ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }));
                      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                      QTest::keyClicks(field, amount);
                      ASSERT_TRUE(waitUntil([payment] { return payment->ulozit()->isEnabled(); }));
                      // Clicked once this step has ended, so the question it asks comes to the next.
                      QTimer::singleShot(0, payment, [payment] { QTest::mouseClick(payment->ulozit(), Qt::LeftButton); });
                  })
            .then("CQuestionDialog",
                  [](QWidget *q) { static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::Yes)->click(); });
        TFPlatobneUdajeFromDBGridKolvary::editFromList(dm, 7, 13, nullptr);
        EXPECT_TRUE(driver.done()) << driver.pending().join(u';').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
};

} // namespace

// Selecting the older, paid period disables its "Edit", "Vymazať" and "Platobne údaje" at once, so
// nothing the clerk clicks can change or delete it; the latest period's buttons come back with its row.
// After clicks on every button, in both rows, and a save, both periods and the older one's payment are
// still stored as they were. Before, the buttons kept the state of the latest row and "Vymazať" + Yes
// deleted the older period and its payment.
TEST_P(ContractButtons, OlderPeriodCannotBeChangedOrRemoved)
{
    const QStringList paidBefore = {scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 6"_s).toString(),
                                    scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 11"_s).toString()};
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    w.show();
    QApplication::setActiveWindow(&w);
    QTableView *grid = periodsGrid(w);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    QPushButton *edit = w.button(u"periodEdit"_s), *remove = w.button(u"periodDelete"_s), *pay = w.button(u"payments"_s);
    EXPECT_TRUE(edit->isEnabled() && remove->isEnabled() && pay->isEnabled());

    for (int round = 0; round < 2; ++round) {
        {
            // No window may open from the older period's buttons. (The driver ends with this block: it
            // would close the question asked below.)
            ModalDriver none;
            none.then("-", {});
            clickRow(grid, 0);
            EXPECT_EQ(grid->currentIndex().row(), 0);
            EXPECT_FALSE(edit->isEnabled());
            EXPECT_FALSE(remove->isEnabled());
            EXPECT_FALSE(pay->isEnabled());
            for (QPushButton *b : {edit, remove, pay})
                QTest::mouseClick(b, Qt::LeftButton);
            // The keyboard moves the selection the same way.
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Down);
            EXPECT_EQ(grid->currentIndex().row(), 1);
            EXPECT_TRUE(edit->isEnabled() && remove->isEnabled() && pay->isEnabled());
            QTest::keyClick(grid, Qt::Key_Up);
            EXPECT_FALSE(edit->isEnabled() || remove->isEnabled() || pay->isEnabled());
            EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join(u'\n').toStdString();
        }
        if (round == 0) {
            // The latest period's "Vymazať" answered No.
            ModalDriver driver;
            driver.then("CQuestionDialog", [](QWidget *q) {
                static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::No)->click();
            });
            clickRow(grid, 1);
            QTest::mouseClick(remove, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return driver.done(); }));
            EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u'\n').toStdString();
        }
    }
    // Nor can the older period be removed past the window.
    EXPECT_THROW(w.session()->removePeriod(6), CKolvaryException);
    EXPECT_EQ(w.session()->tables().periods.rows().size(), 2);

    // A change typed and saved.
    QLineEdit *cislo = w.field(u"Cislo"_s);
    QTest::mouseClick(cislo, Qt::LeftButton);
    QTest::keyClick(cislo, Qt::Key_End);
    QTest::keyClicks(cislo, u"A"_s);
    ModalDriver quiet;
    quiet.then("-", {});
    QTest::mouseClick(w.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    EXPECT_TRUE(quiet.unexpected().isEmpty()) << quiet.unexpected().join(u'\n').toStdString();
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2010A"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = 3"_s).toInt(), 2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = 11 AND LehotaID = 6"_s).toInt(), 1);
    EXPECT_EQ((QStringList{scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 6"_s).toString(),
                           scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 11"_s).toString()}),
              paidBefore);
    // The latest period, never paid, keeps its empty paid sums.
    EXPECT_TRUE(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 7"_s).isNull());
    EXPECT_TRUE(scalar(u"SELECT UhradaSKK FROM Lehota WHERE ID = 7"_s).isNull());
}

// A contract stored without grave places can get one: "Pridať" of the places is enabled for it, as for
// a new contract, and not for a contract opened with its places.
TEST_P(ContractButtons, ContractWithoutPlacesMayGetOne)
{
    TFZmluva without(*dm);
    without.openDB(u"2"_s, u"4"_s, QString(), 2);
    ASSERT_NE(without.session(), nullptr);
    EXPECT_FALSE(without.session()->isNew());
    EXPECT_TRUE(without.button(u"placeAdd"_s)->isEnabled());
    without.close();

    TFZmluva with(*dm);
    with.openDB(u"3"_s, u"4"_s, QString(), 2);
    EXPECT_FALSE(with.button(u"placeAdd"_s)->isEnabled());
    EXPECT_FALSE(with.button(u"placeDelete"_s)->isEnabled());
}

// With no free grave place, "Pridať" opens the new place's editor at once, without an error window;
// the picker itself opens on an empty list without one too. The new place opens in edit, so its
// "Koniec" asks whether to keep it; "Nie" gives it up.
TEST_P(ContractButtons, NoFreePlaceOpensThePlaceEditorDirectly)
{
    {
        ModalDriver quiet;
        quiet.then("-", {});
        TFHroboveMiestaAll picker(*dm);
        picker.openDB({});
        EXPECT_EQ(picker.grid()->model()->rowCount(), 0);
        EXPECT_TRUE(quiet.unexpected().isEmpty()) << quiet.unexpected().join(u'\n').toStdString();
    }
    TFZmluva w(*dm);
    w.openDB(u"-1"_s, u"-1"_s, QString(), 1);
    ASSERT_NE(w.session(), nullptr);
    w.show();
    QStringList opened;
    ModalDriver driver;
    driver
        .then("TFHroboveMiesta",
              [&opened](QWidget *place) {
                  opened << place->windowTitle();
                  QTest::mouseClick(static_cast<CGravePlaceWindow *>(place)->koniecButton(), Qt::LeftButton);
              })
        .then("CQuestionDialog",
              [](QWidget *q) { static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::No)->click(); })
        .then("-", {});
    QTest::mouseClick(w.button(u"placeAdd"_s), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return driver.pending() == QStringList{u"-"_s}; }));
    EXPECT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u'\n').toStdString();
    // The new place was not saved: the contract holds none.
    EXPECT_TRUE(w.session()->tables().places.rows().isEmpty());
}

KOLVARY_BOTH_ENGINES(ContractButtons);

// The server session ends while the contract is open: its working copies (contract, places, periods,
// payments) come back with the new connection, the contract's locks are taken again, and what was
// typed before and after the loss is saved.
TEST_P(ContractButtons, ContractOpenAcrossALostConnectionIsSaved)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    w.show();
    QApplication::setActiveWindow(&w);
    QLineEdit *cislo = w.field(u"Cislo"_s);
    QTest::mouseClick(cislo, Qt::LeftButton);
    QTest::keyClick(cislo, Qt::Key_End);
    QTest::keyClicks(cislo, u"A"_s);
    const quint64 generation = dm->connectionGeneration();

    ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
    EXPECT_THROW(dm->getDataSet(SqlStatement(u"SELECT 1"_s)), std::exception);
    ASSERT_TRUE(dm->isConnectionLost());
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    ASSERT_GT(dm->connectionGeneration(), generation);
    EXPECT_FALSE(dm->isLockLost(3, u"Zmluva"_s));
    EXPECT_EQ(w.session()->tables().periods.rows().size(), 2);
    EXPECT_EQ(w.session()->tables().places.rows().size(), 1);

    QTest::keyClicks(cislo, u"B"_s);
    ModalDriver quiet;
    quiet.then("-", {});
    QTest::mouseClick(w.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    EXPECT_TRUE(quiet.unexpected().isEmpty()) << quiet.unexpected().join(u'\n').toStdString();
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2010AB"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = 3"_s).toInt(), 2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID = 3"_s).toInt(), 1);
    EXPECT_FALSE(dm->isLockedRecord(3, u"Zmluva"_s));
}

// Two clerks, the first reaching the server through a path that is cut. The first has contract 3 open
// and has typed into it; the path goes silent and the server drops that clerk's session; the second
// opens payment 13 of the contract's current period from the payment list, types 87 over its 80 and
// saves. The path comes back and the program connects again: the contract's lock stays lost, as a row
// it stands for changed, and "Uložiť" is refused with message 53 naming the contract: the payment stays
// 87, the period's paid sum equals its payments, and the typed number stays in the window. Closed and
// opened again, the contract saves, and so does a payment of it from the payment list.
TEST_P(ContractButtons, PostgresContractOpenAcrossACutDoesNotOverwriteAPaymentSavedMeanwhile)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, DatumPlatby, PlatbaEur, PotrvCislo) VALUES "
         "(12, 7, '2020-02-01', 80, '6'), (13, 7, '2021-02-01', 80, '7')"_s);
    exec(u"UPDATE Lehota SET UhradaEur = 160 WHERE ID = 7"_s);
    const QByteArray host = TestDatabase::pgHost().toLatin1();
    TcpProxy proxy(host.constData(), TestDatabase::pgPort());
    ASSERT_GT(proxy.port(), 0);
    const auto released = qScopeGuard([&] { proxy.release(); });
    auto first = std::make_unique<TDMDefault>();
    ASSERT_TRUE(first->setConnectToDefDB2(u"%1:%2/%3"_s.arg(TestDatabase::pgHost()).arg(proxy.port()).arg(testDb->databaseName()),
                                          TDMDefault::ServerType::Remote, TestDatabase::pgUser(), QString()))
        << first->lastConnectError().toStdString();
    auto w = std::make_unique<TFZmluva>(*first);
    const auto closed = qScopeGuard([&] {
        w.reset();
        first.reset();
    });
    w->openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w->session(), nullptr);
    w->show();
    QApplication::setActiveWindow(w.get());
    QLineEdit *cislo = w->field(u"Cislo"_s);
    QTest::mouseClick(cislo, Qt::LeftButton);
    QTest::keyClick(cislo, Qt::Key_End);
    QTest::keyClicks(cislo, u"A"_s);

    // The path goes silent; the program's watch finds the server silent and cuts its session, and the
    // server drops it once the path closes.
    const qint64 session = first->sessionProcess();
    ASSERT_GT(session, 0);
    ASSERT_TRUE(proxy.cutWithoutClose()) << "the proxy did not cut the path";
    ASSERT_TRUE(first->sessionCut()->cut());
    EXPECT_THROW(first->getDataSet(SqlStatement(u"SELECT 1"_s)), std::exception);
    ASSERT_TRUE(first->isConnectionLost());
    proxy.release();
    ASSERT_TRUE(waitUntil([&] { return scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"_s, {session}).toInt() == 0; }));

    // The second clerk's payment window from the list, driven by keys.
    changePaymentFromList(*newUser(), u"87"_s);
    ASSERT_DOUBLE_EQ(scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 13"_s).toDouble(), 87.0);
    ASSERT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 7"_s).toDouble(), 167.0);

    ASSERT_TRUE(first->reconnect()) << first->lastConnectError().toStdString();
    EXPECT_TRUE(first->isLockLost(3, u"Zmluva"_s));
    const QString contractBefore = scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString();
    QString shown;
    {
        ModalDriver driver;
        driver.then("TFErrorMsg", [&](QWidget *e) {
            shown = static_cast<TFErrorMsg *>(e)->labelText();
            e->close();
        });
        QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return driver.done(); })) << "no message";
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_EQ(shown, CRefusal::lostLock(u"Zmluva"_s, 3).message() + u"Kód riešenia:53"_s);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(cislo->text(), u"3/2010A"_s);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 13"_s).toDouble(), 87.0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 12"_s).toDouble(), 80.0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 7"_s).toDouble(),
                     scalar(u"SELECT SUM(PlatbaEur) FROM PlatobneUdaje WHERE LehotaID = 7"_s).toDouble());
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), contractBefore);

    // As the message says, the clerk closes the window without saving and opens the contract again:
    // the lost lock went with the window, the contract holds nothing, and what is typed now is saved,
    // and so is a payment of the contract from the payment list.
    {
        ModalDriver driver;
        driver.then("CQuestionDialog", [](QWidget *q) { static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::No)->click(); });
        QTest::keyClick(cislo, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return driver.done() && !w->isVisible(); }));
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_TRUE(first->lostLocks().isEmpty());
    EXPECT_TRUE(first->lockTableList().isEmpty());
    EXPECT_FALSE(dm->isLockedRecord(3, u"Zmluva"_s));
    w.reset();
    w = std::make_unique<TFZmluva>(*first);
    w->openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w->session(), nullptr);
    w->show();
    QApplication::setActiveWindow(w.get());
    cislo = w->field(u"Cislo"_s);
    QTest::mouseClick(cislo, Qt::LeftButton);
    QTest::keyClick(cislo, Qt::Key_End);
    QTest::keyClicks(cislo, u"B"_s);
    {
        ModalDriver quiet;
        quiet.then("-", {});
        QTest::mouseClick(w->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !w->isVisible(); }));
        EXPECT_TRUE(quiet.unexpected().isEmpty()) << quiet.unexpected().join(u'\n').toStdString();
    }
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), contractBefore + u"B"_s);
    changePaymentFromList(*first, u"88"_s);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 13"_s).toDouble(), 88.0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 7"_s).toDouble(), 168.0);
    EXPECT_TRUE(first->lockTableList().isEmpty());
    EXPECT_FALSE(dm->isLockedRecord(3, u"Zmluva"_s));
    EXPECT_FALSE(dm->isLockedRecord(7, u"Lehota"_s));
}
