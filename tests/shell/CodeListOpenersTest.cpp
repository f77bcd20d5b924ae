#include "FrameFixture.h"
#include "TFCintoriny.h"
#include "TFTypyHrobov.h"

#include <QAction>
#include <QTreeWidget>

namespace {

class CodeListOpeners : public FrameFixture {};

// Ctrl+Alt+C and Ctrl+Alt+T open the cemetery and grave-type lists modally over the main window.
TEST_F(CodeListOpeners, HotKeysOpenTheCodeLists)
{
    startOnDemo();
    QStringList opened;
    auto record = [&opened](QWidget *w) {
        opened << w->windowTitle() + (w->parentWidget() ? "/owned" : "");
        w->close();
    };
    ModalDriver driver;
    driver.then("TFCintoriny", record).then("TFTypyHrobov", record);
    window->runHotKey(QLatin1Char('C'));
    window->runHotKey(QLatin1Char('T'));
    EXPECT_TRUE(driver.done()) << driver.pending().join(',').toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
    EXPECT_EQ(opened, (QStringList{"Evidované cintoríny/owned", "Typy hrobov/owned"}));
}

// Signing in again and giving up leaves the window signed out: the hot keys then open neither a code
// list nor a page, as the disabled tree and menus offer nothing, until someone signs in.
TEST_F(CodeListOpeners, HotKeysDoNothingWhileSignedOut)
{
    startOnDemo();
    fillCodeLists();
    {
        ModalDriver driver;
        driver.then("TFSignIn", closeWindow());
        window->actPrihlasitSa->trigger();
        ASSERT_TRUE(driver.done()) << driver.pending().join(',').toStdString();
    }
    ASSERT_FALSE(window->TV->isEnabled());
    window->hideAllPages();
    ModalDriver none;
    none.then("nothing expected", [](QWidget *) {});
    for (const char key : {'C', 'T', 'Z', 'H', 'O', 'P', 'N'})
        window->runHotKey(QLatin1Char(key));
    QCoreApplication::processEvents();
    EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join('|').toStdString();
    EXPECT_EQ(window->activePage(), -1);
}

} // namespace
