/*
 * Signs a user in against the users' database. The constructor builds the widgets, fills in the
 * remembered name and opens the connection; Button1Click checks the typed name and password and,
 * when they match, sets a file-wide flag and accepts. Accepting, rejecting and closing the window
 * all lead to done, which stores the choice about the name and disconnects the first time it runs.
 * The flag can still be read after the window is gone.
 */
#include "TFSignIn.h"

#include "CErrorText.h"
#include "CExceptionTrail.h"
#include "CFieldHighlighter.h"
#include "TDM_AdsUsers.h"
#include "TFErrorMsg.h"

#include <QLineEdit>
#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Kept outside the class so that the result outlasts the window. Each new TFSignIn sets it back to
// false, and only the SignedIn branch of Button1Click sets it to true.
bool userConnected = false;
}

bool TFSignIn::getUserConnected()
{
    return userConnected;
}

TFSignIn::TFSignIn(TDM_AdsUsers &users, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_users(users), m_signIn(CSignIn::defaultSettingsFile())
{
    setWindowTitle(QStringLiteral("Prihlásiť sa"));
    setObjectName(QStringLiteral("TFSignIn"));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_Main"));
    panel->setFocusPolicy(Qt::ClickFocus);
    Panel_Main = panel;
    auto *form = new QFormLayout;
    Edit_UserName = new QLineEdit(panel);
    Edit_UserName->setObjectName(QStringLiteral("Edit_UserName"));
    Edit_UserName->setMaxLength(25);
    Edit_UserName->setAlignment(Qt::AlignCenter);
    Edit_UserPassw = new QLineEdit(panel);
    Edit_UserPassw->setObjectName(QStringLiteral("Edit_UserPassw"));
    Edit_UserPassw->setEchoMode(QLineEdit::Password);
    Edit_UserPassw->setAlignment(Qt::AlignCenter);
    form->addRow(new QLabel(QStringLiteral("Meno"), panel), Edit_UserName);
    form->addRow(new QLabel(QStringLiteral("Heslo"), panel), Edit_UserPassw);
    CheckBox_SaveName = new QCheckBox(QStringLiteral("Zapamätať si meno používateľa"), panel);
    Button1 = new QPushButton(QStringLiteral("Prihlásiť sa"), panel);
    Button1->setDefault(true);
    auto *box = new QVBoxLayout(panel);
    box->addLayout(form);
    box->addWidget(CheckBox_SaveName);
    box->addWidget(Button1);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(panel);
    connect(Button1, &QPushButton::clicked, this, &TFSignIn::Button1Click);
    CFieldHighlighter::install(this);
    // Installed after the highlighter, so it sees the key first (the highlighter's Enter moves on).
    Edit_UserPassw->installEventFilter(this);

    Edit_UserName->setText(m_signIn.rememberedName());
    CheckBox_SaveName->setChecked(m_signIn.rememberName());
    // Cleared before connecting, so neither a failed connection nor a cancelled window leaves the
    // result of an earlier sign-in standing.
    userConnected = false;
    try {
        m_users.setConnectToDefDBWithReindex(TDM_AdsUsers::usersDatabasePath());
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFSignIn.connToDB"));
    }
}

TFSignIn::~TFSignIn()
{
    // When m_finished is set, done has already disconnected; this covers a window destroyed
    // without passing through done.
    if (!m_finished)
        m_users.adsDisconnect();
}

void TFSignIn::Button1Click()
{
    try {
        if (!m_users.isConnected())
            m_users.setConnectToDefDBWithReindex(TDM_AdsUsers::usersDatabasePath());
        CUserAccounts accounts(m_users.getAdsConnection());
        switch (m_signIn.signIn(accounts, Edit_UserName->text(), Edit_UserPassw->text())) {
        case CUserAccounts::SignIn::UnknownName:
            // A refused name or password leaves the window open with the typed text in place, so
            // the user can correct it and try again.
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(68) + QLatin1Char('!'), QStringLiteral("068"), this);
            return;
        case CUserAccounts::SignIn::WrongPassword:
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(65) + QLatin1Char('!'), QStringLiteral("065"), this);
            return;
        case CUserAccounts::SignIn::SignedIn:
            // Set before accept, so whatever reacts to the closing window already reads true.
            userConnected = true;
            accept();
            return;
        }
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, QStringLiteral("TFSignIn.Button1Click"), this);
    }
}

void TFSignIn::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape is not passed on to QDialog, whose own handler would reject the window wherever the
    // focus is.
    if (focusWidget() == Panel_Main)
        reject();
}

bool TFSignIn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit_UserPassw && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries KeypadModifier, which is not in this mask, so both
        // Enter keys sign in.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            Button1Click();
            // The key ends here: the highlighter's filter does not move the focus and the default
            // button does not start a second sign-in.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFSignIn::done(int result)
{
    if (!m_finished) {
        // Set before the work below, so a repeated call goes straight to QDialog::done. A failure
        // to store the name is shown, but the disconnect and the closing still follow.
        m_finished = true;
        try {
            m_signIn.finish(Edit_UserName->text(), CheckBox_SaveName->isChecked());
        } catch (const std::exception &e) {
            TFErrorMsg::showException(e, QStringLiteral("TFSignIn.FormClose"), this);
        }
        m_users.adsDisconnect();
    }
    QDialog::done(result);
}
