/*
 * Tests the first-time setup of a home folder: the users database with its administrator, the
 * source of the administrator's password, and the filling of an organisation with sample records.
 * The fixture hands each test a home where setup has already been done, so a test either inspects
 * that result, runs setup again over it, or deletes a part first. Results are read back through
 * the program's own sign-in or by opening the database file directly with SQLite.
 */
#include "CPasswordHash.h"
#include "CSampleTown.h"
#include "CSetup.h"
#include "CUserAccounts.h"
#include "HomeFixture.h"
#include "TDM_AdsUsers.h"

#include "CKolvaryException.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>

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
    // Signing in with the fixture's password proves that the stored hash belongs to it; the fields
    // checked below are filled in by this call.
    ASSERT_EQ(accounts.signIn(QStringLiteral("admin"), adminPassword, &admin), CUserAccounts::SignIn::SignedIn);
    EXPECT_EQ(admin.authority, QStringLiteral("111"));
    EXPECT_EQ(admin.id, 1);
    EXPECT_FALSE(admin.passwordHash.contains(adminPassword));
}

TEST_F(Setup, ChangesNothingThatExists)
{
    const QString users = path(QStringLiteral("Database/DBUsers/DBUsers.add"));
    // Taken before the second run, so that any write to the file in between would show up as a
    // later time.
    const QDateTime before = QFileInfo(users).lastModified();
    bool asked = false;
    // The callback supplies a different password on purpose: if setup asked and used it, the
    // sign-in at the end with the original one would fail.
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
    // Removing the folder makes setup need a password again; with the database in place it would
    // not ask.
    QDir(path(QStringLiteral("Database/DBUsers"))).removeRecursively();
    // Two ways of giving no password: no answer at all, and an answer that is an empty string. The
    // second round starts from the same state because the first must have left no database behind.
    for (const std::optional<QString> &given : {std::optional<QString>(), std::optional<QString>(QString())}) {
        EXPECT_THROW(CSetup(home()).run([&] { return given; }), CKolvaryException);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database/DBUsers/DBUsers.add"))));
        // Hidden files are listed too, so a leftover temporary file is caught. A folder that was
        // not recreated gives an empty list as well and passes.
        EXPECT_TRUE(QDir(path(QStringLiteral("Database/DBUsers"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(Setup, PasswordComesFromTheEnvironmentVariable)
{
    qputenv("KOLVARY_ADMIN_PASSWORD", "z-prostredia");
    EXPECT_EQ(CSetup::passwordFromEnvironmentOrTerminal(), std::optional<QString>(QStringLiteral("z-prostredia")));
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run. The check above is an EXPECT, which lets this line run even when it fails.
    qunsetenv("KOLVARY_ADMIN_PASSWORD");
}

namespace {
// The number of rows in each table of an organisation's database file.
QMap<QString, qint64> rowCounts(const QString &file, const QStringList &tables)
{
    QMap<QString, qint64> counts;
    {
        // The named connection lives in an inner block because Qt requires every QSqlDatabase and
        // QSqlQuery using it to be gone before removeDatabase. Removing it also frees the name for
        // the second call in the same test.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sampleCheck"));
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        for (const QString &t : tables) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + t) && q.next()) << t.toStdString();
            counts[t] = q.value(0).toLongLong();
        }
        QSqlQuery org(db);
        // Town and number are joined into one key, for example "Lumenorovo/99999999", and stored
        // with the value 1. Comparing two maps therefore compares the organisation's identity
        // along with the row counts.
        EXPECT_TRUE(org.exec(QStringLiteral("SELECT Obec || '/' || ICO FROM tbOrganizacia")) && org.next());
        counts[org.value(0).toString()] = 1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sampleCheck"));
    return counts;
}
} // namespace

TEST_F(Setup, SampleDataFillsAnEmptyOrganisationOnlyOnce)
{
    const QString ico = QStringLiteral("99999999");
    const QString file = path(QStringLiteral("Database/99999999/99999999.add"));
    const QStringList tables{QStringLiteral("Cintorin"), QStringLiteral("HroboveMiesta"), QStringLiteral("Zmluva"),
                             QStringLiteral("Lehota"), QStringLiteral("PlatobneUdaje"), QStringLiteral("Zosnuly")};
    CSetup setup(home());
    const qint64 rows = setup.addSampleData(ico);
    const QMap<QString, qint64> filled = rowCounts(file, tables);
    EXPECT_EQ(filled.value(QStringLiteral("Cintorin")), 5);
    EXPECT_EQ(filled.value(QStringLiteral("HroboveMiesta")), CSampleTown::village().places);
    EXPECT_EQ(filled.value(QStringLiteral("Zmluva")), CSampleTown::village().contracts);
    // Each contract is expected to have two rows here, so 10 contracts would mean 20.
    EXPECT_EQ(filled.value(QStringLiteral("Lehota")), 2 * CSampleTown::village().contracts);
    EXPECT_EQ(filled.value(QStringLiteral("Zosnuly")), CSampleTown::village().deceased);
    // The organisation's record names the listed organisation, not another town.
    EXPECT_EQ(filled.value(QStringLiteral("Lumenorovo/99999999")), 1);
    // The returned number covers more than this one table, so it must be strictly greater than its
    // count.
    EXPECT_GT(rows, filled.value(QStringLiteral("PlatobneUdaje")));

    // A second run finds records and leaves every one of them as it was.
    EXPECT_THROW(setup.addSampleData(ico), CKolvaryException);
    // Equal maps mean that the refused run added and removed no rows in these tables and left the
    // town and number unchanged.
    EXPECT_EQ(rowCounts(file, tables), filled);
}

TEST_F(Setup, SampleDataNeedsAListedOrganisation)
{
    try {
        CSetup(home()).addSampleData(QStringLiteral("12345678"));
        // Reached only when no exception was thrown; FAIL records the failure and leaves the test
        // without throwing, so the catch below does not swallow it.
        FAIL() << "an organisation that is not listed was filled";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nie je v zozname organizácií"))) << e.message().toStdString();
    }
    // The refusal has to come before anything is created: not even the organisation's folder may
    // exist.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database/12345678"))));
}
