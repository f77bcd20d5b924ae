/*
 * Packs an organisation database into a zip through the archive window, unpacks it again and
 * converts the unpacked files back into the database, then drives the conversion into its failure
 * cases. The round trip depends on its order: packing leaves the zip, unpacking fills the staging
 * folder, and the conversion reads from there. The windows run modally through runToEnd, which
 * gathers the text of error windows in shownError. That string grows from one window to the next,
 * so a test that runs several clears it in between.
 */
#include "CDatabaseArchive.h"
#include "CErrorLog.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CTableContent.h"
#include "../DosFiles.h"
#include "ModalDriver.h"
#include "OrganisationDbTest.h"
#include "TFArchivacia.h"
#include "TProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

namespace {

// The archive and conversion windows on an organisation database, driven as the main window drives them.
class ProgressWindow : public OrganisationDbTest {
protected:
    // One row in each of two tables is enough: a later count of 1, or the name "Mestský" still in
    // place, shows that a stopped conversion emptied and replaced nothing.
    void fillOrganisation() override
    {
        insert("Cintorin", {{"ID", 1}, {"Cislo", 7}, {"Nazov", "Mestský"}});
        insert("Zosnuly", {{"ID", 1}, {"Priezvisko", "Nováková"}, {"HroboveMiestoID", 1}});
    }
    QString staging() const { return home.filePath(QStringLiteral("Database2")); }
    TFArchivacia::Database database() const
    {
        // The values 12345678 and 12345678.add come back as arguments of the Windows conversion,
        // so the two places have to be changed together.
        return {dm.connectionTarget(), {}, QStringLiteral("12345678"), QStringLiteral("12345678.add")};
    }
    // Runs a window modally; its own worker closes it.
    template <class Window>
    void runToEnd(Window &w)
    {
        // The driver is set up before exec() because exec() blocks until the window closes. The
        // empty step only lets the window appear; the second step deals with an error window, if
        // one comes.
        ModalDriver driver;
        driver.then(Window::staticMetaObject.className(), [](QWidget *) {});
        driver.then("TFErrorMsg", [this](QWidget *error) {
            // The texts of all labels are joined, so a test can look for the message and for its
            // number without knowing which label holds which.
            for (QLabel *l : error->findChildren<QLabel *>())
                shownError += l->text() + QLatin1Char('\n');
            error->close();
        });
        w.exec();
    }
    TDMDefault &dm = addDataModule();
    QTemporaryDir out;
    QString shownError;
};

TEST_P(ProgressWindow, ArchiveWindowThenConversionWindowRestoreTheDatabase)
{
    // The archive window is handed just a folder, so the name of the zip has to be set here before
    // start(). The same global gives the name again when the file is looked up below.
    CGlobalVar::instance().setZalohaZipFileName(QStringLiteral("ZalKLV123456781201_01_01_2026_10_00_00.zip"));
    TFArchivacia pack(database(), staging());
    // For packing, the second argument is the target folder with its closing slash; for unpacking,
    // further down, it is the path of the zip itself.
    pack.start(TFArchivacia::createZipArchive(), out.path() + QLatin1Char('/'));
    runToEnd(pack);
    ASSERT_TRUE(pack.succeeded()) << shownError.toStdString();
    EXPECT_EQ(pack.Label2->text(), "Archivácia");
    EXPECT_TRUE(pack.lblFile->text().startsWith("Balenie: ")) << pack.lblFile->text().toStdString();
    EXPECT_EQ(pack.ProgressBar2->value(), 100);
    const QString zip = out.filePath(CGlobalVar::instance().getZalohaZipFileName());
    ASSERT_TRUE(QFileInfo::exists(zip));
    // Packing has removed its staging folder, so what the conversion finds there later can only
    // come from the unpacking.
    EXPECT_FALSE(QFileInfo::exists(staging()));

    // The rows are taken before the table is emptied. Without the DELETE, a conversion that did
    // nothing would pass the comparison at the end.
    const QStringList before = CTableContent::rows(db, *CDbSchema::organisationTable("Zosnuly"));
    run("DELETE FROM Zosnuly");
    TFArchivacia unpack(database(), staging());
    unpack.start(TFArchivacia::extractZipArchive(), zip);
    runToEnd(unpack);
    ASSERT_TRUE(unpack.succeeded()) << shownError.toStdString();
    EXPECT_EQ(unpack.Label2->text(), "Aktualizácia");
    EXPECT_TRUE(unpack.lblFile->text().startsWith("Extracting: ")) << unpack.lblFile->text().toStdString();

    TProgress convert(dm.connectionTarget());
    // The third argument chooses the mode: -1 gives the Windows conversion and -5 the DOS one, as
    // their captions show, while 3 converts nothing.
    convert.setFilePathArchivTableIndex(staging(), QStringLiteral("12345678"), -1, QStringLiteral("12345678.add"));
    runToEnd(convert);
    EXPECT_TRUE(convert.succeeded()) << shownError.toStdString();
    EXPECT_EQ(convert.Label2->text(), "Aktualizácia-Win");
    EXPECT_EQ(convert.ProgressBar1->maximum(), 9);
    EXPECT_EQ(convert.ProgressBar1->value(), 9);
    EXPECT_EQ(CTableContent::rows(db, *CDbSchema::organisationTable("Zosnuly")), before);
    // Pictures are saved only when the environment variable names a folder. The label and bars are
    // changed for them after the last check, so the invented values cannot affect the result.
    if (const QByteArray shot = qgetenv("KOLVARY_SCREENSHOT_DIR"); !shot.isEmpty()) {
        convert.Label1->setText(QStringLiteral("Zosnuly"));
        convert.ProgressBar1->setValue(8);
        convert.ProgressBar2->setValue(20000);
        convert.grab().save(QString::fromLocal8Bit(shot) + "/progress.png");
        pack.grab().save(QString::fromLocal8Bit(shot) + "/archive.png");
    }
}

TEST_P(ProgressWindow, AFailedConversionShowsMessageEightAndEndsWithAFullBar)
{
    // Nothing unpacked: the first required table is missing, nothing is emptied.
    QDir().mkpath(staging() + "/12345678");
    TProgress convert(dm.connectionTarget());
    convert.setFilePathArchivTableIndex(staging(), QStringLiteral("12345678"), -1, QStringLiteral("12345678.add"));
    runToEnd(convert);
    EXPECT_FALSE(convert.succeeded());
    EXPECT_TRUE(shownError.contains("Nedalo sa nájst súbor:Cintorin")) << shownError.toStdString();
    EXPECT_TRUE(shownError.contains("008")) << shownError.toStdString();
    // The bar is full after a failure too, so its value does not tell success from failure;
    // succeeded() does.
    EXPECT_EQ(convert.ProgressBar1->value(), convert.ProgressBar1->maximum());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Zosnuly").toInt(), 1);

    // The DOS mode names the first missing file with a space after the colon.
    shownError.clear();
    TProgress dos(dm.connectionTarget());
    // The DOS mode is given the folder that holds the files directly, with the name and the last
    // argument left empty.
    dos.setFilePathArchivTableIndex(out.path(), {}, -5, {});
    runToEnd(dos);
    EXPECT_EQ(dos.Label2->text(), "Aktualizácia-DOS");
    EXPECT_TRUE(shownError.contains("Nedalo sa nájst súbor: CINTORIN.DBF")) << shownError.toStdString();
    EXPECT_EQ(dos.ProgressBar1->value(), 7);

    // Any other mode converts nothing and closes.
    shownError.clear();
    TProgress none(dm.connectionTarget());
    none.setFilePathArchivTableIndex(out.path(), {}, 3, {});
    runToEnd(none);
    // Success here means that nothing failed, not that data were converted: the mode is unknown,
    // no message appears and the Cintorin row stays.
    EXPECT_TRUE(none.succeeded());
    EXPECT_TRUE(shownError.isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cintorin").toInt(), 1);
}

// A clerk editing a record keeps the conversion from replacing the data: the window shows the numbered
// message of a record in use, logs no failure and leaves the tables as they were.
TEST_P(ProgressWindow, AConversionWhileAClerkEditsShowsTheMessageOfARecordInUse)
{
    // The lock belongs to another user's session and covers the Zosnuly record with ID 1, the one
    // the fixture inserted. Without it the conversion would have nothing to stop it.
    ASSERT_TRUE(otherUser().lockRecords(1, QStringLiteral("Zosnuly")));
    DosFiles files;
    // The files are really written, so a missing file cannot be the reason for stopping. They
    // carry "Nový", so finding "Mestský" afterwards proves that the old data were kept.
    files.cintorin = {{{"CISLO", "2"}, {"NAZOV", "Nový"}}};
    files.write(out.path());
    TProgress dos(dm.connectionTarget());
    dos.setFilePathArchivTableIndex(out.path(), {}, -5, {});
    runToEnd(dos);
    EXPECT_FALSE(dos.succeeded());
    EXPECT_TRUE(shownError.contains(CErrorText::instance().getErrorMsg(53))) << shownError.toStdString();
    EXPECT_TRUE(shownError.contains("53")) << shownError.toStdString();
    EXPECT_FALSE(shownError.contains("008")) << shownError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(CErrorLog::fileName()));
    EXPECT_EQ(dos.ProgressBar1->value(), 7);
    EXPECT_EQ(scalar("SELECT Nazov FROM Cintorin").toString(), "Mestský");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Zosnuly").toInt(), 1);
}

// The tests run once for each engine listed here; without this line their bodies would not run at
// all.
INSTANTIATE_TEST_SUITE_P(Engines, ProgressWindow, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
