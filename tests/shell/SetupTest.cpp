/*
 * Checks the set-up that makes the users' database, first through CSetup in this process and then
 * through the real program started with --setup. The in-process tests begin from a home that the
 * fixture has already set up, so they look at its result, run the set-up again over it, or remove
 * part of it first. The last test uses fresh temporary homes, and holds the single-instance lock
 * itself while a second program starts on the same home.
 */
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
    // Nothing is run here: these files must already be there when the test body begins.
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
    // The stored hash must not carry the password in readable form.
    EXPECT_FALSE(admin.passwordHash.contains(adminPassword));
}

TEST_F(Setup, ChangesNothingThatExists)
{
    const QString users = path(QStringLiteral("Database/DBUsers/DBUsers.add"));
    const QDateTime before = QFileInfo(users).lastModified();
    bool asked = false;
    // The callback would give a different password. It must not be asked at all, and the sign-in
    // below with the old password shows that the account was not rewritten.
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
    // The fixture's database would make the set-up skip the password, so it is removed to make
    // run() ask for one.
    QDir(path(QStringLiteral("Database/DBUsers"))).removeRecursively();
    // Two ways of having no password: no value at all, and a value that is an empty string. Both
    // must throw.
    for (const std::optional<QString> &given : {std::optional<QString>(), std::optional<QString>(QString())}) {
        EXPECT_THROW(CSetup(home()).run([&] { return given; }), CKolvaryException);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database/DBUsers/DBUsers.add"))));
        // Hidden files are listed too, so a half-made temporary file would also fail the test.
        EXPECT_TRUE(QDir(path(QStringLiteral("Database/DBUsers"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(Setup, PasswordComesFromTheEnvironmentVariable)
{
    qputenv("KOLVARY_ADMIN_PASSWORD", "z-prostredia");
    EXPECT_EQ(CSetup::passwordFromEnvironmentOrTerminal(), std::optional<QString>(QStringLiteral("z-prostredia")));
    // The environment belongs to the whole test process, so a variable left set would reach later
    // tests and the programs they start.
    qunsetenv("KOLVARY_ADMIN_PASSWORD");
}

#include "CSingleInstance.h"

#include <QProcess>

namespace {
QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOLVARY_HOME"), home);
    // The offscreen platform lets the program start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}
const QString program = QStringLiteral(KOLVARY_BINARY_DIR "/kolvary");
} // namespace

TEST(Program, SetupFromTheCommandLineThenASecondInstanceEndsSilently)
{
    QTemporaryDir home;
    QProcess setup;
    QProcessEnvironment env = programEnvironment(home.path());
    env.insert(QStringLiteral("KOLVARY_ADMIN_PASSWORD"), QStringLiteral("heslo-z-instalacie"));
    setup.setProcessEnvironment(env);
    setup.start(program, {QStringLiteral("--setup")});
    ASSERT_TRUE(setup.waitForFinished(60000));
    EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Database/DBUsers/DBUsers.add"))));

    // Without a password and without a terminal the set-up of a fresh home fails and says so.
    QTemporaryDir other;
    QProcess refused;
    refused.setProcessEnvironment(programEnvironment(other.path()));
    // With the null device as its input the program has no terminal to ask for a password, so it
    // fails instead of waiting.
    refused.setStandardInputFile(QProcess::nullDevice());
    refused.start(program, {QStringLiteral("--setup")});
    ASSERT_TRUE(refused.waitForFinished(60000));
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("Database/DBUsers/DBUsers.add"))));

    // The test process itself plays the running instance: first stays in scope, and so keeps the
    // lock, until the second program has ended.
    CSingleInstance first(home.path());
    ASSERT_TRUE(first.acquire());
    QProcess second;
    second.setProcessEnvironment(programEnvironment(home.path()));
    second.start(program);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
}

