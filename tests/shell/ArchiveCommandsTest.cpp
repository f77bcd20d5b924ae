/*
 * Tests archiving an organisation's data to a zip and restoring it through the main window's
 * commands. The file, folder and question dialogs are replaced by functions that record what they
 * were asked and answer from the fixture's fields, so a test sets the answers first, runs a
 * command, then checks the records and the database. Windows the commands still open themselves
 * are closed by a ModalDriver.
 */
#include "CArchiveCommands.h"
#include "CDialogFolder.h"
#include "CGlobalVar.h"
#include "CListSynchronizer.h"
#include "FrameFixture.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class ArchiveCommands : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check the
        // code below would go on with a window that may not exist.
        if (HasFatalFailure())
            return;
        startOnDemo();
        // The functions capture the fixture itself, not copies of its fields, so an answer changed
        // in the middle of a test applies to the next command.
        CArchiveCommands::Dialogs dialogs;
        dialogs.chooseFolder = [this](const QString &caption, const QString &start) {
            folderCaptions << caption;
            folderStarts << start;
            return folderAnswer;
        };
        dialogs.chooseFile = [this](const QString &, const QStringList &filters, int *index) {
            offeredFilters = filters;
            *index = fileFilter;
            // Counted even when the answer is empty, which lets a test tell a cancelled dialog
            // from one that never opened.
            ++fileDialogs;
            return fileAnswer;
        };
        dialogs.askYes = [this](const QString &question) {
            questions << question;
            return yes;
        };
        dialogs.inform = [this](const QString &text) { notices << text; };
        window->archiveCommands().setDialogs(dialogs);
        // By default archives go to the temporary folder; a test that wants the chooser cancelled
        // clears this answer.
        folderAnswer = out.path();
    }
    // Runs a command, letting the windows it shows close themselves; the windows no step expected.
    QString runCommand(const std::function<void()> &command)
    {
        // An empty result means that no window outside these steps appeared. It does not tell
        // whether each of the three was shown.
        ModalDriver driver;
        for (const char *cls : {"TFArchivacia", "TProgress", "TFNacitajuUdaje"})
            driver.then(cls, [](QWidget *) {});
        command();
        return driver.unexpected().join(u'\n');
    }
    // Collects the text of every label in the error window, so callers search for the message
    // number inside it. The result stays empty if no such window opens.
    QString messageOf(const std::function<void()> &command)
    {
        QString shown;
        ModalDriver driver;
        driver.then("TFErrorMsg", [&shown](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                shown += l->text() + u'\n';
            w->close();
        });
        command();
        return shown;
    }
    // Expects exactly one zip in the folder afterwards, so it is meant for one call per test,
    // before any copies are made there. Without an archive it returns an empty path.
    QString archiveNow()
    {
        EXPECT_TRUE(runCommand([this] { EXPECT_TRUE(window->archiveCommands().archiveDatabase(-2)); }).isEmpty());
        const QStringList zips = QDir(out.path()).entryList({u"*.zip"_s});
        EXPECT_EQ(zips.size(), 1);
        return zips.isEmpty() ? QString() : out.filePath(zips.constFirst());
    }

    QTemporaryDir out;
    // An empty answer stands for a cancelled dialog.
    QString folderAnswer, fileAnswer;
    int fileFilter = 0;
    int fileDialogs = 0;
    // One answer for all questions, so it has to be set before each command that asks.
    bool yes = false;
    QStringList folderCaptions, folderStarts, questions, offeredFilters, notices;
};

TEST_F(ArchiveCommands, ArchivesAndRestoresTheOrganisationFromTheMainWindow)
{
    sql(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Archivovaný')"_s);
    const QString zip = archiveNow();
    const QString folder = CGlobalVar::instance().getDbFolderName();
    // The name is built from ZalKLV, the organisation's folder, 1201 and groups of digits. The
    // first part and the number matter later, when a restore decides whether the archive belongs
    // here.
    EXPECT_TRUE(QRegularExpression(u"^ZalKLV"_s + folder + u"1201_\\d\\d_\\d\\d_\\d{4}_\\d\\d_\\d\\d_\\d\\d\\.zip$"_s)
                    .match(QFileInfo(zip).fileName())
                    .hasMatch())
        << QFileInfo(zip).fileName().toStdString();
    EXPECT_EQ(folderCaptions, QStringList{u"Uložiť údaje"_s});
    // The working folder must be gone once the archive is finished, and again after the restore
    // below.
    EXPECT_FALSE(QFileInfo::exists(CArchiveCommands::stagingFolder()));
    // The first folder offered is the user's documents, not the program's folders; it says where the backup went.
    EXPECT_EQ(folderStarts, QStringList{CDialogFolder::documents()});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.at(0).startsWith(u"Záloha je hotová: "_s) && notices.at(0).endsWith(QFileInfo(zip).fileName()))
        << notices.at(0).toStdString();

    // One row is changed and one added after the backup, so a correct restore has to bring back
    // the old name and also remove the new row.
    sql(u"UPDATE Cintorin SET Nazov = 'Zmenený'"_s);
    sql(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (2, 2, 'Nový')"_s);
    fileAnswer = zip;
    // Refused after the warning that the backup replaces the data: nothing changes.
    yes = false;
    EXPECT_TRUE(runCommand([this] { window->archiveCommands().startDataUpdate(-1); }).isEmpty());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.at(0).contains(u"nahradí všetky údaje organizácie"_s)) << questions.at(0).toStdString();
    // Both rows are still there after the refusal; after the accepted restore the count drops to
    // 1.
    EXPECT_EQ(count(u"Cintorin"_s), 2);
    yes = true;
    EXPECT_TRUE(runCommand([this] { window->archiveCommands().startDataUpdate(-1); }).isEmpty());
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices.at(1).startsWith(u"Údaje sú obnovené zo zálohy "_s)) << notices.at(1).toStdString();
    // The organisation's own archives are offered first, then the more general name.
    EXPECT_EQ(offeredFilters, (QStringList{u"ZalKLV"_s + folder + u"*.zip"_s, u"ZalohaKolvary*.zip"_s}));
    EXPECT_EQ(count(u"Cintorin"_s), 1);
    QSqlQuery q = dm.getDataSet(SqlStatement(u"SELECT Nazov FROM Cintorin"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"Archivovaný"_s);
    EXPECT_FALSE(QFileInfo::exists(CArchiveCommands::stagingFolder()));
    // The lists fetch everything at their next poll, except the tenants' list.
    const QDateTime since(QDate(1111, 1, 1), QTime(0, 0));
    CListSynchronizer &sync = window->listSynchronizer();
    // A list may be absent, in which case its check is left out. The year 1111 lies before any
    // real change, so a list set to it treats every record as new.
    if (CListCopy *contracts = sync.list(ListKind::Zmluva)) {
        EXPECT_EQ(contracts->lastChange(), since);
    }
    if (CListCopy *tenants = sync.list(ListKind::Najomnik)) {
        EXPECT_NE(tenants->lastChange(), since);
    }
}

// Takes a good archive and changes only its file name, so the refusal must come from the name and
// not from the content.
TEST_F(ArchiveCommands, ArchivesOfAnotherOrganisationOrVersionAreRefusedWithMessage58)
{
    const QString zip = archiveNow();
    const QString name = QFileInfo(zip).fileName();
    const QString folder = CGlobalVar::instance().getDbFolderName();
    // Added after the archive was made, so a restore would remove it. A count of 1 below shows
    // that the data was left alone.
    sql(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (5, 5, 'Ostáva')"_s);
    // Picks whichever of the two numbers is not this organisation's, so the renamed archive is
    // foreign in every case.
    const QString other = folder == u"11111111"_s ? u"22222222"_s : u"11111111"_s;
    for (const QString &renamed : {QString(name).replace(u"ZalKLV"_s + folder, u"ZalKLV"_s + other),
                                   QString(name).replace(u"1201_"_s, u"1202_"_s)}) {
        SCOPED_TRACE(renamed.toStdString());
        QFile::copy(zip, out.filePath(renamed));
        fileAnswer = out.filePath(renamed);
        const QString shown = messageOf([this] { window->archiveCommands().aktualizatia(-1); });
        EXPECT_TRUE(shown.contains(u"58"_s)) << shown.toStdString();
        EXPECT_EQ(count(u"Cintorin"_s), 1);
    }
}

TEST_F(ArchiveCommands, TheTreeOffersAnArchiveFirstAndDoesNotUpdateWithoutTheArchiveAskedFor)
{
    // The command looks for this record before asking anything; the last part of the test removes
    // it.
    sql(u"INSERT INTO tbOrganizacia (ID, ICO) VALUES (1, '12345678')"_s);
    // Yes, then the folder chooser cancelled: no archive, so no update either.
    yes = true;
    folderAnswer.clear();
    runCommand([this] { window->archiveCommands().treeDataUpdate(-1); });
    EXPECT_EQ(questions, QStringList{u"Spustiť archiváciu?"_s});
    // The file dialog belongs to the update, so a count of 0 shows the update never began.
    EXPECT_EQ(fileDialogs, 0);
    // No: the update runs without an archive (here the file dialog is cancelled).
    yes = false;
    // fileAnswer was never set in this test, so the dialog opens once and counts as cancelled.
    runCommand([this] { window->archiveCommands().treeDataUpdate(-1); });
    EXPECT_EQ(fileDialogs, 1);
    // Without the organisation's record nothing is asked: message 63.
    sql(u"DELETE FROM tbOrganizacia"_s);
    // Drops the questions recorded by the earlier runs, so the empty list at the end speaks for
    // this last command only.
    questions.clear();
    const QString shown = messageOf([this] { window->archiveCommands().treeDataUpdate(-5); });
    EXPECT_TRUE(shown.contains(u"63"_s)) << shown.toStdString();
    EXPECT_TRUE(questions.isEmpty());
}

} // namespace
