/*
 * Runs the list reports against the organisation data of the base fixture and compares what they
 * print. A test names a report by its indicator and sets its choices; prepare() turns them into a
 * run holding a template file and data. That run goes either through the page layout into a PDF,
 * whose text is searched for expected and unwanted words, or through the CSV writer, whose bytes
 * are compared exactly or searched per contract. The PDF cases show that filters and pages work,
 * while the CSV cases pin columns, row order and totals.
 */
#include "CReportCsvWriter.h"
#include "CReportLayout.h"
#include "CTlacoveZostavy.h"
#include "PdfText.h"
#include "ReportOrganisation.h"

#include <QBuffer>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Handed to prepare() as the current day, so expectations do not shift with the real calendar.
const QDate kToday(2024, 6, 15);

// One report with its choices. The words in present must occur in the PDF text and those in absent
// must not; the CSV tests leave both lists empty and compare the output themselves.
struct Case {
    const char *indicator;
    const char *caption;
    std::function<void(CTlacoveZostavy::Choices &)> choose;
    QStringList present;
    QStringList absent;
};

} // namespace

// Both outputs start from the same Run, so a difference between PDF and CSV comes from the layout
// or the writer and not from the data.
class ListReports : public ReportOrganisation {
protected:
    // The order matters: the indicator is set first, then the choices are changed, and
    // upresniIndikator() runs after that, so it sees the final choices. An empty choose leaves the
    // choices as setParametre() left them.
    CTlacoveZostavy::Run prepare(const Case &c)
    {
        CTlacoveZostavy z(home.path());
        z.setParametre(QString::fromLatin1(c.indicator), QString::fromUtf8(c.caption), {QString()});
        if (c.choose)
            c.choose(z.choices());
        z.upresniIndikator();
        return z.prepare(db, kToday);
    }
    // The PDF is named after run.indicator inside the temporary home, so two cases that end with
    // the same indicator use the same path; the text is therefore read before the next case runs.
    // pages becomes -1 when pdfinfo gives no page count.
    QString pdfText(const CTlacoveZostavy::Run &run, int *pages)
    {
        const CReportDocument doc = CReportLayout::layout(CReportTemplate::load(run.templateFile), run.data);
        const QString pdf = home.filePath(run.indicator + u".pdf"_s);
        doc.writePdf(pdf);
        *pages = PdfText::pageCount(pdf);
        return PdfText::text(pdf);
    }
    // Loads the same template as pdfText() but skips the layout, so the result has no page breaks
    // or page footers to allow for.
    QByteArray csv(const CTlacoveZostavy::Run &run)
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        CReportCsvWriter::write(CReportTemplate::load(run.templateFile), run.data, buf);
        return buf.data();
    }
};

TEST_P(ListReports, EveryListReportPrintsItsRows)
{
    // Sets three from/to pairs at once, so one helper serves reports that read different pairs.
    // The second p1 range is far wider than the ranges used in the cases, which leaves the narrow
    // pair as the one being tested. The inner lambda copies its strings, because it is called
    // after dates() has returned.
    const auto dates = [](QString from, QString to) {
        return [=](CTlacoveZostavy::Choices &c) {
            c.p0From = c.p1From = c.p3From = from;
            c.p0To = c.p1To = c.p3To = to;
            c.p1From2 = u"01.01.2000"_s;
            c.p1To2 = u"31.12.2030"_s;
        };
    };
    // Sets the with-contract and without-contract flags for both p0 and p2, so the overview of the
    // deceased and that of occupied places can share it.
    const auto so = [](bool so, bool bez) {
        return [=](CTlacoveZostavy::Choices &c) {
            c.p0SoZmluvou = c.p2SoZmluvou = so;
            c.p0BezZmluvy = c.p2BezZmluvy = bez;
        };
    };
    // The three flag combinations of ObsadHrobovMiesta check each other: 3 places with a contract
    // and 1 without must give 4 when both are chosen. Dates are entered as 1.1.2015 but expected
    // as 01.01.2015, so the cases also cover the reformatting. An empty absent list means that the
    // case filters nothing out.
    const Case cases[] = {
        {"ZosnulyByDate", "Zoznam zosnulých", dates(u"1.1.2015"_s, u"31.12.2015"_s),
         {u"Zoznam zosnulých"_s, u"Dátum úmrtia od 01.01.2015 do 31.12.2015"_s, u"Karol Novák"_s, u"Neznámy"_s, u"10.06.2015"_s},
         {u"Anna"_s}},
        {"PrehladZosnulych", "Prehľad zosnulých", so(true, false), {u"Anna"_s, u"Karol"_s, u"Eva Malá"_s, u"2/2015"_s},
         {u"Neznámy"_s}},
        {"PrehladZosnulych", "Prehľad zosnulých", so(false, true), {u"Neznámy"_s}, {u"Anna"_s, u"Karol"_s}},
        {"PrehladZosnulych", "Prehľad zosnulých", so(true, true), {u"Neznámy"_s, u"Anna"_s, u"1/2010"_s}, {}},
        {"ObsadHrobovMiesta", "Obsadené hrobové miesta", so(true, false),
         {u"1/2010"_s, u"A/1/2"_s, u"Ján Novák"_s, u"Hlavná"_s, u"Počet záznamov: 3"_s}, {u"3/2012"_s, u"A/1/3"_s}},
        {"ObsadHrobovMiesta", "Obsadené hrobové miesta", so(false, true), {u"Jednohrob"_s, u"Počet záznamov: 1"_s},
         {u"1/2010"_s}},
        {"ObsadHrobovMiesta", "Obsadené hrobové miesta", so(true, true), {u"A/1/3"_s, u"B/2/5"_s, u"Počet záznamov: 4"_s}, {}},
        {"KoniecPlatnostPrenajmu", "Koniec platnosti prenájmu k...", dates(u"1.4.2020"_s, u"30.4.2020"_s),
         {u"1/2010"_s, u"Ján Novák"_s, u"od 01.04.2020 do 30.04.2020"_s}, {u"2/2015"_s}},
        {"UkonceneZmluvy", "Ukončené zmluvy", {}, {u"3/2012"_s, u"01.01.2020"_s, u"Eva Malá"_s}, {u"1/2010"_s}},
        {"TypHrobov", "Typ hrobov", {}, {u"Jednohrob"_s, u"Dvojhrob"_s, u"301.26"_s, u"20.00"_s}, {}},
        {"VypocetZauctovanie", "Výpočet zaúčtovanie",
         [](CTlacoveZostavy::Choices &c) { c.p5Date = QDate(2024, 1, 20); c.p5Choice = 0; },
         {u"2/2015"_s, u"Eva Malá"_s, u"250.00"_s, u"Výpočet na 01.2024"_s}, {u"1/2010"_s}},
        {"PlatZadanomTerm", "Platby v zadanom termíne", dates(u"1.6.2010"_s, u"1.6.2010"_s),
         {u"Ján Novák"_s, u"Dvojhrob"_s, u"01.06.2010"_s, u"40.00"_s, u"100.00"_s}, {u"Eva Malá"_s, u"250.00"_s}},
        {"PrehladPopl", "Prehľad poplatkov", dates(u"1.1.2010"_s, u"31.12.2016"_s),
         {u"Ján Novák"_s, u"Eva Malá"_s, u"01.06.2010"_s, u"01.02.2015"_s}, {}},
        {"NezaplatPoplatky", "Nezaplatené poplatky", {},
         {u"Nezaplatené poplatky"_s, u"1/2010"_s, u"Ján Novák"_s, u"-60.00"_s, u"Jednohrob"_s, u"Dvojhrob"_s}, {u"Eva Malá"_s}},
        {"Stav", "Stav", [](CTlacoveZostavy::Choices &c) { c.p6Above = false; c.p6Below = false; c.p6Zero = true; },
         {u"2/2015"_s, u"Eva Malá"_s, u"0.00"_s}, {u"1/2010"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.indicator);
        const CTlacoveZostavy::Run run = prepare(c);
        // A failed ASSERT leaves the whole test, so later cases do not run; the run's message is
        // printed because it tells why no report was made.
        ASSERT_EQ(run.kind, CTlacoveZostavy::Run::Kind::Report) << qPrintable(run.message.text);
        ASSERT_FALSE(run.templateFile.isEmpty());
        int pages = 0;
        const QString text = pdfText(run, &pages);
        // One page is expected for every case here, which the footer text "Strana 1 z 1" confirms
        // from inside the document.
        EXPECT_EQ(pages, 1);
        EXPECT_TRUE(text.contains(u"Vytvorené v programe Tramix-Lumenor"_s));
        EXPECT_TRUE(text.contains(u"Strana 1 z 1"_s));
        // pdftotext may join neighbouring cells with several blanks.
        const QString flat = QString(text).replace(QRegularExpression(u"[ ]{2,}"_s), u" "_s);
        for (const QString &s : c.present)
            EXPECT_TRUE(flat.contains(s)) << qPrintable(run.indicator + u": "_s + s + u"\n"_s + flat);
        // The unwanted words are searched in the flattened text as well; in the raw text a wide
        // gap inside a name such as "Eva Malá" could hide a match.
        for (const QString &s : c.absent)
            EXPECT_FALSE(flat.contains(s)) << qPrintable(run.indicator + u": "_s + s);
    }
}

// Contract 1/2010 owes 100.00 and has paid 40.00, so the debt column shows 40.00 - 100.00 =
// -60.00. Its two grave places follow as detail rows under their own heading, yet the total line
// counts one contract.
TEST_P(ListReports, UnpaidFeesAsCsv)
{
    const CTlacoveZostavy::Run run = prepare({"NezaplatPoplatky", "Nezaplatené poplatky", {}, {}, {}});
    EXPECT_EQ(csv(run), QByteArray("Zmluva;Nájomník;Od;Do;Splatnosť;Predpis;Úhrada SKK;Úhrada EUR;Dlh\r\n"
                                   "1/2010;Ján Novák;01.05.2010;30.04.2020;01.06.2010;100.00;;40.00;-60.00\r\n"
                                   "Sekcia;Rad;Číslo;Typ hrobu\r\n"
                                   "A;1;1;Jednohrob\r\n"
                                   "A;1;2;Dvojhrob\r\n"
                                   "Počet zmlúv:;1;Spolu:;-60.00\r\n"));
}

// Cuts the CSV at the two contract lines and checks each part by itself, since a search of the
// whole text would also pass if a payment were listed under the wrong contract.
TEST_P(ListReports, PaymentsInAPeriodShowDetailsUnderTheirOwnContract)
{
    Case c{"PlatZadanomTerm", "Platby v zadanom termíne", nullptr, {}, {}};
    c.choose = [](CTlacoveZostavy::Choices &ch) {
        ch.p1From = u"01.01.2010"_s;
        ch.p1To = u"31.12.2015"_s;
    };
    const QByteArray out = csv(prepare(c));
    // The searched text joins the contract's ID, cemetery and tenant, which appear side by side in
    // the contract line alone. indexOf() gives -1 when nothing is found.
    const qsizetype z1 = out.indexOf("1;Cintorín Sever;Ján Novák"), z2 = out.indexOf("2;Cintorín Sever;Eva Malá");
    ASSERT_GE(z1, 0);
    // Besides the order of the contracts this keeps z2 - z1 positive; a negative length would make
    // mid() return everything up to the end.
    ASSERT_GT(z2, z1);
    const QByteArray first = out.mid(z1, z2 - z1), second = out.mid(z2);
    // Contract 1 must keep its place A/1/2 and its payment of 40.00, while 250.00 belongs to
    // contract 2 and may not appear before z2.
    EXPECT_TRUE(first.contains("A;1;2;Dvojhrob") && first.contains("01.06.2010;;40.00")) << first.constData();
    EXPECT_FALSE(first.contains("250.00")) << first.constData();
    EXPECT_TRUE(second.contains("B;2;5;Jednohrob") && second.contains("01.02.2015;;250.00")) << second.constData();
    EXPECT_FALSE(second.contains("A;1;")) << second.constData();
}

// Supplies the parameters of the TEST_P suite. googletest combines tests and parameters when the
// run starts, so the tests defined below this line take part too.
KOLVARY_BOTH_ENGINES(ListReports);

// Covers the reports that print a heading, one row per record and a count. The count follows the
// rows: contract 1/2010 with two places gives "Počet záznamov:;2".
TEST_P(ListReports, SingleListReportsAsCsv)
{
    // With the range 2015 to 2020, contract 1/2010 ending on 30.04.2020 is listed and 2/2015,
    // which runs to 2034, is not. A death known only as "2015" still falls in the range and is
    // expected after 10.06.2015 and before 05.03.2016.
    const auto dates = [](CTlacoveZostavy::Choices &c) {
        c.p0From = c.p3From = u"1.1.2015"_s;
        c.p0To = c.p3To = u"31.12.2020"_s;
    };
    // The expected text ends its lines with CRLF and keeps empty fields between semicolons, so a
    // lost column shows up even where it holds no value. In the TypHrobov rows the crown rate is
    // the euro rate times 30.126: 20.00 gives 602.52 and 10.00 gives 301.26.
    const struct {
        const char *indicator;
        std::function<void(CTlacoveZostavy::Choices &)> choose;
        const char *csv;
    } cases[] = {
        {"ZosnulyByDate", dates,
         "Meno a priezvisko;Rodená;Úmrtie;Cintorín;Hrob. miesto;Typ hrobu\r\n"
         "Karol Novák;;10.06.2015;Cintorín Sever;A/1/1;Jednohrob\r\n"
         "Neznámy;;2015;Cintorín Sever;A/1/3;Jednohrob\r\n"
         "Anna Malá;;05.03.2016;Cintorín Sever;B/2/5;Jednohrob\r\n"
         "Počet záznamov:;3\r\n"},
        {"KoniecPlatnostPrenajmu", dates,
         "Zmluva;Od;Cintorín;Sekcia;Rad;Číslo;Typ hrobu;Nájomník;Ulica;Č.;PSČ;Obec\r\n"
         "1/2010;01.05.2010;Cintorín Sever;A;1;1;Jednohrob;Ján Novák;Hlavná;12;91701;Trnava\r\n"
         "1/2010;01.05.2010;Cintorín Sever;A;1;2;Dvojhrob;Ján Novák;Hlavná;12;91701;Trnava\r\n"
         "Počet záznamov:;2\r\n"},
        {"UkonceneZmluvy", nullptr,
         "Zmluva;Od;Do;Cintorín;Sekcia;Rad;Číslo;Typ hrobu;Nájomník;Ulica;Č.;PSČ;Obec\r\n"
         "3/2012;01.01.2012;01.01.2020;Cintorín Sever;C;1;1;Jednohrob;Eva Malá;;;;Nitra\r\n"
         "Počet záznamov:;1\r\n"},
        {"TypHrobov", nullptr,
         "Typ;Popis;Sadzba SKK;Sadzba EUR\r\n"
         "D;Dvojhrob;602.52;20.00\r\n"
         "J;Jednohrob;301.26;10.00\r\n"
         "Počet záznamov:;2\r\n"},
        // By year, still at the end of January: the settled period only.
        {"VypocetZauctovanie", [](CTlacoveZostavy::Choices &c) { c.p5Date = QDate(2024, 1, 20); c.p5Choice = 1; },
         "Zmluva;Nájomník;Od;Do;Sadzba;Rokov;Predpis;Úhrada SKK;Úhrada EUR\r\n"
         "2/2015;Eva Malá;01.01.2015;31.12.2034;12.50;10;250.00;;250.00\r\n"
         "Počet záznamov:;1\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.indicator);
        // The indicator doubles as the caption, because no caption is part of the expected CSV. A
        // nullptr choose becomes an empty function, which prepare() skips.
        const CTlacoveZostavy::Run run = prepare({c.indicator, c.indicator, c.choose, {}, {}});
        EXPECT_EQ(csv(run), QByteArray(c.csv));
    }
}

// Covers reports whose columns depend on the choices and reports that nest details under a
// contract. In the nested ones the closing count is of contracts, not of printed rows.
TEST_P(ListReports, OverviewsAndMasterDetailReportsAsCsv)
{
    // The flags change the columns as well as the rows. PrehladZosnulych shows the tenant for
    // with-contract alone, drops the contract number for without-contract alone, and with both
    // flags keeps the contract number but not the tenant; a grave without a contract then starts
    // with an empty field.
    const auto so = [](bool withContract, bool without) {
        return [=](CTlacoveZostavy::Choices &c) {
            c.p0SoZmluvou = c.p2SoZmluvou = withContract;
            c.p0BezZmluvy = c.p2BezZmluvy = without;
        };
    };
    // Both payments, of 01.06.2010 and 01.02.2015, lie inside this range. Contract 3 has nothing
    // paid and is therefore missing from PlatZadanomTerm.
    const auto payments = [](CTlacoveZostavy::Choices &c) {
        c.p1From = u"1.1.2010"_s;
        c.p1To = u"31.12.2015"_s;
    };
    // PrehladPopl gets both p1 ranges. Here contract 3 does appear, marked with * as ended, and
    // since it has no payments its block stops after the period row without a payment heading.
    const auto fees = [](CTlacoveZostavy::Choices &c) {
        c.p1From = c.p1From2 = u"1.1.2010"_s;
        c.p1To = c.p1To2 = u"31.12.2016"_s;
    };
    // Details must stay directly below their contract: place rows first, then periods, then
    // payments. In Stav the sum adds the debts of the contracts shown, -60.00 + 0.00 = -60.00.
    const struct {
        const char *indicator;
        std::function<void(CTlacoveZostavy::Choices &)> choose;
        const char *csv;
    } cases[] = {
        {"PrehladZosnulych", so(true, false),
         "Zmluva;Cintorín;Hrob. miesto;Typ hrobu;Meno;Priezvisko;Narodený;Zomrel;Nájomník\r\n"
         "1/2010;Cintorín Sever;A/1/1;Jednohrob;Karol;Novák;;10.06.2015;Ján Novák\r\n"
         "2/2015;Cintorín Sever;B/2/5;Jednohrob;Anna;Malá;01.01.1930;05.03.2016;Eva Malá\r\n"
         "Počet záznamov:;2\r\n"},
        {"PrehladZosnulych", so(false, true),
         "Cintorín;Hrob. miesto;Typ hrobu;Meno;Priezvisko;Narodený;Zomrel\r\n"
         "Cintorín Sever;A/1/3;Jednohrob;;Neznámy;;2015\r\n"
         "Počet záznamov:;1\r\n"},
        {"PrehladZosnulych", so(true, true),
         "Zmluva;Cintorín;Hrob. miesto;Typ hrobu;Meno;Priezvisko;Narodený;Zomrel\r\n"
         "1/2010;Cintorín Sever;A/1/1;Jednohrob;Karol;Novák;;10.06.2015\r\n"
         ";Cintorín Sever;A/1/3;Jednohrob;;Neznámy;;2015\r\n"
         "2/2015;Cintorín Sever;B/2/5;Jednohrob;Anna;Malá;01.01.1930;05.03.2016\r\n"
         "Počet záznamov:;3\r\n"},
        {"ObsadHrobovMiesta", so(true, false),
         "Zmluva;Od;Cintorín;Hrob. miesto;Typ hrobu;Nájomník;Ulica;Č.;PSČ;Obec\r\n"
         "1/2010;01.05.2010;Cintorín Sever;A/1/1;Jednohrob;Ján Novák;Hlavná;12;91701;Trnava\r\n"
         "1/2010;01.05.2010;Cintorín Sever;A/1/2;Dvojhrob;Ján Novák;Hlavná;12;91701;Trnava\r\n"
         "2/2015;01.01.2015;Cintorín Sever;B/2/5;Jednohrob;Eva Malá;;;;Nitra\r\n"
         "Počet záznamov:;3\r\n"},
        {"ObsadHrobovMiesta", so(false, true),
         "Cintorín;Sekcia;Rad;Číslo;Typ hrobu\r\n"
         "Cintorín Sever;A;1;3;Jednohrob\r\n"
         "Počet záznamov:;1\r\n"},
        {"ObsadHrobovMiesta", so(true, true),
         "Zmluva;Od;Cintorín;Hrob. miesto;Typ hrobu;Nájomník;Ulica;Č.;PSČ;Obec\r\n"
         "1/2010;01.05.2010;Cintorín Sever;A/1/1;Jednohrob;Ján Novák;Hlavná;12;91701;Trnava\r\n"
         "1/2010;01.05.2010;Cintorín Sever;A/1/2;Dvojhrob;Ján Novák;Hlavná;12;91701;Trnava\r\n"
         ";;Cintorín Sever;A/1/3;Jednohrob;;;;;\r\n"
         "2/2015;01.01.2015;Cintorín Sever;B/2/5;Jednohrob;Eva Malá;;;;Nitra\r\n"
         "Počet záznamov:;4\r\n"},
        {"Stav", nullptr,
         "Zmluva;Nájomník;Od;Do;Splatnosť;Predpis;Úhrada SKK;Úhrada EUR;Dlh\r\n"
         "1/2010;Ján Novák;01.05.2010;30.04.2020;01.06.2010;100.00;;40.00;-60.00\r\n"
         "Sekcia;Rad;Číslo;Typ hrobu\r\n"
         "A;1;1;Jednohrob\r\n"
         "A;1;2;Dvojhrob\r\n"
         "2/2015;Eva Malá;01.01.2015;31.12.2034;10.02.2015;250.00;;250.00;0.00\r\n"
         "Sekcia;Rad;Číslo;Typ hrobu\r\n"
         "B;2;5;Jednohrob\r\n"
         "Počet zmlúv:;2;Spolu:;-60.00\r\n"},
        {"PlatZadanomTerm", payments,
         "ID zmluvy;Cintorín;Nájomník;Ukončená\r\n"
         "1;Cintorín Sever;Ján Novák;\r\n"
         "Sekcia;Rad;Číslo;Typ hrobu\r\n"
         "A;1;1;Jednohrob\r\n"
         "A;1;2;Dvojhrob\r\n"
         "Prenajaté od;do;Vystavené;Splatnosť;Predpis;Predpis EUR;Úhrada SKK;Úhrada EUR\r\n"
         "01.05.2010;30.04.2020;01.05.2010;01.06.2010;100.00;100.00;;40.00\r\n"
         "Dátum platby;Platba SKK;Platba EUR\r\n"
         "01.06.2010;;40.00\r\n"
         "2;Cintorín Sever;Eva Malá;\r\n"
         "Sekcia;Rad;Číslo;Typ hrobu\r\n"
         "B;2;5;Jednohrob\r\n"
         "Prenajaté od;do;Vystavené;Splatnosť;Predpis;Predpis EUR;Úhrada SKK;Úhrada EUR\r\n"
         "01.01.2015;31.12.2034;10.01.2015;10.02.2015;250.00;250.00;;250.00\r\n"
         "Dátum platby;Platba SKK;Platba EUR\r\n"
         "01.02.2015;;250.00\r\n"
         "Počet zmlúv:;2\r\n"},
        {"PrehladPopl", fees,
         "ID zmluvy;Cintorín;Nájomník;Ukončená\r\n"
         "1;Cintorín Sever;Ján Novák;\r\n"
         "Sekcia;Rad;Číslo;Typ hrobu\r\n"
         "A;1;1;Jednohrob\r\n"
         "A;1;2;Dvojhrob\r\n"
         "Prenajaté od;do;Vystavené;Splatnosť;Predpis;Predpis EUR;Úhrada SKK;Úhrada EUR\r\n"
         "01.05.2010;30.04.2020;01.05.2010;01.06.2010;100.00;100.00;;40.00\r\n"
         "Dátum platby;Platba SKK;Platba EUR\r\n"
         "01.06.2010;;40.00\r\n"
         "2;Cintorín Sever;Eva Malá;\r\n"
         "Sekcia;Rad;Číslo;Typ hrobu\r\n"
         "B;2;5;Jednohrob\r\n"
         "Prenajaté od;do;Vystavené;Splatnosť;Predpis;Predpis EUR;Úhrada SKK;Úhrada EUR\r\n"
         "01.01.2015;31.12.2034;10.01.2015;10.02.2015;250.00;250.00;;250.00\r\n"
         "Dátum platby;Platba SKK;Platba EUR\r\n"
         "01.02.2015;;250.00\r\n"
         "3;Cintorín Sever;Eva Malá;*\r\n"
         "Sekcia;Rad;Číslo;Typ hrobu\r\n"
         "C;1;1;Jednohrob\r\n"
         "Prenajaté od;do;Vystavené;Splatnosť;Predpis;Predpis EUR;Úhrada SKK;Úhrada EUR\r\n"
         "01.01.2012;31.12.2021;01.01.2012;01.02.2012;100.00;100.00;;0.00\r\n"
         "Počet zmlúv:;3\r\n"},
    };
    for (const auto &c : cases) {
        // Several cases share an indicator and so give the same trace; the expected text in the
        // mismatch tells them apart.
        SCOPED_TRACE(c.indicator);
        EXPECT_EQ(csv(prepare({c.indicator, c.indicator, c.choose, {}, {}})), QByteArray(c.csv));
    }
}
