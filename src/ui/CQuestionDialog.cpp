/*
 * Builds a modal question with its own button captions and keeps the answer in m_answer, which
 * starts as Closed and changes only when an answer button is clicked. Mouse, Alt shortcut and bare
 * letter all end in the button box's clicked signal, which stores the answer and ends the dialog.
 * Esc and the close box bypass that signal, so Closed remains for the caller to read.
 */
#include "CQuestionDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CQuestionDialog::CQuestionDialog(const QString &text, Buttons buttons, Kind kind, QWidget *parent)
    : QDialog(parent), m_text(text)
{
    setObjectName(QStringLiteral("CQuestionDialog"));
    setWindowTitle(QStringLiteral("Kolvary"));
    setModal(true);

    auto *row = new QHBoxLayout;
    // SP_CustomBase stands for "no icon", which is what Kind::Plain leaves in place.
    QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
    switch (kind) {
    case Kind::Information: pixmap = QStyle::SP_MessageBoxInformation; break;
    case Kind::Confirmation: pixmap = QStyle::SP_MessageBoxQuestion; break;
    case Kind::Warning: pixmap = QStyle::SP_MessageBoxWarning; break;
    case Kind::Error: pixmap = QStyle::SP_MessageBoxCritical; break;
    case Kind::Plain: break;
    }
    if (pixmap != QStyle::SP_CustomBase) {
        auto *icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(pixmap).pixmap(32, 32));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }
    // Texts carry their line breaks as a single CR.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto *label = new QLabel(shown, this);
    // Plain text keeps a "<" or "&" in the question from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    row->addWidget(label, 1);

    m_box = new QDialogButtonBox(this);
    // Each answer has its letter: Alt with it, or the letter alone (keyPressEvent).
    m_box->addButton(QDialogButtonBox::Yes)->setText(QStringLiteral("&Áno"));
    m_box->addButton(QDialogButtonBox::No)->setText(QStringLiteral("&Nie"));
    if (buttons == Buttons::YesNoAbort)
        m_box->addButton(QDialogButtonBox::Abort)->setText(QStringLiteral("&Prerušiť"));
    // Enter answers Yes unless the focus has moved to another button.
    m_box->button(QDialogButtonBox::Yes)->setDefault(true);
    connect(m_box, &QDialogButtonBox::clicked, this, [this](QAbstractButton *b) {
        switch (m_box->standardButton(b)) {
        case QDialogButtonBox::Yes: m_answer = Answer::Yes; break;
        case QDialogButtonBox::No: m_answer = Answer::No; break;
        case QDialogButtonBox::Abort: m_answer = Answer::Abort; break;
        default: return;
        }
        // The shift by one gives Yes 1, No 2 and Abort 3, so no answer shares 0 with
        // QDialog::Rejected.
        done(static_cast<int>(m_answer) + 1);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_box);
}

void CQuestionDialog::keyPressEvent(QKeyEvent *event)
{
    // As in a message box, the answer's letter alone answers (with Alt too, where no shortcut took it);
    // "a" counts for "Á".
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !event->text().isEmpty()) {
        // Form D splits "á" into "a" and a combining accent, and left(1) keeps the "a"; the
        // button's letter is reduced the same way.
        const QString typed = event->text().toLower().normalized(QString::NormalizationForm_D).left(1);
        for (QAbstractButton *b : m_box->buttons()) {
            const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
            const QString letter = b->text().mid(amp + 1, 1).toLower().normalized(QString::NormalizationForm_D).left(1);
            // A caption without "&" gives amp -1, and mid(0, 1) would then offer its first letter;
            // the amp test rules that out.
            if (amp >= 0 && !letter.isEmpty() && letter == typed) {
                b->click();
                return;
            }
        }
    }
    // Unmatched keys, Enter and Esc among them, get the usual dialog handling.
    QDialog::keyPressEvent(event);
}

QAbstractButton *CQuestionDialog::button(Answer answer) const
{
    switch (answer) {
    case Answer::Yes: return m_box->button(QDialogButtonBox::Yes);
    case Answer::No: return m_box->button(QDialogButtonBox::No);
    // Null when the question was built without the Abort button.
    case Answer::Abort: return m_box->button(QDialogButtonBox::Abort);
    case Answer::Closed: return nullptr;
    }
    return nullptr;
}

QString CQuestionDialog::text() const
{
    // The text as it was passed in, its CRs not replaced.
    return m_text;
}

CQuestionDialog::Answer CQuestionDialog::ask(const QString &text, Buttons buttons, Kind kind, QWidget *parent)
{
    CQuestionDialog dialog(text, buttons, kind, parent);
    // The answer is read from the dialog, not from exec()'s shifted result.
    dialog.exec();
    return dialog.answer();
}
