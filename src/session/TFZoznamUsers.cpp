/*
 * Shows the accounts the acting user may see and starts adding, editing and deleting them. The
 * constructor opens the database connection and the destructor closes it; setParams has to follow
 * construction, since it sets the acting account and fills the list. getParamsFromDB fills m_list
 * and the combo in the same order, which lets current() turn a row into an account. After an edit
 * or an addition the list is read again and the account is found by its id, as its row may have
 * changed.
 */
#include "TFZoznamUsers.h"

#include "CExceptionTrail.h"
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "TDM_AdsUsers.h"
#include "TFAddUsers.h"
#include "TFErrorMsg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TFZoznamUsers::TFZoznamUsers(TDM_AdsUsers &users, QWidget *parent) : QDialog(parent, Qt::Tool), m_users(users)
{
    setObjectName(QStringLiteral("TFZoznamUsers"));
    setWindowTitle(QStringLiteral("Používatelia"));
    ComboBox_UserName = new QComboBox(this);
    BitBtn_Pridat = new QPushButton(QStringLiteral("Pridať"), this);
    BitBtn_Edit = new QPushButton(QStringLiteral("Edit"), this);
    BitBtn_Vymazat = new QPushButton(QStringLiteral("Vymazať"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn_Pridat);
    buttons->addWidget(BitBtn_Edit);
    buttons->addWidget(BitBtn_Vymazat);
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Používateľské meno:"), this));
    box->addWidget(ComboBox_UserName);
    box->addLayout(buttons);
    connect(ComboBox_UserName, &QComboBox::currentIndexChanged, this, &TFZoznamUsers::updateButtons);
    connect(BitBtn_Pridat, &QPushButton::clicked, this, &TFZoznamUsers::pridat);
    connect(BitBtn_Edit, &QPushButton::clicked, this, &TFZoznamUsers::editovat);
    connect(BitBtn_Vymazat, &QPushButton::clicked, this, &TFZoznamUsers::vymazat);
    // Has to come before the first call of accounts(), which works on the connection opened here.
    m_users.setConnectToDefDBWithReindex(TDM_AdsUsers::usersDatabasePath());
}

TFZoznamUsers::~TFZoznamUsers()
{
    m_users.adsDisconnect();
}

// Built anew on each call, so a value given to setHashIterations takes effect from the next call
// on.
CUserAccounts TFZoznamUsers::accounts() const
{
    return CUserAccounts(m_users.getAdsConnection(), m_iterations);
}

void TFZoznamUsers::setParams(int id)
{
    m_actingId = id;
    getParamsFromDB();
}

void TFZoznamUsers::getParamsFromDB()
{
    m_list = accounts().visibleAccounts(m_actingId);
    // Clearing and refilling would otherwise run updateButtons while the rows and m_list disagree.
    // The block lasts to the end of the method, hence the direct call of updateButtons below.
    const QSignalBlocker block(ComboBox_UserName);
    ComboBox_UserName->clear();
    for (const UserAccount &a : std::as_const(m_list))
        ComboBox_UserName->addItem(a.name, a.id);
    ComboBox_UserName->setCurrentIndex(m_list.isEmpty() ? -1 : 0);
    updateButtons();
}

// The pointer leads into m_list, so it must not be used after getParamsFromDB has replaced the
// list.
const UserAccount *TFZoznamUsers::current() const
{
    const int i = ComboBox_UserName->currentIndex();
    return i >= 0 && i < m_list.size() ? &m_list[i] : nullptr;
}

// An id that is not in the list leaves the selection alone. A change of row reaches updateButtons
// through the combo's signal.
void TFZoznamUsers::selectId(int id)
{
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list[i].id == id)
            ComboBox_UserName->setCurrentIndex(i);
}

void TFZoznamUsers::updateButtons()
{
    const CUserAccounts acc = accounts();
    BitBtn_Pridat->setEnabled(acc.mayAdd(m_actingId));
    const UserAccount *a = current();
    BitBtn_Edit->setEnabled(a != nullptr);
    // Asks for the verdict without deleting; any answer other than Deleted keeps the button off,
    // as does an empty selection.
    BitBtn_Vymazat->setEnabled(a && acc.mayDelete(m_actingId, a->id) == CUserAccounts::Delete::Deleted);
}

void TFZoznamUsers::pridat()
{
    CUserAccounts acc = accounts();
    // Checked here as well as on the button, because this method is public and can be called
    // without it.
    if (!acc.mayAdd(m_actingId))
        return;
    int newId = 0;
    {
        TFAddUsers editor(acc, m_actingId, this);
        editor.addNewUser(-1);
        editor.exec();
        newId = editor.savedId();
    }
    getParamsFromDB();
    // savedId stays 0 when the editor saved nothing; the first row then remains selected.
    if (newId)
        selectId(newId);
}

void TFZoznamUsers::editovat()
{
    const UserAccount *a = current();
    if (!a)
        return;
    // Copied because the reload below replaces m_list and leaves the pointer dangling.
    const int id = a->id;
    CUserAccounts acc = accounts();
    {
        TFAddUsers editor(acc, m_actingId, this);
        editor.edit(id, a->name, a->isAdministrator());
        editor.exec();
    }
    getParamsFromDB();
    selectId(id);
}

void TFZoznamUsers::vymazat()
{
    try {
        const UserAccount *a = current();
        if (!a)
            return;
        const UserAccount target = *a;
        if (!CQuestionDialog::askYes(CUsersConsolWindowText::getText(5), CQuestionDialog::Kind::Confirmation, this))
            return;
        switch (accounts().remove(m_actingId, target.id)) {
        case CUserAccounts::Delete::Deleted:
        // An account that is already gone counts as deleted: no message is needed, and the reload
        // drops it from the list.
        case CUserAccounts::Delete::NotFound:
            break;
        case CUserAccounts::Delete::NotPermitted:
        case CUserAccounts::Delete::OwnAccount:
        case CUserAccounts::Delete::LastAdministrator:
            QMessageBox::information(this, windowTitle(),
                                     QStringLiteral("Používateľské meno: '%1' vymazať nesmie!!").arg(target.name));
            break;
        }
        // Runs after a refusal too, so the list and the buttons follow the current state of the
        // database.
        getParamsFromDB();
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, QStringLiteral("TFZoznamUsers.vymazat"), this);
    }
}
