/*
 * Edits one account, new or existing, and passes the result to CUserAccounts::save. addNewUser or
 * edit fills the form and records snapshots of the fields; comparing with them drives the save
 * button, the question on closing and the choice whether a password is sent. An existing account
 * stays locked until askCurrentPassword has confirmed its password. Closing runs through done,
 * while closeWithoutChecks is the way past its question.
 */
#include "TFAddUsers.h"

#include "CErrorText.h"
#include "CExceptionTrail.h"
#include "CFieldHighlighter.h"
#include "CQuestionDialog.h"
#include "CUserAccounts.h"
#include "CUsersConsolWindowText.h"
#include "TFAddActualPassw.h"
#include "TFErrorMsg.h"

#include <QLineEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFAddUsers::TFAddUsers(CUserAccounts &accounts, int actingId, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_accounts(accounts), m_actingId(actingId)
{
    setObjectName(QStringLiteral("TFAddUsers"));
    setWindowTitle(QStringLiteral("Pridať používateľa"));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_Main"));
    Edit_UserName = new QLineEdit(panel);
    Edit_UserName->setObjectName(QStringLiteral("Edit_UserName"));
    Edit_UserName->setMaxLength(25);
    Edit_UserPassw = new QLineEdit(panel);
    Edit_UserPassw->setObjectName(QStringLiteral("Edit_UserPassw"));
    Edit_UserPassw->setEchoMode(QLineEdit::Password);
    Edit_UserPasswZnova = new QLineEdit(panel);
    Edit_UserPasswZnova->setObjectName(QStringLiteral("Edit_UserPasswZnova"));
    Edit_UserPasswZnova->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Používateľské meno:"), panel), Edit_UserName);
    form->addRow(new QLabel(QStringLiteral("Používateľské heslo:"), panel), Edit_UserPassw);
    form->addRow(new QLabel(QStringLiteral("Znova používateľské heslo:"), panel), Edit_UserPasswZnova);
    BitBtn_Ulozit = new QPushButton(QStringLiteral("Uložiť"), panel);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Koniec"), panel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn_Ulozit);
    buttons->addWidget(BitBtn_Cancel);
    auto *box = new QVBoxLayout(panel);
    box->addLayout(form);
    box->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(panel);
    CFieldHighlighter::install(this);

    // textChanged is also emitted when code sets the text, so filling the form refreshes the
    // button as well.
    for (QLineEdit *e : {Edit_UserName, Edit_UserPassw, Edit_UserPasswZnova})
        connect(e, &QLineEdit::textChanged, this, &TFAddUsers::updateSaveButton);
    connect(BitBtn_Ulozit, &QPushButton::clicked, this, [this] {
        // The data are saved at this point, yet still differ from the snapshots; going through the
        // normal done would ask about unsaved changes.
        if (ulozitUdaje())
            closeWithoutChecks(QDialog::Accepted);
    });
    // reject ends in the virtual done, so leaving with changes brings up the question below.
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateSaveButton();
}

// ulozitUdaje treats a negative id as a new account. Empty snapshots make the blank form count as
// unchanged.
void TFAddUsers::addNewUser(int id)
{
    m_id = id;
    m_editing = false;
    Edit_UserName->clear();
    Edit_UserPassw->clear();
    Edit_UserPasswZnova->clear();
    m_nameSnapshot.clear();
    m_passwSnapshot.clear();
    m_passwZnovaSnapshot.clear();
    // Needed although clearing emits textChanged: those signals came while the old snapshots were
    // still in place, and a field that was already empty emits none.
    updateSaveButton();
}

void TFAddUsers::edit(int id, const QString &userName, bool administratorAccount)
{
    m_id = id;
    m_editing = true;
    Edit_UserName->setText(userName);
    m_nameSnapshot = userName;
    // An administrator's account keeps its name, so the list of administrators stays recognisable.
    Edit_UserName->setEnabled(!administratorAccount);
    // The disabled password field doubles as the mark that the current password is not yet
    // confirmed; ulozitUdaje and done both read it, so enabling it elsewhere would unlock saving.
    Edit_UserPassw->setEnabled(false);
    Edit_UserPasswZnova->setEnabled(false);
    updateSaveButton();
    // The delay lets this window appear before the prompt covers it. With this as context, Qt
    // drops the call if the dialog is destroyed first.
    QTimer::singleShot(300, this, &TFAddUsers::askCurrentPassword);
}

void TFAddUsers::askCurrentPassword()
{
    // The user may have closed the window during the 300 ms.
    if (!m_editing || m_closing)
        return;
    {
        TFAddActualPassw prompt(this);
        prompt.exec();
    }
    // Without a confirmed password there is nothing to edit, so the whole window closes, not just
    // the prompt.
    if (!TFAddActualPassw::getUlozil()) {
        closeWithoutChecks(QDialog::Rejected);
        return;
    }
    if (!m_accounts.checkPassword(m_id, TFAddActualPassw::getPassw())) {
        TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(65) + QLatin1Char('!'), QStringLiteral("065"), this);
        // There is no second try in this window; the caller sees Rejected.
        closeWithoutChecks(QDialog::Rejected);
        return;
    }
    const QString current = TFAddActualPassw::getPassw();
    Edit_UserPassw->setEnabled(true);
    Edit_UserPasswZnova->setEnabled(true);
    // Both fields start with the confirmed password and the snapshots take the same text, so
    // leaving them alone counts as no password change.
    Edit_UserPassw->setText(current);
    Edit_UserPasswZnova->setText(current);
    m_passwSnapshot = current;
    m_passwZnovaSnapshot = current;
    // Filling the fields enabled the button while the snapshots were still old; this call compares
    // again with the new ones.
    updateSaveButton();
}

bool TFAddUsers::isChanged() const
{
    return Edit_UserName->text() != m_nameSnapshot || Edit_UserPassw->text() != m_passwSnapshot
        || Edit_UserPasswZnova->text() != m_passwZnovaSnapshot;
}

void TFAddUsers::updateSaveButton()
{
    BitBtn_Ulozit->setEnabled(isChanged());
}

bool TFAddUsers::ulozitUdaje()
{
    // Before the current password was confirmed the password fields are not the account's password.
    if (m_editing && !Edit_UserPassw->isEnabled())
        return false;
    try {
        // A new account sends its password in any case. When editing, changing only the name from
        // "Jana" to "Eva" leaves both values unset and the stored hash stays; touching either
        // field sends both, so that save can compare them.
        const bool passwordTouched = m_id < 0 || Edit_UserPassw->text() != m_passwSnapshot
            || Edit_UserPasswZnova->text() != m_passwZnovaSnapshot;
        const auto pw = passwordTouched ? std::optional<QString>(Edit_UserPassw->text()) : std::nullopt;
        const auto rep = passwordTouched ? std::optional<QString>(Edit_UserPasswZnova->text()) : std::nullopt;
        const CErrorText &texts = CErrorText::instance();
        // Each refusal shows its message and returns false, which keeps the window open for
        // correction; where a field is at fault it gets the focus.
        switch (m_accounts.save(m_actingId, m_id, Edit_UserName->text(), pw, rep, &m_savedId)) {
        case CUserAccounts::Save::Saved:
            return true;
        case CUserAccounts::Save::EmptyName:
            TFErrorMsg::showMessage(QStringLiteral("'Používateľské meno: '") + texts.getErrorMsg(1) + QLatin1Char('!'), QStringLiteral("001"), this);
            Edit_UserName->setFocus();
            return false;
        case CUserAccounts::Save::NameTaken:
            TFErrorMsg::showMessage(texts.getErrorMsg(67) + QLatin1Char('!'), QStringLiteral("067"), this);
            Edit_UserName->setFocus();
            return false;
        case CUserAccounts::Save::PasswordsDiffer:
            TFErrorMsg::showMessage(texts.getErrorMsg(66) + QLatin1Char('!'), QStringLiteral("066"), this);
            Edit_UserPassw->setFocus();
            return false;
        case CUserAccounts::Save::NotPermitted:
            TFErrorMsg::showMessage(texts.getErrorMsg(34) + QLatin1Char('!'), QStringLiteral("034"), this);
            return false;
        case CUserAccounts::Save::NotFound:
            TFErrorMsg::showMessage(texts.getErrorMsg(12) + QLatin1Char('!'), QStringLiteral("012"), this);
            return false;
        }
    } catch (const std::exception &e) {
        // The exception ends here, since the callers are button and closing handlers; the return
        // below then reports that nothing was confirmed as saved.
        TFErrorMsg::showException(e, QStringLiteral("TFAddUsers.ulozitUdaje"), this);
    }
    return false;
}

void TFAddUsers::closeWithoutChecks(int result)
{
    // Set before closing so that a pending password prompt and any further done call see it. The
    // qualified call bypasses the override and thus its question.
    m_closing = true;
    QDialog::done(result);
}

void TFAddUsers::done(int result)
{
    // No question is needed when closing is already decided, when nothing changed, or when an edit
    // still lacks its password confirmation, because ulozitUdaje would refuse to save that anyway.
    if (m_closing || !isChanged() || (m_editing && !Edit_UserPassw->isEnabled())) {
        closeWithoutChecks(result);
        return;
    }
    const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(10) + QLatin1Char('?'),
                                             CQuestionDialog::Buttons::YesNoAbort, CQuestionDialog::Kind::Confirmation, this);
    if (answer == CQuestionDialog::Answer::Yes) {
        // A refused save leaves the window open with the entries intact. On success the result is
        // Accepted, whatever result the call came with.
        if (ulozitUdaje())
            closeWithoutChecks(QDialog::Accepted);
    } else if (answer == CQuestionDialog::Answer::No) {
        // No discards the changes; any other answer falls through and the window simply stays
        // open.
        closeWithoutChecks(QDialog::Rejected);
    }
}
