/*
 * Tests signing in, listing, saving and deleting user accounts against the fixture's database,
 * where admin and jana already exist. The calls that act for a user take that user's ID first and
 * the target's ID second, with -1 as the target for a new account. Plain SQL prepares rows the
 * tests need in a particular state, and the checks then compare result codes with what is really
 * stored. The last test goes one level up to CSignIn, which passes the account on through the
 * shared CGlobalVar object.
 */
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CSignIn.h"
#include "DamagedFiles.h"
#include "CPasswordHash.h"
#include "SqlStatement.h"
#include "UsersFixture.h"

#include <QDir>
#include <QTemporaryDir>

using Save = CUserAccounts::Save;
using Delete = CUserAccounts::Delete;

namespace {
// Gives -1 when the query returns no row, a value that can't match any expected count, so a failed
// read doesn't pass for an empty table.
int countAccounts(const QSqlDatabase &db)
{
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM tbUserAccount")).exec(db);
    return q.next() ? q.value(0).toInt() : -1;
}
} // namespace

class UserAccounts : public UsersFixture {};

// Jana's hash is spoiled before the table runs, so her correct password must be refused: the
// comparison of hashes respects letter case. The fragments with quotes must be treated as plain
// text, giving the same results as any other unknown name or wrong password.
TEST_F(UserAccounts, SignInCases)
{
    // A stored hash whose letters were turned to upper case.
    SqlStatement(QStringLiteral("UPDATE tbUserAccount SET Passw = UPPER(Passw) WHERE ID = ?"), {janaId}).exec(db);
    using S = CUserAccounts::SignIn;
    struct Case { const char *what; QString name; QString password; S expected; };
    const Case cases[] = {
        {"right password", QStringLiteral("admin"), QStringLiteral("tajne"), S::SignedIn},
        {"wrong password", QStringLiteral("admin"), QStringLiteral("tajne2"), S::WrongPassword},
        {"unknown name", QStringLiteral("peter"), QStringLiteral("tajne"), S::UnknownName},
        {"name in other letter case", QStringLiteral("Admin"), QStringLiteral("tajne"), S::UnknownName},
        {"empty password against a non-empty one", QStringLiteral("admin"), QString(), S::WrongPassword},
        {"name with a quote", QStringLiteral("admin'"), QStringLiteral("tajne"), S::UnknownName},
        {"SQL fragment as name", QStringLiteral("x' OR '1'='1"), QStringLiteral("tajne"), S::UnknownName},
        {"SQL fragment as password", QStringLiteral("admin"), QStringLiteral("' OR '1'='1"), S::WrongPassword},
        {"stored hash with changed letter case", QStringLiteral("jana"), QStringLiteral("heslo1"), S::WrongPassword},
    };
    for (const Case &c : cases) {
        // A new object for each case. The first case succeeds and fills in an ID, which would
        // otherwise still be there when the following refusals expect 0.
        UserAccount a;
        EXPECT_EQ(accounts->signIn(c.name, c.password, &a), c.expected) << c.what;
        // The account is handed over only with SignedIn; after a refusal the ID must still be 0,
        // so a caller can't pick up an account by ignoring the result.
        EXPECT_EQ(a.id != 0, c.expected == S::SignedIn) << c.what;
    }
    UserAccount a;
    ASSERT_EQ(accounts->signIn(QStringLiteral("admin"), QStringLiteral("tajne"), &a), S::SignedIn);
    EXPECT_EQ(a.id, adminId);
    EXPECT_EQ(a.name, QStringLiteral("admin"));
    EXPECT_EQ(a.authority, QStringLiteral("111"));
    // Only the scheme's name at the front is compared, not the whole stored text.
    EXPECT_TRUE(a.passwordHash.startsWith(QStringLiteral("pbkdf2-sha256$")));
}

// The list an account sees and the right to add both depend on who asks: an administrator gets
// every account, anyone else a list of one.
TEST_F(UserAccounts, AdministratorSeesAllOthersOnlyTheirOwn)
{
    int petraId = 0;
    ASSERT_EQ(accounts->save(adminId, -1, QStringLiteral("petra"), QStringLiteral("p"), QStringLiteral("p"), &petraId), Save::Saved);
    // The table starts with two accounts, so the next one is expected to get 3.
    EXPECT_EQ(petraId, 3);

    QStringList all;
    for (const UserAccount &a : accounts->visibleAccounts(adminId))
        all << a.name;
    // Comparing lists also checks the order: admin, jana, petra.
    EXPECT_EQ(all, (QStringList{QStringLiteral("admin"), QStringLiteral("jana"), QStringLiteral("petra")}));
    const auto own = accounts->visibleAccounts(janaId);
    // Stops the test here on a wrong size, because the next line reads the first element.
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0].id, janaId);
    EXPECT_TRUE(accounts->mayAdd(adminId));
    EXPECT_FALSE(accounts->mayAdd(janaId));
    // The names and repeated passwords are acceptable in both calls, so the missing right is the
    // only ground for refusal. The first call adds an account, the second changes somebody else's.
    EXPECT_EQ(accounts->save(janaId, -1, QStringLiteral("novy"), QStringLiteral("x"), QStringLiteral("x")), Save::NotPermitted);
    EXPECT_EQ(accounts->save(janaId, adminId, QStringLiteral("admin"), QStringLiteral("x"), QStringLiteral("x")), Save::NotPermitted);
}

// Rights come from the rights text: a name means nothing.
TEST_F(UserAccounts, RenamingToAdminGrantsNothing)
{
    // The administrator has to give up the name first; while it is in use, jana's renaming would
    // end with NameTaken and the test would prove nothing about rights.
    ASSERT_EQ(accounts->save(adminId, adminId, QStringLiteral("spravca"), std::nullopt, std::nullopt), Save::Saved);
    ASSERT_EQ(accounts->save(janaId, janaId, QStringLiteral("admin"), std::nullopt, std::nullopt), Save::Saved);
    EXPECT_FALSE(accounts->isAdministrator(janaId));
    EXPECT_EQ(accounts->visibleAccounts(janaId).size(), 1);
    EXPECT_EQ(accounts->mayDelete(janaId, adminId), Delete::NotPermitted);
    EXPECT_TRUE(accounts->isAdministrator(adminId));
    EXPECT_EQ(accounts->account(adminId)->authority, QStringLiteral("111"));
}

// Each case breaks one rule of saving and the administrator does the saving, so NotPermitted can't
// hide the result being looked for.
TEST_F(UserAccounts, SaveChecks)
{
    // A password of nullopt means that none was entered, which differs from an empty text. For an
    // existing account it leaves the password alone; for a new one there is nothing to keep, so
    // the result is PasswordsDiffer.
    struct Case { const char *what; int id; QString name; std::optional<QString> pw; std::optional<QString> rep; Save expected; };
    const Case cases[] = {
        {"empty name", -1, QString(), QStringLiteral("a"), QStringLiteral("a"), Save::EmptyName},
        {"blank name", -1, QStringLiteral("  "), QStringLiteral("a"), QStringLiteral("a"), Save::EmptyName},
        {"new account with a taken name", -1, QStringLiteral("jana"), QStringLiteral("a"), QStringLiteral("a"), Save::NameTaken},
        {"renaming to a taken name", janaId, QStringLiteral("admin"), std::nullopt, std::nullopt, Save::NameTaken},
        {"different passwords", -1, QStringLiteral("novy"), QStringLiteral("a"), QStringLiteral("b"), Save::PasswordsDiffer},
        {"new account without a password", -1, QStringLiteral("novy"), std::nullopt, std::nullopt, Save::PasswordsDiffer},
        {"account that does not exist", 99, QStringLiteral("nikto"), std::nullopt, std::nullopt, Save::NotFound},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accounts->save(adminId, c.id, c.name, c.pw, c.rep), c.expected) << c.what;
    // Refused saves must leave no trace: still two accounts, and jana's name untouched by the
    // attempt to rename her to admin.
    EXPECT_EQ(countAccounts(db), 2);
    EXPECT_EQ(accounts->account(janaId)->name, QStringLiteral("jana"));
}

// Follows one account through both meanings of a missing password: nullopt keeps the stored hash,
// an empty text replaces it.
TEST_F(UserAccounts, PasswordKeptOrReplaced)
{
    const QString before = accounts->account(janaId)->passwordHash;
    ASSERT_EQ(accounts->save(janaId, janaId, QStringLiteral("jana2"), std::nullopt, std::nullopt), Save::Saved);
    // The stored text must be identical, which shows that the rename did not write a new hash.
    EXPECT_EQ(accounts->account(janaId)->passwordHash, before);
    EXPECT_EQ(accounts->signIn(QStringLiteral("jana2"), QStringLiteral("heslo1")), CUserAccounts::SignIn::SignedIn);

    // Two empty texts match each other and form a real password, so heslo1 stops working and
    // signing in with nothing typed succeeds.
    ASSERT_EQ(accounts->save(janaId, janaId, QStringLiteral("jana2"), QString(), QString()), Save::Saved);
    EXPECT_EQ(accounts->signIn(QStringLiteral("jana2"), QString()), CUserAccounts::SignIn::SignedIn);
    EXPECT_EQ(accounts->signIn(QStringLiteral("jana2"), QStringLiteral("heslo1")), CUserAccounts::SignIn::WrongPassword);
    // checkPassword finds the account by ID, so it has to agree with signIn, which goes by name.
    EXPECT_TRUE(accounts->checkPassword(janaId, QString()));
    EXPECT_FALSE(accounts->checkPassword(janaId, QStringLiteral("heslo1")));
}

// The save call carries no rights, so the stored ones must survive it: 111 for the administrator
// and the ordinary rights for jana, who was created without any being named.
TEST_F(UserAccounts, AdministratorKeepsRightsOnSave)
{
    ASSERT_EQ(accounts->save(adminId, adminId, QStringLiteral("admin"), QStringLiteral("nove"), QStringLiteral("nove")), Save::Saved);
    const auto a = accounts->account(adminId);
    EXPECT_EQ(a->authority, QStringLiteral("111"));
    EXPECT_TRUE(CPasswordHash::verify(QStringLiteral("nove"), a->passwordHash));
    EXPECT_EQ(accounts->account(janaId)->authority, CUserAccounts::ordinaryRights());
}

TEST_F(UserAccounts, DeleteRules)
{
    int petraId = 0;
    ASSERT_EQ(accounts->save(adminId, -1, QStringLiteral("petra"), QStringLiteral("p"), QStringLiteral("p"), &petraId), Save::Saved);
    // A second row holding the same name, as older databases may have: only the chosen ID goes.
    SqlStatement(QStringLiteral("INSERT INTO tbUserAccount (ID, Name, Passw, Authority) VALUES (?, ?, ?, ?)"),
                 {10, QStringLiteral("petra"), CPasswordHash::hash(QStringLiteral("q"), 1000), QStringLiteral("2")}).exec(db);

    // Petra exists, so this refusal can come only from jana's rights. The next two calls are made
    // by the administrator and fail because of the target.
    EXPECT_EQ(accounts->remove(janaId, petraId), Delete::NotPermitted);
    EXPECT_EQ(accounts->remove(adminId, adminId), Delete::OwnAccount);
    EXPECT_EQ(accounts->remove(adminId, 77), Delete::NotFound);
    // Two accounts from the fixture, petra and the row with ID 10 make four, so none of the three
    // refusals removed anything.
    EXPECT_EQ(countAccounts(db), 4);

    EXPECT_EQ(accounts->remove(adminId, petraId), Delete::Deleted);
    // For an ID that is gone, account gives an empty result, so callers have to test it before
    // reading fields.
    EXPECT_FALSE(accounts->account(petraId));
    EXPECT_TRUE(accounts->account(10));
    EXPECT_EQ(countAccounts(db), 3);
}

// An administrator can't remove their own account, and nobody without the rights can remove
// another's. Together these two rules keep at least one administrator in the table.
TEST_F(UserAccounts, AnotherAdministratorMayBeDeletedButNeverTheLast)
{
    // Takes no acting user, unlike save, and returns the new ID directly.
    const int secondId = accounts->addAdministrator(QStringLiteral("spravca"), QStringLiteral("s"));
    EXPECT_EQ(accounts->remove(secondId, adminId), Delete::Deleted);
    // The deleted administrator has no rights left to delete the survivor with.
    EXPECT_EQ(accounts->remove(adminId, secondId), Delete::NotPermitted);
    // Only one administrator is left now, and the refusal comes from the rule about one's own
    // account.
    EXPECT_EQ(accounts->remove(secondId, secondId), Delete::OwnAccount);
    EXPECT_TRUE(accounts->isAdministrator(secondId));
}

// With no rows there is no highest ID to continue from, so numbering must start at 1. A second
// call with the same name has to throw and not return an ID.
TEST_F(UserAccounts, FirstAccountOfAnEmptyTableGetsIdOne)
{
    SqlStatement(QStringLiteral("DELETE FROM tbUserAccount")).exec(db);
    EXPECT_EQ(accounts->addAdministrator(QStringLiteral("admin"), QStringLiteral("x")), 1);
    EXPECT_THROW(accounts->addAdministrator(QStringLiteral("admin"), QStringLiteral("y")), CKolvaryException);
}

// A signed-in user stays signed in although the name to remember cannot be written (a read-only INI
// folder): the failure is raised for the window to show, and the account is in the settings object.
TEST_F(UserAccounts, SignInHandsTheAccountOverWhenTheNameCannotBeRemembered)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("INI"));
    ASSERT_TRUE(QDir().mkpath(ini));
    // Declared after dir and therefore destroyed before it, so whatever the lock undoes at its end
    // happens while the folder still exists.
    DamagedFiles::ReadOnly locked(ini);
    if (!locked.ok())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    // The object is shared by the whole process; clearing it first makes sure the values checked
    // below come from this sign-in.
    CGlobalVar::instance().reset();
    CSignIn signIn(ini + QStringLiteral("/Settings.ini"));
    ASSERT_EQ(signIn.signIn(*accounts, QStringLiteral("jana"), QStringLiteral("heslo1")), CUserAccounts::SignIn::SignedIn);
    // Here signIn has already succeeded, and finish is the step that fails. The account must be in
    // the shared object even though finish throws.
    EXPECT_THROW(signIn.finish(QStringLiteral("jana"), true), CKolvaryException);
    const CGlobalVar &g = CGlobalVar::instance();
    // The ID is kept as text there, hence the conversion before comparing.
    EXPECT_EQ(g.getprogUserID(), QString::number(janaId));
    EXPECT_EQ(g.getprogUserName(), QStringLiteral("jana"));
    CGlobalVar::instance().reset();
}
