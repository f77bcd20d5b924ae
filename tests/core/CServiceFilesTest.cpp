/*
 * Exercises the CService helpers against the real system: files and folders, path texts, child
 * processes, version data, and values read from models and records. File tests work inside a
 * temporary folder of their own, so they leave nothing behind and do not depend on order. Failures
 * come back in two ways that callers must tell apart: copying and deleting return false, while
 * MakeDir, WriteFile and getDataSetValue throw a CKolvaryException whose message starts with the
 * method name. The process tests need a Unix shell at /bin/sh.
 */
#include "CKolvaryException.h"
#include "CService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// ASSERT_TRUE needs a function returning void, and it leaves just this helper: the calling test
// goes on after a failure.
void writeText(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
// A missing file reads the same as an empty one, so tests that care about the difference ask
// QFileInfo as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// GoogleTest builds a fresh fixture for every test, so each one starts with an empty folder, which
// QTemporaryDir removes at the end.
class CServiceFiles : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString at(const QString &rel) const { return tmp.filePath(rel); }
};

TEST_F(CServiceFiles, MakeDirCreatesMissingLevelsAndReportsFailure)
{
    CService::MakeDir(at(QStringLiteral("a/b/c")));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("a/b/c"))).isDir());
    EXPECT_NO_THROW(CService::MakeDir(at(QStringLiteral("a/b/c")))); // exists: nothing to do
    // On Unix a backslash is an ordinary character in a name, so without conversion this would
    // make one folder called "x\y".
    CService::MakeDir(at(QStringLiteral("x\\y"))); // backslashes are folder separators too
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("x/y"))).isDir());

    writeText(at(QStringLiteral("file")), "x");
    try {
        CService::MakeDir(at(QStringLiteral("file/sub")));
        FAIL() << "a folder below a file cannot be created";
    } catch (const CKolvaryException &e) {
        // Just the start of the message is compared, since the rest may depend on the system.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("CService.MakeDir EInOutError - "))) << e.message().toStdString();
    }
}

TEST_F(CServiceFiles, CopyDirKeepsExistingFilesAndRenamesTheCopy)
{
    // The target already holds an a.pts with other content, to show what happens on a name clash.
    CService::MakeDir(at(QStringLiteral("src")));
    CService::MakeDir(at(QStringLiteral("src/sub")));
    writeText(at(QStringLiteral("src/a.pts")), "new");
    writeText(at(QStringLiteral("src/README")), "r");
    writeText(at(QStringLiteral("src/sub/inner.txt")), "i");
    CService::MakeDir(at(QStringLiteral("dst")));
    writeText(at(QStringLiteral("dst/a.pts")), "old");

    ASSERT_TRUE(CService::CopyDir(at(QStringLiteral("src/*.*")), at(QStringLiteral("dst"))));
    EXPECT_EQ(readAll(at(QStringLiteral("dst/a.pts"))), "old");
    // The number goes before the extension, so the copy keeps its file type.
    EXPECT_EQ(readAll(at(QStringLiteral("dst/a (2).pts"))), "new");
    EXPECT_EQ(readAll(at(QStringLiteral("dst/README"))), "r"); // "*.*" also takes names without a dot
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("dst/sub")))); // files only

    // A single file into a folder that does not exist yet; a pattern of one extension.
    ASSERT_TRUE(CService::CopyDir(at(QStringLiteral("src/a.pts")), at(QStringLiteral("new/folder"))));
    // The target folder is created with its missing levels.
    EXPECT_EQ(readAll(at(QStringLiteral("new/folder/a.pts"))), "new");
    ASSERT_TRUE(CService::CopyDir(at(QStringLiteral("src/*.pts")), at(QStringLiteral("only"))));
    // README has no .pts extension and must stay out.
    EXPECT_EQ(QDir(at(QStringLiteral("only"))).entryList(QDir::Files), QStringList{QStringLiteral("a.pts")});

    EXPECT_FALSE(CService::CopyDir(at(QStringLiteral("missing/*.*")), at(QStringLiteral("dst"))));
    EXPECT_FALSE(CService::CopyDir(at(QStringLiteral("missing.pts")), at(QStringLiteral("dst"))));
}

TEST_F(CServiceFiles, CopyFolderReplacesTheTarget)
{
    // Despite its name the method is used here on single files. Unlike CopyDir it overwrites an
    // existing target.
    writeText(at(QStringLiteral("from")), "new");
    writeText(at(QStringLiteral("to")), "old");
    EXPECT_TRUE(CService::CopyFolder(at(QStringLiteral("from")), at(QStringLiteral("to"))));
    EXPECT_EQ(readAll(at(QStringLiteral("to"))), "new");
    EXPECT_FALSE(CService::CopyFolder(at(QStringLiteral("missing")), at(QStringLiteral("to"))));
    // A failed copy must leave the earlier content of the target alone, and no to.part beside it.
    EXPECT_EQ(readAll(at(QStringLiteral("to"))), "new");
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("to.part"))));
}

TEST_F(CServiceFiles, DeleteDirectory)
{
    CService::MakeDir(at(QStringLiteral("d/e")));
    writeText(at(QStringLiteral("d/e/f.txt")), "x");
    // With false a folder that still has content is refused and left whole; with true it goes
    // together with everything below it. Deleting a folder that is already gone reports false.
    EXPECT_FALSE(CService::DeleteDirectory(at(QStringLiteral("d")), false));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("d/e/f.txt"))));
    EXPECT_TRUE(CService::DeleteDirectory(at(QStringLiteral("d")), true));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("d"))));
    EXPECT_FALSE(CService::DeleteDirectory(at(QStringLiteral("d")), true));
    CService::MakeDir(at(QStringLiteral("empty")));
    // An empty folder may go even without the flag.
    EXPECT_TRUE(CService::DeleteDirectory(at(QStringLiteral("empty")), false));

    writeText(at(QStringLiteral("g.txt")), "x");
    EXPECT_TRUE(CService::scShellDeleteFile(at(QStringLiteral("g.txt")), false));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("g.txt"))));
    EXPECT_FALSE(CService::scShellDeleteFile(at(QStringLiteral("g.txt")), false));
}

TEST_F(CServiceFiles, WriteFileAppendsUtf8Lines)
{
    const QString log = at(QStringLiteral("log.txt"));
    CService::WriteFile(QStringLiteral("prvý riadok"), log);
    CService::WriteFile(QStringLiteral("druhý"), log);
    // Compared as raw bytes: the first call creates the file, the second adds to it, and lines end
    // in CR LF on this system too.
    EXPECT_EQ(readAll(log), QStringLiteral("prvý riadok\r\ndruhý\r\n").toUtf8());
    try {
        // The folder is not created on the way, in contrast to the target of CopyDir.
        CService::WriteFile(QStringLiteral("x"), at(QStringLiteral("no/such/folder/log.txt")));
        FAIL() << "writing into a missing folder must fail";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("CService.WriteFile EInOutError - "))) << e.message().toStdString();
    }
}

TEST(CServicePaths, DelimiterHelpers)
{
    const QString p = QStringLiteral("C:\\Kolvary\\Database\\12345678");
    EXPECT_EQ(CService::getFilePath(p), QStringLiteral("C:\\Kolvary\\Database\\"));
    EXPECT_EQ(CService::getFilePath(QStringLiteral("file")), QString());
    EXPECT_EQ(CService::getAfterPathDelimeter(1, p), QStringLiteral("12345678"));
    // Delimiters are counted from the right, so 2 returns the last two parts. Both slash kinds
    // count.
    EXPECT_EQ(CService::getAfterPathDelimeter(2, QStringLiteral("/home/k/Database/123")), QStringLiteral("Database/123"));
    EXPECT_EQ(CService::getAfterPathDelimeter(1, QStringLiteral("a\\b\\")), QString());
    // With fewer delimiters than asked for, the whole text comes back, whereas getPath gives an
    // empty text in that case.
    EXPECT_EQ(CService::getAfterPathDelimeter(5, QStringLiteral("a/b")), QStringLiteral("a/b"));
    // Positions start at 1 and 0 means not found: the last slash of "a/b/c" is the fourth
    // character.
    EXPECT_EQ(CService::getPathDelimeterPosFromRightSide(1, QStringLiteral("a/b/c")), 4);
    EXPECT_EQ(CService::getPathDelimeterPosFromRightSide(3, QStringLiteral("a/b/c")), 0);
    // The second slash from the right is at position 2, and the delimiter itself is kept, giving
    // "a/".
    EXPECT_EQ(CService::getPath(2, QStringLiteral("a/b/c")), QStringLiteral("a/"));
    EXPECT_EQ(CService::getPath(3, QStringLiteral("a/b/c")), QString());
    EXPECT_EQ(CService::getConnectName(QStringLiteral("\\\\server\\share")), QStringLiteral("server"));
    // Without a share after the server name there is no closing delimiter, and the result is
    // empty.
    EXPECT_EQ(CService::getConnectName(QStringLiteral("\\\\server")), QString());
    EXPECT_TRUE(CService::GetTempPath().endsWith(QLatin1Char('/')));
}

TEST(CServiceProcesses, ShellExec)
{
    // A program that cannot be started gives -1, which keeps it apart from an exit code such as
    // the 3 below.
    EXPECT_EQ(CService::ShellExec(QStringLiteral("/no/such/program"), {}, {}, true), -1);
    // The quotes must keep "exit 3" together as one argument: sh -c would otherwise run plain exit
    // and return 0. The true at the end waits for the program, without which its exit code could
    // not be known.
    EXPECT_EQ(CService::ShellExec(QStringLiteral("/bin/sh"), QStringLiteral("-c \"exit 3\""), {}, true), 3);
    EXPECT_EQ(CService::ShellExec(QStringLiteral("/bin/sh"), QStringLiteral("-c true"), {}, false), 0);
    QTemporaryDir dir;
    // The relative out.txt lands in the folder passed as the third argument, which proves the
    // working directory was set.
    EXPECT_EQ(CService::ShellExec(QStringLiteral("/bin/sh"), QStringLiteral("-c \"pwd > out.txt\""), dir.path(), true), 0);
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved first. encodeName turns it into the bytes used for file names, and trimmed drops
    // the newline from pwd.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("out.txt"))).trimmed(), QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()));
}

TEST(CServiceProcesses, ProcessExistsFindsThisProgram)
{
    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(CService::processExists(self));
    // A bare file name is enough, and letter case does not matter.
    EXPECT_TRUE(CService::processExists(QFileInfo(self).fileName().toUpper()));
    EXPECT_FALSE(CService::processExists(QStringLiteral("no-such-program-kolvary.exe")));
}

TEST(CServiceVersion, VersionTexts)
{
    EXPECT_EQ(CService::GetAppVersion(), QStringLiteral("1.2.0.1"));
    // The running test program serves as the sample file, so it has to carry the same version as
    // the application. A program without such data gives an empty text.
    EXPECT_EQ(CService::GetVersion(QCoreApplication::applicationFilePath()), QStringLiteral("1.2.0.1"));
    EXPECT_EQ(CService::GetVersion(QStringLiteral("/bin/sh")), QString());
    EXPECT_TRUE(CService::VersionInformation({}).isEmpty());
    EXPECT_TRUE(CService::VersionInformation({1, 5, 10}).isEmpty()); // keys without a value add nothing
    // Lines follow the order of the keys asked for, and a repeated key gives a repeated line.
    const QStringList lines = CService::VersionInformation({8, 3, 3});
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Obchodné meno  = Kolvary"), QStringLiteral("Súbor verzia   = 1.2.0.1"),
                                  QStringLiteral("Súbor verzia   = 1.2.0.1")}));
    EXPECT_EQ(CService::versionKey(7), QStringLiteral("OriginalFilename"));
    EXPECT_EQ(CService::versionLabel(12), QString());
}

TEST(CServiceNames, ComputerAndUser)
{
    // The names differ from machine to machine, so the test can ask no more than that they are not
    // empty.
    EXPECT_FALSE(CService::getPcName().isEmpty());
    EXPECT_FALSE(CService::getPcUserName().isEmpty());
    EXPECT_EQ(CService::IPAddrToName(QStringLiteral("not an address")), QString());
}

TEST(CServiceGrid, NextRowOnDeleting)
{
    // Three rows holding 10, 11 and 12; the model takes ownership of the items.
    QStandardItemModel model(3, 1);
    for (int r = 0; r < 3; ++r)
        model.setItem(r, 0, new QStandardItem(QString::number(10 + r)));
    // The value of the row to select after a deletion: normally the one below, but for the last
    // row the one above, so both calls give 11.
    EXPECT_EQ(CService::getNextRowOnDeleting(&model, 0, 0).toString(), QStringLiteral("11"));
    EXPECT_EQ(CService::getNextRowOnDeleting(&model, 2, 0).toString(), QStringLiteral("11"));
    QStandardItemModel single(1, 1);
    single.setItem(0, 0, new QStandardItem(QStringLiteral("7")));
    // A sole row has no neighbour and returns its own value; a row outside the model gives an
    // invalid QVariant.
    EXPECT_EQ(CService::getNextRowOnDeleting(&single, 0, 0).toString(), QStringLiteral("7"));
    EXPECT_FALSE(CService::getNextRowOnDeleting(&single, 1, 0).isValid());

}

TEST(CServiceGrid, DataSetValues)
{
    QSqlRecord record;
    record.append(QSqlField(QStringLiteral("Meno"), QMetaType(QMetaType::QString)));
    record.append(QSqlField(QStringLiteral("Datum"), QMetaType(QMetaType::QDate)));
    record.append(QSqlField(QStringLiteral("Suma"), QMetaType(QMetaType::Double)));
    record.setValue(0, QStringLiteral("Ján"));
    record.setValue(1, QDate(2018, 3, 5));
    record.setValue(2, 12.5);
    // Field names match in any letter case. Dates come out as dd.MM.yyyy and numbers with a
    // decimal point.
    EXPECT_EQ(CService::getDataSetValue(QStringLiteral("meno"), record), QStringLiteral("Ján"));
    EXPECT_EQ(CService::getDataSetValue(QStringLiteral("Datum"), record), QStringLiteral("05.03.2018"));
    EXPECT_EQ(CService::getDataSetValue(QStringLiteral("Suma"), record), QStringLiteral("12.5"));
    record.setNull(0);
    // A null field reads as empty text, while an unknown field name is an error and throws.
    EXPECT_EQ(CService::getDataSetValue(QStringLiteral("Meno"), record), QString());
    try {
        CService::getDataSetValue(QStringLiteral("Nie"), record);
        FAIL();
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("CService.getDataSetValue "))) << e.message().toStdString();
    }
}
