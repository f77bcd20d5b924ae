#pragma once

#include "CSignIn.h"

#include <QDialog>

class QLineEdit;
class QCheckBox;
class QPushButton;
class TDM_AdsUsers;

// The sign-in window "Prihlásiť sa". Connects the users' database when created and disconnects it when
// it closes; the signed-in flag outlives the window (getUserConnected).
class TFSignIn : public QDialog {
    Q_OBJECT
public:
    TFSignIn(TDM_AdsUsers &users, QWidget *parent = nullptr);
    ~TFSignIn() override;

    static bool getUserConnected();

    QLineEdit *Edit_UserName = nullptr;
    QLineEdit *Edit_UserPassw = nullptr;
    QCheckBox *CheckBox_SaveName = nullptr;
    QPushButton *Button1 = nullptr;
    QWidget *Panel_Main = nullptr;

    // The sign-in button's work: checks the account and closes the window on success.
    void Button1Click();

public slots:
    void done(int result) override;

protected:
    // Escape closes the window only while its main panel holds the focus (a click on the panel gives it
    // the focus); anywhere else, in the name and password edits above all, it does nothing.
    void keyPressEvent(QKeyEvent *event) override;
    // Enter in the password field signs in, as in every sign-in window.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM_AdsUsers &m_users;
    CSignIn m_signIn;
    bool m_finished = false;
};
