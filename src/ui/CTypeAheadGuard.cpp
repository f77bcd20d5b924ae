/*
 * Filters the application's key events while an action runs, swallowing those typed too early for
 * the window it opens. Show and hide events maintain the set of candidate windows, activation,
 * focus and key events let noteReady() record when one of them can take keys, and dropped() judges
 * each key by its timestamp against that moment.
 */
#include "CTypeAheadGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

CTypeAheadGuard::CTypeAheadGuard(unsigned long triggerTime, QWidget *origin)
    : m_triggerTime(triggerTime), m_origin(origin)
{
    m_sinceTrigger.start();
}

void CTypeAheadGuard::run(const QKeyEvent &trigger, const std::function<void()> &action)
{
    // Without a timestamp later keys cannot be ordered against the trigger, so the action runs
    // unguarded.
    if (trigger.timestamp() == 0) {
        action();
        return;
    }
    QWidget *origin = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
    CTypeAheadGuard guard(trigger.timestamp(), origin);
    qApp->installEventFilter(&guard);
    // Declared after the guard and so destroyed before it, which takes the filter out even when
    // the action throws.
    struct Remove {
        CTypeAheadGuard *g;
        ~Remove() { qApp->removeEventFilter(g); }
    } remove{&guard};
    action();
}

bool CTypeAheadGuard::dropped(unsigned long triggerTime, unsigned long keyTime, qint64 readyAfterMs)
{
    // Also keeps the unsigned subtraction below from wrapping.
    if (keyTime == 0 || keyTime < triggerTime)
        return false;
    // With a trigger at 1000, a key at 1250 is dropped; one at 1400 is dropped if the window
    // became ready after 450 ms but passes if after 350; one at 2600 passes.
    const unsigned long after = keyTime - triggerTime;
    if (after > kBoundMs)
        return false;
    // Before the window is ready a key read meanwhile would land in the wrong place, or start another
    // action of the list.
    return after <= kReactionMs || readyAfterMs < 0 || after <= static_cast<unsigned long>(readyAfterMs);
}

void CTypeAheadGuard::noteReady()
{
    // The first ready moment stands; later focus changes do not move it.
    if (m_readyAfterMs >= 0)
        return;
    QWidget *active = QApplication::activeWindow();
    QWidget *focus = QApplication::focusWidget();
    if (active && active != m_origin && m_shown.contains(active) && focus && focus->window() == active)
        m_readyAfterMs = m_sinceTrigger.elapsed();
}

bool CTypeAheadGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The set's pointers are compared, never dereferenced.
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow() && w != m_origin)
            m_shown.insert(w);
        break;
    case QEvent::Hide:
        // A window gone again (a message closed, say) is no longer the one keys wait for.
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow())
            m_shown.remove(w);
        break;
    case QEvent::WindowActivate:
    case QEvent::FocusIn:
        noteReady();
        break;
    // Dropped as well, since Qt sends it ahead of the key press to settle shortcuts.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        noteReady();
        if (dropped(m_triggerTime, static_cast<QKeyEvent *>(event)->timestamp(), m_readyAfterMs))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
