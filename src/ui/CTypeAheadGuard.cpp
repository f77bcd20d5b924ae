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
    if (trigger.timestamp() == 0) {
        action();
        return;
    }
    QWidget *origin = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
    CTypeAheadGuard guard(trigger.timestamp(), origin);
    qApp->installEventFilter(&guard);
    struct Remove {
        CTypeAheadGuard *g;
        ~Remove() { qApp->removeEventFilter(g); }
    } remove{&guard};
    action();
}

bool CTypeAheadGuard::typedBeforeShown(unsigned long triggerTime, unsigned long keyTime, qint64 shownAfterMs)
{
    if (keyTime == 0 || keyTime < triggerTime)
        return false;
    // Before any window is shown, a key read meanwhile would start another action of the list.
    return shownAfterMs < 0 || keyTime - triggerTime <= static_cast<unsigned long>(shownAfterMs);
}

bool CTypeAheadGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (m_shownAfterMs < 0) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && w->isWindow() && w != m_origin)
                m_shownAfterMs = m_sinceTrigger.elapsed();
        }
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (typedBeforeShown(m_triggerTime, static_cast<QKeyEvent *>(event)->timestamp(), m_shownAfterMs))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
