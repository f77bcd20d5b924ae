#include "CDatabaseArchive.h"
#include "CHomeLayout.h"
#include "EventWait.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

const char *const kDatabaseVariable = "KOLVARY_ARCHIVE_KILL_DATABASE";
const char *const kFolderVariable = "KOLVARY_ARCHIVE_KILL_FOLDER";
const char *const kStageVariable = "KOLVARY_ARCHIVE_KILL_STAGE";
const QString kZipName = u"ZalKLV12345678_01_01_2026_10_00_00.zip"_s;

// A database of a few megabytes that does not pack smaller: its archive is written and copied in many steps.
bool makeDatabase(const QString &file)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"archived"_s);
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(u"CREATE TABLE Obrazky (ID INTEGER PRIMARY KEY, Data BLOB)"_s) && db.transaction();
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        for (int i = 0; ok && i < 64; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            ok = q.prepare(u"INSERT INTO Obrazky (ID, Data) VALUES (?, ?)"_s);
            q.addBindValue(i + 1);
            q.addBindValue(noise);
            ok = ok && q.exec();
        }
        ok = ok && db.commit();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"archived"_s);
    return ok;
}

dev_t deviceOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// A folder for the archive on another file system than the home's (a removable disk's, say); invalid
// when this machine has none at hand.
std::unique_ptr<QTemporaryDir> folderElsewhere(const QString &home)
{
    if (!QFileInfo(u"/dev/shm"_s).isDir() || deviceOf(u"/dev/shm"_s) == deviceOf(home))
        return {};
    auto dir = std::make_unique<QTemporaryDir>(u"/dev/shm/kolvary-archive-XXXXXX"_s);
    return dir->isValid() ? std::move(dir) : nullptr;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Not a test of its own: the child process of the tests below. It archives the database into the folder
// and stops for good at the stage asked for (the archive half packed, or being copied into a folder of
// another file system), says so on a line of its own and waits to be killed. It does nothing unless the
// parent started it.
TEST(ArchiveKillChild, ArchivesUntilKilled)
{
    const QString database = qEnvironmentVariable(kDatabaseVariable);
    if (database.isEmpty())
        GTEST_SKIP() << "started only by the archive kill tests";
    // A parent that ends first (a failed or timed-out run) takes it along.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const QString folder = qEnvironmentVariable(kFolderVariable);
    const bool whileCopying = qEnvironmentVariable(kStageVariable) == u"copy"_s;
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"archived"_s);
    db.setDatabaseName(database);
    ASSERT_TRUE(db.open());
    const QString staging = QDir(qEnvironmentVariable("KOLVARY_HOME")).filePath(CHomeLayout::stagingFolder());
    CDatabaseArchive::archive(db, {}, u"12345678"_s, u"12345678.add"_s, staging, folder + u'/' + kZipName,
                              [&](const QString &text, int percent) {
                                  const bool now = whileCopying ? !filesIn(folder).isEmpty() : text.isEmpty() && percent > 0;
                                  if (!now)
                                      return;
                                  std::printf("STOPPED\n");
                                  std::fflush(stdout);
                                  for (;;)
                                      pause();
                              });
    FAIL() << "the archive ended before the stage it was to be killed at";
}

namespace {

struct KillCase {
    const char *name;
    bool otherFileSystem; // the chosen folder: on the home's file system, or on another one
    const char *stage;    // where the archive is killed: "pack" or "copy"
};

class ArchiveKill : public testing::TestWithParam<KillCase> {
protected:
    TempHome home;
    QTemporaryDir work;
};

} // namespace

// An archive killed midway, while it packs or while it is copied into a folder on another file system,
// leaves nothing in the folder the clerk chose once the program has started again: on the home's own
// file system nothing is ever there before the archive is whole; a copy onto another one is removed by
// the next start, with the staging folder.
TEST_P(ArchiveKill, KilledArchiveLeavesNothingInTheChosenFolderAfterTheNextStart)
{
    const KillCase &c = GetParam();
    ASSERT_TRUE(work.isValid());
    const QString database = work.filePath(u"12345678.add"_s);
    ASSERT_TRUE(makeDatabase(database));
    std::unique_ptr<QTemporaryDir> elsewhere;
    QString folder = work.filePath(u"zalohy"_s);
    if (c.otherFileSystem) {
        elsewhere = folderElsewhere(home.path());
        if (!elsewhere)
            GTEST_SKIP() << "no folder on another file system than the home's";
        folder = elsewhere->path();
    }
    ASSERT_TRUE(QDir().mkpath(folder));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDatabaseVariable), database);
    env.insert(QString::fromLatin1(kFolderVariable), folder);
    env.insert(QString::fromLatin1(kStageVariable), QString::fromLatin1(c.stage));
    env.insert(u"KOLVARY_HOME"_s, home.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=ArchiveKillChild.*"_s});
    ASSERT_TRUE(child.waitForStarted(kEventWaitMs));
    QByteArray out;
    while (!out.contains("STOPPED\n") && child.state() == QProcess::Running && child.waitForReadyRead(120000))
        out += child.readAllStandardOutput();
    out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("STOPPED\n")) << out.toStdString() << child.readAllStandardError().toStdString();
    child.kill(); // SIGKILL: nothing of the archive's own clean-up runs
    ASSERT_TRUE(child.waitForFinished(kEventWaitMs));
    ASSERT_TRUE(QFileInfo::exists(home.filePath(CHomeLayout::stagingFolder())));
    if (QByteArray(c.stage) == "pack")
        EXPECT_EQ(filesIn(folder), QStringList()) << "a half-made archive lies in the chosen folder";

    // The next start.
    EXPECT_TRUE(CHomeLayout(home.path()).removeLeftStaging());
    EXPECT_EQ(filesIn(folder), QStringList());
    EXPECT_FALSE(QFileInfo::exists(home.filePath(CHomeLayout::stagingFolder())));
    EXPECT_TRUE(QFileInfo::exists(database));
}

INSTANTIATE_TEST_SUITE_P(Stages, ArchiveKill,
                         testing::Values(KillCase{"WhilePacking", false, "pack"},
                                         KillCase{"WhilePackingForAnotherFileSystem", true, "pack"},
                                         KillCase{"WhileCopyingToAnotherFileSystem", true, "copy"}),
                         [](const testing::TestParamInfo<KillCase> &i) { return std::string(i.param.name); });

// An archive into a folder on another file system is whole there, alone, and the staging folder is gone.
TEST(ArchiveElsewhere, AnArchiveOntoAnotherFileSystemIsWholeAndAlone)
{
    TempHome home;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const auto elsewhere = folderElsewhere(home.path());
    if (!elsewhere)
        GTEST_SKIP() << "no folder on another file system than the home's";
    const QString database = work.filePath(u"12345678.add"_s);
    ASSERT_TRUE(makeDatabase(database));
    const QString zip = elsewhere->filePath(kZipName);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"archived"_s);
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        CDatabaseArchive::archive(db, {}, u"12345678"_s, u"12345678.add"_s, home.filePath(CHomeLayout::stagingFolder()), zip);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"archived"_s);
    EXPECT_EQ(filesIn(elsewhere->path()), QStringList{kZipName});
    EXPECT_FALSE(QFileInfo::exists(home.filePath(CHomeLayout::stagingFolder())));
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(z, nullptr) << error;
    ASSERT_EQ(zip_get_num_entries(z, 0), 1);
    EXPECT_STREQ(zip_get_name(z, 0, 0), "12345678/12345678.add");
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_EQ(qint64(st.size), QFileInfo(database).size());
    zip_discard(z);
}
