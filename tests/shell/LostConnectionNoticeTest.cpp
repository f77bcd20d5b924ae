#include "CConnectionWatch.h"
#include "CLostConnectionNotice.h"
#include "EventWait.h"
#include "TDMDefault.h"
#include "TFConnectionLost.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// The main window goes while the notice of a lost connection is in front. Its children go in the order
// they came, the watch before the notice, and the notice's own going moves the focus: nothing may look
// at the watch then (a build with AddressSanitizer reports any read of the freed watch).
TEST(LostConnectionNotice, AWindowGoingWithTheNoticeInFrontReadsNothingOfItsGoneWatch)
{
    TDMDefault dm;
    auto window = std::make_unique<QWidget>();
    window->show();
    auto *watch = new CConnectionWatch(dm, window.get());
    auto *notice = new CLostConnectionNotice(*watch, window.get());
    notice->bringToFront();
    QPointer<TFConnectionLost> shown = notice->shown();
    ASSERT_TRUE(shown);
    shown->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == shown && QApplication::focusWidget(); }));

    window.reset();
    EXPECT_FALSE(shown);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}
