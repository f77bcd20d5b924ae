/*
 * Double-clicks three report items in the navigation tree and compares the caption of the print
 * window that each one opens. A modal driver reads the caption and closes the window while the
 * double-click is still being handled.
 */
#include "FrameFixture.h"

#include <QTreeWidget>

using namespace Qt::StringLiterals;

class PrintFromTree : public FrameFixture {};

TEST_F(PrintFromTree, ReportItemsOfTheTreeOpenThePrintWindow)
{
    // The items need contracts in the list and a grave type.
    ListWithRows contracts(1);
    window->setListPage(ListPageId::Zmluva, &contracts, nullptr);
    // Declared after contracts, so it is destroyed before the list that the window was given.
    const auto windowFirst = closesWindowFirst();
    startOnDemo();
    sql(u"INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (1, 'H1', 'Jednohrob')"_s);
    const struct {
        int position;
        const char *item;
        const char *caption;
    } cases[] = {{18, "Nezaplatené poplatky", "Tlač_Nezaplatené poplatky"},
                 {22, "Typ hrobov", "Tlač_Typ hrobov"},
                 {26, "Výpočet zaúčtovania", "Tlač_Výpočet zaúčtovanie"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QTreeWidgetItem *item = window->treeItemAt(c.position);
        ASSERT_TRUE(item);
        ASSERT_EQ(item->text(0), QString::fromUtf8(c.item));
        QString title;
        // The step is set before the double-click: done() is asked straight after the emit,
        // without waiting, so the window must open and close within it.
        ModalDriver driver;
        driver.then("TFTlacoveZostavy", [&](QWidget *w) {
            title = w->windowTitle();
            w->close();
        });
        window->TV->setCurrentItem(item);
        emit window->TV->itemDoubleClicked(item, 0);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(title, QString::fromUtf8(c.caption));
        EXPECT_TRUE(driver.unexpected().isEmpty()) << qPrintable(driver.unexpected().join(u", "_s));
    }
}
