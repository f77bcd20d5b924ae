#pragma once

#include "CUserAccounts.h"

#include <QString>

// The sign-in, free of its window: the name remembered in INI/Settings.ini ([users] userName and
// saveName), the check of name and password, and the hand-over of the signed-in account to CGlobalVar.
class CSignIn {
public:
    explicit CSignIn(QString settingsFile);
    // Home folder + "INI/Settings.ini".
    static QString defaultSettingsFile();

    QString rememberedName() const { return m_name; }
    bool rememberName() const { return m_remember; }

    // Checks name and password; on success keeps the account.
    CUserAccounts::SignIn signIn(CUserAccounts &accounts, const QString &name, const QString &password);
    bool signedIn() const { return m_account.id != 0; }
    const UserAccount &account() const { return m_account; }

    // What closing the window does, however it closes: hands the signed-in account (empty values when
    // nobody signed in) to CGlobalVar and writes the remembered name; throws when the name cannot be
    // written, after the account was handed over.
    void finish(const QString &typedName, bool remember) const;

private:
    QString m_file;
    QString m_name;
    bool m_remember = false;
    UserAccount m_account;
};
