/*
 * Funnels every way of closing an editor window through done(), where it is decided whether the
 * record is saved, dropped or kept open. A derived editor supplies isChanged and checkAndSave,
 * registers its fields by number and passes failed checks to report, which leads the user back to
 * the field. Leave checks and the tab chain support typing before that point.
 */
#include "TFCodeListEditor.h"

#include "CFieldHighlighter.h"
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

TFCodeListEditor::TFCodeListEditor(QWidget *parent) : QDialog(parent)
{
    m_ulozit = new QPushButton(QStringLiteral("Uložiť"), this);
    m_koniec = new QPushButton(QStringLiteral("Koniec"), this);
    m_ulozit->setAutoDefault(false);
    m_koniec->setAutoDefault(false);
    connect(m_ulozit, &QPushButton::clicked, this, [this] {
        // Has to be set before accept(), which calls done() at once.
        m_saveRequested = true;
        accept();
    });
    connect(m_koniec, &QPushButton::clicked, this, &QDialog::reject);
}

void TFCodeListEditor::done(int r)
{
    // The request is read and cleared in one step. If the save fails and the window stays open, a
    // later "Koniec" is then not mistaken for "Uložiť".
    const bool save = std::exchange(m_saveRequested, false);
    if (save) {
        if (!checkAndSave())
            return;
        m_saved = true;
    } else if (isChanged()) {
        const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(10) + QLatin1Char('?'),
                                                 CQuestionDialog::Buttons::YesNoAbort,
                                                 CQuestionDialog::Kind::Confirmation, this);
        if (answer == CQuestionDialog::Answer::Yes) {
            if (!checkAndSave())
                return;
            m_saved = true;
        } else if (answer != CQuestionDialog::Answer::No) {
            // Anything but Yes or No skips QDialog::done, so the window stays open with its input.
            return;
        }
    }
    // "Koniec" answered with Yes still closes with the reject code, so callers should ask saved()
    // and not the dialog result.
    QDialog::done(r);
}

bool TFCodeListEditor::report(const CEditCheck &check)
{
    if (check.passed)
        return true;
    TFErrorMsg::showMessage(check.text, check.code, this);
    // A number that was never registered gives null; the message is then shown without moving the
    // focus.
    QLineEdit *field = m_fields.value(check.field);
    if (field) {
        field->setFocus();
        if (auto *h = CFieldHighlighter::of(field))
            h->markError(field);
    }
    return false;
}

bool TFCodeListEditor::guardedSave(const char *marker, const std::function<void()> &save)
{
    return TFErrorMsg::runGuardedSave(QLatin1String(marker), save, this);
}

void TFCodeListEditor::setLeaveCheck(QLineEdit *field, std::function<CEditCheck()> check)
{
    auto *h = CFieldHighlighter::of(field);
    if (!h)
        h = CFieldHighlighter::install(this);
    h->setCheck(field, [this, check] {
        // Only a move to another control of this window checks: not towards "Koniec", not a window
        // that closes or loses the focus.
        QWidget *next = QApplication::focusWidget();
        // Returning true lets the focus go without running the check.
        if (!next || next == m_koniec || !isAncestorOf(next) || !isVisible())
            return true;
        const CEditCheck c = check();
        if (!c.passed)
            TFErrorMsg::showMessage(c.text, c.code, this);
        return c.passed;
    });
}

void TFCodeListEditor::setTabChain(std::initializer_list<QWidget *> controls)
{
    m_tabChain = controls;
    QWidget *previous = nullptr;
    // For controls A and B the order becomes A, B, "Uložiť", "Koniec"; an empty list links just
    // the two buttons.
    for (QWidget *w : controls) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    if (previous)
        setTabOrder(previous, m_ulozit);
    setTabOrder(m_ulozit, m_koniec);
}

void TFCodeListEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A field that cannot be typed into (the number of a cemetery being edited) is no place to start.
    const auto editable = [](const QWidget *w) {
        // Null for controls other than line edits, so the read-only test applies to line edits
        // alone.
        const auto *edit = qobject_cast<const QLineEdit *>(w);
        return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !(edit && edit->isReadOnly());
    };
    QWidget *current = focusWidget();
    // A derived editor may already have put the focus into a usable field; that choice is kept.
    if (current && current != m_ulozit && current != m_koniec && editable(current))
        return;
    for (QWidget *w : std::as_const(m_tabChain))
        if (editable(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}
