#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QKeyEvent;
class QWidget;

// Keys typed right after a key that opens a window, before that window is there to take them, were
// meant for the place the first key was typed in (a quick "Pet" in a list is no contract number): the
// windowing system hands them to whichever window has the focus when they are read, so without this
// they land in the new window's first field, or in no window at all. While an action started by a key
// runs, every key typed after it (by the keys' timestamps) is dropped until the new window is the
// active window with its field focused, and in any case for kReactionMs, sooner than anyone sees a new
// window and types into it; keys typed into that window afterwards reach it as usual. A window manager
// makes a window active well after it is shown, so being shown is not enough. Only keys typed within
// kBoundMs of the opening key are dropped, so a window that never becomes active cannot swallow the
// clerk's typing; key events without a timestamp (made by the program itself) are never dropped.
class CTypeAheadGuard : public QObject {
    Q_OBJECT
public:
    // The longest a key typed after the opening key may be kept from the window it lands in.
    static constexpr unsigned long kBoundMs = 1500;
    // Keys typed this soon after the opening key were typed before the new window could be seen.
    static constexpr unsigned long kReactionMs = 300;

    // Runs action, started by the key event trigger, with the guard in place.
    static void run(const QKeyEvent &trigger, const std::function<void()> &action);

    // Whether a key event stamped keyTime is dropped: typed after the trigger (stamped triggerTime),
    // within the bound, and within the reaction time, or read while the new window is not ready, or
    // typed no later than the moment it became ready, readyAfterMs after the trigger was handled (-1:
    // not ready yet).
    static bool dropped(unsigned long triggerTime, unsigned long keyTime, qint64 readyAfterMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CTypeAheadGuard(unsigned long triggerTime, QWidget *origin);
    // Notes the moment a window shown by the action is active with the focus in it.
    void noteReady();

    unsigned long m_triggerTime;
    QPointer<QWidget> m_origin;
    QSet<QWidget *> m_shown; // windows the action has shown
    QElapsedTimer m_sinceTrigger;
    qint64 m_readyAfterMs = -1;
};
