/*
 * Damages the organisation's database, the users' database and the message file on purpose, then
 * checks that the fault is named, that the bytes are kept and that the program works again once
 * the file is sound. The organisation's tests go through COrganizaciaConnection with a chooser
 * that picks nothing; the others go through CSetup, TDM_AdsUsers and CProgramStart::prepare. Whole
 * files are compared, and SQLite's companion files are looked for as well, since an open in WAL
 * mode can leave traces beside a database without altering it.
 */
#include "CDbConnIni.h"
#include "CErrorLog.h"
#include "CErrorText.h"
#include "COrganizaciaConnection.h"
#include "COrganizaciaDatabase.h"
#include "CProgramStart.h"
#include "CSetup.h"
#include "CUserAccounts.h"
#include "DamagedFiles.h"
#include "HomeFixture.h"
#include "TDMDefault.h"
#include "TDM_AdsUsers.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace DamagedFiles;
using Result = COrganizaciaConnection::Result;

namespace {
// The paths in DamagedOrganisation::file spell out the same number, so the two have to change
// together.
const QString ico = QStringLiteral("99999999");

// Runs a statement on a plain connection of its own (no program functions, no settings of ours).
bool rawExec(const QString &file, const QStringList &statements)
{
    bool ok = true;
    {
        // The inner block ends the lives of db and q before removeDatabase is called. Qt requires
        // this: removing a connection that is still referenced warns and leaves the remaining
        // objects unusable.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        // After the first failure ok stays false and the && skips the remaining statements. A
        // transaction left open that way is rolled back when the connection closes.
        for (const QString &s : statements)
            ok = ok && q.exec(s);
        // Releases the active statement, which could otherwise keep the database from closing
        // fully.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return ok;
}

// SQLite keeps -wal and -shm beside a database in WAL mode and normally removes them when the last
// connection closes. Either one still present means that an open was not wound up properly.
bool companionsLeft(const QString &file)
{
    return QFileInfo::exists(file + QStringLiteral("-wal")) || QFileInfo::exists(file + QStringLiteral("-shm"));
}
} // namespace

// The organisation's database as a start meets it: chosen once, used in WAL mode, with 3,000 deceased.
class DamagedOrganisation : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        ASSERT_TRUE(COrganizaciaDatabase(home()).choose(ico, ini()));
        // The journal mode has to be set before BEGIN, as SQLite cannot switch to WAL inside a
        // transaction. The single transaction spares 3,000 separate commits.
        QStringList fill{QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("BEGIN")};
        // One arg call replaces every %1, so row 7 gets ID 7, a surname containing 7 and the first
        // name 'Meno 7'.
        for (int i = 1; i <= 3000; ++i)
            fill << QStringLiteral("INSERT INTO Zosnuly (ID, Priezvisko, Meno) VALUES (%1, 'Priezvisko %1 abcdefghijklmnopqrstuvwxyz', "
                                   "'Meno %1')").arg(i);
        fill << QStringLiteral("COMMIT");
        ASSERT_TRUE(rawExec(file(), fill));
        // Taken after rawExec has closed its connection. Closing the last connection moves the WAL
        // content into the main file, so these bytes are the complete database.
        good = readAll(file());
        // More than 60 pages of 4096 bytes, so the cut and the overwritten page below fall well
        // inside the data.
        ASSERT_GT(good.size(), 60 * 4096);
    }
    QString ini() const { return path(QStringLiteral("INI/DBConn.ini")); }
    QString file() const { return path(QStringLiteral("Database/99999999/99999999.add")); }
    // A run whose chooser picks nothing, as a user closing it would.
    Result start(int *chooserShown)
    {
        COrganizaciaConnection::Hooks hooks;
        hooks.chooseOrganisation = [chooserShown](const QString &) { ++*chooserShown; };
        COrganizaciaConnection c(dm, home());
        const Result r = c.run(hooks);
        // The connection object ends with this method, so its message and code are copied to the
        // fixture for the checks that follow. dm belongs to the fixture and keeps its state.
        message = c.message();
        code = c.messageCode();
        return r;
    }

    TDMDefault dm;
    // The sound database as SetUp left it. Each damage is computed from it, and it is written back
    // to repair the file.
    QByteArray good;
    QString message;
    QString code;
};

TEST_F(DamagedOrganisation, EachDamageIsReportedAndTheFileIsLeftAsItWas)
{
    struct Case {
        const char *what;
        std::function<QByteArray(const QByteArray &)> damage;
        QString says;
    };
    // Each damage returns changed bytes and leaves the good copy alone. In a file of 90 pages the
    // half cut keeps 45 whole pages, 184,320 bytes, so the header survives but the pages it refers
    // to do not. At 60 bytes even SQLite's 100-byte header is incomplete. The stem "poškoden" fits
    // either ending of the word, so that case accepts both wordings.
    const Case cases[] = {
        {"a bad page", [](const QByteArray &b) {
             QByteArray d = b;
             // Overwrites the inside of one page two thirds into the file. With 90 pages that is
             // page index 60: the bytes from 245,768 up to 249,768, ending 88 bytes before the
             // next page. The file header and the neighbouring pages stay intact.
             d.replace(int(b.size() / 4096 * 2 / 3) * 4096 + 8, 4000, QByteArray(4000, '\xA5'));
             return d;
         },
         QStringLiteral("je poškodená (kontrola celistvosti)")},
        {"cut to half", [](const QByteArray &b) { return b.left(b.size() / 4096 / 2 * 4096); }, QStringLiteral("poškoden")},
        {"cut inside its header", [](const QByteArray &b) { return b.left(60); }, QStringLiteral("je poškodený")},
        {"random bytes", [](const QByteArray &b) { return noise(int(b.size())); }, QStringLiteral("je poškodený")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray damaged = c.damage(good);
        ASSERT_TRUE(writeAll(file(), damaged));
        if (QByteArray(c.what) == "a bad page") {
            // The fault this case stands for: the version still reads, so only a check finds it.
            ASSERT_TRUE(rawExec(file(), {QStringLiteral("SELECT version FROM tbVerzia")}));
        }
        int shown = 0;
        EXPECT_EQ(start(&shown), Result::ConnectionFailed);
        EXPECT_EQ(shown, 1); // the chooser once, then the end
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        // The message gives the path with symbolic links resolved, so the expected path must be
        // resolved too, or the test would fail under a linked temporary folder.
        EXPECT_TRUE(message.contains(QFileInfo(file()).canonicalFilePath())) << message.toStdString();
        EXPECT_FALSE(message.contains(CErrorText::instance().getErrorMsg(4))) << "reported as missing: " << message.toStdString();
        // Damage carries no numbered message, unlike a missing database, which gives 004 further
        // down.
        EXPECT_EQ(code, QStringLiteral("???"));
        EXPECT_FALSE(dm.isConnected());
        // A failed start may not repair, shorten or extend the file, as the damaged bytes may be
        // all that is left to recover from.
        EXPECT_EQ(readAll(file()), damaged);
        EXPECT_FALSE(companionsLeft(file()));
    }
    // Repaired (the good copy back), the next start works.
    ASSERT_TRUE(writeAll(file(), good));
    int shown = 0;
    EXPECT_EQ(start(&shown), Result::Connected) << message.toStdString();
    EXPECT_EQ(shown, 0);
}

TEST_F(DamagedOrganisation, ReadOnlyFileOrFolderIsRefusedWithoutLeavingJournalFiles)
{
    // The folder is tried as well as the file, because SQLite creates the WAL companions in the
    // folder: a writable database in a locked folder still cannot be used normally.
    for (const QString &target : {file(), QFileInfo(file()).absolutePath()}) {
        SCOPED_TRACE(target.toStdString());
        {
            // The guard lives in its own block, so the old mode is back before the second start
            // below, which needs to write.
            ReadOnly readOnly(target);
            if (!readOnly.ok())
                GTEST_SKIP() << "cannot make " << target.toStdString() << " read-only here";
            int shown = 0;
            EXPECT_EQ(start(&shown), Result::ConnectionFailed);
            EXPECT_EQ(shown, 1);
            EXPECT_TRUE(message.contains(QStringLiteral("len na čítanie"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QFileInfo(file()).canonicalFilePath())) << message.toStdString();
            EXPECT_FALSE(dm.isConnected());
            EXPECT_FALSE(companionsLeft(file()));
        }
        // With its mode fixed the database opens at once: nothing was left that blocks it.
        int shown = 0;
        EXPECT_EQ(start(&shown), Result::Connected) << message.toStdString();
        // The database must be closed before its bytes are read, so that nothing is still waiting
        // in the WAL. The comparison then shows that a plain start and end change nothing.
        dm.setDisconnect();
        EXPECT_EQ(readAll(file()), good);
    }
}

TEST_F(DamagedOrganisation, MissingFolderIsNamedOnce)
{
    // Points the settings at a folder that was never made, replacing the good choice recorded by
    // SetUp.
    CDbConnIni::writeLocal(path(QStringLiteral("Database/12121212")), ini());
    int shown = 0;
    EXPECT_EQ(start(&shown), Result::ConnectionFailed);
    const QString text4 = CErrorText::instance().getErrorMsg(4);
    // Counts instead of merely searching, so a message that repeats the text or the folder fails.
    EXPECT_EQ(message.count(text4), 1) << message.toStdString();
    EXPECT_EQ(message.count(path(QStringLiteral("Database/12121212"))), 1) << message.toStdString();
    EXPECT_EQ(code, QStringLiteral("004"));
}

// The users' database as the sign-in and the set-up meet it.
class DamagedUsers : public HomeFixture {
protected:
    QString file() const { return TDM_AdsUsers::usersDatabasePath(); }
    // The callback stands for the password prompt. Its password becomes valid only where set-up
    // has to make a new database; a usable one keeps adminPassword, as the later tests show by
    // signing in with it.
    QStringList setup()
    {
        CSetup s(home());
        s.run([] { return std::optional<QString>(QStringLiteral("nové-heslo")); });
        return s.notes();
    }
    // Opens the database afresh on each call, so it tests what is on disk. False covers both a
    // database that does not open and a refused password. accounts works on the connection of
    // users and is declared after it, so it is destroyed first.
    bool signsIn(const QString &password)
    {
        TDM_AdsUsers users;
        if (!users.setConnectToDefDBWithReindex(file()))
            return false;
        CUserAccounts accounts(users.getAdsConnection());
        return accounts.signIn(QStringLiteral("admin"), password) == CUserAccounts::SignIn::SignedIn;
    }
};

TEST_F(DamagedUsers, MissingEmptyOrDamagedFilesAreNamedAndRepairedBySetup)
{
    // Held in a variable so that the copy set aside by set-up can be compared with exactly these
    // bytes.
    const QByteArray damagedBytes = noise(20000);
    struct Case {
        const char *what;
        std::function<void(const QString &)> damage;
        TDM_AdsUsers::State state;
        QString says;
        bool setAside;
    };
    // A file of no length and a valid database without tables both count as Empty. Neither holds
    // anything to rescue, so only the unreadable one is set aside before a new database is made.
    const Case cases[] = {
        {"missing", [](const QString &f) { QFile::remove(f); }, TDM_AdsUsers::State::Missing, QStringLiteral("chýba"), false},
        {"empty file", [](const QString &f) { writeAll(f, {}); }, TDM_AdsUsers::State::Empty, QStringLiteral("je prázdna"), false},
        {"database without tables", [](const QString &f) {
             QFile::remove(f);
             // Setting user_version makes SQLite write a real header, which gives a proper
             // database file that has no tables.
             rawExec(f, {QStringLiteral("PRAGMA user_version = 1")});
         },
         TDM_AdsUsers::State::Empty, QStringLiteral("je prázdna"), false},
        {"random bytes", [&](const QString &f) { writeAll(f, damagedBytes); }, TDM_AdsUsers::State::Damaged, QStringLiteral("je poškodená"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir folder(QFileInfo(file()).absolutePath());
        // Removes what the case before left, including copies set aside. Hidden is needed because
        // entryList otherwise leaves out names that begin with a dot.
        for (const QString &f : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(f);
        // From an empty folder set-up makes a new database and has nothing to report, so notes
        // collected later come from the damage.
        ASSERT_TRUE(setup().isEmpty());
        c.damage(file());
        const TDM_AdsUsers::Inspection found = TDM_AdsUsers::inspect(file());
        EXPECT_EQ(found.state, c.state);
        EXPECT_FALSE(found.canSignIn());
        const QString text = TDM_AdsUsers::unusableText(found, file());
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_TRUE(text.contains(file())) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("kolvary --setup"))) << text.toStdString();

        const QStringList notes = setup();
        EXPECT_TRUE(signsIn(QStringLiteral("nové-heslo")));
        const QStringList aside = folder.entryList({QStringLiteral("DBUsers.add.poskodena-*")}, QDir::Files);
        if (c.setAside) {
            // ASSERT stops the test here if the list is empty, because the calls of first() below
            // need an element.
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(readAll(folder.filePath(aside.first())), damagedBytes); // kept, not overwritten
            EXPECT_TRUE(notes.join(QLatin1Char(' ')).contains(folder.filePath(aside.first()))) << notes.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_TRUE(aside.isEmpty());
        }
    }
}

TEST_F(DamagedUsers, ReadOnlyFileSignsInWithoutWriting)
{
    ASSERT_TRUE(signsIn(adminPassword)); // the first use leaves it in WAL mode, as in real use
    const QByteArray before = readAll(file());
    for (const QString &target : {file(), QFileInfo(file()).absolutePath()}) {
        SCOPED_TRACE(target.toStdString());
        // Lasts until the end of this pass of the loop, so the file is writable again before the
        // folder is locked.
        ReadOnly readOnly(target);
        if (!readOnly.ok())
            GTEST_SKIP() << "cannot make " << target.toStdString() << " read-only here";
        EXPECT_EQ(TDM_AdsUsers::inspect(file()).state, TDM_AdsUsers::State::ReadOnly);
        EXPECT_TRUE(signsIn(adminPassword));
        // Opening without write access must not loosen the password check.
        EXPECT_FALSE(signsIn(QStringLiteral("zlé")));
        EXPECT_FALSE(companionsLeft(file()));
        // The set-up leaves it alone and says why.
        const QStringList notes = setup();
        EXPECT_TRUE(notes.join(QLatin1Char(' ')).contains(QStringLiteral("len na čítanie")));
        EXPECT_EQ(readAll(file()), before);
    }
    // Both guards are gone by now, so the state must be back to Usable without any repair.
    EXPECT_EQ(TDM_AdsUsers::inspect(file()).state, TDM_AdsUsers::State::Usable);
    EXPECT_TRUE(signsIn(adminPassword));
}

TEST_F(DamagedUsers, SetupRemovesWhatAKilledSetupLeft)
{
    QDir folder(QFileInfo(file()).absolutePath());
    // The names of an unfinished database and of its SQLite journal; both begin with a dot, so the
    // listing below has to ask for hidden files to notice them.
    const QStringList stale{QStringLiteral(".DBUsers.add.0123456789ab.tmp"), QStringLiteral(".DBUsers.add.0123456789ab.tmp-journal")};
    for (const QString &f : stale)
        ASSERT_TRUE(writeAll(folder.filePath(f), "half-made"));
    // The lock of the killed set-up's process, which is gone.
    ASSERT_TRUE(writeAll(folder.filePath(QStringLiteral(".setup.lock")), "999999\nkolvary\n\n"));
    const QStringList notes = setup();
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("DBUsers.add")});
    EXPECT_EQ(notes.size(), 2) << notes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(signsIn(adminPassword)); // the database itself is untouched
}

TEST_F(DamagedUsers, GarbledMessageFileStopsTheStartAndARepairedOneStarts)
{
    const QString csv = path(QStringLiteral("CSV/ErroTextRiesenie.csv"));
    // An empty string from prepare means that no fault was found. This first call shows that the
    // message file is sound before it is spoiled.
    ASSERT_EQ(CProgramStart::prepare(), QString());
    ASSERT_TRUE(writeAll(csv, noise(3000)));
    const QString fault = CProgramStart::prepare();
    EXPECT_EQ(fault, CErrorText::unreadableText(csv));
    EXPECT_TRUE(readAll(path(QStringLiteral("ErrorLogFile.log"))).contains("CErrorText.readErrorTextExcel"));
    // noise gives the same bytes for the same length, so calling it again yields the expected
    // content.
    EXPECT_EQ(readAll(csv), noise(3000));
    // Removed, it is laid out again from the installation at the next start.
    QFile::remove(csv);
    EXPECT_EQ(CProgramStart::prepare(), QString());
    EXPECT_TRUE(QFileInfo::exists(csv));
}

// An archive or restore killed midway leaves its staging copy of the organisation database behind; the
// next start removes it, and only it.
TEST_F(DamagedUsers, StartRemovesTheStagingCopyAKilledRestoreLeft)
{
    const QString staged = path(QStringLiteral("Database2/12345678/12345678.add"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(staged).absolutePath()));
    ASSERT_TRUE(writeAll(staged, noise(200000)));
    ASSERT_TRUE(writeAll(path(QStringLiteral("Database2/12345678/12345678.add-wal")), noise(100)));
    // Has the same ICO and file name as the staged copy. Only the folder differs, so a clean-up
    // that went by name would be caught here.
    const QString kept = path(QStringLiteral("Database/12345678/12345678.add"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).absolutePath()));
    ASSERT_TRUE(writeAll(kept, noise(3000)));

    ASSERT_EQ(CProgramStart::prepare(), QString());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database2"))));
    EXPECT_EQ(readAll(kept), noise(3000));

    // A staging "folder" that is a link elsewhere loses the link, never what it points at.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString elsewhere = outside.filePath(QStringLiteral("keep.add"));
    ASSERT_TRUE(writeAll(elsewhere, noise(50)));
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("Database2"))));
    ASSERT_EQ(CProgramStart::prepare(), QString());
    // Checked apart from exists, which follows a link: a link left behind after its target was
    // deleted would also count as not existing.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("Database2"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database2"))));
    EXPECT_EQ(readAll(elsewhere), noise(50));
}
