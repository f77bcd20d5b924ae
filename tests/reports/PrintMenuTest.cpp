/*
 * Checks the print menu of a contract from the list of items to the window or error that an item
 * leads to. The menu is built from the database for a contract and a fixed moment, and the tests
 * read its visible actions or trigger them. Triggering opens a dialog, so a ModalDriver handler is
 * registered beforehand; it copies the dialog's values into local variables and closes it, and the
 * checks follow afterwards. The last test starts a print directly and follows its failure into the
 * error window and the log file.
 */
#include "ModalDriver.h"
#include "ReportOrganisation.h"
#include "TFErrorMsg.h"
#include "TFTlacoveMenu.h"
#include "TFTlacoveZostavy.h"

#include <QMenu>

using namespace Qt::StringLiterals;

class PrintMenu : public ReportOrganisation {
protected:
    // Collects texts of visible actions alone, because items that do not apply stay in the menu
    // hidden. parent is declared before menu and so is destroyed after it.
    QStringList visibleItems(qint64 zmluva, bool notices)
    {
        QWidget parent;
        const auto menu = TFTlacoveMenu::menuZmluvy(db, &parent, zmluva, notices, QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        QStringList out;
        for (QAction *a : menu->actions())
            if (a->isVisible())
                out << a->text();
        return out;
    }
};

TEST_P(PrintMenu, ContractMenuOffersWhatTheContractHas)
{
    // The two blanks at the end of "Oznámenie o skončení plat.  " belong to the label. Turning
    // notices off removes that item and leaves the arrears item.
    EXPECT_EQ(visibleItems(1, true), (QStringList{u"Nájomná zmluva"_s, u"Nájomná zmluva so zosnulým"_s,
                                                  u"Oznámenie o skončení plat.  "_s, u"Oznámenie o nedoplatku"_s}));
    EXPECT_EQ(visibleItems(1, false), (QStringList{u"Nájomná zmluva"_s, u"Nájomná zmluva so zosnulým"_s,
                                                   u"Oznámenie o nedoplatku"_s}));
    EXPECT_EQ(visibleItems(3, true), (QStringList{u"Nájomná zmluva"_s, u"Výpoveď"_s, u"Oznámenie o skončení plat.  "_s,
                                                  u"Oznámenie o nedoplatku"_s}));
}

TEST_P(PrintMenu, ItemsHandTheirValuesToThePrintWindow)
{
    QWidget parent;
    const auto menu = TFTlacoveMenu::menuZmluvy(db, &parent, 1, true, QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    QString title;
    QStringList params;
    // Starts at -1, which also stands for a window without a dataset, so that case differs from a
    // dataset with no rows.
    qsizetype periods = -1;
    {
        ModalDriver driver;
        // Registered before trigger(), because the handler runs while trigger() is still busy with
        // the window.
        driver.then("TFTlacoveZostavy", [&](QWidget *w) {
            auto *print = qobject_cast<TFTlacoveZostavy *>(w);
            title = w->windowTitle();
            params = print->logic().params();
            periods = print->logic().dataset() ? print->logic().dataset()->rowCount() : -1;
            w->close();
        });
        // The index counts hidden actions too: contract 1 shows four items, yet this one sits at
        // position 5.
        menu->actions().at(5)->trigger(); // "Oznámenie o nedoplatku"
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(title, u"Tlač_Oznámenie"_s);
    // Stops the test before params[4] is read from a shorter list. The 60.00 is the 100 due less
    // the 40 paid.
    ASSERT_EQ(params.size(), 7);
    EXPECT_EQ(params[4], u"60.00"_s);
    EXPECT_EQ(periods, -1);
    {
        ModalDriver driver;
        driver.then("TFTlacoveZostavy", [&](QWidget *w) {
            auto *print = qobject_cast<TFTlacoveZostavy *>(w);
            title = w->windowTitle();
            params = print->logic().params();
            periods = print->logic().dataset() ? print->logic().dataset()->rowCount() : -1;
            w->close();
        });
        menu->actions().at(0)->trigger(); // "Nájomná zmluva"
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(title, u"Tlač_Nájomná zmluva"_s);
    ASSERT_EQ(params.size(), 20);
    EXPECT_EQ(params[0], u"1/2010"_s);
    // The contract print brings a dataset, with one row for the single lease period of contract 1.
    EXPECT_EQ(periods, 1);
}

TEST_P(PrintMenu, AFailedContractPrintIsShownWithItsTrail)
{
    // Contract 2 has no termination: its termination print fails before the print window opens.
    QWidget parent;
    QString shown;
    ModalDriver driver;
    driver.then("TFErrorMsg", [&](QWidget *w) {
        shown = qobject_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    });
    // Calls the print directly, since the menu does not show the termination item for such a
    // contract. The entry at index 2 has to stay the termination print, as the expected trail
    // names tlacVypoved.
    TFTlacoveMenu::tlacZmluvy(db, &parent, CTlacovePoziadavky::menuZmluvy().at(2).second, 2);
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(shown.startsWith(u"TFKolvary.tlacVypoved>> "_s)) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(u"Kód riešenia:???"_s)) << qPrintable(shown);
    QFile log(home.filePath(u"ErrorLogFile.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(u"TFKolvary.tlacVypoved>> "_s));
}

KOLVARY_BOTH_ENGINES(PrintMenu);
