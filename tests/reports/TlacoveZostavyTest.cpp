/*
 * Checks how the print logic turns an indicator and the user's choices into a refined indicator, a
 * template file and a prepared run. The flow under test is setParametre(), then changes to
 * choices(), then prepare(), whose Run is a report, a letter or a message that refuses. The first
 * fixture works on a temporary folder without a database, the second on a filled organisation, and
 * its last test presses the window's own button. State is shared through files under home: INI
 * holds the remembered dates, DefReporty the shipped templates and Reporty the working copies. A
 * test therefore writes those files before the logic reads them.
 */
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CTlacoveZostavy.h"
#include "ReportOrganisation.h"
#include "TFTlacoveZostavy.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Z = CTlacoveZostavy;

namespace {

// The day is fixed because incomplete dates are filled up from it: "5" becomes 05.06.2024 whatever
// day the tests run on.
const QDate kToday(2024, 6, 15);

// Needs no database: what is checked here depends on files in home and on values set in the
// choices. Each test gets its own fixture object and so its own empty folder.
class PrintWindowLogic : public ::testing::Test {
protected:
    // FastReport.ini names a template for NezaplatPoplatky and Stav, DezurReport.ini for
    // NezaplatPoplatky alone. TypHrobov is in neither, and the template test relies on that. The
    // .json files hold a plain word, because the tests compare their bytes and do not lay them
    // out.
    void SetUp() override
    {
        QDir().mkpath(home.filePath(u"DefReporty"_s));
        QDir().mkpath(home.filePath(u"INI"_s));
        write(u"DefReporty/FastReport.ini"_s, "[NezaplatPoplatky]\r\nNezaplatPoplatky=N.json\r\n[Stav]\r\nStav=S.json\r\n");
        write(u"DefReporty/DezurReport.ini"_s, "[NezaplatPoplatky]\r\nNezaplatPoplatky=N.json\r\n");
        write(u"DefReporty/N.json"_s, "shipped");
        write(u"DefReporty/S.json"_s, "stav");
    }
    // WriteOnly truncates, so writing a path again replaces the whole file. The QFile closes when
    // it leaves scope, which puts the bytes on disk before the logic reads them. A failed ASSERT
    // leaves this helper but not the test that called it.
    void write(const QString &rel, const QByteArray &bytes)
    {
        QFile f(home.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives "<missing>", so a failed comparison tells it apart from a
    // file that is there but empty.
    QByteArray read(const QString &rel)
    {
        QFile f(home.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // setParametre() runs in here, so a test that expects remembered dates has to write
    // INI/Tlac_Date.ini before calling make(). The dataset is passed just by the contract test,
    // where it holds the periods.
    Z make(const QString &indicator, std::optional<CReportDataset> ds = std::nullopt)
    {
        Z z(home.path());
        z.setParametre(indicator, u"Titulok"_s, {QString()}, std::move(ds));
        return z;
    }
    // The folder and its contents are removed when the fixture is destroyed.
    QTemporaryDir home;
};

} // namespace

TEST_F(PrintWindowLogic, EachIndicatorGetsItsPageWithTheRememberedDates)
{
    // Some keys are left out on purpose for the checks below: PrehladPopl has the start of its
    // first interval and the end of its second, and KoniecPlatnostPrenajmu has no end.
    write(u"INI/Tlac_Date.ini"_s, "[ZosnulyByDate]\r\nod=01.01.2020\r\ndo=31.12.2020\r\n"
                                  "[PrehladPopl]\r\nvystavenia_od=1.1.2001\r\nsplatnosti_do=2.2.2002\r\n"
                                  "[KoniecPlatnostPrenajmu]\r\nod=03.03.2003\r\n"
                                  "[DTP_VypZauc]\r\nvalue=15.02.2021\r\n[CmBVypZaucNaItmInd]\r\nvalue=1\r\n");
    // A page of -1 means the indicator has nothing to choose. Page 4 is not in the table because
    // it depends on the number of contract periods, which ContractPeriodsMakeTheAmendmentTree
    // covers.
    const struct {
        const char *indicator;
        int page;
    } pages[] = {{"ZosnulyByDate", 0}, {"PrehladZosnulych", 0}, {"PrehladPopl", 1}, {"PlatZadanomTerm", 1},
                 {"ObsadHrobovMiesta", 2}, {"KoniecPlatnostPrenajmu", 3}, {"VypocetZauctovanie", 5}, {"Stav", 6},
                 {"NezaplatPoplatky", -1}, {"UkonceneZmluvy", -1}, {"TypHrobov", -1}, {"Vypoved", -1}};
    for (const auto &p : pages)
        EXPECT_EQ(make(QString::fromLatin1(p.indicator)).choices().page, p.page) << p.indicator;

    Z zos = make(u"ZosnulyByDate"_s);
    EXPECT_EQ(zos.choices().p0From, u"01.01.2020"_s);
    EXPECT_EQ(zos.choices().p0To, u"31.12.2020"_s);
    EXPECT_EQ(zos.choices().p0DateCaption, u"Interval dátumu umrtia"_s);
    EXPECT_FALSE(zos.choices().p0ChecksVisible);
    const Z popl = make(u"PrehladPopl"_s);
    EXPECT_EQ(popl.choices().p1From, u"1.1.2001"_s); // as stored
    // The file has no end for the first interval, so the field stays empty and is not filled from
    // the second interval. Comparing with QString() accepts a null as well as an empty string.
    EXPECT_EQ(popl.choices().p1To, QString());
    EXPECT_EQ(popl.choices().p1To2, u"2.2.2002"_s);
    EXPECT_TRUE(popl.choices().p1SecondVisible);
    EXPECT_FALSE(make(u"PlatZadanomTerm"_s).choices().p1SecondVisible);
    EXPECT_EQ(make(u"KoniecPlatnostPrenajmu"_s).choices().p3From, u"03.03.2003"_s);
    const Z vyp = make(u"VypocetZauctovanie"_s);
    // This date is held as a QDate, so the stored 15.02.2021 has to be parsed, while the interval
    // dates above stay text.
    EXPECT_EQ(vyp.choices().p5Date, QDate(2021, 2, 15));
    EXPECT_EQ(vyp.choices().p5Choice, 1);
    const Z prehlad = make(u"PrehladZosnulych"_s);
    EXPECT_TRUE(prehlad.choices().p0SortVisible);
    EXPECT_EQ(prehlad.choices().sortText, u"Hrobové miesto"_s);
}

TEST_F(PrintWindowLogic, ChoicesRefineTheIndicator)
{
    // The two boxes select the suffix: both give SoABezZmluvou, one gives SoZmluvou or BezZmluvou,
    // and neither leaves the indicator as it was.
    const struct {
        const char *indicator;
        bool so, bez;
        const char *refined;
    } cases[] = {
        {"PrehladZosnulych", true, true, "PrehladZosnulychSoABezZmluvou"},
        {"PrehladZosnulych", true, false, "PrehladZosnulychSoZmluvou"},
        {"PrehladZosnulych", false, true, "PrehladZosnulychBezZmluvou"},
        {"PrehladZosnulych", false, false, "PrehladZosnulych"},
        {"ObsadHrobovMiesta", true, true, "ObsadHrobovMiestaSoABezZmluvou"},
        {"ObsadHrobovMiesta", true, false, "ObsadHrobovMiestaSoZmluvou"},
        {"ObsadHrobovMiesta", false, true, "ObsadHrobovMiestaBezZmluvou"},
        {"ObsadHrobovMiesta", false, false, "ObsadHrobovMiesta"},
    };
    // A new object is made for each case, because with neither box ticked an earlier refinement
    // would stay in the indicator and spoil the plain cases.
    for (const auto &c : cases) {
        Z z = make(QString::fromLatin1(c.indicator));
        // PrehladZosnulych reads the p0 boxes and ObsadHrobovMiesta the p2 boxes. Setting both
        // pairs lets one loop serve both indicators.
        z.choices().p0SoZmluvou = z.choices().p2SoZmluvou = c.so;
        z.choices().p0BezZmluvy = z.choices().p2BezZmluvy = c.bez;
        z.upresniIndikator();
        EXPECT_EQ(z.iniFileIndicator(), QString::fromLatin1(c.refined)) << c.indicator << c.so << c.bez;
    }
    // Neither box after a refined run keeps the last refinement and refuses to run.
    Z z = make(u"PrehladZosnulych"_s);
    // No box is touched before this call, yet the result kept below is SoABezZmluvou, so both
    // boxes start ticked.
    z.upresniIndikator();
    z.choices().p0SoZmluvou = z.choices().p0BezZmluvy = false;
    z.upresniIndikator();
    EXPECT_EQ(z.iniFileIndicator(), u"PrehladZosnulychSoABezZmluvou"_s);
    // A default-constructed QSqlDatabase is not valid, so the expected message cannot depend on
    // rows read from a database.
    const Z::Run run = z.prepare(QSqlDatabase(), kToday);
    EXPECT_EQ(run.kind, Z::Run::Kind::Message);
    EXPECT_EQ(run.message.text, u"Nenašli sa údaje!"_s);
    EXPECT_EQ(run.message.code, u"???"_s);
}

// obnovTriedenie() rebuilds the list from the two boxes and then looks at the chosen text. A text
// still in the list stays, one that has dropped out is cleared, and a blank one becomes the first
// entry. So after the tenant's name is dropped it takes two calls to reach "Zmluva číslo": the
// first clears, the second fills.
TEST_F(PrintWindowLogic, SortChoicesFollowTheCheckBoxes)
{
    Z z = make(u"PrehladZosnulych"_s);
    // A reference into z, so what obnovTriedenie() changes is seen through c without asking again.
    auto &c = z.choices();
    c.sortText = u"Meno zosnulých"_s;
    // The other box stays ticked from the start, so this is the case of graves without a contract,
    // with the shortest non-empty list of three entries.
    c.p0SoZmluvou = false;
    z.obnovTriedenie();
    EXPECT_EQ(c.sortItems, (QStringList{u"Hrobové miesto"_s, u"Meno zosnulých"_s, u"Typ hrobu"_s}));
    EXPECT_EQ(c.sortText, u"Meno zosnulých"_s);
    c.p0SoZmluvou = true;
    c.p0BezZmluvy = false;
    c.sortText = u"Meno a priezvisko nájomníka"_s;
    z.obnovTriedenie();
    EXPECT_EQ(c.sortItems.size(), 5);
    EXPECT_EQ(c.sortText, u"Meno a priezvisko nájomníka"_s);
    c.p0BezZmluvy = true; // the tenant's name is not offered with both
    z.obnovTriedenie();
    EXPECT_EQ(c.sortItems.size(), 4);
    EXPECT_EQ(c.sortText, QString());
    z.obnovTriedenie(); // blank: the first entry
    EXPECT_EQ(c.sortText, u"Zmluva číslo"_s);
    // With neither box there is nothing to sort, so the list is emptied and not left at its last
    // state.
    c.p0SoZmluvou = c.p0BezZmluvy = false;
    z.obnovTriedenie();
    EXPECT_TRUE(c.sortItems.isEmpty());
}

// datumyPlatne() completes both texts in place from the given day and tells whether both are
// dates. "5" lacks month and year and becomes 05.06.2024; "7.6" lacks just the year and becomes
// 07.06.2024.
TEST_F(PrintWindowLogic, DatesAreCompletedRememberedOrRefused)
{
    QString from = u"5"_s, to = u"7,6"_s;
    // The comma is exchanged before the call, so datumyPlatne() sees "7.6".
    to.replace(u',', u'.');
    EXPECT_TRUE(Z::datumyPlatne(from, to, kToday));
    EXPECT_EQ(from, u"05.06.2024"_s);
    EXPECT_EQ(to, u"07.06.2024"_s);
    // The bad date stands first in some pairs and second in another, so both sides are checked.
    // 29.2.2023 has the right form but is no day, as 2023 is not a leap year.
    const struct {
        const char *from, *to;
    } bad[] = {{"", "01.01.2020"}, {"32.1.2020", "01.01.2020"}, {"1.1.2020", "abc"}, {"29.2.2023", "1.3.2023"}};
    for (const auto &b : bad) {
        // Fresh copies are needed, because the function takes its arguments by reference and may
        // rewrite them.
        QString f = QString::fromLatin1(b.from), t = QString::fromLatin1(b.to);
        EXPECT_FALSE(Z::datumyPlatne(f, t, kToday)) << b.from << " " << b.to;
    }
    // The message shows the given day as an example of the format and ends with a space after it.
    const Z::Message m = Z::datesMessage(kToday);
    EXPECT_EQ(m.code, u"06"_s);
    EXPECT_TRUE(m.text.endsWith(u"15.06.2024 "_s)) << qPrintable(m.text);
}

// templateFile() copies the shipped file to Reporty the first time it is asked and afterwards
// returns that copy untouched. The contents "shipped", "edited" and "newer" show which file was
// read: the edit survives a newer shipped file until restore() overwrites it.
TEST_F(PrintWindowLogic, WorkingCopyIsMadeOnceAndOnlyRestoreReplacesIt)
{
    Z z = make(u"NezaplatPoplatky"_s);
    const QString work = z.templateFile(u"NezaplatPoplatky"_s);
    EXPECT_EQ(work, home.filePath(u"Reporty/N.json"_s));
    EXPECT_EQ(read(u"Reporty/N.json"_s), QByteArray("shipped"));
    write(u"Reporty/N.json"_s, "edited");
    write(u"DefReporty/N.json"_s, "newer");
    EXPECT_EQ(z.templateFile(u"NezaplatPoplatky"_s), work);
    EXPECT_EQ(read(u"Reporty/N.json"_s), QByteArray("edited"));
    // restore() takes no name: it works on the indicator given to make(), while templateFile()
    // works on the one passed to it.
    z.restore();
    EXPECT_EQ(read(u"Reporty/N.json"_s), QByteArray("newer"));
    // Not named, or named but shipped nowhere: no template, so the empty page.
    EXPECT_EQ(z.templateFile(u"TypHrobov"_s), QString());
    // The shipped file has to go before the first request for Stav. Had a working copy been made
    // earlier, it would be found and the result would not be empty.
    QFile::remove(home.filePath(u"DefReporty/S.json"_s));
    EXPECT_EQ(z.templateFile(u"Stav"_s), QString());
    // A name that leaves the folder is no name.
    write(u"DefReporty/FastReport.ini"_s, "[TypHrobov]\r\nTypHrobov=../INI/x.json\r\n");
    EXPECT_EQ(z.templateFile(u"TypHrobov"_s), QString());
    // The FastReport.ini written just above replaced the whole file, so Stav has no entry any more
    // and restore() must throw. The end of the message names the place it was raised.
    Z stav = make(u"Stav"_s);
    try {
        stav.restore();
        ADD_FAILURE() << "restored without an entry";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().endsWith(u" >>TFTlacoveZostavy.Owerride1Click"_s)) << qPrintable(e.message());
    }
}

// The first period is the contract itself and each later one an amendment, so three rows give
// "Zmluva", "Dodatok_1" and "Dodatok_2". Choosing a node switches the indicator between contract
// and amendment, and back again.
TEST_F(PrintWindowLogic, ContractPeriodsMakeTheAmendmentTree)
{
    CReportDataset periods({u"ID"_s});
    for (int i = 1; i <= 3; ++i)
        periods.appendRow({i});
    Z z = make(u"NajomnaZmluva"_s, periods);
    EXPECT_EQ(z.choices().page, 4);
    EXPECT_EQ(z.choices().treeNodes, (QStringList{u"Zmluva"_s, u"Dodatok_1"_s, u"Dodatok_2"_s}));
    z.chooseTreeNode(u"Dodatok_2"_s);
    EXPECT_EQ(z.iniFileIndicator(), u"DodatokNajomZmluva"_s);
    z.chooseTreeNode(u"Zmluva"_s);
    EXPECT_EQ(z.iniFileIndicator(), u"NajomnaZmluva"_s);
    // One period means no amendments: the single node stays, but the page is -1 because there is
    // nothing to choose between.
    CReportDataset one({u"ID"_s});
    one.appendRow({1});
    const Z single = make(u"NajomnaZmluvaSoZosnulych"_s, one);
    EXPECT_EQ(single.choices().page, -1);
    EXPECT_EQ(single.choices().treeNodes, QStringList{u"Zmluva"_s});
}

// The arguments stand for above, below and zero. Three ticks and no tick both mean no restriction,
// so they give the same Vsetky.
TEST(PrintWindowBalance, CheckBoxesGiveTheCondition)
{
    using P = CSqlReports::StavPodmienka;
    const struct {
        bool g, l, z;
        P p;
    } cases[] = {{true, false, false, P::Preplatok},  {false, true, false, P::Dlh},
                 {false, false, true, P::Vyrovnane},  {true, true, true, P::Vsetky},
                 {false, false, false, P::Vsetky},    {true, true, false, P::DlhAleboPreplatok},
                 {true, false, true, P::PreplatokAleboNula}, {false, true, true, P::DlhAleboNula}};
    for (const auto &c : cases)
        EXPECT_EQ(Z::stavPodmienka(c.g, c.l, c.z), c.p) << c.g << c.l << c.z;
}

// The database and the home folder come from the base; the test parameter is the engine.
class PrintWindowRuns : public ReportOrganisation {};

// prepare() completes the dates, writes them back to the choices, stores them in the INI file and
// hands them to the report. With "1" as the start, 01.06.2024 is expected in the choices and in
// the file.
TEST_P(PrintWindowRuns, ValidDatesAreRememberedInvalidOnesRunNothing)
{
    Z z(home.path());
    z.setParametre(u"KoniecPlatnostPrenajmu"_s, u"Koniec"_s, {QString()});
    z.choices().p3From = u"1"_s;
    z.choices().p3To = u"30.6.2030"_s;
    const Z::Run ok = z.prepare(db, kToday);
    ASSERT_EQ(ok.kind, Z::Run::Kind::Report);
    EXPECT_EQ(z.choices().p3From, u"01.06.2024"_s);
    // Opened after prepare(), so it reads what that call stored.
    const CIniFile ini(Z::dateIniFile(home.path()));
    EXPECT_EQ(ini.readString(u"KoniecPlatnostPrenajmu"_s, u"od"_s), u"01.06.2024"_s);
    EXPECT_EQ(ini.readString(u"KoniecPlatnostPrenajmu"_s, u"do"_s), u"30.06.2030"_s);
    EXPECT_EQ(ok.data.variables.value(u"DtTo"_s), u"30.06.2030"_s);
    EXPECT_EQ(ok.data.variables.value(u"pata"_s), u"Vytvorené v programe Tramix-Lumenor"_s);

    // There is no month 13. The INI file must still hold the earlier start, so the dates have to
    // be checked before they are stored.
    z.choices().p3From = u"1.13.2024"_s;
    const Z::Run bad = z.prepare(db, kToday);
    EXPECT_EQ(bad.kind, Z::Run::Kind::Message);
    EXPECT_EQ(bad.message.code, u"06"_s);
    // Read through a new CIniFile, so the check does not rest on what the earlier object holds.
    EXPECT_EQ(CIniFile(Z::dateIniFile(home.path())).readString(u"KoniecPlatnostPrenajmu"_s, u"od"_s), u"01.06.2024"_s);
}

TEST_P(PrintWindowRuns, BalanceWithAllOrNoBoxesGivesTheSameRows)
{
    // Runs the whole preparation with the three boxes set alike and returns the row count of the
    // second dataset. It is the counterpart, on real rows, of the Vsetky cases in
    // PrintWindowBalance.
    const auto rows = [&](bool all) {
        Z z(home.path());
        z.setParametre(u"Stav"_s, u"Stav"_s, {QString()});
        z.choices().p6Above = z.choices().p6Below = z.choices().p6Zero = all;
        return z.prepare(db, kToday).data.dataset(1).rowCount();
    };
    EXPECT_EQ(rows(true), 2);
    EXPECT_EQ(rows(false), 2);
}

// One date serves two forms: 20 January 2015 reaches the report as "01.2015" and as "2015", while
// the INI file remembers the full day and the choice, so the window can offer them again.
TEST_P(PrintWindowRuns, AccountingByYearStillComputesAtTheMonthsEnd)
{
    Z z(home.path());
    z.setParametre(u"VypocetZauctovanie"_s, u"Výpočet zaúčtovanie"_s, {});
    z.choices().p5Date = QDate(2015, 1, 20);
    z.choices().p5Choice = 1;
    const Z::Run run = z.prepare(db, kToday);
    ASSERT_EQ(run.kind, Z::Run::Kind::Report);
    EXPECT_EQ(run.data.variables.value(u"DTP_VypZauc"_s), u"01.2015"_s);
    EXPECT_EQ(run.data.variables.value(u"DTP_VypZauc2"_s), u"2015"_s);
    const CIniFile ini(Z::dateIniFile(home.path()));
    EXPECT_EQ(ini.readValue(u"DTP_VypZauc"_s), u"20.01.2015"_s);
    EXPECT_EQ(ini.readValue(u"CmBVypZaucNaItmInd"_s), u"1"_s);
}

TEST_P(PrintWindowRuns, ContractWithoutDefaultTemplateIsRefused)
{
    Z z(home.path());
    // QStringList(20) is a list of twenty null strings, so the contract is prepared from blank
    // values.
    z.setParametre(u"NajomnaZmluva"_s, u"Nájomná zmluva"_s, QStringList(20));
    EXPECT_EQ(z.prepare(db, kToday).kind, Z::Run::Kind::Letter); // the shipped default
    // Takes the default mark from all forms of group 1. The same z is prepared again, so the
    // default form has to be looked up at each prepare() and not remembered from the first.
    SqlStatement(u"UPDATE tbEditedFormular SET selected = ? WHERE groupf = 1"_s, {false}).exec(db);
    const Z::Run run = z.prepare(db, kToday);
    EXPECT_EQ(run.kind, Z::Run::Kind::Message);
    EXPECT_EQ(run.message.text, u"Musíte mať predvolenú formulár Zmluvy?"_s);
    EXPECT_EQ(run.message.code, u"???"_s);
}

TEST_P(PrintWindowRuns, WindowShowsTheUnpaidFeesAndItsChoices)
{
    TFTlacoveZostavy w(db);
    // The logic is replaced before setParametre(), so that the parameters are set on the one that
    // works in the test's folder.
    w.logic() = CTlacoveZostavy(home.path());
    CTlacoveZostavy::Run shown;
    // Catches the prepared run in place of a preview. Both windows write to the same variable, so
    // it holds the latest run.
    w.showReport = [&](const CTlacoveZostavy::Run &r) { shown = r; };
    w.setParametre(u"NezaplatPoplatky"_s, u"Nezaplatené poplatky"_s, {QString()});
    EXPECT_EQ(w.windowTitle(), u"Tlač_Nezaplatené poplatky"_s);
    w.prehladButton()->click();
    ASSERT_EQ(shown.kind, Z::Run::Kind::Report);
    EXPECT_EQ(shown.indicator, u"NezaplatPoplatky"_s);
    EXPECT_EQ(shown.data.dataset(1).rowCount(), 1);
    EXPECT_TRUE(shown.templateFile.endsWith(u"Reporty/NezaplatPoplatky.json"_s));

    TFTlacoveZostavy deceased(db);
    deceased.logic() = CTlacoveZostavy(home.path());
    deceased.showReport = [&](const CTlacoveZostavy::Run &r) { shown = r; };
    deceased.setParametre(u"PrehladZosnulych"_s, u"Prehľad zosnulých"_s, {QString()});
    EXPECT_EQ(deceased.pages()->currentIndex(), 0);
    auto *sort = deceased.findChild<QComboBox *>(u"ComboBox_ZosnulyOrderBy"_s);
    ASSERT_TRUE(sort);
    EXPECT_EQ(sort->currentText(), u"Hrobové miesto"_s);
    deceased.prehladButton()->click();
    // The boxes were not touched, so their ticked start gives the refinement for both kinds, and
    // pressing the button has to apply it before the run.
    EXPECT_EQ(shown.indicator, u"PrehladZosnulychSoABezZmluvou"_s);
    EXPECT_EQ(shown.data.dataset(1).rowCount(), 3);
}

KOLVARY_BOTH_ENGINES(PrintWindowRuns);
