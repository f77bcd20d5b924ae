#include "CHighlightEdit.h"

#include <QTimer>

CHighlightEdit::CHighlightEdit(QWidget *parent) : QLineEdit(parent) {}

void CHighlightEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    setStyleSheet(QStringLiteral("QLineEdit { background: yellow; }"));
    // After the mouse press that gave the focus, or the press would place the cursor instead.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void CHighlightEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    setStyleSheet(QString());
}
