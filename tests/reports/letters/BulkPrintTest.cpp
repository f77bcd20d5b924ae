/*
 * Checks the bulk print, which makes one letter for each listed contract, to files or to a
 * printer. CHromadnaTlac is driven in a fixed order: otvor() loads the list, skontroluj() returns
 * a refusal or nothing, and krok() handles one contract per call until it returns false. hotovo(),
 * subory() and chyby() then tell the count, the file names and the errors. The window tests store
 * their settings in home first, because TFHromadnaTlac takes them from there, and steer its modal
 * exec() with zero-interval timers that run between the steps.
 */
#include "../ClerkBehindProxy.h"
#include "CHromadnaTlac.h"
#include "CRtfReader.h"
#include "CSampleTown.h"
#include "OrganisationDbTest.h"
#include "TFHromadnaTlac.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Contracts (the database keeps the contract list), each with its tenant, first period and one place.
class BulkPrint : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        // These values return in the expected letters: the cemetery as "Sever" and the type J as
        // "Jednohrob".
        insert("tbOrganizacia", {{"ID", 1}, {"Obec", u"Kolváry"_s}, {"Ulica", u"Hlavná"_s}, {"SupisneCislo", 1}, {"PSC", "90001"}});
        insert("Cintorin", {{"ID", 1}, {"Cislo", 1}, {"Nazov", u"Sever"_s}});
        insert("TypHrobov", {{"ID", 1}, {"Typ", "J"}, {"Popis", "Jednohrob"}});
        insert("TypHrobov", {{"ID", 2}, {"Typ", "D"}, {"Popis", "Dvojhrob"}});
        // The letter: every kind of tag the single print fills.
        SqlStatement(u"UPDATE tbEditedFormular SET rtf = ? WHERE groupf = 1 AND selected = ?"_s,
                     {u"<p>Zmluva #zmluvaCislo#|#organizaciaNajom#|#suma#|#prenajod#|#zmlod#|#nazovCintorina#</p><p>#hroboveMiesta#</p>"_s, true})
            .exec(db);
    }

    // Makes contracts with ids 1 to count. Without cislo the number is built from the id, so
    // contract 17 is "Z17-2024". The ids start at 1 on every call, so a second call in one test
    // would repeat them.
    void contracts(int count, const std::function<QString(int)> &cislo = {})
    {
        SqlScript s;
        for (int i = 1; i <= count; ++i) {
            const QString c = cislo ? cislo(i) : u"Z%1-2024"_s.arg(i);
            s << SqlStatement(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) VALUES (?, ?, ?)"_s, {i, u"Nájomca %1"_s.arg(i), u"Nitra"_s});
            // LehotaID points at the period inserted next: contract 17 has period 1017.
            s << SqlStatement(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (?, ?, ?, ?, ?)"_s,
                              {i, c, i, 1000 + i, QDate(2010, 1, 1)});
            // Ten years at 10 a year make the 100 in Predpis, which the letter shows as "100 Eur".
            s << SqlStatement(u"INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, PoplatokNaRok, Predpis) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                              {1000 + i, i, QDate(2010, 1, 1), QDate(2019, 12, 31), QDate(2010, 1, 1), 10, 100});
            // The grave number equals the contract's id, so a letter that lists another contract's
            // grave can be told by its number.
            s << SqlStatement(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
                              "VALUES (?, 1, 'A', '1', ?, 'J', ?)"_s,
                              {i, i, i});
        }
        runScript(s);
    }
};

// The time stamp for 14:05:09 on 3 February 2026 is 09 02 14 03 02 2026 run together. Minutes are
// not in it, so equal stamps can come from different moments, and the contract number has to tell
// the files apart.
TEST(BulkPrintNames, FileNamesAndSafeNumbers)
{
    // Seconds, month, hours, day, month, year.
    EXPECT_EQ(CHromadnaTlac::menoSuboru(QDateTime(QDate(2026, 2, 3), QTime(14, 5, 9)), u"17"_s), u"09021403022026ZmluvaC17.rtf"_s);
    // Characters that cannot stand in a file name become "-" and leave the number safe. Two dots
    // in a row, a blank number and control characters are not safe, and cisloVSubore() returns
    // them unchanged, so bezpecneCislo() has to be asked before its result is used as a name.
    const struct {
        const char *cislo;
        bool safe;
        const char *inName;
    } cases[] = {{"17", true, "17"},
                 {"Z-17.2024", true, "Z-17.2024"},
                 {"č. 5 (2010)", true, "č. 5 (2010)"},
                 {"1/2006", true, "1-2006"},
                 {"1\\2010", true, "1-2010"},
                 {"a:b*c?d\"e<f>g|h", true, "a-b-c-d-e-f-g-h"},
                 {"/", true, "-"},
                 {"..", false, ".."},
                 {"a..b", false, "a..b"},
                 {"", false, ""},
                 {"  ", false, "  "},
                 {"a\tb", false, "a\tb"},
                 {"a\nb", false, "a\nb"}};
    for (const auto &c : cases) {
        EXPECT_EQ(CHromadnaTlac::bezpecneCislo(QString::fromUtf8(c.cislo)), c.safe) << c.cislo;
        EXPECT_EQ(CHromadnaTlac::cisloVSubore(QString::fromUtf8(c.cislo)), QString::fromUtf8(c.inName)) << c.cislo;
    }
    EXPECT_EQ(CHromadnaTlac::menoSuboru(QDateTime(QDate(2026, 2, 3), QTime(14, 5, 9)), u"1/2006"_s),
              u"09021403022026ZmluvaC1-2006.rtf"_s);
}

// 500 contracts give 500 files with unique, safe names, each letter with all its tags filled.
TEST_P(BulkPrint, FiveHundredContractsToFiles)
{
    contracts(500);
    QTemporaryDir out;
    CHromadnaTlac run(db, home.path());
    // Loads the contract list; pocet() is its length.
    run.otvor();
    ASSERT_EQ(run.pocet(), 500);
    // The first value asks for files instead of the printer and the second is the folder they go
    // to.
    const CHromadnaTlac::Nastavenia n{true, out.path(), false};
    ASSERT_FALSE(run.skontroluj(n).has_value());
    // All in one second: the numbers keep the names apart.
    const QDateTime second(QDate(2026, 2, 3), QTime(14, 5, 9));
    // The body is empty because krok() does the work: it handles one contract and returns false
    // when none is left.
    while (run.krok(n, {}, second)) {
    }
    EXPECT_EQ(run.hotovo(), 500);
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 500);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), 500);
    EXPECT_TRUE(files.contains(u"09021403022026ZmluvaCZ17-2024.rtf"_s));
    EXPECT_TRUE(run.chyby().isEmpty());
    // Contract 17 stands for the rest: its number, tenant and grave all carry 17, so a value from
    // a neighbouring contract would show.
    QFile f(out.filePath(u"09021403022026ZmluvaCZ17-2024.rtf"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument doc;
    // Latin-1 turns each byte into one character, so the reader gets the file's bytes unaltered.
    CRtfReader::read(QString::fromLatin1(f.readAll()), doc);
    const QString text = doc.toPlainText();
    // The bars in the template keep the values apart, so one comparison checks the order and
    // content of six tags at once.
    EXPECT_TRUE(text.startsWith(u"Zmluva Z17-2024|Nájomca 17|100 Eur|01.01.2010|01.01.2010|Sever\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\nSever              \tA              \t1           \t17            \tJednohrob     "_s)) << text.toStdString();
    // A tag that was not filled would leave its "#" in the text.
    EXPECT_FALSE(text.contains(u"#"_s));

    // A second run in the same second writes beside the first, never over it.
    CHromadnaTlac again(db, home.path());
    again.otvor();
    ASSERT_FALSE(again.skontroluj(n).has_value());
    ASSERT_TRUE(again.krok(n, {}, second));
    // This run is a new object, so the taken name has to be noticed from the folder itself. The
    // suffix goes before the extension: "…Z1-2024.rtf" exists, so "…Z1-2024_2.rtf" is written.
    EXPECT_EQ(again.subory().value(0), u"09021403022026ZmluvaCZ1-2024_2.rtf"_s);
}

// A contract whose data cannot be read still gets its letter, with its own number and nothing of the
// contract before it.
TEST_P(BulkPrint, FailedReadNeverCarriesThePreviousContract)
{
    contracts(2);
    // The contract's own row stays, so it is still listed and its number is known, but its period
    // is gone and reading the data fails.
    SqlStatement(u"DELETE FROM Lehota WHERE ZmluvaID = 2"_s).exec(db);
    QTemporaryDir out;
    CHromadnaTlac run(db, home.path());
    run.otvor();
    const CHromadnaTlac::Nastavenia n{true, out.path(), false};
    ASSERT_FALSE(run.skontroluj(n).has_value());
    // No time is given here, so the file names depend on the clock. The test takes them from
    // subory() instead of spelling them out.
    while (run.krok(n)) {
    }
    ASSERT_EQ(run.subory().size(), 2);
    // The failure is noted and the run goes on: there are two files but one error, which starts
    // with the place it came from.
    ASSERT_EQ(run.chyby().size(), 1);
    EXPECT_TRUE(run.chyby()[0].startsWith(u" TTlacThread.najomnaZmluva2 - setParameter>> "_s));
    QFile f(out.filePath(run.subory()[1]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument doc;
    CRtfReader::read(QString::fromLatin1(f.readAll()), doc);
    // Five bars with nothing between them: the five values after the number are empty. Had the
    // first contract's data been kept, "Nájomca 1" would stand after the first bar.
    EXPECT_TRUE(doc.toPlainText().startsWith(u"Zmluva Z2-2024|||||\n"_s)) << doc.toPlainText().toStdString();
}

TEST_P(BulkPrint, UnsafeNumberEndsTheRunBeforeAnythingIsWritten)
{
    // The slashes in the other numbers are allowed, since they become dashes. The tab in the
    // fourth is not, and as three good contracts come before it, the check has to cover the whole
    // list before the first step.
    contracts(5, [](int i) { return i == 4 ? u"4\t2010"_s : u"%1/2010"_s.arg(i); });
    QTemporaryDir out;
    CHromadnaTlac run(db, home.path());
    run.otvor();
    const auto refusal = run.skontroluj({true, out.path(), false});
    ASSERT_TRUE(refusal.has_value());
    EXPECT_TRUE(refusal->contains(u"4\t2010"_s));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    // No default contract template: refused with its message.
    SqlStatement(u"UPDATE tbEditedFormular SET selected = ? WHERE groupf = 1"_s, {false}).exec(db);
    // The number with the tab is still in the list, yet the message is about the template, so that
    // is checked first. value_or() turns a missing refusal into an empty text, which fails the
    // comparison without an exception.
    EXPECT_EQ(run.skontroluj({true, out.path(), false}).value_or(QString()), u"Musíte mať predvolenú formulár Zmluvy?"_s);
}

// Numbers that map to one name ("1/2024" and "1-2024") share it through the "_2" rule.
TEST_P(BulkPrint, NumbersMappedToOneNameGetNumberedFiles)
{
    // All three numbers become "1-2024" in a file name. In list order the first file gets the
    // plain name, the second "_2" and the third "_3".
    contracts(3, [](int i) { return i == 1 ? u"1/2024"_s : i == 2 ? u"1-2024"_s : u"1:2024"_s; });
    QTemporaryDir out;
    CHromadnaTlac run(db, home.path());
    run.otvor();
    const CHromadnaTlac::Nastavenia n{true, out.path(), false};
    ASSERT_FALSE(run.skontroluj(n).has_value());
    const QDateTime second(QDate(2026, 2, 3), QTime(14, 5, 9));
    while (run.krok(n, {}, second)) {
    }
    EXPECT_EQ(run.subory(), (QStringList{u"09021403022026ZmluvaC1-2024.rtf"_s, u"09021403022026ZmluvaC1-2024_2.rtf"_s,
                                         u"09021403022026ZmluvaC1-2024_3.rtf"_s}));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 3);
}

// The sample village, whose contract numbers are all "N/YYYY": one file for each contract.
class BulkPrintSampleVillage : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        CSampleTown::fill(db, 20261213, CSampleTown::village(), {u"Lumenorovo"_s, u"99999999"_s, u"599999"_s});
    }
};

TEST_P(BulkPrintSampleVillage, SavingToFilesWritesOneFilePerContract)
{
    QTemporaryDir out;
    CHromadnaTlac run(db, home.path());
    run.otvor();
    ASSERT_EQ(run.pocet(), CSampleTown::village().contracts);
    const CHromadnaTlac::Nastavenia n{true, out.path(), false};
    ASSERT_EQ(run.skontroluj(n), std::nullopt);
    const QDateTime second(QDate(2026, 2, 3), QTime(14, 5, 9));
    while (run.krok(n, {}, second)) {
    }
    // The names are worked out again from the numbers in the database. Comparing sets finds
    // missing files as well as extra ones, and two contracts with the same number would show too,
    // as the second file would carry "_2".
    QSet<QString> expected;
    QSqlQuery numbers = SqlStatement(u"SELECT Cislo FROM Zmluva"_s).exec(db);
    while (numbers.next()) {
        const QString cislo = numbers.value(0).toString();
        // Makes sure the replacement below is really tried on each contract.
        ASSERT_TRUE(cislo.contains(u'/')) << cislo.toStdString();
        // replace() changes the string in place, so it works on a copy of the const number.
        expected.insert(u"09021403022026ZmluvaC"_s + QString(cislo).replace(u'/', u'-') + u".rtf"_s);
    }
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()), expected);
    EXPECT_EQ(files.size(), CSampleTown::village().contracts);
    EXPECT_TRUE(run.chyby().isEmpty()) << run.chyby().join(u'\n').toStdString();
}

// The window: "Tlač" runs the contracts one per step; "Pozastaviť" stops before the next one and the
// window closes with the count of those done.
TEST_P(BulkPrint, WindowStopsWhenAsked)
{
    contracts(40);
    QTemporaryDir out;
    // Stored before the window is made, so that it starts with saving to files already chosen.
    CHromadnaTlac::ulozNastavenia(home.path(), {true, out.path(), false});
    TFHromadnaTlac w(db, nullptr, home.path());
    // A failure the window reports fails the test.
    w.showFailure = [](const QString &text) { ADD_FAILURE() << text.toStdString(); };
    w.setudaje(u"NajomnaZmluva"_s, u"Zmluva"_s, {QString()}, u"FKolvary"_s);
    EXPECT_EQ(w.pocetLabel()->text(), u"Počet zostav:     40"_s);
    EXPECT_EQ(w.vytlaceneLabel()->text(), u"Vytlačené zostavy:     0"_s);
    EXPECT_TRUE(w.lenSuborBox()->isChecked());
    ASSERT_TRUE(w.tlacButton()->isEnabled());
    int steps = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer goes on firing until the window closes. steps is counted just after five
        // contracts are done, so the first such timeout asks for the stop and later ones do
        // nothing.
        if (w.logic()->hotovo() >= 5 && steps++ == 0)
            w.pozastavitClicked();
    });
    poll.start(0);
    // exec() blocks, so the start is queued beforehand and runs once the window's event loop is
    // going.
    QTimer::singleShot(0, &w, [&] { w.tlacClicked(); });
    w.exec();
    // Where exactly the run stops depends on how timer events and steps alternate, so the test
    // fixes a range and then requires the files and the label to agree with the count.
    const qsizetype done = w.logic()->hotovo();
    EXPECT_GE(done, 5);
    EXPECT_LT(done, 40);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), done);
    EXPECT_EQ(w.vytlaceneLabel()->text(), u"Vytlačené zostavy:     "_s + QString::number(done));
    EXPECT_FALSE(w.running());
}

// Printing: every contract's letter goes through the letter report to the chosen printer.
TEST_P(BulkPrint, WindowPrintsEachLetter)
{
    contracts(3);
    // The first value is false, so the letters go to the printer and no folder is needed.
    CHromadnaTlac::ulozNastavenia(home.path(), {false, QString(), false});
    // The letter report of the shipped files.
    QDir().mkpath(home.filePath(u"DefReporty"_s));
    // The letter report needs its template files in home, so they are copied from the source tree.
    for (const QString &f : QDir(QStringLiteral(KOLVARY_SOURCE_DIR "/data/DefReporty")).entryList(QDir::Files))
        QFile::copy(QStringLiteral(KOLVARY_SOURCE_DIR "/data/DefReporty/") + f, home.filePath(u"DefReporty/"_s + f));
    QTemporaryDir out;
    TFHromadnaTlac w(db, nullptr, home.path());
    w.showFailure = [](const QString &text) { ADD_FAILURE() << text.toStdString(); };
    // Takes the place of choosing a printer: output goes to a PDF file, so no printer is needed,
    // and true lets the run go on. The folder is declared before the window and therefore outlives
    // it.
    w.choosePrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(u"tlac.pdf"_s));
        return true;
    };
    w.setudaje(u"NajomnaZmluva"_s, u"Zmluva"_s, {QString()}, u"FKolvary"_s);
    QTimer::singleShot(0, &w, [&] { w.tlacClicked(); });
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_EQ(w.logic()->hotovo(), 3);
    // The size shows just that something was drawn; the number of letters is checked through
    // hotovo().
    EXPECT_GT(QFileInfo(out.filePath(u"tlac.pdf"_s)).size(), 1000);
}

// The window's run to files across a loss of the connection between two steps (events are handled
// between them): connected again by the next step, the run goes on on the new session and saves every
// contract's letter; still lost, the run ends with one message telling the failure, and no letter is
// made of a contract whose data could not be read.
TEST_P(BulkPrint, PostgresWindowRunAcrossALostConnection)
{
    // GTEST_SKIP() returns from the test, so nothing below runs on the other engine.
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    contracts(12);
    // Both passes use the same twelve contracts, but each has its own connection, folder and
    // window, so the first pass leaves no files that the second would count.
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "connected again" : "still lost");
        ClerkBehindProxy clerk(*testDb);
        ASSERT_TRUE(clerk.connected());
        QTemporaryDir out;
        CHromadnaTlac::ulozNastavenia(home.path(), {true, out.path(), false});
        // The window works on the clerk's connection and not on db, so the loss hits the run and
        // leaves the fixture's own connection alone.
        TFHromadnaTlac w(clerk.dm.getAdsConnection(), nullptr, home.path());
        QStringList failures, messages;
        w.showFailure = [&](const QString &text) { failures << text; };
        w.setudaje(u"NajomnaZmluva"_s, u"Zmluva"_s, {QString()}, u"FKolvary"_s);
        bool lost = false;
        QTimer between;
        // A timer also fires inside the event loop of a message opened over the run. That is how
        // such a message can be closed here; left open, it would keep exec() from returning.
        QObject::connect(&between, &QTimer::timeout, [&] {
            // Any other window over the run is a message; it is noted and closed.
            if (QWidget *m = QApplication::activeModalWidget(); m && m != &w) {
                messages << QString::fromLatin1(m->metaObject()->className());
                m->close();
            }
            // Three of twelve letters are done by then, so the loss falls in the middle of a run
            // with work left.
            if (!lost && w.logic()->hotovo() >= 3) {
                // Set before the connection is dropped, so that a timeout handled during lose() or
                // reconnect() cannot start the loss again.
                lost = true;
                EXPECT_TRUE(clerk.lose());
                // Connecting again in the same handler means that no step can run between the loss
                // and the new session.
                if (back)
                    EXPECT_TRUE(clerk.reconnect()) << clerk.dm.lastConnectError().toStdString();
            }
        });
        between.start(0);
        QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.tlacButton(), Qt::LeftButton); });
        w.exec();
        between.stop();
        EXPECT_TRUE(lost);
        EXPECT_FALSE(w.running());
        EXPECT_EQ(messages, QStringList());
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        if (back) {
            EXPECT_EQ(failures, QStringList());
            EXPECT_EQ(w.logic()->hotovo(), 12);
            EXPECT_EQ(files.size(), 12);
            EXPECT_TRUE(w.logic()->chyby().isEmpty()) << w.logic()->chyby().join(u'\n').toStdString();
        } else {
            // One message and not one for each remaining contract: the run has to end at the first
            // failure of this kind.
            EXPECT_EQ(failures.size(), 1) << failures.join(u'\n').toStdString();
            // The contract that was interrupted leaves no file and is not counted, so the two
            // numbers agree.
            EXPECT_EQ(files.size(), w.logic()->hotovo());
            EXPECT_LT(files.size(), 12);
            // A lost connection is reported through showFailure and not listed as a contract's
            // error, unlike the missing period in FailedReadNeverCarriesThePreviousContract.
            EXPECT_TRUE(w.logic()->chyby().isEmpty()) << w.logic()->chyby().join(u'\n').toStdString();
        }
    }
}

// No contracts are inserted, so the first step already finds nothing to do. The window has to
// close as accepted, as after a full run.
TEST_P(BulkPrint, EmptyListEndsAtOnce)
{
    QTemporaryDir out;
    CHromadnaTlac::ulozNastavenia(home.path(), {true, out.path(), true});
    TFHromadnaTlac w(db, nullptr, home.path());
    w.setudaje(u"NajomnaZmluva"_s, u"Zmluva"_s, {QString()}, u"FKolvary"_s);
    EXPECT_EQ(w.pocetLabel()->text(), u"Počet zostav:     0"_s);
    QTimer::singleShot(0, &w, [&] { w.tlacClicked(); });
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    // The third setting was stored as true and has to be so after the run as well.
    EXPECT_TRUE(CHromadnaTlac::nacitajNastavenia(home.path()).zosnulym);
}

// TEST_P cases run for the values of an instantiation, so both fixtures need their line. The test
// of the lost connection skips itself on SQLite.
KOLVARY_BOTH_ENGINES(BulkPrint);
KOLVARY_BOTH_ENGINES(BulkPrintSampleVillage);

} // namespace
