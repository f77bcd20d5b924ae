#pragma once

#include <QDialog>

class QLineEdit;
class CUserAccounts;
class QPushButton;

// The account editor "Pridať používateľa". Passwords are never loaded into its fields: an account is
// edited only after its current password has been typed, and a password left as it was is kept.
class TFAddUsers : public QDialog {
    Q_OBJECT
public:
    TFAddUsers(CUserAccounts &accounts, int actingId, QWidget *parent = nullptr);

    void addNewUser(int id);
    // Prepares the editor for an existing account and asks for its current password shortly after the
    // window shows (askCurrentPassword).
    void edit(int id, const QString &userName, bool administratorAccount);
    // The current-password step: a wrong password shows message 65 and closes the editor; closing the
    // prompt without an answer closes the editor too. Nothing is saved in either case.
    void askCurrentPassword();

    bool isChanged() const;
    // The checks and the save; true when saved.
    bool ulozitUdaje();
    int savedId() const { return m_savedId; }

    QLineEdit *Edit_UserName = nullptr;
    QLineEdit *Edit_UserPassw = nullptr;
    QLineEdit *Edit_UserPasswZnova = nullptr;
    QPushButton *BitBtn_Ulozit = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;

public slots:
    void done(int result) override;

private:
    void updateSaveButton();
    void closeWithoutChecks(int result);

    CUserAccounts &m_accounts;
    int m_actingId;
    int m_id = -1;
    int m_savedId = 0;
    bool m_editing = false;
    bool m_closing = false;
    QString m_nameSnapshot;
    QString m_passwSnapshot;
    QString m_passwZnovaSnapshot;
};
