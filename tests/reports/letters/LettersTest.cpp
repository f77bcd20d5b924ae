/*
 * Checks the letters made from the contracts in the database: contract, amendment, termination,
 * arrears and the notices. Most tests go one way: a block of parameters is read for a contract,
 * CListy::priprav fills the RTF template chosen in tbEditedFormular, and the RTF found in dataset
 * 1 is read back into a QTextDocument whose text and formats are compared. The fixture first
 * replaces the templates with small ones and stores data that look like tags and markup, so an
 * expected text shows that values are printed as they are. Later tests send the same contracts
 * through the print window's logic and the window itself, and through the variant that passes
 * report variables instead of a filled letter.
 */
#include "CDbShippedLetters.h"
#include "CFormulare.h"
#include "CGlobalVar.h"
#include "CListy.h"
#include "CReportLayout.h"
#include "CRtfReader.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "ModalDriver.h"
#include "TFTlacoveZostavy.h"
#include "../ReportOrganisation.h"
#include "QtPrinters.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// A fixed moment, so that the date printed in a letter can be compared: the amendment's #dna#
// becomes 15.06.2024.
const QDateTime kNow(QDate(2024, 6, 15), QTime(10, 0));

// The fixture organisation with data that holds the characters of markup and tags, and small RTF
// templates written as an older version wrote them (Central European code page, bold and italic tags).
class Letters : public ReportOrganisation {
protected:
    // Runs before each test on a fresh fixture. The templates are stored after the base has made
    // its rows, because they are written with UPDATE and change nothing where no row matches.
    void SetUp() override
    {
        ReportOrganisation::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone, so it
        // has to be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The angle brackets and braces would be taken for markup if a value reached the letter
        // unescaped; the expected texts hold them unchanged.
        insert("tbOrganizacia", {{"ID", 1}, {"MenoPriezviskoStaros", u"Ing. Ľubomír Šťastný <starosta>"_s}, {"Obec", u"Kolváry"_s},
                                 {"Ulica", u"Námestie {SNP}"_s}, {"SupisneCislo", 1}, {"PSC", "90001"},
                                 {"ICO", "00312345"}, {"DIC", "2021234567"}});
        // The tenant's name holds a tag and an RTF command. If filled text were searched for tags
        // again, 1/2010 would appear inside the name; if it were not escaped, the braces and \b
        // would be lost as formatting.
        SqlStatement(u"UPDATE Najomnik SET MenoPriezvisko = ? WHERE ID = 1"_s, {u"Ján Novák & syn #zmluvaCislo# {\\b}"_s}).exec(db);
        // A later period of contract 1, issued on the day the euro came: still crowns.
        OrganisationDbTest::period(14, 1, QDate(2020, 5, 1), QDate(2030, 4, 30), QDate(2009, 1, 1), 301.26, 3012.6, 0, std::nullopt);
        // The reason contains the very tag it is filled into, so a filler that went over its own
        // output would meet #dovod# again. The expected termination prints it once, as plain text.
        insert("Vypoved", {{"ID", 1}, {"ZmlID", 3}, {"Dovod", u"Neplatenie <nájmu> #dovod#"_s}, {"DovodInt", -1}});
        // The bytes written as \'xx are in code page 1250, so \'e8 is č. This template spells the
        // start date #prenajod# and also has #prenajOd#, which is no tag of the contract letter:
        // the first becomes 01.05.2010 and the second stays in the text as it is.
        setTemplate(1, uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fswiss\fcharset238 Arial;}{\f1\froman\fcharset238 Times New Roman;}}
\f0\fs20\qc{\b\fs28 N\'c1JOMN\'c1 ZMLUVA \'e8. #zmluvaCislo#}\par
\pard\ql Prenaj\'edmate\'be: #organizaciaPrenaj#, {\i #adresaPrenaj#}, #starostaMenoPrenaj#\par
N\'e1jomca: {\ul #organizaciaNajom#}\par
#suma# (#prenajod# - #prenajdo#) #prenajOd#\par
#hroboveMiesta#\par
V {\f1 #menoObce#} #nazovCintorina#\par})"_s);
        // In the amendment the spelling #prenajOd# is a tag and is filled, unlike in the contract
        // template above.
        setTemplate(5, uR"({\rtf1\ansi\ansicpg1250 DODATOK \'e8. {\b #zmluvaCislo#}\par #organizaciaNajom#\par
#prenajOd# - #prenajDo#, #prenajObd#, #vysatobd#: #suma#, d\'f2a #dna#\par #hroboveMiesta#\par})"_s);
        setTemplate(4, uR"({\rtf1\ansi\ansicpg1250 V\'ddPOVE\'cf \'e8. #zmluvaCislo#\par #organizaciaNajom#, #zmluvaOd#-#zmluvaDo#\par
D\'f4vod: {\i #dovod#}\par #hroboveMiesta#\par #starostaMenoPrenaj#\par})"_s);
        // The arrears template is found by its name, not by group and selection, so setTemplate()
        // can't be used for it.
        SqlStatement(u"UPDATE tbEditedFormular SET rtf = ? WHERE formularMeno = 'OznamONedopl'"_s,
                     {uR"({\rtf1\ansi\ansicpg1250 #adresaOrganizacia#\par Nedoplatok k zmluve #zmluvaCislo#: {\b #suma#}\par #hroboveMiesta#\par})"_s})
            .exec(db);
    }

    // Replaces the text of the group's selected row. It inserts nothing, so a group without a
    // selected row stays as it was and no error is raised here.
    void setTemplate(int group, const QString &text)
    {
        SqlStatement(u"UPDATE tbEditedFormular SET rtf = ? WHERE groupf = ? AND selected = ?"_s, {text, group, true}).exec(db);
    }

    // The letter of a run, read back as the report reads it.
    static void letter(const CListy::Vysledok &r, QTextDocument &doc, int row = 0)
    {
        // The ASSERT macros need a function returning void, which is why the document is an output
        // parameter. A failure here leaves this helper but not the calling test, which goes on
        // with an empty document.
        ASSERT_FALSE(r.odmietnuty()) << qPrintable(r.odmietnutie);
        ASSERT_GT(r.data.dataset(1).rowCount(), row);
        // Each row of dataset 1 is one letter, with its RTF in column 0; a run for several
        // contracts has several rows.
        CRtfReader::read(r.data.dataset(1).value(row, 0).toString(), doc);
    }

    // Gives the character format at the first place where the text occurs. Pass a text long enough
    // to be unique up to the spot you mean.
    static QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
    {
        // A text that is not found records a failure and gives -1, which puts the cursor at
        // position 0 below, so the call still returns a format.
        const qsizetype at = doc.toPlainText().indexOf(text);
        EXPECT_GE(at, 0) << qPrintable(text);
        // QTextCursor takes a document that is not const, although nothing is changed through it
        // here.
        QTextCursor c(const_cast<QTextDocument *>(&doc));
        // charFormat() describes the character before the cursor, so the cursor is set one past
        // the first character of the text. For a text at position 0 the cursor stands at 1.
        c.setPosition(int(at) + 1);
        return c.charFormat();
    }
};

// Places of contract 1 in the table under the headings: Cintorín Sever A/1/1 Jednohrob and A/1/2 Dvojhrob.
const QList<QStringList> kPlaces = {{u"meno cintorína"_s, u"hr. sekcia"_s, u"hr. rad"_s, u"hr. číslo"_s, u"typ hrobu"_s},
                                    {u"Cintorín Sever"_s, u"A"_s, u"1"_s, u"1"_s, u"Jednohrob"_s},
                                    {u"Cintorín Sever"_s, u"A"_s, u"1"_s, u"2"_s, u"Dvojhrob"_s}};

// The table of places in a letter: its rows' texts (a row spanning every column as one text).
QList<QStringList> placesTable(const QTextDocument &doc)
{
    // The table is found through its first heading: the cursor is put on that text and asked for
    // the table around it. A list written as tabbed lines has no table, and the result is then
    // empty.
    QTextCursor at(const_cast<QTextDocument *>(&doc));
    at.setPosition(int(doc.toPlainText().indexOf(u"meno cintorína"_s)));
    const QTextTable *table = at.currentTable();
    if (!table)
        return {};
    QList<QStringList> rows;
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        // Stepping by the span reads a merged cell once. In a table of five columns a row with the
        // deceased has one cell of span 5, so c goes from 0 to 5 and the row gives one text
        // instead of five equal ones.
        for (int c = 0; c < table->columns(); c += table->cellAt(r, c).columnSpan())
            cells << table->cellAt(r, c).firstCursorPosition().block().text();
        rows << cells;
    }
    return rows;
}

// The contract letter in full: first its text, then the formats that the template put around the
// tags, which the filled values must take over, and last the table of places.
TEST_P(Letters, ContractKeepsFormattingAndPrintsDataLiterally)
{
    CListy::Vysledok r = CListy::priprav(db, u"NajomnaZmluva"_s, 1, CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt, kNow);
    EXPECT_EQ(r.sekcia, u"zmluva1"_s);
    QTextDocument doc;
    letter(r, doc);
    // In plain text every table cell is a paragraph of its own, so the fifteen cells of the three
    // rows appear one per line.
    EXPECT_EQ(doc.toPlainText(),
              u"NÁJOMNÁ ZMLUVA č. 1/2010\n"
              "Prenajímateľ: Kolváry, Námestie {SNP} č. 1, 90001 Kolváry, Ing. Ľubomír Šťastný <starosta>\n"
              "Nájomca: Ján Novák & syn #zmluvaCislo# {\\b}\n"
              "100 Eur (01.05.2010 - 30.04.2020) #prenajOd#\n\n"
              "meno cintorína\nhr. sekcia\nhr. rad\nhr. číslo\ntyp hrobu\n"
              "Cintorín Sever\nA\n1\n1\nJednohrob\nCintorín Sever\nA\n1\n2\nDvojhrob\n\n"
              "V Kolváry Cintorín Sever"_s)
        << doc.toPlainText().toStdString();
    EXPECT_EQ(formatOf(doc, u"1/2010"_s).fontWeight(), QFont::Bold);
    // RTF gives font sizes in half points, so \fs28 is 14 points.
    EXPECT_DOUBLE_EQ(formatOf(doc, u"1/2010"_s).fontPointSize(), 14);
    // The alignment also carries vertical flags, which the mask removes before comparing with \qc.
    EXPECT_EQ(doc.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(formatOf(doc, u"Námestie"_s).fontItalic());
    // The italic group closes after the address, so the mayor's name that follows it must be
    // upright again.
    EXPECT_FALSE(formatOf(doc, u"Ing."_s).fontItalic());
    EXPECT_TRUE(formatOf(doc, u"Ján Novák"_s).fontUnderline());
    // The town's name alone would be found first in the landlord's line, which is in Arial.
    // Together with the cemetery's name it is found in the last line, where the template switches
    // to \f1.
    EXPECT_EQ(formatOf(doc, u"Kolváry Cintorín"_s).fontFamilies().toStringList().value(0), u"Times New Roman"_s);
    // The places stand in a table of five columns of fixed widths, in the list's format.
    EXPECT_EQ(placesTable(doc), kPlaces);
    QTextCursor at(&doc);
    at.setPosition(int(doc.toPlainText().indexOf(u"meno cintorína"_s)));
    ASSERT_NE(at.currentTable(), nullptr);
    const QList<QTextLength> widths = at.currentTable()->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 5);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    // The width is set in points and read back in pixels at 96 per inch: 150 points are 200
    // pixels.
    EXPECT_NEAR(widths[0].rawValue(), 150 * 96.0 / 72, 0.1);
    EXPECT_EQ(formatOf(doc, u"Dvojhrob"_s).fontFamilies().toStringList().value(0), u"Arial"_s);

    // With the deceased each place is followed by a row of its dead across the table; the template's other
    // text is the same.
    QTextDocument withDead;
    letter(CListy::priprav(db, u"NajomnaZmluvaSoZosnulych"_s, 1, CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt, kNow), withDead);
    // A place without any recorded deceased still gets its row, with the name and both dates left
    // empty.
    EXPECT_EQ(placesTable(withDead), (QList<QStringList>{kPlaces[0], kPlaces[1], {u"Zosnulý:Novák Karol(narod.:,úmrt.:10.06.2015)"_s},
                                                          kPlaces[2], {u"Zosnulý:(narod.:,úmrt.:)"_s}}));
}

// A contract template saved again by LibreOffice with a bordered table of its own that holds tags: the
// letter fills the tags in the cells, and the table keeps the borders of its 12 bordered cells (the last
// row has none).
TEST_P(Letters, TemplateTableSavedByLibreOfficeKeepsItsBordersInTheLetter)
{
    QFile file(QStringLiteral(KOLVARY_SOURCE_DIR "/tests/reports/letters/template_saved_by_libreoffice.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to the character of the same number, so the file's bytes reach the
    // template column without being decoded as some other encoding.
    setTemplate(1, QString::fromLatin1(file.readAll()));
    QTextDocument doc;
    letter(CListy::priprav(db, u"NajomnaZmluva"_s, 1, CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt, kNow), doc);
    QTextCursor at(&doc);
    at.setPosition(int(doc.toPlainText().indexOf(u"Položka"_s)));
    const QTextTable *table = at.currentTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 5);
    // The two cells checked here held tags in the template, so this shows that filling also works
    // inside a table.
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), u"1/2010"_s);
    EXPECT_EQ(table->cellAt(3, 2).firstCursorPosition().block().text(), u"01.05.2010 - 30.04.2020"_s);
    QList<int> bordered;
    for (int r = 0; r < table->rows(); ++r) {
        int n = 0;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCellFormat f = table->cellAt(r, c).format().toTableCellFormat();
            // A cell counts when it has a width on all four sides and a solid line on top. Four
            // rows of three such cells and a last row with none give 3, 3, 3, 3, 0.
            n += f.topBorder() > 0 && f.leftBorder() > 0 && f.bottomBorder() > 0 && f.rightBorder() > 0
                && f.topBorderStyle() == QTextFrameFormat::BorderStyle_Solid;
        }
        bordered << n;
    }
    EXPECT_EQ(bordered, (QList<int>{3, 3, 3, 3, 0}));
}

TEST_P(Letters, AmendmentUsesTheLatestPeriod)
{
    const QStringList p = CTlacoveParametre::zmluvaBlok(db, 1);
    const QStringList before = p;
    QTextDocument doc;
    // Here the periods are passed along with the parameters. Contract 1 has one from 2010 to 2020
    // and the one added in SetUp from 2020 to 2030, and the letter must show the dates, length and
    // amount of the second.
    letter(CListy::priprav(db, u"DodatokNajomZmluva"_s, 1, p, CTlacoveParametre::lehotyZmluvy(db, 1), kNow), doc);
    EXPECT_EQ(doc.toPlainText(),
              u"DODATOK č. 1/2010\n"
              "Ján Novák & syn #zmluvaCislo# {\\b}\n"
              "01.05.2020 - 30.04.2030, 10, 01.01.2009: 3012.6 Sk, dňa 15.06.2024\n"
              "\tmeno cintorína    \thr. sekcia    \thr. rad    \thr. číslo    \ttyp hrobu    \n"
              "\tCintorín Sever     \tA              \t1           \t1             \tJednohrob     \n"
              "\tCintorín Sever     \tA              \t1           \t2             \tDvojhrob      "_s);
    EXPECT_EQ(formatOf(doc, u"1/2010"_s).fontWeight(), QFont::Bold);
    // The list of places is written here as lines with tab stops, not as a table. Block 3 is the
    // line of headings, after the title, the tenant and the period.
    const auto tabs = doc.findBlockByNumber(3).blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 5);
    EXPECT_NEAR(tabs[0].position, 20, 0.01);
    EXPECT_EQ(p, before);
}

TEST_P(Letters, TerminationAndArrears)
{
    QTextDocument doc;
    letter(CListy::priprav(db, u"Vypoved"_s, 3, CTlacoveParametre::vypovedBlok(db, 3), std::nullopt, kNow), doc);
    const QStringList lines = doc.toPlainText().split(u'\n');
    // Stops the test before lines[4] is read from a list that is too short.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], u"VÝPOVEĎ č. 3/2012"_s);
    EXPECT_EQ(lines[1], u"Eva Malá, 01.01.2012-01.01.2020"_s);
    EXPECT_EQ(lines[2], u"Dôvod: Neplatenie <nájmu> #dovod#"_s);
    // The value takes the italics of the group around its tag, including the part that looks like
    // markup.
    EXPECT_TRUE(formatOf(doc, u"<nájmu>"_s).fontItalic());
    EXPECT_EQ(lines[3], u"Cintorín číslo\thr. sekcia\thr. rad\thr. číslo\ttyp hrobu"_s);
    EXPECT_EQ(lines[4], u"Cintorín Sever\tC\t1\t1\tJednohrob"_s);
    EXPECT_EQ(lines.last(), u"Ing. Ľubomír Šťastný <starosta>"_s);

    QTextDocument arrears;
    letter(CListy::priprav(db, u"OznamenieONedoplatku"_s, 1, CTlacoveParametre::nedoplatokBlok(db, 1), std::nullopt, kNow), arrears);
    EXPECT_EQ(arrears.toPlainText(), u"Kolváry, Kolváry Námestie {SNP} č. 1, 90001 Kolváry\n"
                                     "Nedoplatok k zmluve 1/2010: 60.00 Eur\n\n"
                                     "meno cintorína\nhr. sekcia\nhr. rad\nhr. číslo\ntyp hrobu\n"
                                     "Cintorín Sever\nA\n1\n1\nJednohrob\nCintorín Sever\nA\n1\n2\nDvojhrob\n"_s)
        << arrears.toPlainText().toStdString();
    EXPECT_EQ(placesTable(arrears), kPlaces);
    EXPECT_EQ(formatOf(arrears, u"60.00 Eur"_s).fontWeight(), QFont::Bold);
}

// The shipped templates fill every tag of their letter.
TEST_P(Letters, ShippedTemplatesLeaveNoTagOfTheirLetter)
{
    runScript({SqlStatement(u"DELETE FROM tbEditedFormular"_s)});
    // The IDs are counted up from the highest one stored: the table has just been emptied, so the
    // first row gets 0 + 1 = 1.
    for (const CDbShippedLetters::Template &t : CDbShippedLetters::templates())
        insert("tbEditedFormular", {{"ID", int(scalar(u"SELECT COALESCE(MAX(ID), 0) + 1 FROM tbEditedFormular"_s).toInt())},
                                    {"formularMeno", t.name}, {"groupf", t.group}, {"selected", t.selected}, {"rtf", t.text}});
    // This setting lives in a global object that outlasts the test, so it is switched back at the
    // end. Nothing between the two calls returns early, as a failed ASSERT in letter() leaves that
    // helper alone.
    CGlobalVar::instance().setSposPlatNaZml(true);
    const struct {
        const char *indicator;
        qint64 zmluvaId;
        QStringList params;
        // The periods are given for the amendment alone; the other letters here are prepared
        // without them.
        std::optional<CReportDataset> periods;
    } runs[] = {
        {"NajomnaZmluva", 1, CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt},
        {"NajomnaZmluvaSoZosnulych", 1, CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt},
        {"DodatokNajomZmluva", 1, CTlacoveParametre::zmluvaBlok(db, 1), CTlacoveParametre::lehotyZmluvy(db, 1)},
        {"Vypoved", 3, CTlacoveParametre::vypovedBlok(db, 3), std::nullopt},
        {"OznamenieONedoplatku", 1, CTlacoveParametre::nedoplatokBlok(db, 1), std::nullopt},
        {"OznamenieUplynutieObdobie", 1, CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt},
        {"upozornenieUplinutieObdobie", 1, CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt},
    };
    const QRegularExpression tag(u"#[A-Za-z]+#"_s);
    for (const auto &run : runs) {
        SCOPED_TRACE(run.indicator);
        QTextDocument doc;
        letter(CListy::priprav(db, QString::fromLatin1(run.indicator), run.zmluvaId, run.params, run.periods, kNow), doc);
        QString text = doc.toPlainText();
        // The tenant's name and the reason for termination bring these two texts in as data, and
        // the pattern below would report them as tags left unfilled.
        text.remove(u"#zmluvaCislo#"_s).remove(u"#dovod#"_s); // the data hold these
        EXPECT_FALSE(tag.match(text).hasMatch()) << qPrintable(tag.match(text).captured());
        // An empty letter has no tags either, so the length makes sure that there was a text to
        // search.
        EXPECT_GT(text.size(), 300);
    }
    CGlobalVar::instance().setSposPlatNaZml(false);
}

TEST_P(Letters, MissingDefaultTemplateIsRefusedNotPrintedEmpty)
{
    // Clearing the selection takes the default away from the contract, termination and amendment
    // groups. The arrears template is found by name, so its row has to be deleted instead.
    SqlStatement(u"UPDATE tbEditedFormular SET selected = ? WHERE groupf IN (1, 4, 5)"_s, {false}).exec(db);
    SqlStatement(u"DELETE FROM tbEditedFormular WHERE formularMeno = 'OznamONedopl'"_s).exec(db);
    const struct {
        const char *indicator;
        const char *message;
    } cases[] = {{"NajomnaZmluva", "Musíte mať predvolenú formulár Zmluvy?"},
                 {"DodatokNajomZmluva", "Nenašli sa údaje!"},
                 {"Vypoved", "Nenašli sa údaje!"},
                 {"OznamenieONedoplatku", "Nenašli sa údaje!"}};
    for (const auto &c : cases) {
        // A contract ID of 0 and twenty empty parameters stand for a run without a contract. What
        // is compared is the message for the user and that no letter row is made.
        const CListy::Vysledok r = CListy::priprav(db, QString::fromLatin1(c.indicator), 0, QStringList(20), std::nullopt, kNow);
        EXPECT_EQ(r.odmietnutie, QString::fromUtf8(c.message)) << c.indicator;
        EXPECT_EQ(r.kod, u"???"_s);
        EXPECT_EQ(r.data.dataset(1).rowCount(), 0);
    }
}

TEST_P(Letters, PaymentWayFollowsTheContractsAccount)
{
    // The text depends on the variable symbol and the IBAN together. With neither it is the cash
    // text, whatever the cash flag says; with both, the flag chooses between account only and cash
    // or account; with just one of them there is no text.
    const struct {
        bool cash;
        const char *vs, *iban;
        const char *text; // the template named, or none
    } cases[] = {
        {true, "", "", "SposPlatHotov"},     {false, "", "", "SposPlatHotov"},
        {false, "77", "SK31", "SposPlatNaUct"}, {true, "77", "SK31", "SposPlatHotovNaUct"},
        {true, "77", "", nullptr},           {false, "", "SK31", nullptr},
    };
    for (const auto &c : cases) {
        SqlStatement(u"UPDATE Zmluva SET Hotovosti = ?, VarSymb = ?, Iban = ?, Bic = ? WHERE ID = 1"_s,
                     {c.cash, QString::fromLatin1(c.vs), QString::fromLatin1(c.iban), u"TATRSKBX"_s})
            .exec(db);
        CTagFiller::Values v;
        CListy::sposobPlatenia(db, 1, true, v);
        // The expected wording is looked up by the template's name, so the test holds when the
        // stored text is reworded.
        const QString expected = c.text ? CFormulare::podlaMena(db, QString::fromLatin1(c.text))->text : QString();
        EXPECT_EQ(v.value(u"sposPlatText"_s).text, expected) << c.cash << c.vs << c.iban;
        EXPECT_EQ(v.value(u"sposPlatVarSymb"_s).text, QString::fromLatin1(c.vs));
        // The BIC is passed on in every case, even where no payment text is chosen.
        EXPECT_EQ(v.value(u"sposPlatBic"_s).text, u"TATRSKBX"_s);
        // The setting off empties all four.
        CListy::sposobPlatenia(db, 1, false, v);
        // The map still holds the values of the call before, so this shows that they are
        // overwritten and not merely left unset.
        EXPECT_TRUE(v.value(u"sposPlatText"_s).text.isEmpty() && v.value(u"sposPlatBic"_s).text.isEmpty());
    }
}

// Contract numbers need not be unique: each letter of a contract shows that contract's places, dates and
// payment way, never those of another contract with the same number.
TEST_P(Letters, ContractsSharingANumberEachGetTheirOwnData)
{
    exec(u"UPDATE Zmluva SET Cislo = ? WHERE ID IN (2, 3)"_s, {u"1/2010"_s});
    // Contract 2's period has ended too: the run for all notices holds both open contracts.
    exec(u"UPDATE Lehota SET PrenajateDo = ? WHERE ID = 12"_s, {QDate(2024, 1, 31)});
    // Each contract gets its own variable symbol, 111, 222 and 333, so a letter or a value shows
    // whose account was read.
    for (const int id : {1, 2, 3})
        exec(u"UPDATE Zmluva SET VarSymb = ?, Iban = ? WHERE ID = ?"_s, {QString::number(111 * id), u"SK31"_s, id});
    const std::map<qint64, QStringList> places = {{1, {u"A 1 1"_s, u"A 1 2"_s}}, {2, {u"B 2 5"_s}}, {3, {u"C 1 1"_s}}};
    // Whatever form the list takes (tabs, padding, "cintorín/sekcia/rad/číslo,"), its places are found.
    const auto expectPlacesOf = [&places](qint64 id, QString text) {
        // Slashes, commas, tabs and line breaks all become single spaces, so "Sever/A/1/1," and a
        // row of table cells both read "Sever A 1 1".
        text = text.replace(u'/', u' ').replace(u',', u' ').simplified();
        for (const auto &[owner, list] : places)
            for (const QString &place : list)
                EXPECT_EQ(text.contains(u"Sever "_s + place), owner == id) << id << ' ' << qPrintable(place) << '\n' << qPrintable(text);
    };
    const struct {
        const char *indicator;
        qint64 id;
        const char *also; // a value of that contract the letter shows
    } cases[] = {
        {"NajomnaZmluva", 1, "01.05.2010"},          {"NajomnaZmluva", 2, "01.01.2015"},
        {"NajomnaZmluvaSoZosnulych", 2, "Malá Anna"}, {"DodatokNajomZmluva", 2, "31.01.2024"},
        {"Vypoved", 3, "01.01.2020"},                {"OznamenieONedoplatku", 2, "1/2010"},
        {"OznamenieUplynutieObdobie", 2, "31.01.2024"}, {"upozornenieUplinutieObdobie", 1, "30.04.2020"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.indicator);
        const QString indicator = QString::fromLatin1(c.indicator);
        // Each kind of letter reads its parameters in its own block; a termination or arrears
        // letter is not given the contract's block.
        const QStringList p = indicator == u"Vypoved"_s                ? CTlacoveParametre::vypovedBlok(db, c.id)
                              : indicator == u"OznamenieONedoplatku"_s ? CTlacoveParametre::nedoplatokBlok(db, c.id)
                                                                        : CTlacoveParametre::zmluvaBlok(db, c.id);
        QTextDocument doc;
        letter(CListy::priprav(db, indicator, c.id, p, CTlacoveParametre::lehotyZmluvy(db, c.id), kNow), doc);
        expectPlacesOf(c.id, doc.toPlainText());
        EXPECT_TRUE(doc.toPlainText().contains(QString::fromUtf8(c.also))) << qPrintable(doc.toPlainText());
    }

    // Through the print window, as the contract list's print menu asks for it.
    CTlacoveZostavy z(home.path());
    // The ID is the last argument and is needed beside the parameters, as the number 1/2010 now
    // belongs to three contracts.
    z.setParametre(u"NajomnaZmluva"_s, u"Nájomná zmluva"_s, CTlacoveParametre::zmluvaBlok(db, 2), CTlacoveParametre::lehotyZmluvy(db, 2), 2);
    const CTlacoveZostavy::Run run = z.prepare(db, kNow.date());
    ASSERT_EQ(run.kind, CTlacoveZostavy::Run::Kind::Letter);
    QTextDocument printed;
    CRtfReader::read(run.data.dataset(1).value(0, 0).toString(), printed);
    expectPlacesOf(2, printed.toPlainText());

    // The notices of all contracts: each letter with its own contract's places.
    const CListy::Vysledok all = CListy::priprav(db, u"allOznamenieUplynutieObdobie"_s, 0, QStringList(20), std::nullopt, kNow);
    ASSERT_EQ(all.data.dataset(1).rowCount(), 3); // contract 1 has places of two types
    // Contract 1 gives two letters, and each of them must list both of its places, not just those
    // of one type.
    for (qsizetype i = 0; i < all.data.dataset(1).rowCount(); ++i) {
        QTextDocument doc;
        CRtfReader::read(all.data.dataset(1).value(i, 0).toString(), doc);
        // The number no longer tells the contracts apart, so the tenant's name does. Contract 3
        // has the same tenant as contract 2, but a letter of contract 3 would fail here because of
        // its place C 1 1.
        expectPlacesOf(doc.toPlainText().contains(u"Eva Malá"_s) ? 2 : 1, doc.toPlainText());
    }

    // The payment way of each contract.
    for (const int id : {1, 2}) {
        CTagFiller::Values v;
        CListy::sposobPlatenia(db, id, true, v);
        EXPECT_EQ(v.value(u"sposPlatVarSymb"_s).text, QString::number(111 * id));
    }

    // The contract through the report variables lists its own places.
    CFormulare::nastavPredvoleny(db, 2, CFormulare::Zmluvy, true);
    for (const bool soZosnulymi : {false, true}) {
        const CListy::Vysledok r = CListy::priprav(db, soZosnulymi ? u"NajomnaZmluvaSoZosnulych"_s : u"NajomnaZmluva"_s, 2,
                                                   CTlacoveParametre::zmluvaBlok(db, 2), std::nullopt, kNow);
        const CReportDataset &ds = r.data.dataset(1);
        // Contract 2 has a single place, B 2 5, so a second row would have come from a contract
        // with the same number.
        ASSERT_EQ(ds.rowCount(), 1) << soZosnulymi;
        EXPECT_EQ(ds.value(0, ds.columnIndex(u"HrobSekcia"_s)).toString(), u"B"_s);
    }
}

// The print window's letter runs end in the letter report with the filled letter.
TEST_P(Letters, PrintWindowPreparesTheLetterReport)
{
    CTlacoveZostavy z(home.path());
    z.setParametre(u"NajomnaZmluva"_s, u"Nájomná zmluva"_s, CTlacoveParametre::zmluvaBlok(db, 1), CTlacoveParametre::lehotyZmluvy(db, 1), 1);
    CTlacoveZostavy::Run run = z.prepare(db, kNow.date());
    ASSERT_EQ(run.kind, CTlacoveZostavy::Run::Kind::Letter);
    EXPECT_TRUE(run.templateFile.endsWith(u"Reporty/Zmluva.json"_s)) << qPrintable(run.templateFile);
    const CReportDocument doc = CReportLayout::layout(CReportTemplate::load(run.templateFile), run.data);
    ASSERT_GE(doc.pageCount(), 1);
    EXPECT_TRUE(doc.pageText(0).contains(u"NÁJOMNÁ ZMLUVA č. 1/2010"_s));
    EXPECT_TRUE(doc.pageText(0).contains(u"Ján Novák & syn #zmluvaCislo# {\\b}"_s));
    // Pressing "Prehľad" again prints the same letter.
    EXPECT_EQ(z.prepare(db, kNow.date()).data.dataset(1).value(0, 0), run.data.dataset(1).value(0, 0));

    // The same object is used for a second kind of letter: the new parameters replace the old ones
    // and lead to another report template.
    z.setParametre(u"upozornenieUplinutieObdobie"_s, u"Upozornenie"_s, CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt, 1);
    run = z.prepare(db, kNow.date());
    EXPECT_TRUE(run.templateFile.endsWith(u"Reporty/NovaNajomnaZmluva.json"_s)) << qPrintable(run.templateFile);
}

// "Prehľad" in the print window on the amendment node shows the filled amendment in the letter report.
TEST_P(Letters, PrintWindowShowsTheAmendment)
{
    TFTlacoveZostavy w(db);
    // The assignment replaces the window's whole logic object, so it comes before the parameters
    // and the tree node are set.
    w.logic() = CTlacoveZostavy(home.path());
    CTlacoveZostavy::Run shown;
    // Catches the prepared run in place of showing it, so no preview opens in this test.
    w.showReport = [&](const CTlacoveZostavy::Run &r) { shown = r; };
    w.setParametre(u"NajomnaZmluva"_s, u"Nájomná zmluva"_s, CTlacoveParametre::zmluvaBlok(db, 1), CTlacoveParametre::lehotyZmluvy(db, 1), 1);
    // The window was opened for the contract; the chosen node is what turns the run into an
    // amendment, as the indicator below shows.
    w.logic().chooseTreeNode(u"Dodatok_1"_s);
    w.prehlad();
    ASSERT_EQ(shown.kind, CTlacoveZostavy::Run::Kind::Letter);
    EXPECT_EQ(shown.indicator, u"DodatokNajomZmluva"_s);
    EXPECT_TRUE(shown.templateFile.endsWith(u"Reporty/Dodatok.json"_s)) << qPrintable(shown.templateFile);
    QTextDocument doc;
    CRtfReader::read(shown.data.dataset(1).value(0, 0).toString(), doc);
    EXPECT_TRUE(doc.toPlainText().startsWith(u"DODATOK č. 1/2010\n"_s));
}

// The reminders and the notices print through one letter report; each preview is captioned for what it
// shows, not with that report's own title.
TEST_P(Letters, LetterPreviewIsCaptionedForTheLetter)
{
    for (const auto &[indicator, caption] : {std::pair{u"upozornenieUplinutieObdobie"_s, u"Upozornenie"_s},
                                             std::pair{u"NajomnaZmluva"_s, u"Nájomná zmluva"_s}}) {
        TFTlacoveZostavy w(db);
        w.logic() = CTlacoveZostavy(home.path());
        w.setParametre(indicator, caption, CTlacoveParametre::zmluvaBlok(db, 1), CTlacoveParametre::lehotyZmluvy(db, 1), 1);
        QString title;
        ModalDriver driver;
        // The handler is registered before prehlad() is called, because the preview has to be read
        // and closed by the time prehlad() returns and the title is compared.
        driver.then("TFReportPreview", [&title](QWidget *preview) {
            title = preview->windowTitle();
            preview->close();
        });
        w.prehlad();
        EXPECT_EQ(title, u"Náhľad - "_s + caption);
        // Any other dialog met on the way, such as a message that a template is missing, would be
        // listed here.
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u'\n').toStdString();
    }
}

// With the row "Zmluva-2" (ID 2) as the group's default the contract prints through the report variables.
TEST_P(Letters, ContractThroughReportVariables)
{
    // Changing the default row of the group switches the way the contract is printed: the section
    // becomes zmluva2 instead of zmluva1, and values come as named variables.
    CFormulare::nastavPredvoleny(db, 2, CFormulare::Zmluvy, true);
    for (const bool soZosnulymi : {false, true}) {
        const CListy::Vysledok r = CListy::priprav(db, soZosnulymi ? u"NajomnaZmluvaSoZosnulych"_s : u"NajomnaZmluva"_s, 1,
                                                   CTlacoveParametre::zmluvaBlok(db, 1), std::nullopt, kNow);
        ASSERT_FALSE(r.odmietnuty());
        EXPECT_EQ(r.sekcia, soZosnulymi ? u"zmluva2SoZosnulych"_s : u"zmluva2"_s);
        EXPECT_EQ(r.data.variables.value(u"zmlCislo"_s), u"1/2010"_s);
        // A variable carries the name as stored, with no RTF escaping added.
        EXPECT_EQ(r.data.variables.value(u"norganizacia"_s), u"Ján Novák & syn #zmluvaCislo# {\\b}"_s);
        EXPECT_EQ(r.data.variables.value(u"suma"_s), u"100 Eur"_s);
        EXPECT_EQ(r.data.variables.value(u"prenajdo"_s), u"30.04.2020"_s);
        EXPECT_EQ(r.data.variables.value(u"nazovCintorina"_s), u"Cintorín Sever"_s);
        EXPECT_EQ(r.data.dataset(1).rowCount(), 2); // the places
        ASSERT_EQ(r.data.dataset(2).rowCount(), 1); // the template's text
        const int name = r.data.dataset(1).columnIndex(u"zosnName"_s);
        // The column for the deceased exists in both variants and is empty in the one without
        // them, so it is looked up by name and compared either way.
        EXPECT_EQ(r.data.dataset(1).value(0, name).toString(), soZosnulymi ? u"Novák Karol"_s : QString());
    }
}

// A parameterised test runs only when its suite is instantiated, so the tests above depend on this
// line, which must follow the fixture.
KOLVARY_BOTH_ENGINES(Letters);

} // namespace
