#pragma once

#include "CUserAccounts.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QPushButton;
class TDM_AdsUsers;

// The account list "Používatelia": an administrator sees every account and may add and delete them,
// any other user sees and edits only their own.
class TFZoznamUsers : public QDialog {
    Q_OBJECT
public:
    TFZoznamUsers(TDM_AdsUsers &users, QWidget *parent = nullptr);
    ~TFZoznamUsers() override;

    // The signed-in account; fills the list.
    void setParams(int id);
    void getParamsFromDB();
    const QList<UserAccount> &shownAccounts() const { return m_list; }
    // The selected account, or nullptr.
    const UserAccount *current() const;
    void selectId(int id);

    void pridat();
    void editovat();
    void vymazat();

    QComboBox *ComboBox_UserName = nullptr;
    QPushButton *BitBtn_Pridat = nullptr;
    QPushButton *BitBtn_Edit = nullptr;
    QPushButton *BitBtn_Vymazat = nullptr;

    // For tests: the hashing cost of passwords saved from here.
    void setHashIterations(int iterations) { m_iterations = iterations; }

private:
    void updateButtons();
    CUserAccounts accounts() const;

    TDM_AdsUsers &m_users;
    int m_actingId = 0;
    int m_iterations = 0;
    QList<UserAccount> m_list;
};
