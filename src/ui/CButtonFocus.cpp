/*
 * An event filter on the application sees events before the widgets they are meant for, and acts
 * on push buttons and tool buttons. A button that gains or paints with the focus goes through
 * markFocus(), and the event still reaches it afterwards. A plain Enter on a focused button
 * becomes a click and goes no further.
 */
#include "CButtonFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

CButtonFocus::CButtonFocus(QObject *parent) : QObject(parent) {}

void CButtonFocus::install(QApplication &app)
{
    // The filter is a direct child of the application, so this finds an earlier one and a repeated
    // call adds nothing.
    if (app.findChild<CButtonFocus *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new CButtonFocus(&app));
}

bool CButtonFocus::isPressable(const QWidget *w)
{
    return qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w);
}

void CButtonFocus::markFocus(QAbstractButton *button)
{
    QWidget *window = button->window();
    // This runs from paint events too: without the test, every paint would request another through
    // update().
    if (!window->testAttribute(Qt::WA_KeyboardFocusChange)) {
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        button->update();
    }
}

bool CButtonFocus::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !isPressable(w))
        return QObject::eventFilter(watched, event);
    auto *button = static_cast<QAbstractButton *>(w);
    if (type == QEvent::FocusIn || (type == QEvent::Paint && button->hasFocus())) {
        markFocus(button);
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is left out of this mask and so does not
    // block it.
    if (!enter || (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QObject::eventFilter(watched, event);
    if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return QObject::eventFilter(watched, event);
    // A held key presses once: its repeats are taken and dropped.
    if (!key->isAutoRepeat())
        button->click();
    // Taking the key keeps it from the button's parents, where a dialog would also press its
    // default button.
    return true;
}
