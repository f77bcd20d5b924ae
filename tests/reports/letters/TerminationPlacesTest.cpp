#include "CListy.h"
#include "CReportLayout.h"
#include "CRtfReader.h"
#include "CRtfWriter.h"
#include "CTagFiller.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "CZoznamHrobov.h"
#include "LibreOfficeRun.h"
#include "../PdfText.h"
#include "../ReportOrganisation.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2024, 6, 15);

// A cemetery's name and a grave type's description as long as their fields take (50 letters).
const QString kLongCemetery = u"Cintorín pri Kostole svätého Mikuláša vo Východnej"_s;
const QString kLongType = u"Urnový trojhrob s rámom, krycou doskou a lavičkami"_s;

// The termination letter's table of places: the ended contract 3 holds, beside its place in "Cintorín
// Sever", places in "Mestský cintorín" (section "A", the name the widest of its column) and in a
// cemetery of a long name, whose types are long too. Contract 2, terminated too, holds beside its place
// in "Cintorín Sever" one (C/4/8) in the cemetery of kLongCemetery, of the type kLongType.
class TerminationPlaces : public ReportOrganisation {
protected:
    void fillOrganisation() override
    {
        ReportOrganisation::fillOrganisation();
        insert("Cintorin", {{"ID", 2}, {"Cislo", 2}, {"Nazov", u"Mestský cintorín"_s}});
        insert("Cintorin", {{"ID", 3}, {"Cislo", 3}, {"Nazov", u"Cintorín pri kostole sv. Martina"_s}});
        insert("Cintorin", {{"ID", 4}, {"Cislo", 4}, {"Nazov", kLongCemetery}});
        insert("TypHrobov", {{"ID", 3}, {"Typ", "H"}, {"Popis", u"Hrobka s náhrobníkom"_s}, {"SadzbaSKK", "0"}, {"SadzbaEUR", "40"}});
        insert("TypHrobov", {{"ID", 4}, {"Typ", "U"}, {"Popis", kLongType}, {"SadzbaSKK", "0"}, {"SadzbaEUR", "60"}});
        place(11, 2, "A", "12", 7, "D", 3);
        place(12, 3, "B-2", "3", 114, "H", 3);
        place(14, 4, "C", "4", 8, "U", 2);
        insert("Vypoved", {{"ID", 1}, {"ZmlID", 3}, {"Dovod", u"Nezaplatené nájomné"_s}, {"DovodInt", 1}});
        insert("Vypoved", {{"ID", 2}, {"ZmlID", 2}, {"Dovod", u"Nezaplatené nájomné"_s}, {"DovodInt", 1}});
    }
    using ReportOrganisation::place;
    void place(int id, int cintorin, const char *sekcia, const char *rad, int cislo, const char *typ, int zmluva)
    {
        OrganisationDbTest::place(id, cintorin, sekcia, rad, cislo, typ, zmluva);
    }

    // A letter as the print window lays it out for its preview, its PDF and its RTF.
    CReportDocument laidOut(const QString &indicator, qint64 contract)
    {
        CTlacoveZostavy z(home.path());
        const QStringList values = indicator == u"Vypoved"_s ? CTlacoveParametre::vypovedBlok(db, contract)
                                                              : CTlacoveParametre::zmluvaBlok(db, contract);
        z.setParametre(indicator, u"Výpoveď"_s, values, CTlacoveParametre::lehotyZmluvy(db, contract), contract);
        const CTlacoveZostavy::Run run = z.prepare(db, kToday);
        EXPECT_EQ(run.kind, CTlacoveZostavy::Run::Kind::Letter) << qPrintable(run.message.text);
        return CReportLayout::layout(CReportTemplate::load(run.templateFile), run.data);
    }
};

// A line of the table as laid out: where each cell begins and ends, in points from the line's edge.
struct Cells {
    QStringList texts;
    QList<double> starts, ends;
};

Cells cellsOf(const QTextBlock &b)
{
    Cells out;
    const QTextLayout *layout = b.layout();
    EXPECT_EQ(layout->lineCount(), 1) << qPrintable(b.text());
    const QTextLine line = layout->lineAt(0);
    const double toPoints = 72.0 / CReportDocument::richDpi();
    int at = 0;
    for (const QString &cell : b.text().split(u'\t')) {
        out.texts << cell;
        out.starts << (line.cursorToX(at) - line.x()) * toPoints;
        out.ends << (line.cursorToX(int(at + cell.size())) - line.x()) * toPoints;
        at += int(cell.size()) + 1;
    }
    return out;
}

// The paragraphs of the table: the heading's and the places' after it, up to the empty one that ends it.
QList<QTextBlock> tableBlocks(const QTextDocument &doc)
{
    QList<QTextBlock> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.text().startsWith(u"Cintorín číslo"_s))
            out << b;
        else if (!out.isEmpty() && !b.text().isEmpty())
            out << b;
        else if (!out.isEmpty())
            break;
    }
    return out;
}

// The least room the letter leaves between two columns, in points: more than two blanks of its font.
constexpr double kLeastGap = 6;

// The words of the table in a PDF of the termination letter, from its heading to the paragraph after it,
// line by line, left to right.
QList<QList<PdfText::Word>> pdfTable(const QString &pdf)
{
    const QList<QList<PdfText::Word>> pages = PdfText::words(pdf);
    QList<QList<PdfText::Word>> lines;
    if (pages.isEmpty())
        return lines;
    QList<PdfText::Word> words = pages[0];
    std::stable_sort(words.begin(), words.end(), [](const auto &a, const auto &b) {
        return std::abs(a.yMin - b.yMin) > 1 ? a.yMin < b.yMin : a.xMin < b.xMin;
    });
    bool in = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool lineStart = i == 0 || std::abs(words[i].yMin - words[i - 1].yMin) > 1;
        if (lineStart) {
            if (words[i].text == u"Cintorín"_s && i + 1 < words.size() && words[i + 1].text == u"číslo"_s)
                in = true;
            else if (in && words[i].text == u"Ak"_s)
                break;
            if (in)
                lines << QList<PdfText::Word>{};
        }
        if (in)
            lines.last() << words[i];
    }
    return lines;
}

// The words of a PDF's table (pdfTable) by the column they stand in, each column beginning where its
// heading's first word does; each word is to end the least gap before the next column, or in the last
// column before right (points).
QList<QStringList> pdfColumns(const QList<QList<PdfText::Word>> &lines, double right)
{
    QList<QStringList> out(5);
    if (lines.isEmpty() || lines[0].size() != 10) {
        ADD_FAILURE() << "the table's heading is not the 10 words of its 5 titles";
        return out;
    }
    QList<double> starts;
    for (int column = 0; column < 5; ++column)
        starts << lines[0][2 * column].xMin;
    for (qsizetype l = 1; l < lines.size(); ++l)
        for (const PdfText::Word &w : lines[l]) {
            int column = 0;
            while (column + 1 < 5 && w.xMin >= starts[column + 1] - 0.5)
                ++column;
            out[column] << w.text;
            EXPECT_GE(w.xMin, starts[0] - 0.5) << qPrintable(w.text) << " on line " << l;
            EXPECT_LE(w.xMax, (column + 1 < 5 ? starts[column + 1] - kLeastGap : right) + 0.5)
                << qPrintable(w.text) << " in column " << column << " on line " << l;
        }
    return out;
}

// Contract 2's places column by column, word by word: "Cintorín Sever" B/2/5 "Jednohrob" and C/4/8 of
// the long names.
void expectContract2Columns(const QList<QStringList> &columns)
{
    ASSERT_EQ(columns.size(), 5);
    const QStringList expected = {u"Cintorín Sever "_s + kLongCemetery, u"B C"_s, u"2 4"_s, u"5 8"_s, u"Jednohrob "_s + kLongType};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(columns[column].join(u' ').toStdString(), expected[column].toStdString()) << "column " << column;
}

// The right end of the letter's lines on its first page, in points from the page's left edge.
double textRight(const CReportDocument &doc)
{
    for (const CReportItem &item : doc.pages.value(0).items)
        if (item.kind == CReportItem::Kind::Rich)
            return item.rect.right() * 72 / 25.4;
    ADD_FAILURE() << "no letter on the first page";
    return 0;
}

// The termination letter of a contract with places in cemeteries of long names lays its table out in
// columns: each value starts where its heading does, past the end of the widest text of the column
// before by a gap, on one line ("Mestský cintorín" and its section "A" are not run together). The preview
// paints this layout, and the PDF shows it: each value's words stand where its heading's do.
TEST_P(TerminationPlaces, EachValueStandsUnderItsHeadingApartFromTheNext)
{
    const CReportDocument doc = laidOut(u"Vypoved"_s, 3);
    ASSERT_EQ(doc.richTexts.size(), 1);
    const QList<QTextBlock> blocks = tableBlocks(*doc.richTexts[0]);
    ASSERT_EQ(blocks.size(), 4);
    QList<Cells> lines;
    for (const QTextBlock &b : blocks)
        lines << cellsOf(b);
    EXPECT_EQ(lines[0].texts, (QStringList{u"Cintorín číslo"_s, u"hr. sekcia"_s, u"hr. rad"_s, u"hr. číslo"_s, u"typ hrobu"_s}));
    EXPECT_EQ(lines[2].texts, (QStringList{u"Mestský cintorín"_s, u"A"_s, u"12"_s, u"7"_s, u"Dvojhrob"_s}));
    EXPECT_EQ(lines[3].texts,
              (QStringList{u"Cintorín pri kostole sv. Martina"_s, u"B-2"_s, u"3"_s, u"114"_s, u"Hrobka s náhrobníkom"_s}));
    for (int column = 0; column < 5; ++column) {
        double widest = 0;
        for (const Cells &l : lines) {
            SCOPED_TRACE(l.texts.value(column).toStdString());
            ASSERT_EQ(l.texts.size(), 5);
            EXPECT_NEAR(l.starts[column], lines[0].starts[column], 0.05);
            widest = std::max(widest, l.ends[column]);
        }
        if (column + 1 < 5) {
            EXPECT_GT(lines[0].starts[column + 1], widest + kLeastGap) << "column " << column;
        }
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"vypoved.pdf"_s);
    doc.writePdf(pdf);
    const QList<QList<PdfText::Word>> pages = PdfText::words(pdf);
    ASSERT_FALSE(pages.isEmpty());
    // The words of the PDF's line that begins with the word, left to right.
    const auto pdfLine = [&](const QString &first, const QString &second) {
        QList<PdfText::Word> out;
        for (const PdfText::Word &w : pages[0])
            if (w.text == first) {
                QList<PdfText::Word> line;
                for (const PdfText::Word &o : pages[0])
                    if (std::abs(o.yMin - w.yMin) < 1)
                        line << o;
                std::sort(line.begin(), line.end(), [](const auto &a, const auto &b) { return a.xMin < b.xMin; });
                if (line.size() > 1 && line[0].text == first && line[1].text == second)
                    out = line;
            }
        return out;
    };
    const QList<PdfText::Word> heading = pdfLine(u"Cintorín"_s, u"číslo"_s);
    const QList<PdfText::Word> mestsky = pdfLine(u"Mestský"_s, u"cintorín"_s);
    ASSERT_EQ(heading.size(), 10);
    // "Mestský", "cintorín", "A", "12", "7", "Dvojhrob": the section a word of its own, where "hr. sekcia" begins.
    ASSERT_EQ(mestsky.size(), 6) << qPrintable(mestsky.value(1).text);
    const int headingWord[] = {0, 2, 4, 6, 8};
    for (int column = 1; column < 5; ++column) {
        const PdfText::Word &value = mestsky[column + 1], &title = heading[headingWord[column]];
        EXPECT_NEAR(value.xMin, title.xMin, 1) << qPrintable(value.text);
        EXPECT_GT(value.xMin, mestsky[column].xMax + kLeastGap) << qPrintable(value.text);
    }
}

// A paragraph of the letter's RTF: its text as written, where its lines start (\li the further lines,
// \li with \fi the first) and its tab stops, in twips from the margin.
struct RtfParagraph {
    QString text;
    int left = 0, first = 0;
    QList<int> stops;
    int start() const { return left + first; }
};

QList<RtfParagraph> rtfParagraphs(const QByteArray &rtf)
{
    QList<RtfParagraph> out;
    static const QRegularExpression code(u"\\\\(li|fi|tx)(-?\\d+)"_s);
    const QString text = QString::fromLatin1(rtf);
    for (qsizetype at = text.indexOf(u"\\pard"_s); at >= 0; at = text.indexOf(u"\\pard"_s, at + 1)) {
        const qsizetype end = text.indexOf(u"\\par"_s, at + 5);
        const QString codes = text.mid(at, end - at);
        RtfParagraph p;
        const qsizetype blank = codes.indexOf(u' ');
        p.text = codes.mid(blank + 1);
        for (auto m = code.globalMatch(codes.left(blank)); m.hasNext();) {
            const auto hit = m.next();
            const int value = hit.captured(2).toInt();
            if (hit.captured(1) == u"li"_s)
                p.left = value;
            else if (hit.captured(1) == u"fi"_s)
                p.first = value;
            else
                p.stops << value;
        }
        out << p;
    }
    return out;
}

// The tab stops of the table's paragraphs in the letter's RTF: the twips of each from where the
// paragraph's first line starts.
QList<QList<int>> tableStops(const QByteArray &rtf)
{
    QList<QList<int>> out;
    for (const RtfParagraph &p : rtfParagraphs(rtf)) {
        if (!p.text.contains(u"\\tab"_s))
            continue;
        QList<int> stops;
        for (int at : p.stops)
            stops << at - p.start();
        out << stops;
    }
    return out;
}

// Without a word processor: the letter's RTF gives the table's every paragraph the stops its columns
// begin at in the program's layout (the heading's and each place's), strictly increasing, each past the
// widest text of the column before by the gap, so a word processor sets each value at its heading's stop
// whatever its own measure of the text, as long as it is within the gap.
TEST_P(TerminationPlaces, RtfGivesTheTableTheStopsItsColumnsBeginAt)
{
    const CReportDocument doc = laidOut(u"Vypoved"_s, 3);
    ASSERT_EQ(doc.richTexts.size(), 1);
    const QList<QTextBlock> blocks = tableBlocks(*doc.richTexts[0]);
    ASSERT_EQ(blocks.size(), 4);
    const QList<QList<int>> stops = tableStops(CRtfWriter::toRtf(doc));
    ASSERT_EQ(stops.size(), 4);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Cells cells = cellsOf(blocks[i]);
        SCOPED_TRACE(cells.texts.join(u" | "_s).toStdString());
        ASSERT_GE(stops[i].size(), 4);
        for (qsizetype s = 1; s < stops[i].size(); ++s)
            EXPECT_GT(stops[i][s], stops[i][s - 1]);
        for (int column = 1; column < 5; ++column)
            EXPECT_NEAR(stops[i][column - 1], cells.starts[column] * 20, 1) << "column " << column;
    }
    for (int column = 0; column + 1 < 5; ++column)
        for (const QTextBlock &b : blocks)
            EXPECT_GT(stops[0][column], (cellsOf(b).ends[column] + kLeastGap) * 20) << qPrintable(b.text());
}

// A cemetery's name and a grave type's description as long as their fields take do not fit the letter's
// line side by side: the section's, row's and number's columns keep the widths of their texts, the name's
// and the type's share the rest alike, and each long value goes on in lines of its own column, under its
// heading. In the layout the preview paints every line of every value starts at or past its column's start
// and ends the least gap before the next column's (the last column at the line's end); the PDF shows each
// word in its own column; no word is lost.
TEST_P(TerminationPlaces, LongValuesGoOnInsideTheirOwnColumns)
{
    const CReportDocument doc = laidOut(u"Vypoved"_s, 2);
    ASSERT_EQ(doc.richTexts.size(), 1);
    const QTextDocument &letter = *doc.richTexts[0];
    const QList<QTextBlock> blocks = tableBlocks(letter);
    // The heading and the lines of the two places.
    ASSERT_GE(blocks.size(), 3);
    const double toPoints = 72.0 / CReportDocument::richDpi();
    QList<double> starts; // where each column begins: its heading's, points from the text's left edge
    {
        const QTextLine line = blocks[0].layout()->lineAt(0);
        int at = 0;
        for (const QString &title : blocks[0].text().split(u'\t')) {
            starts << line.cursorToX(at) * toPoints;
            at += int(title.size()) + 1;
        }
    }
    ASSERT_EQ(starts.size(), 5);
    const double right = letter.textWidth() * toPoints;
    QList<QStringList> texts(5);
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        const QString text = blocks[i].text();
        const QTextLayout *layout = blocks[i].layout();
        const QStringList cells = text.split(u'\t');
        ASSERT_LE(cells.size(), 5) << qPrintable(text);
        int at = 0;
        for (int column = 0; column < cells.size(); ++column) {
            const int cellEnd = at + int(cells[column].size());
            // The cell's part on each of the paragraph's lines, without the blanks around it.
            for (int l = 0; l < layout->lineCount(); ++l) {
                const QTextLine line = layout->lineAt(l);
                int from = std::max(at, line.textStart());
                int to = std::min(cellEnd, line.textStart() + line.textLength());
                while (from < to && text[from].isSpace())
                    ++from;
                while (to > from && text[to - 1].isSpace())
                    --to;
                if (from >= to)
                    continue;
                const QString part = text.mid(from, to - from);
                texts[column] << part;
                EXPECT_GE(line.cursorToX(from) * toPoints, starts[column] - 0.05) << qPrintable(part) << " in column " << column;
                EXPECT_LE(line.cursorToX(to) * toPoints, (column + 1 < 5 ? starts[column + 1] - kLeastGap : right) + 0.05)
                    << qPrintable(part) << " in column " << column;
            }
            at = cellEnd + 1;
        }
    }
    expectContract2Columns(texts);
    // The narrow columns as wide as their headings and the gap, the name's and the type's alike.
    const QImage device = CReportDocument::fixedResolution(CReportDocument::richDpi());
    const QFontMetricsF fm(blocks[0].begin().fragment().charFormat().font(), &device);
    const double gap = CZoznamHrobov::tabulkaPodlaSirkyMedzera() * fm.horizontalAdvance(u' ') * toPoints;
    const QStringList titles = blocks[0].text().split(u'\t');
    for (int column = 1; column < 4; ++column)
        EXPECT_NEAR(starts[column + 1] - starts[column], fm.horizontalAdvance(titles[column]) * toPoints + gap, 0.1) << column;
    EXPECT_NEAR(starts[1] - gap - starts[0], right - starts[4], 1);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"vypoved.pdf"_s);
    doc.writePdf(pdf);
    expectContract2Columns(pdfColumns(pdfTable(pdf), textRight(doc)));
}

// The letter's RTF sets the long names' table as the program does: each of its paragraphs (a place's
// further lines too) has its first line start where the heading's does, the stops its columns begin at in
// the program's layout, and hangs at the last column (\li at the last stop, \fi back to the first line's
// start), so a line a word processor breaks goes on under "typ hrobu", not at the margin.
TEST_P(TerminationPlaces, RtfHangsTheLongNamesTableAtItsLastColumn)
{
    const CReportDocument doc = laidOut(u"Vypoved"_s, 2);
    ASSERT_EQ(doc.richTexts.size(), 1);
    const QList<QTextBlock> blocks = tableBlocks(*doc.richTexts[0]);
    ASSERT_GE(blocks.size(), 3);
    const Cells heading = cellsOf(blocks[0]);
    const QList<RtfParagraph> paragraphs = rtfParagraphs(CRtfWriter::toRtf(doc));
    qsizetype first = 0;
    while (first < paragraphs.size() && !paragraphs[first].text.contains(u"hr. sekcia"_s))
        ++first;
    ASSERT_LT(first, paragraphs.size());
    const QList<RtfParagraph> table = paragraphs.mid(first, blocks.size());
    ASSERT_EQ(table.size(), blocks.size());
    for (const RtfParagraph &p : table) {
        SCOPED_TRACE(p.text.toStdString());
        EXPECT_EQ(p.start(), table[0].start());
        ASSERT_GE(p.stops.size(), 4);
        for (int column = 1; column < 5; ++column)
            EXPECT_NEAR(p.stops[column - 1] - p.start(), heading.starts[column] * 20, 1) << "column " << column;
        EXPECT_EQ(p.left, p.stops[3]);
    }
}

// The stops are fitted to the font the letter sets its places in, not to a font of their own: the same
// places under a tag of twice the size get columns twice as wide, and every cell fits its column with
// the gap in either size.
TEST(TerminationPlacesFont, ColumnsFollowTheLettersOwnFont)
{
    QList<CZoznamHrobov::Miesto> miesta(2);
    miesta[0].cintorin = u"Mestský cintorín"_s;
    miesta[0].sekcia = u"A"_s;
    miesta[0].rad = u"12"_s;
    miesta[0].cislo = u"7"_s;
    miesta[0].typ = u"Dvojhrob"_s;
    miesta[1].cintorin = u"Juh"_s;
    miesta[1].sekcia = u"hlavná sekcia pri kaplnke"_s;
    CTagFiller::Value list{CZoznamHrobov::tabulkaPodlaSirky(miesta), true, {}, {}};
    list.columnGap = CZoznamHrobov::tabulkaPodlaSirkyMedzera();
    const auto stopsAt = [&](int points) {
        QTextDocument doc;
        CRtfReader::loadText(u"<p style=\"font-family:'DejaVu Sans'; font-size:%1pt\">#hroboveMiesta#</p>"_s.arg(points), doc);
        EXPECT_EQ(CTagFiller::fill(doc, {{u"hroboveMiesta"_s, list}}), 1);
        QList<double> out;
        for (const QTextOption::Tab &t : doc.firstBlock().blockFormat().tabPositions())
            out << t.position;
        for (QTextBlock b = doc.firstBlock().next(); b.isValid() && !b.text().isEmpty(); b = b.next())
            EXPECT_EQ(b.blockFormat().tabPositions().size(), out.size());
        // Each cell ends a gap before its column's stop, measured as the letter's text is laid out.
        QFont font(u"DejaVu Sans"_s);
        font.setPointSize(points);
        const QImage device = CReportDocument::fixedResolution(CReportDocument::richDpi());
        const QFontMetricsF fm(font, &device);
        const double perPoint = CReportDocument::richDpi() / 72;
        for (QTextBlock b = doc.firstBlock(); b.isValid() && !b.text().isEmpty(); b = b.next()) {
            const QStringList cells = b.text().split(u'\t');
            double start = 0;
            for (qsizetype c = 0; c + 1 < cells.size() && c < out.size(); ++c) {
                EXPECT_GT(out[c] * 72 / 96, start + fm.horizontalAdvance(cells[c]) / perPoint + points / 3.0)
                    << points << " pt: " << qPrintable(cells[c]);
                start = out[c] * 72 / 96;
            }
        }
        return out;
    };
    const QList<double> small = stopsAt(8), large = stopsAt(16);
    ASSERT_EQ(small.size(), 4);
    ASSERT_EQ(large.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(large[i] / small[i], 2, 0.1) << "stop " << i;
}

// The other letters that print a table of places keep theirs: the contract and the arrears notice a
// table of fixed columns, the amendment its stops of 15 and then 100 points, each line begun with a tab,
// whatever the names' widths.
TEST_P(TerminationPlaces, OtherLettersKeepTheirTablesOfPlaces)
{
    for (const QString &indicator : {u"NajomnaZmluva"_s, u"OznamenieONedoplatku"_s}) {
        SCOPED_TRACE(indicator.toStdString());
        CTlacoveZostavy z(home.path());
        z.setParametre(indicator, indicator,
                       indicator == u"NajomnaZmluva"_s ? CTlacoveParametre::zmluvaBlok(db, 3) : CTlacoveParametre::nedoplatokBlok(db, 3),
                       std::nullopt, 3);
        const CTlacoveZostavy::Run run = z.prepare(db, kToday);
        ASSERT_EQ(run.kind, CTlacoveZostavy::Run::Kind::Letter) << qPrintable(run.message.text);
        QTextDocument doc;
        CRtfReader::read(run.data.dataset(1).value(0, 0).toString(), doc);
        QTextCursor at(&doc);
        at.setPosition(int(doc.toPlainText().indexOf(u"meno cintorína"_s)));
        const QTextTable *table = at.currentTable();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows(), 4);
        QList<double> widths;
        for (const QTextLength &l : table->format().columnWidthConstraints())
            widths << std::round(l.rawValue() * 72 / 96);
        EXPECT_EQ(widths, CZoznamHrobov::tableColumns());
        EXPECT_EQ(table->cellAt(2, 0).firstCursorPosition().block().text(), u"Mestský cintorín"_s);
        EXPECT_EQ(table->cellAt(2, 1).firstCursorPosition().block().text(), u"A"_s);
    }

    CTlacoveZostavy z(home.path());
    z.setParametre(u"DodatokNajomZmluva"_s, u"Dodatok"_s, CTlacoveParametre::zmluvaBlok(db, 3), CTlacoveParametre::lehotyZmluvy(db, 3), 3);
    const CTlacoveZostavy::Run run = z.prepare(db, kToday);
    ASSERT_EQ(run.kind, CTlacoveZostavy::Run::Kind::Letter) << qPrintable(run.message.text);
    QTextDocument doc;
    CRtfReader::read(run.data.dataset(1).value(0, 0).toString(), doc);
    int rows = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!b.text().startsWith(u'\t'))
            continue;
        SCOPED_TRACE(b.text().toStdString());
        QList<int> points;
        for (const QTextOption::Tab &t : b.blockFormat().tabPositions())
            points << int(std::lround(t.position * 72 / 96));
        EXPECT_EQ(points, (QList<int>{15, 115, 215, 315, 415}));
        ++rows;
    }
    EXPECT_EQ(rows, 4);
}

// The table of places of a laid-out letter in the program's PDF (mine) and in LibreOffice's PDF of its RTF
// (theirs); false when LibreOffice did not convert it.
bool tablesOfBoth(const CReportDocument &doc, QList<QList<PdfText::Word>> &mine, QList<QList<PdfText::Word>> &theirs)
{
    QTemporaryDir dir;
    CRtfWriter::writeFile(doc, dir.filePath(u"vypoved.rtf"_s));
    doc.writePdf(dir.filePath(u"vypoved-own.pdf"_s));
    if (!LibreOfficeRun().convert(u"pdf"_s, dir.path(), {dir.filePath(u"vypoved.rtf"_s)}, 20 * 60 * 1000))
        return false;
    mine = pdfTable(dir.filePath(u"vypoved-own.pdf"_s));
    theirs = pdfTable(dir.filePath(u"vypoved.pdf"_s));
    return true;
}

// LibreOffice's table holds the program's words, line by line, each within a point of where the program
// sets it; worst: the farthest.
void expectSameWords(const QList<QList<PdfText::Word>> &mine, const QList<QList<PdfText::Word>> &theirs, double &worst)
{
    ASSERT_EQ(theirs.size(), mine.size());
    for (qsizetype l = 0; l < mine.size(); ++l) {
        ASSERT_EQ(theirs[l].size(), mine[l].size()) << "line " << l;
        for (qsizetype k = 0; k < mine[l].size(); ++k) {
            ASSERT_EQ(theirs[l][k].text, mine[l][k].text) << "line " << l;
            EXPECT_NEAR(theirs[l][k].xMin, mine[l][k].xMin, 1) << qPrintable(mine[l][k].text) << " on line " << l;
            worst = std::max(worst, std::abs(theirs[l][k].xMin - mine[l][k].xMin));
        }
    }
}

// LibreOffice opening the termination letter's RTF sets every word of its table of places where the
// program's PDF has it, within a point. Run on asking, with KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice
// is installed.
TEST_P(TerminationPlaces, LibreOfficeSetsTheTableWhereThePdfDoes)
{
    if (const QString why = LibreOfficeRun::unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const CReportDocument doc = laidOut(u"Vypoved"_s, 3);
    QList<QList<PdfText::Word>> mine, theirs;
    ASSERT_TRUE(tablesOfBoth(doc, mine, theirs));
    ASSERT_EQ(mine.size(), 4);
    double worst = 0;
    ASSERT_NO_FATAL_FAILURE(expectSameWords(mine, theirs, worst));
    std::printf("the table's words at most %.2f pt from the PDF's\n", worst);
    // And so under their headings: "A", "12", "7", "Dvojhrob" where "hr. sekcia", "hr. rad", "hr. číslo"
    // and "typ hrobu" begin.
    ASSERT_EQ(theirs[0].size(), 10);
    ASSERT_EQ(theirs[2].size(), 6);
    for (int column = 1; column < 5; ++column)
        EXPECT_NEAR(theirs[2][column + 1].xMin, theirs[0][2 * column].xMin, 1) << qPrintable(theirs[2][column + 1].text);
}

// LibreOffice opening the RTF of the termination of the long names sets every word of its table where the
// program's PDF has it, within a point: each long value's lines in its own column there too. Run on
// asking, as the test above.
TEST_P(TerminationPlaces, LibreOfficeSetsTheLongNamesInTheirColumns)
{
    if (const QString why = LibreOfficeRun::unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const CReportDocument doc = laidOut(u"Vypoved"_s, 2);
    QList<QList<PdfText::Word>> mine, theirs;
    ASSERT_TRUE(tablesOfBoth(doc, mine, theirs));
    expectContract2Columns(pdfColumns(theirs, textRight(doc)));
    ASSERT_GE(mine.size(), 3);
    double worst = 0;
    ASSERT_NO_FATAL_FAILURE(expectSameWords(mine, theirs, worst));
}

KOLVARY_BOTH_ENGINES(TerminationPlaces);

} // namespace
