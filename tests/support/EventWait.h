#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

// The longest a test waits for an event or a state. Only a fault should reach it: a loaded machine is
// slower, never wrong, so the limit is far above what any wait takes on one.
inline constexpr int kEventWaitMs = 60000;

// Runs the event loop until condition holds or limitMs have passed; the condition's last value. The
// loop sleeps between events (a short timer wakes it to look again), so it leaves the processor to the
// threads and processes it waits for.
[[nodiscard]] inline bool waitUntil(const std::function<bool()> &condition, int limitMs = kEventWaitMs)
{
    const QDeadlineTimer limit(limitMs);
    QTimer wake;
    wake.start(10);
    while (!condition() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return condition();
}

// Whether w is its window's focus widget. After a modal window closes, the offscreen platform activates
// no window again, so QApplication::focusWidget() is empty while the window still knows its focus.
inline bool isFocusOfItsWindow(const QWidget *w)
{
    return w->window()->focusWidget() == w;
}
