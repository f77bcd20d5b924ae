/*
 * Checks the text that goes into letters: filling #name# tags from a map of values, the grave
 * lists used as such values, and the currency of an amendment's amount. Tag filling is run on a
 * plain string and on a QTextDocument, and the document tests also look at character formats, tab
 * stops and paragraph margins. The grave lists are compared as exact strings, because their tabs
 * and line ends decide how the filler splits them into columns and paragraphs.
 */
#include "CListy.h"
#include "CTagFiller.h"
#include "CZoznamHrobov.h"
#include "QtPrinters.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using F = CTagFiller;

namespace {

TEST(TagFiller, OnePassLeavesWhatTheDataBringsAlone)
{
    struct Case {
        const char *name;
        QString text;
        F::Values values;
        QString expected;
    };
    // In "#x#a# #a#" the name x has no value, so its first # is kept and the search resumes at the
    // second #, which opens #a#; the result is "#xA A". A plain value replaces both occurrences
    // there, while the Value built with true replaces just the first #h#.
    const QList<Case> cases = {
        // A value holding a tag that comes later is not replaced again.
        {"value holding a later tag", u"#a# #b#"_s, {{u"a"_s, F::plain(u"#b#"_s)}, {u"b"_s, F::plain(u"B"_s)}}, u"#b# B"_s},
        {"value holding its own tag", u"#a#"_s, {{u"a"_s, F::plain(u"x#a#y"_s)}}, u"x#a#y"_s},
        {"characters of markup in data", u"[#a#]"_s, {{u"a"_s, F::plain(u"{\\b <b>&amp; #}"_s)}}, u"[{\\b <b>&amp; #}]"_s},
        {"unknown tag stays, its # may open the next", u"#x#a# #a#"_s, {{u"a"_s, F::plain(u"A"_s)}}, u"#xA A"_s},
        {"letter case matters", u"#prenajOd# #prenajod#"_s, {{u"prenajod"_s, F::plain(u"1.1.2020"_s)}}, u"#prenajOd# 1.1.2020"_s},
        {"adjacent tags", u"#a##a#"_s, {{u"a"_s, F::plain(u"-"_s)}}, u"--"_s},
        {"first occurrence only", u"#h# #h#"_s, {{u"h"_s, F::Value{u"L"_s, true, {}, {}}}}, u"L #h#"_s},
        {"lone hash", u"č. # 5 #a"_s, {{u"a"_s, F::plain(u"A"_s)}}, u"č. # 5 #a"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(F::fillText(c.text, c.values), c.expected);
        QTextDocument doc;
        // No case contains a line break, so the document stays one paragraph and must give the
        // same result as fillText.
        doc.setPlainText(c.text);
        F::fill(doc, c.values);
        EXPECT_EQ(doc.toPlainText(), c.expected);
    }
}

TEST(TagFiller, ValueTakesTheTagsFormatAndItsLinesBecomeParagraphs)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(u"Zmluva "_s);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(14);
    c.insertText(u"#cislo#"_s, bold);
    // The empty format is needed: without it the cursor would go on in bold, and the check that
    // "koniec" is not bold would fail.
    c.insertText(u" koniec"_s, QTextCharFormat());
    c.insertBlock();
    c.insertText(u"#zoznam#"_s);
    F::fill(doc, {{u"cislo"_s, F::plain(u"7/2024 <i>"_s)},
                  {u"zoznam"_s, F::Value{u"a\tb\rc\td\r\nx\n\ry"_s, true, F::tabsInPoints({15, 100}), {}}}});
    // A lone \r, \r\n and \n\r each count as one line end, so the list makes four paragraphs after
    // the first.
    EXPECT_EQ(doc.toPlainText(), u"Zmluva 7/2024 <i> koniec\na\tb\nc\td\nx\ny"_s);
    QTextCursor at(&doc);
    // charFormat() describes the character before the cursor, hence the + 1 to read the "<"
    // itself.
    at.setPosition(int(doc.toPlainText().indexOf(u"<i>"_s)) + 1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(at.charFormat().fontPointSize(), 14);
    at.setPosition(int(doc.toPlainText().indexOf(u"koniec"_s)) + 1);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    // Every paragraph the list fills gets its tab stops (points to 1/96 inch, one after another).
    ASSERT_EQ(doc.blockCount(), 5);
    for (int b = 1; b < 5; ++b) {
        const auto tabs = doc.findBlockByNumber(b).blockFormat().tabPositions();
        ASSERT_EQ(tabs.size(), 2) << b;
        // 15 points are 15 * 96 / 72 = 20 units; the next 100 points add 133.33, so the second
        // stop is at 153.33.
        EXPECT_DOUBLE_EQ(tabs[0].position, 20);
        EXPECT_DOUBLE_EQ(tabs[1].position, 20 + 400.0 / 3);
    }
    EXPECT_TRUE(doc.firstBlock().blockFormat().tabPositions().isEmpty());
}

TEST(TagFiller, LinesOfAValueKeepTogether)
{
    QTextDocument doc;
    // HTML paragraphs come with top and bottom margins, which plain text would not have, so there
    // is spacing to share out among the lines.
    doc.setHtml(u"<p>Úvod</p><p>#zoznam#</p><p>Koniec</p>"_s);
    F::fill(doc, {{u"zoznam"_s, F::plain(u"a\rb\rc"_s)}});
    ASSERT_EQ(doc.blockCount(), 5);
    // The paragraph's spacing stays around the value, not between its lines.
    EXPECT_GT(doc.findBlockByNumber(1).blockFormat().topMargin(), 0);
    EXPECT_EQ(doc.findBlockByNumber(1).blockFormat().bottomMargin(), 0);
    EXPECT_EQ(doc.findBlockByNumber(2).blockFormat().topMargin(), 0);
    EXPECT_EQ(doc.findBlockByNumber(2).blockFormat().bottomMargin(), 0);
    EXPECT_EQ(doc.findBlockByNumber(3).blockFormat().topMargin(), 0);
    EXPECT_GT(doc.findBlockByNumber(3).blockFormat().bottomMargin(), 0);
}

// Leaves zosnuli empty; a test that needs deceased persons adds them afterwards.
CZoznamHrobov::Miesto miesto(const char *cintorin, const char *sekcia, const char *rad, const char *cislo, const char *typ)
{
    CZoznamHrobov::Miesto m;
    m.cintorin = QString::fromUtf8(cintorin);
    m.sekcia = QString::fromUtf8(sekcia);
    m.rad = QString::fromUtf8(rad);
    m.cislo = QString::fromUtf8(cislo);
    m.typ = QString::fromUtf8(typ);
    return m;
}

TEST(GravePlaceList, FormsOfTheLetters)
{
    QList<CZoznamHrobov::Miesto> m = {miesto("Cintorín Sever a Juh", "A-1", "2", "15", "Dvojhrob"),
                                      miesto("Juh", "B-12345678901234", "1", "3", "J")};
    // Just the first place gets deceased, so one list covers both a filled and an empty entry.
    m[0].zosnuli = {{u"Nováková"_s, u"Anna"_s, u"01.02.1930"_s, u"05.03.2016"_s}, {u"Novák"_s, u"Karol"_s, u"1928"_s, u"2015"_s}};
    // Widths: the name column 20 (its longest value), the section 16, the others their headers.
    EXPECT_EQ(CZoznamHrobov::tabulka(m, false),
              u"meno cintorína       \thr. sekcia       \thr. rad    \thr. číslo    \ttyp hrobu    \r"
              "Cintorín Sever a Juh\tA 1              \t2           \t15            \tDvojhrob      \r"
              "Juh                  \tB-12345678901234\t1           \t3             \tJ             \r"_s);
    // Cut at \r, part 0 is the header, 1 and 3 are the places, 2 and 4 the deceased of each.
    EXPECT_EQ(CZoznamHrobov::tabulka(m, true).section(u'\r', 2, 2),
              u"Zosnulý:Nováková Anna(narod.:01.02.1930,úmrt.:05.03.2016), Novák Karol(narod.:1928,úmrt.:2015)"_s);
    EXPECT_EQ(CZoznamHrobov::tabulka(m, true).section(u'\r', 4, 4), u"Zosnulý:(narod.:,úmrt.:)"_s);
    const QString odsadena = CZoznamHrobov::tabulkaOdsadena(m);
    // Here the header ends with \r alone but the rows with \r\n, and a leading tab indents every
    // line.
    EXPECT_EQ(odsadena,
              u"\tmeno cintorína       \thr. sekcia       \thr. rad    \thr. číslo    \ttyp hrobu    \r"
              "\tCintorín Sever a Juh\tA 1              \t2           \t15            \tDvojhrob      \r\n"
              "\tJuh                  \tB-12345678901234\t1           \t3             \tJ             \r\n"_s);
    // The comma follows the last place too.
    EXPECT_EQ(CZoznamHrobov::zoznam(m), u"Cintorín Sever a Juh/A-1/2/15,Juh/B-12345678901234/1/3,"_s);
    EXPECT_EQ(CZoznamHrobov::tabulkaHromadna(m, true).section(u'\r', 2, 2), u"\nZosnulý:Nováková Anna, Novák Karol\n"_s);
    // The termination's cells are cut at tabs, without blanks: its stops are fitted to the letter's font
    // when the letter is filled.
    EXPECT_EQ(CZoznamHrobov::tabulkaPodlaSirky(m), u"Cintorín číslo\thr. sekcia\thr. rad\thr. číslo\ttyp hrobu\n\r"
                                                   "Cintorín Sever a Juh\tA-1\t2\t15\tDvojhrob\r\n"
                                                   "Juh\tB-12345678901234\t1\t3\tJ\r\n"_s);
}

TEST(AmendmentAmount, CrownsUpToTheFirstDayOfTheEuro)
{
    // The dates stand on both sides of the change: 1 January 2009 still gives crowns, the next day
    // euros. The number is not converted, and 100.0 is written without decimals.
    const struct {
        QDate vystaveni;
        QVariant predpis;
        QString expected;
    } cases[] = {
        {QDate(2008, 12, 31), 3012.6, u"3012.6 Sk"_s},
        {QDate(2009, 1, 1), 3012.6, u"3012.6 Sk"_s},
        {QDate(2009, 1, 2), 100.0, u"100 EUR"_s},
        {QDate(2024, 5, 1), 12.5, u"12.5 EUR"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CListy::sumaDodatku(c.predpis, c.vystaveni), c.expected) << c.vystaveni.toString().toStdString();
}

} // namespace
