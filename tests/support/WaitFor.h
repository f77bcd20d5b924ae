#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

// Runs the event loop until the condition holds or the time is up (a generous bound: a loaded machine
// is slow, never a reason to fail); whether the condition holds.
inline bool waitFor(const std::function<bool()> &condition, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}
