#include "CFocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

CFocusReturn::CFocusReturn(QObject *parent) : QObject(parent) {}

void CFocusReturn::install(QApplication &app)
{
    if (app.findChild<CFocusReturn *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new CFocusReturn(&app));
}

bool CFocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
        return QObject::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !w->isWindow() || event->spontaneous())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        QWidget *active = QApplication::activeWindow();
        if (w->isModal() && active && active != w && !m_openers.contains(w)) {
            m_openers.insert(w, {active, QApplication::focusWidget()});
            connect(w, &QObject::destroyed, this, [this, w] { m_openers.remove(w); });
        }
    } else if (m_openers.contains(w)) {
        const Opener opener = m_openers.take(w);
        disconnect(w, &QObject::destroyed, this, nullptr);
        // After the code that waited for the window has gone on: it may close its own window next
        // (a "No" to a closing question), and then that window's opener is the one to get the focus.
        QTimer::singleShot(0, this, [opener] { giveBack(opener); });
    }
    return QObject::eventFilter(watched, event);
}

void CFocusReturn::giveBack(const Opener &opener)
{
    QWidget *window = opener.window;
    if (!window || !window->isVisible())
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != window)
        return;
    // Another window of the program took the focus meanwhile: it keeps it.
    QWidget *active = QApplication::activeWindow();
    if (active && active != window && active->isVisible())
        return;
    if (!window->focusWidget() && opener.focus && opener.focus->window() == window && opener.focus->isVisible())
        opener.focus->setFocus(Qt::ActiveWindowFocusReason);
    window->activateWindow();
}
