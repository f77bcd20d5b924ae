#pragma once

#include "EventWait.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// A line of the benchmark's figures, written at once so that a run cut short keeps what it measured.
inline void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Runs the event loop for ms.
inline void runFor(int ms)
{
    QElapsedTimer t;
    t.start();
    [[maybe_unused]] const bool passed = waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}
