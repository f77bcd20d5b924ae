#include "FrameFixture.h"
#include "TFCintoriny.h"
#include "TFTypyHrobov.h"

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

} // namespace
