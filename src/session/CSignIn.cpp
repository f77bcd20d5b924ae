/*
 * The constructor loads the remembered name and flag, signIn keeps the account of a successful
 * check, and finish publishes that account to CGlobalVar before it rewrites the same two settings.
 */
#include "CSignIn.h"

#include "CGlobalVar.h"
#include "CHomeFolder.h"
#include "CIniFile.h"

CSignIn::CSignIn(QString settingsFile) : m_file(std::move(settingsFile))
{
    const CIniFile ini(m_file);
    m_name = ini.readString(QStringLiteral("users"), QStringLiteral("userName"));
    m_remember = ini.readTrue(QStringLiteral("users"), QStringLiteral("saveName"));
}

QString CSignIn::defaultSettingsFile()
{
    return CHomeFolder::filePath(QStringLiteral("INI/Settings.ini"));
}

CUserAccounts::SignIn CSignIn::signIn(CUserAccounts &accounts, const QString &name, const QString &password)
{
    UserAccount found;
    const CUserAccounts::SignIn result = accounts.signIn(name, password, &found);
    // A failed attempt leaves m_account as it was; its id stays 0 until the first success, and
    // that is what signedIn tests.
    if (result == CUserAccounts::SignIn::SignedIn)
        m_account = found;
    return result;
}

void CSignIn::finish(const QString &typedName, bool remember) const
{
    // The account first: a name that cannot be remembered must not leave a signed-in user without one.
    CGlobalVar &g = CGlobalVar::instance();
    const bool in = signedIn();
    g.setprogUserID(in ? QString::number(m_account.id) : QString());
    g.setprogUserName(in ? m_account.name : QString());
    g.setprogUserPassw(in ? m_account.passwordHash : QString());
    g.setprogUserAuthority(in ? m_account.authority : QString());
    CIniFile ini(m_file);
    // With remember false an empty text is written over the old value, so a name stored earlier is
    // forgotten too.
    ini.writeString(QStringLiteral("users"), QStringLiteral("userName"), remember ? typedName : QString());
    ini.writeString(QStringLiteral("users"), QStringLiteral("saveName"), remember ? CIniFile::trueText() : CIniFile::falseText());
    ini.save();
}
