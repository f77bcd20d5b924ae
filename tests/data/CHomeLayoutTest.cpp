/*
 * Exercises CHomeLayout on throw-away folders: a small imitation of the shipped data tree is laid
 * out into a home, and the outcome is read back from disk. The fixture builds the source tree and
 * leaves the home absent, so each test decides in which state the layout first meets it. The tests
 * then cover a first start, a repeated start that must keep the user's changes, leftovers of
 * interrupted work, missing source data and the default locations. The list returned by ensure()
 * is checked along with the files, because a later start has to report just what it added.
 */
#include "CHomeLayout.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class CHomeLayoutTest : public ::testing::Test {
protected:
    // The home is only named here and not created: MissingShippedDataIsAnError expects it still to
    // be absent at its end.
    void SetUp() override
    {
        data = tmp.filePath(QStringLiteral("data"));
        home = tmp.filePath(QStringLiteral("home"));
        write(data + QStringLiteral("/INI/BasedConfig.ini"), "[JednoRazPopl]\r\nvalue=False\r\n");
        write(data + QStringLiteral("/CSV/ErroTextRiesenie.csv"), "1;Text\r\n");
        write(data + QStringLiteral("/DefReporty/Zmluvy/Zmluva.txt"), "šablóna");
        // A plain QFile copy takes over the permissions of its source, so without an extra step in
        // ensure() the copy would lack the owner's write bit that the first-start test asks for.
        QFile::setPermissions(data + QStringLiteral("/DefReporty/Zmluvy/Zmluva.txt"), QFile::ReadOwner | QFile::ReadOther);
        // An empty folder, which no file copy would bring along; it shows that subfolders are
        // created in their own right.
        QDir().mkpath(data + QStringLiteral("/Help/sk"));
    }
    // Creates the parent folders first, as QFile::open() does not, and truncates an existing file,
    // so the same helper also replaces files already in the home. A failed ASSERT_TRUE leaves only
    // this helper; the calling test goes on.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The text "<missing>" keeps a file that cannot be opened apart from an empty one and shows up
    // readably in a failed comparison.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString at(const QString &relative) const { return home + QLatin1Char('/') + relative; }

    // Deletes its tree on destruction; data and home lie inside it, so the tests need no clean-up
    // of their own.
    QTemporaryDir tmp;
    QString data;
    QString home;
};

TEST_F(CHomeLayoutTest, FirstStartLaysOutTheHome)
{
    const QStringList created = CHomeLayout(home, data).ensure();
    for (const QString &folder : CHomeLayout::folders())
        EXPECT_TRUE(QFileInfo(at(folder)).isDir()) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("Help/sk"))).isDir());
    EXPECT_EQ(read(at(QStringLiteral("INI/BasedConfig.ini"))), QByteArray("[JednoRazPopl]\r\nvalue=False\r\n"));
    EXPECT_EQ(read(at(QStringLiteral("DefReporty/Zmluvy/Zmluva.txt"))), QByteArray("šablóna"));
    // Copies of read-only installed files are the user's to change.
    EXPECT_TRUE(QFile::permissions(at(QStringLiteral("DefReporty/Zmluvy/Zmluva.txt"))) & QFile::WriteOwner);
    EXPECT_TRUE(QFileInfo(at(CHomeLayout::templateDatabase())).isFile());
    EXPECT_FALSE(QFile::exists(at(CHomeLayout::templateDatabase() + QStringLiteral(".partial"))));
    // The update tool finds the installation it updates, this home, without a hand-made file.
    EXPECT_EQ(CIniFile(at(QStringLiteral("InstallPath.ini"))).readString(QStringLiteral("Path"), QStringLiteral("Value")),
              QDir::cleanPath(home));
    // Entries are relative to the home with forward slashes, for folders as well as files.
    // Based.add and InstallPath.ini have no counterpart in the test's data tree, yet they are
    // reported like the copies. The check uses contains(), so further entries do not disturb it.
    for (const char *expected : {"INI", "Database/BasedDB", "Help/sk", "INI/BasedConfig.ini", "CSV/ErroTextRiesenie.csv",
                                 "DefReporty/Zmluvy/Zmluva.txt", "Database/BasedDB/Based.add", "InstallPath.ini"})
        EXPECT_TRUE(created.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(CHomeLayoutTest, LaterStartsKeepWhatExistsAndFillInWhatIsMissing)
{
    CHomeLayout layout(home, data);
    layout.ensure();
    {
        // The marker table makes this template distinguishable from a newly made one: if the next
        // ensure() rebuilt the file, the table would be gone. The inner block ends the life of db
        // before removeDatabase(), which Qt wants called once no handle to the connection is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("layoutMarker"));
        db.setDatabaseName(at(CHomeLayout::templateDatabase()));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE marker (ID integer)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("layoutMarker"));
    write(at(QStringLiteral("INI/BasedConfig.ini")), "[JednoRazPopl]\r\nvalue=True\r\n");
    QFile::remove(at(QStringLiteral("CSV/ErroTextRiesenie.csv")));

    // The changed BasedConfig.ini differs from the shipped one but exists, so it is neither
    // overwritten nor reported; the deleted CSV file is the one entry.
    EXPECT_EQ(layout.ensure(), QStringList{QStringLiteral("CSV/ErroTextRiesenie.csv")});
    EXPECT_EQ(read(at(QStringLiteral("INI/BasedConfig.ini"))), QByteArray("[JednoRazPopl]\r\nvalue=True\r\n"));
    EXPECT_EQ(read(at(QStringLiteral("CSV/ErroTextRiesenie.csv"))), QByteArray("1;Text\r\n"));
    EXPECT_TRUE(layout.ensure().isEmpty());

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("layoutCheck"));
    db.setDatabaseName(at(CHomeLayout::templateDatabase()));
    ASSERT_TRUE(db.open());
    EXPECT_TRUE(db.tables().contains(QStringLiteral("marker")));
    db.close();
    // Here db is still in scope, so an empty handle is assigned to let go of the connection before
    // it is removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("layoutCheck"));
}

// An interrupted first start leaves only a ".partial" file, never a template that looks finished.
TEST_F(CHomeLayoutTest, LeftoverOfAnInterruptedStartIsReplaced)
{
    // Writing the leftover also creates the template's folder, so ensure() meets a folder that
    // exists but holds no finished template.
    write(at(CHomeLayout::templateDatabase() + QStringLiteral(".partial")), "half written");
    CHomeLayout(home, data).ensure();
    EXPECT_TRUE(QFileInfo(at(CHomeLayout::templateDatabase())).isFile());
    EXPECT_NE(read(at(CHomeLayout::templateDatabase())), QByteArray("half written"));
    EXPECT_FALSE(QFile::exists(at(CHomeLayout::templateDatabase() + QStringLiteral(".partial"))));
}

TEST_F(CHomeLayoutTest, MissingShippedDataIsAnError)
{
    EXPECT_THROW(CHomeLayout(home, tmp.filePath(QStringLiteral("nowhere"))).ensure(), CKolvaryException);
    EXPECT_THROW(CHomeLayout(home, QString()).ensure(), CKolvaryException);
    // Both refusals must come before anything is created, not after half a home has been laid out.
    EXPECT_FALSE(QFile::exists(home));
}

// Without arguments the home is $KOLVARY_HOME, laid out from the repository's data folder.
TEST_F(CHomeLayoutTest, DefaultHomeFromTheEnvironmentAndTheShippedDefaults)
{
    // Has to be constructed before the layout, whose default home is expected to be this folder.
    const TempHome fromEnvironment;
    CHomeLayout layout;
    EXPECT_EQ(layout.homePath(), QDir::cleanPath(fromEnvironment.path()));
    EXPECT_EQ(QDir(layout.shippedDataPath()), QDir(QStringLiteral(KOLVARY_SOURCE_DIR "/data")));
    layout.ensure();
    EXPECT_EQ(read(fromEnvironment.filePath(QStringLiteral("INI/BasedConfig.ini"))), read(QStringLiteral(KOLVARY_SOURCE_DIR "/data/INI/BasedConfig.ini")));
    EXPECT_TRUE(QFile::exists(fromEnvironment.filePath(QStringLiteral("INI/Organizacie.csv"))));
    EXPECT_FALSE(QFile::exists(fromEnvironment.filePath(QStringLiteral("INI/DBConn.ini"))));
}

// The staging folder left by a killed archive goes at the next start, and with it the unfinished copy
// its record names; a record naming any other file is never leave to remove that file.
TEST_F(CHomeLayoutTest, TheStagingRecordRemovesOnlyAnUnfinishedArchive)
{
    const struct {
        const char *named;
        bool removed;
    } cases[] = {{"zalohy/12345678.zip.nedokonceny", true}, {"Database/12345678.add", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        const QString named = tmp.filePath(QString::fromUtf8(c.named));
        write(named, "data");
        // Writing the record is what creates the staging folder. No ensure() runs before it, so
        // the removal must also work in a home that was never laid out.
        write(at(CHomeLayout::stagingFolder() + QLatin1Char('/') + CHomeLayout::unfinishedArchiveRecord()), named.toUtf8() + "\n");
        EXPECT_TRUE(CHomeLayout(home, data).removeLeftStaging());
        EXPECT_FALSE(QFileInfo::exists(at(CHomeLayout::stagingFolder())));
        EXPECT_EQ(QFileInfo::exists(named), !c.removed);
    }
}
