#include "CListPage.h"
#include "CListPrintCommand.h"
#include "ModalDriver.h"
#include "OrganisationDbTest.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One contract with a grave place, a deceased, an open lease period and a payment, so every list has a row.
class ListPrintCommand : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        insert("Cintorin", {{"ID", 1}, {"Cislo", 1}, {"Nazov", "Horný"}});
        insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", "Novák Ján"}});
        contract(1, "1/2020", 1, 10, QDate(2020, 1, 1));
        period(10, 1, QDate(2020, 1, 1), QDate(2030, 1, 1), QDate(2020, 1, 1), 10, 100, std::nullopt, 100.0);
        place(10, 1, "A", "1", 1, "H1", 1);
        insert("Zosnuly", {{"ID", 5}, {"Priezvisko", "Nováková"}, {"HroboveMiestoID", 10}});
        payment(100, 10, QDate(2020, 2, 1), 100.0, std::nullopt);
    }
    TDMDefault &dm = addDataModule();
    CListSynchronizer sync;
};

// Reads the visible items of the first pop-up menu shown while it lives, and closes that menu.
class NextMenu {
public:
    NextMenu()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            m_timer.stop();
            for (QAction *a : menu->actions())
                if (a->isVisible())
                    items << a->text();
            menu->close();
        });
        m_timer.start();
    }
    QStringList items;

private:
    QTimer m_timer;
};

} // namespace

// "Tlač" of each list: the grave places print at once; the other lists offer their menus, the contract
// list only the items its current contract has (an open contract paid in full, with a deceased: the
// contract with and without the deceased).
TEST_P(ListPrintCommand, EachListPrintsWhatItOffers)
{
    const struct {
        ListKind kind;
        QStringList menu;    // empty: the print window opens at once
        QString windowTitle; // of that window
    } cases[] = {
        {ListKind::Zmluva, {u"Nájomná zmluva"_s, u"Nájomná zmluva so zosnulým"_s}, {}},
        {ListKind::HrobMiesta, {}, u"Tlač_Obsadené hrobové miesta"_s},
        {ListKind::Zosnuly, {u"Zoznam zosnulých"_s, u"Prehľad zosnulých"_s}, {}},
        {ListKind::PlatobneUdaje, {u"Prehľad poplatkov"_s, u"Nezaplatené poplatky"_s, u"Platby v zadanom termíne"_s}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        CListPage page(c.kind, [this] { return dm.getAdsConnection(); }, sync);
        page.buildList();
        page.show();
        page.openPage();
        ASSERT_TRUE(page.btnTlac->isEnabled());
        QString title;
        ModalDriver driver;
        if (c.menu.isEmpty())
            driver.then("TFTlacoveZostavy", [&title](QWidget *w) {
                title = w->windowTitle();
                w->close();
            });
        NextMenu menu;
        CListPrintCommand::run(page, dm.getAdsConnection(), &page, false, QPoint(10, 10));
        EXPECT_EQ(menu.items, c.menu);
        EXPECT_EQ(title, c.windowTitle);
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, ListPrintCommand, ::testing::Values(DbEngine::SQLite), engineParamName);
