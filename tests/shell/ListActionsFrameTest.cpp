#include "CListPage.h"
#include "CQuestionDialog.h"
#include "FrameFixture.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

class ListActionsFrame : public FrameFixture {
protected:
    CListPage *openList(ListPageId id)
    {
        EXPECT_TRUE(window->openPage(id));
        window->resumeActivePage();
        auto *page = dynamic_cast<CListPage *>(window->listPage(id));
        // Rows written after the start reach the list through its synchronisation.
        EXPECT_TRUE(waitFor([page] { return page && page->listRowCount() > 0; }));
        return page;
    }
    static void key(QWidget *w, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    // Saves a screenshot of a window when KOLVARY_SCREENSHOTS names a folder.
    static void shoot(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KOLVARY_SCREENSHOTS");
        if (!dir.isEmpty())
            w->grab().save(dir + u'/' + name);
    }
};

} // namespace

// From the main window: Enter on the tenant list edits the tenant, "Pridať" on the grave-place list
// adds a place, key L on the grave-place list opens the print window with its report; Enter on the
// payment list and key V on the contract list open the payment and the termination.
TEST_F(ListActionsFrame, ListControlsOpenTheirWindows)
{
    startOnDemo();
    fillCodeLists();
    sql(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec, Ulica, SupisneCislo, PSC) "
        "VALUES (1, 'Novák Ján', 'Lumenorovo', 'Hlavná', 5, '94901')"_s);
    sql(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (1, 1, 'A', '1', 1, 'H1')"_s);

    CListPage *tenants = openList(ListPageId::Najomnik);
    ASSERT_TRUE(tenants);
    QString tenantTitle;
    {
        ModalDriver driver;
        driver.then("TFNajomnikEdit", [&](QWidget *w) {
            tenantTitle = w->windowTitle();
            shoot(window.get(), u"main-tenants.png"_s);
            shoot(w, u"tenant-from-list.png"_s);
            w->close();
        });
        key(tenants->table, Qt::Key_Return);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_EQ(tenantTitle, u"Nájomník"_s);

    CListPage *places = openList(ListPageId::HrobMiesto);
    ASSERT_TRUE(places);
    {
        ModalDriver driver;
        driver.then("TFAddHroboveMiesto", [&](QWidget *w) {
            shoot(w, u"grave-place-add-from-list.png"_s);
            w->close();
        });
        // A new place is closed without saving it.
        driver.then("CQuestionDialog", [](QWidget *w) { static_cast<CQuestionDialog *>(w)->button(CQuestionDialog::Answer::No)->click(); });
        places->btnPridat->click();
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    QString printTitle;
    {
        ModalDriver driver;
        driver.then("TFTlacoveZostavy", [&](QWidget *w) {
            printTitle = w->windowTitle();
            w->close();
        });
        key(places->table, Qt::Key_L);
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(printTitle, u"Tlač_Obsadené hrobové miesta"_s);

    // A contract of the tenant with its period and a payment: Enter on the payment list edits the payment,
    // key V on the contract list terminates the contract.
    sql(u"INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, Predpis, UhradaEur) "
        "VALUES (1, 1, '2020-01-01', '2029-12-31', '2020-01-01', 10, 100, 0)"_s);
    sql(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (1, '1/2020', 1, 1, '2020-01-01')"_s);
    sql(u"UPDATE HroboveMiesta SET ZmluvaID = 1 WHERE ID = 1"_s);
    sql(u"INSERT INTO PlatobneUdaje (ID, LehotaID, DatumPlatby, PlatbaEur) VALUES (1, 1, '2020-02-01', 100)"_s);
    CListPage *payments = openList(ListPageId::PlatobneUdaje);
    ASSERT_TRUE(payments);
    {
        ModalDriver driver;
        driver.then("TFPlatobneUdajeFromDBGridKolvary", [&](QWidget *w) {
            shoot(w, u"payment-from-list.png"_s);
            w->close();
        });
        key(payments->table, Qt::Key_Return);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_EQ(count(u"PlatobneUdaje"_s), 1);
    CListPage *contracts = openList(ListPageId::Zmluva);
    ASSERT_TRUE(contracts);
    {
        ModalDriver driver;
        driver.then("TFVypoved", [&](QWidget *w) {
            shoot(w, u"termination-from-list.png"_s);
            w->close();
        });
        key(contracts->table, Qt::Key_V);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
}

// Signing in again (or choosing the organisation again) while the lists hold rows reconnects the
// database: the lists are built anew on the new connection and the program goes on.
TEST_F(ListActionsFrame, SigningInAgainRebuildsTheListsOnTheNewConnection)
{
    startOnDemo();
    fillCodeLists();
    sql(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec, Ulica, SupisneCislo, PSC) "
        "VALUES (1, 'Novák Ján', 'Lumenorovo', 'Hlavná', 5, '94901')"_s);
    sql(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (1, 1, 'A', '1', 1, 'H1')"_s);
    ASSERT_TRUE(openList(ListPageId::Najomnik));
    ASSERT_TRUE(openList(ListPageId::HrobMiesto));

    for (QAction *again : {window->actPrihlasitSa, window->actVyberOrganizacie}) {
        ModalDriver driver;
        // The organisation signed in to is opened again without asking; "Výber organizácie" asks.
        if (again == window->actPrihlasitSa)
            driver.then("TFSignIn", signInAs(u"admin"_s, adminPassword));
        else
            driver.then("TFVybratOrganizaciu", chooseOrganisation(u"Obec Lumenorovo"_s));
        again->trigger();
        ASSERT_TRUE(waitFor([&] { return driver.done() && !window->isLoading(); })) << driver.pending().join(u',').toStdString();
        QCoreApplication::processEvents();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
        EXPECT_EQ(endCode, -1);
        ASSERT_TRUE(dm.isConnected());

        sql(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec, Ulica, SupisneCislo, PSC) "
            "VALUES (?, 'Nová Eva', 'Lumenorovo', 'Hlavná', 6, '94901')"_s, {again == window->actPrihlasitSa ? 2 : 3});
        CListPage *tenants = openList(ListPageId::Najomnik);
        ASSERT_TRUE(tenants);
        const int expected = again == window->actPrihlasitSa ? 2 : 3;
        EXPECT_TRUE(waitFor([&] { return tenants->listRowCount() == expected; })) << tenants->listRowCount();
    }
}
