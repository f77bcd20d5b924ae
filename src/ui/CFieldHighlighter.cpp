/*
 * An event filter on a window's fields colours the one with the focus, checks it when the focus
 * leaves and turns some keys into focus moves. watch() saves a field's palette in m_fields;
 * colours are laid over that copy and restore() puts it back. FocusIn paints yellow, while
 * FocusOut goes to leave(), which picks red or normal from the field's check and flags. A property
 * on the window leads from any field in it back to its highlighter.
 */
#include "CFieldHighlighter.h"

#include "TFErrorMsg.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace {

// The line edit inside a combo or spin box belongs to that control: the control is the field.
bool isInnerEdit(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) && w->parentWidget()
           && (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()));
}

// A combo box counts only while it is editable; a plain list gets no colour and no check on
// leaving.
bool isEdit(const QWidget *w)
{
    return (qobject_cast<const QLineEdit *>(w) && !isInnerEdit(w)) || qobject_cast<const QAbstractSpinBox *>(w)
           || (qobject_cast<const QComboBox *>(w) && static_cast<const QComboBox *>(w)->isEditable());
}

// Tab order, as Tab and Shift+Tab walk it.
void moveFocus(QWidget *from, bool forward)
{
    QWidget *window = from->window();
    QWidget *w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // The focus chain is a ring, so coming back to the start means that no other control
        // qualifies and the focus stays put.
        if (!w || w == from)
            return;
        // The chain also holds disabled, hidden and non-Tab widgets, which are passed over here.
        if (w->window() == window && w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus)
            && !isInnerEdit(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

const char *kProperty = "kolvaryFieldHighlighter";

} // namespace

CFieldHighlighter::CFieldHighlighter(QWidget *window) : QObject(window), m_window(window)
{
    window->setProperty(kProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

CFieldHighlighter *CFieldHighlighter::install(QWidget *window)
{
    // A repeated call does not scan the window again, so controls added since then need watch().
    if (CFieldHighlighter *existing = of(window))
        return existing;
    auto *h = new CFieldHighlighter(window);
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (isEdit(w) || qobject_cast<QCheckBox *>(w))
            h->watch(w);
    }
    return h;
}

CFieldHighlighter *CFieldHighlighter::of(const QWidget *field)
{
    if (!field)
        return nullptr;
    const QWidget *window = field->window();
    return qobject_cast<CFieldHighlighter *>(window->property(kProperty).value<QObject *>());
}

void CFieldHighlighter::watch(QWidget *field)
{
    // Saving the palette a second time could catch the field while it is yellow or red and make
    // that its normal colour.
    if (!field || m_fields.contains(field))
        return;
    m_fields.insert(field, Field{field->palette(), {}, false, false});
    field->installEventFilter(this);
    // The keys are raw pointers: a leftover entry could be taken for a new widget at the same
    // address.
    connect(field, &QObject::destroyed, this, [this, field] { m_fields.remove(field); });
}

void CFieldHighlighter::setCheck(QWidget *field, FieldCheck check)
{
    // Must come first: m_fields[field] alone would create an entry without the field's palette or
    // the event filter.
    watch(field);
    m_fields[field].check = std::move(check);
}

void CFieldHighlighter::markError(QWidget *field)
{
    watch(field);
    m_fields[field].error = true;
    paint(field, errorColor());
}

void CFieldHighlighter::clearError(QWidget *field)
{
    auto it = m_fields.find(field);
    if (it == m_fields.end())
        return;
    it->error = false;
    restore(field);
}

bool CFieldHighlighter::hasError(const QWidget *field) const
{
    auto it = m_fields.constFind(const_cast<QWidget *>(field));
    return it != m_fields.constEnd() && it->error;
}

QFrame *CFieldHighlighter::errorLineUnder(QWidget *groupBox, const QLabel *label)
{
    auto *line = new QFrame(groupBox);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, errorColor());
    line->setPalette(p);
    // The label's coordinates are used unchanged, so it must be a direct child of groupBox. A
    // label at y 20 with height 15 puts the line at y 35.
    line->setGeometry(label->x(), label->y() + label->height(), label->width(), 1);
    line->show();
    return line;
}

void CFieldHighlighter::paint(QWidget *w, const QColor &color)
{
    // Starting from the saved palette and not the current one keeps an earlier colour from
    // carrying over.
    QPalette p = m_fields.value(w).normal;
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}

void CFieldHighlighter::restore(QWidget *w)
{
    w->setPalette(m_fields.value(w).normal);
}

void CFieldHighlighter::leave(QWidget *w)
{
    Field &f = m_fields[w];
    // Only the colour is settled here, from the last known result; the error and skipCheck flags
    // stay as they were.
    if (m_checking) {
        if (f.error)
            paint(w, errorColor());
        else
            restore(w);
        return;
    }
    if (f.skipCheck || !f.check) {
        // The skip is used up by this one leave. An earlier error goes too, including one set by
        // markError() on a field without a check.
        f.skipCheck = false;
        f.error = false;
        restore(w);
        return;
    }
    bool passed = false;
    const QPointer<CFieldHighlighter> alive(this);
    m_checking = true;
    try {
        passed = f.check();
    } catch (const std::exception &e) {
        // m_checking is still set, so focus changes around the error window start no further
        // check.
        TFErrorMsg::showException(e, QStringLiteral("CFieldHighlighter.check"));
        passed = false;
    }
    // The check may have shown a window that destroyed the field's window (and this) meanwhile.
    if (!alive)
        return;
    m_checking = false;
    // The entry is looked up again and f is not reused, because the check may have added or
    // removed fields and so moved or dropped it.
    if (!m_fields.contains(w))
        return;
    m_fields[w].error = !passed;
    if (passed)
        restore(w);
    else
        paint(w, errorColor());
}

bool CFieldHighlighter::handleKey(QWidget *w, QKeyEvent *key)
{
    if (key->modifiers() & Qt::ShiftModifier)
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (key->key() == Qt::Key_Escape) {
        // Set before Esc travels on to the window: if that closes it or moves the focus, the leave
        // that follows already skips the check.
        m_fields[w].skipCheck = true;
        return false;
    }
    if (qobject_cast<QCheckBox *>(w)) {
        if (enter || key->key() == Qt::Key_Right) {
            moveFocus(w, true);
            return true;
        }
        return false;
    }
    // Up and Down keep their meaning in spin boxes and combo boxes.
    if (!qobject_cast<QLineEdit *>(w))
        return false;
    // Taking Enter here also keeps it from pressing a dialog's default button.
    if (enter || key->key() == Qt::Key_Down) {
        moveFocus(w, true);
        return true;
    }
    if (key->key() == Qt::Key_Up) {
        moveFocus(w, false);
        return true;
    }
    return false;
}

bool CFieldHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !m_fields.contains(w))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (isEdit(w)) {
            // The error flag stays set under the yellow, so hasError() remains true until the
            // field is left or cleared.
            paint(w, focusColor());
            // Select after the widget's own focus handling, which may place the cursor.
            QTimer::singleShot(0, w, [w] {
                // The field is also the timer's context object, so nothing runs if it is destroyed
                // first.
                if (auto *le = qobject_cast<QLineEdit *>(w))
                    le->selectAll();
                else if (auto *sb = qobject_cast<QAbstractSpinBox *>(w))
                    sb->selectAll();
                else if (auto *cb = qobject_cast<QComboBox *>(w); cb && cb->lineEdit())
                    cb->lineEdit()->selectAll();
            });
        }
        break;
    case QEvent::FocusOut:
        if (isEdit(w)) {
            // The window losing the focus to another one (a message, a menu, another program) is not
            // leaving the field: the focus comes back to it.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A field without an error stays yellow meanwhile; one that failed earlier shows red
            // until FocusIn paints it yellow again.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
                if (m_fields[w].error)
                    paint(w, errorColor());
                break;
            }
            leave(w);
        }
        break;
    case QEvent::KeyPress:
        if (handleKey(w, static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
