#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

// Keys typed right after a key that opens a window, before that window is on the screen, were meant
// for the place the first key was typed in (a quick "Pet" in a list is no contract number): the
// windowing system hands them to whichever window has the focus when they are read, so without this
// they land in the new window's first field. While an action started by a key runs, the key events
// typed (by their timestamps) before the first window the action shows appeared are dropped; keys
// typed into that window afterwards reach it as usual. Key events without a timestamp (made by the
// program itself) are never dropped.
class CTypeAheadGuard : public QObject {
public:
    // Runs action, started by the key event trigger, with the guard in place.
    static void run(const QKeyEvent &trigger, const std::function<void()> &action);

    // Whether a key event stamped keyTime is dropped: typed after the trigger (stamped triggerTime)
    // and no later than the window's appearance, shownAfterMs after the trigger was handled (-1: no
    // window has appeared yet).
    static bool typedBeforeShown(unsigned long triggerTime, unsigned long keyTime, qint64 shownAfterMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CTypeAheadGuard(unsigned long triggerTime, QWidget *origin);

    unsigned long m_triggerTime;
    QPointer<QWidget> m_origin;
    QElapsedTimer m_sinceTrigger;
    qint64 m_shownAfterMs = -1; // when the first new window appeared; -1 while none has
};
