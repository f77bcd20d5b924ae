#include "CPasswordHash.h"
#include "CSetup.h"
#include "CUserAccounts.h"
#include "HomeFixture.h"
#include "TDM_AdsUsers.h"

#include "CKolvaryException.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

class Setup : public HomeFixture {};

TEST_F(Setup, CreatesTheUsersDatabaseWithTheAdministrator)
{
    ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("Database/DBUsers/DBUsers.add"))));
    ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("Database/BasedDB/Based.add"))));
    ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("INI/Organizacie.csv"))));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(path(QStringLiteral("Database/DBUsers"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("DBUsers.add")});

    TDM_AdsUsers users;
    ASSERT_TRUE(users.setConnectToDefDBWithReindex(TDM_AdsUsers::usersDatabasePath()));
    CUserAccounts accounts(users.getAdsConnection());
    UserAccount admin;
    ASSERT_EQ(accounts.signIn(QStringLiteral("admin"), adminPassword, &admin), CUserAccounts::SignIn::SignedIn);
    EXPECT_EQ(admin.authority, QStringLiteral("111"));
    EXPECT_EQ(admin.id, 1);
    EXPECT_FALSE(admin.passwordHash.contains(adminPassword));
}

TEST_F(Setup, ChangesNothingThatExists)
{
    const QString users = path(QStringLiteral("Database/DBUsers/DBUsers.add"));
    const QDateTime before = QFileInfo(users).lastModified();
    bool asked = false;
    CSetup(home()).run([&] {
        asked = true;
        return std::optional<QString>(QStringLiteral("iné"));
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(QFileInfo(users).lastModified(), before);
    TDM_AdsUsers dm;
    ASSERT_TRUE(dm.setConnectToDefDBWithReindex(users));
    EXPECT_EQ(CUserAccounts(dm.getAdsConnection()).signIn(QStringLiteral("admin"), adminPassword), CUserAccounts::SignIn::SignedIn);
}

TEST_F(Setup, WithoutAPasswordNoUsersDatabaseIsMade)
{
    QDir(path(QStringLiteral("Database/DBUsers"))).removeRecursively();
    for (const std::optional<QString> &given : {std::optional<QString>(), std::optional<QString>(QString())}) {
        EXPECT_THROW(CSetup(home()).run([&] { return given; }), CKolvaryException);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database/DBUsers/DBUsers.add"))));
        EXPECT_TRUE(QDir(path(QStringLiteral("Database/DBUsers"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(Setup, PasswordComesFromTheEnvironmentVariable)
{
    qputenv("KOLVARY_ADMIN_PASSWORD", "z-prostredia");
    EXPECT_EQ(CSetup::passwordFromEnvironmentOrTerminal(), std::optional<QString>(QStringLiteral("z-prostredia")));
    qunsetenv("KOLVARY_ADMIN_PASSWORD");
}
