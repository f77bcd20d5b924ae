#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The longest pause between the ticks of a timer on this thread, from its start: a figure for a report
// (a busy machine makes it long without a fault), never a bound a test checks.
class TickGap {
public:
    TickGap()
    {
        m_since.start();
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_since.restart()); });
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
