/*
 * Turns Enter, Down and Up in line edits into focus moves and swallows Esc. One filter object,
 * owned by the window, serves the edits that exist when install is called; edits added later are
 * not watched.
 */
#include "CFormKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace {
void moveFocus(QWidget *from, bool forward)
{
    QWidget *w = from;
    // Steps before testing, since the starting widget would pass the test itself. The focus chain
    // is a ring, so the walk ends back at the start when no other control fits, and the focus
    // stays put.
    do
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    while (w && w != from && !(w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)));
    if (w && w != from)
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}
} // namespace

void CFormKeys::install(QWidget *window)
{
    auto *filter = new CFormKeys(window);
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        edit->installEventFilter(filter);
}

bool CFormKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (key->modifiers() & Qt::ShiftModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        moveFocus(widget, true);
        return true;
    case Qt::Key_Up:
        moveFocus(widget, false);
        return true;
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}
