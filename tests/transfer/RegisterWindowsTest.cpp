/*
 * Drives the register windows end to end: DOS table files or inserted rows go in, and the tests
 * read back what the windows' list models show. writeRegisterFiles makes the two DBF files and
 * saves their paths in the ini file, so it has to run before a window that imports them is opened.
 * Tests that check only sorting insert rows directly and never show the window. For modal windows
 * a ModalDriver is given its handlers first, because the call that opens the window does not
 * return until it is closed. HeldImport lets a test decide when an import ends.
 */
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "DbfFixture.h"
#include "EventWait.h"
#include "ModalDriver.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TFImportBase.h"
#include "TFImportZEO.h"
#include "TFImportzEOProperties.h"
#include "TFUdajeDOS.h"
#include "OrganisationDbTest.h"

#include <QApplication>
#include <QDir>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QLabel>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QSemaphore>

namespace {

class RegisterWindows : public OrganisationDbTest {
protected:
    void fillOrganisation() override { ASSERT_TRUE(home.installShipped("CSV/ErroTextRiesenie.csv")); }
    void writeRegisterFiles()
    {
        const QList<DbfField> common{{"RC1", 'C', 6},      {"RC2", 'C', 4},      {"MENO", 'C', 15},  {"PRIEZV", 'C', 20},
                                     {"TITUL", 'C', 10},   {"RODENY", 'C', 20},  {"MIESTONAR", 'C', 20},
                                     {"DATNAR", 'D', 8},   {"NAZULICA", 'C', 25}, {"CISDOMU", 'C', 5},
                                     {"CISORIEN", 'C', 8}, {"OBEC", 'C', 20},    {"PSC", 'C', 6}};
        // Both files share the 13 common columns and add their own at the end, so a PELMO row
        // needs 14 values and an RZOMR row 15, in column order. Dates are written as yyyyMMdd.
        QList<DbfField> pelmo = common, rzomr = common;
        pelmo << DbfField{"COP", 'C', 10};
        rzomr << DbfField{"DATUMR", 'D', 8} << DbfField{"MIESTOUMR", 'C', 30};
        writeDbf(data.path(), "PELMO",
                 makeDbf(pelmo, {{{"451212", "1234", "Ján", "Novák", "Ing.", "", "Senica", "19451212", "Hlavná", "12", "3",
                                   "Senica", "90501", "EA123456"}},
                                 {{"500101", "0001", "Eva", "Adamová", "", "Kmeťová", "Skalica", "19500101", "Dolná", "7", "",
                                   "Skalica", "90901", "EB1"}}}));
        writeDbf(data.path(), "RZOMR",
                 makeDbf(rzomr, {{{"300101", "0001", "Peter", "Kováč", "", "", "Nitra", "19300101", "Dolná", "7", "", "Nitra",
                                   "94901", "20000202", "Nemocnica"}}}));
        CIniFile ini(TFImportzEOProperties::iniFileName());
        ini.writeValue("Obyvatelia", data.filePath("PELMO.DBF"));
        ini.writeValue("Zomrely", data.filePath("RZOMR.DBF"));
        ini.save();
    }
    // Holds the DBF files and is deleted with the fixture, so the paths saved in the ini file are
    // good only while the test runs.
    QTemporaryDir data;
    TDMDefault &dm = addDataModule();
};

TEST_P(RegisterWindows, EmptyTablesAreImportedFromTheDosFilesWhenTheWindowOpens)
{
    writeRegisterFiles();
    TFUdajeDOS window(dm);
    window.show();
    // The row count alone is not enough: a modal window may still be up when both rows are there,
    // so the wait also asks that none is active.
    ASSERT_TRUE(waitUntil([&] { return window.adsqObyvatelia->rowCount() == 2 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(window.adsqZomrely->rowCount(), 1);
    // Novák is written first in the file, so Adamová in row 0 shows that the list starts out
    // ordered by name.
    EXPECT_EQ(window.adsqObyvatelia->data(window.adsqObyvatelia->index(0, 0)).toString(), "Adamová Eva");
    EXPECT_EQ(window.adsqObyvatelia->headerData(3, Qt::Horizontal).toString(), "Rodné číslo");
    // The file's 20000202 is shown as 02.02.2000.
    EXPECT_EQ(window.adsqZomrely->data(window.adsqZomrely->index(0, 6)).toString(), "02.02.2000");
    // A title click orders by that column: by birth number Novák (451212) comes before Adamová (500101).
    window.sortObyvatelia(3);
    EXPECT_EQ(window.adsqObyvatelia->data(window.adsqObyvatelia->index(0, 0)).toString(), "Novák Ján");
    window.PageControl->setCurrentIndex(1);
    window.grab().save(QDir::temp().filePath("i24b-udajedos.png"));
}

// The grids show dates as "dd.MM.yyyy" texts; a click on a date column's title must order the rows by
// the date, not by that text (which put a birth on 01.01.1950 before one on 12.12.1945).
TEST_P(RegisterWindows, DateColumnsSortByTheDate)
{
    // As text the order would be 01.01.1950, 03.05.1960, 12.12.1945, that is Adamová, Horná,
    // Novák; by date Novák comes first. The rows are also inserted in neither order.
    insert("tbEOObyvatelia", {{"RodCislo1", "500101"}, {"Priezvisko", "Adamová"}, {"Meno", "Eva"}, {"DatumNarod", QDate(1950, 1, 1)}});
    insert("tbEOObyvatelia", {{"RodCislo1", "451212"}, {"Priezvisko", "Novák"}, {"Meno", "Ján"}, {"DatumNarod", QDate(1945, 12, 12)}});
    insert("tbEOObyvatelia", {{"RodCislo1", "600503"}, {"Priezvisko", "Horná"}, {"Meno", "Anna"}, {"DatumNarod", QDate(1960, 5, 3)}});
    // The two deceased differ in both date columns: as text 02.02.2000 comes before 05.03.1999 and
    // 05.01.1931 before 10.02.1930, the reverse of the date order each time.
    insert("tbEOZomr", {{"RodCislo1", "300101"}, {"Priezvisko", "Kováč"}, {"Meno", "Peter"}, {"DatumNarod", QDate(1930, 2, 10)},
                        {"DatumUmrtia", QDate(2000, 2, 2)}});
    insert("tbEOZomr", {{"RodCislo1", "310101"}, {"Priezvisko", "Baláž"}, {"Meno", "Ján"}, {"DatumNarod", QDate(1931, 1, 5)},
                        {"DatumUmrtia", QDate(1999, 3, 5)}});
    TFUdajeDOS window(dm);
    auto names = [](QSqlQueryModel *m) {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 0)).toString();
        return out;
    };
    window.sortObyvatelia(4); // "Dátum narodenia"
    EXPECT_EQ(names(window.adsqObyvatelia), (QStringList{"Novák Ján", "Adamová Eva", "Horná Anna"}));
    EXPECT_EQ(window.adsqObyvatelia->data(window.adsqObyvatelia->index(0, 4)).toString(), "12.12.1945");
    window.sortZomrely(6); // "Dátum Úmrtia"
    EXPECT_EQ(names(window.adsqZomrely), (QStringList{"Baláž Ján", "Kováč Peter"}));
    window.sortZomrely(4); // "Dátum narodenia"
    EXPECT_EQ(names(window.adsqZomrely), (QStringList{"Kováč Peter", "Baláž Ján"}));
}

// Names sort in the Slovak alphabet, as the program's other lists do: Č after C, Ch after H.
TEST_P(RegisterWindows, NamesSortInSlovakOrder)
{
    // Counts up from 100001 in insertion order, so the expected list cannot come from the birth
    // numbers. Plain code point order would fail too: it puts Chalupa before Cvik and Čaplovič
    // after Zeman.
    int rc = 100000;
    for (const char *surname : {"Zeman", "Chalupa", "Čaplovič", "Hudec", "Cvik", "Dávid"})
        insert("tbEOObyvatelia", {{"RodCislo1", QString::number(++rc)}, {"Priezvisko", QString::fromUtf8(surname)}, {"Meno", "Ján"}});
    TFUdajeDOS window(dm);
    QStringList names;
    for (int r = 0; r < window.adsqObyvatelia->rowCount(); ++r)
        names << window.adsqObyvatelia->data(window.adsqObyvatelia->index(r, 0)).toString();
    EXPECT_EQ(names, (QStringList{"Cvik Ján", "Čaplovič Ján", "Dávid Ján", "Hudec Ján", "Chalupa Ján", "Zeman Ján"}));
}

TEST_P(RegisterWindows, MissingDosFilesShowMessage61AndKeepTheTables)
{
    // The row that has to survive: an import that emptied the table before finding its files
    // missing would leave a count of 0.
    SqlStatement("INSERT INTO tbEOZomr (RodCislo1, Priezvisko) VALUES ('111111', 'Starý')").exec(db);
    TFUdajeDOS window(dm);
    QStringList shown;
    ModalDriver driver;
    driver.then("TFErrorMsg", [&](QWidget *w) {
        shown << static_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    });
    window.aktualizacia1Click();
    // Stops the test here when no message came, since first() must not be called on an empty list.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains("61")) << shown.first().toStdString();
    EXPECT_EQ(window.adsqZomrely->rowCount(), 1);
}

TEST_P(RegisterWindows, TheImportWindowShowsItsStepAndClosesWhenDone)
{
    writeRegisterFiles();
    TFImportZEO window(dm);
    window.setPathToObyvateliaPathToZomr(data.path(), data.path());
    // Set by hand for the picture only; the import has to replace it, which the check for
    // "Zomrely" after exec() relies on.
    window.lblFile->setText("Obyvatelia");
    window.grab().save(QDir::temp().filePath("i24b-importzeo.png"));
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_TRUE(window.failure().isEmpty()) << window.failure().toStdString();
    EXPECT_EQ(window.lblFile->text(), "Zomrely");
    QSqlQuery q = SqlStatement("SELECT COUNT(*) FROM tbEOObyvatelia").exec(db);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

// An import that runs until the test lets it go, then fails; one never let go fails with a text of
// its own once the event wait's limit has passed.
class HeldImport : public TFImportBase {
public:
    // The semaphore is kept by reference, so it must outlive the window; the test declares it
    // first for that reason.
    HeldImport(TDMDefault &dm, QSemaphore &release) : TFImportBase(dm, QStringLiteral("Import"), nullptr)
    {
        // The job ignores the database and the progress callback. It blocks its thread, so it
        // relies on the window's event loop running elsewhere to release it.
        setJob([&release](QSqlDatabase, const std::function<void(const QString &)> &) {
            if (!release.tryAcquire(1, kEventWaitMs))
                throw CKolvaryException(QStringLiteral("the test never let the import go"));
            throw CKolvaryException(QStringLiteral("Import zlyhal."));
        });
    }
};

// Escape closed the window while its worker went on importing: the list behind it was read again
// before the import had ended, the program then stood still until it had, and a failure of the
// import was never shown. The window now stays until its worker has ended, and shows the failure.
TEST_P(RegisterWindows, TheImportWindowStaysOpenOnEscapeUntilItsWorkHasEnded)
{
    QSemaphore release;
    // Starts as false, so the test also fails if Escape is never sent.
    bool openAfterEscape = false;
    QStringList shown;
    HeldImport window(dm, release);
    ModalDriver driver;
    driver.then("TFImportBase", [&](QWidget *w) {
        auto *poll = new QTimer(w);
        const QDeadlineTimer limit(kEventWaitMs);
        // The timer fires after the handler has returned, so the handler's own locals are captured
        // by value; the test's variables live until exec() is over and may be references.
        QObject::connect(poll, &QTimer::timeout, w, [&, w, poll, limit] {
            if (window.Label_Import->text() != QLatin1String("Prebieha sa import")) {
                if (!limit.hasExpired())
                    return; // the worker has not started yet
                ADD_FAILURE() << "the window never told that the import runs";
                poll->stop();
                // Let go on this path too, so that the import ends and exec() can return.
                release.release();
                return;
            }
            // Stopped first, so that Escape is sent only once.
            poll->stop();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &escape);
            // sendEvent delivers at once, so this sees what Escape did. It must be read before the
            // release, after which the window may close by itself.
            openAfterEscape = w->isVisible();
            release.release();
        });
        poll->start(10);
    });
    driver.then("TFErrorMsg", [&](QWidget *w) {
        shown << static_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    });
    // Runs the event loop in which both handlers act; the released job then throws, which makes
    // the result Rejected.
    EXPECT_EQ(window.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(window.failure(), QStringLiteral("Import zlyhal."));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QStringLiteral("Import zlyhal."))) << shown.first().toStdString();
}

KOLVARY_BOTH_ENGINES(RegisterWindows);

} // namespace
