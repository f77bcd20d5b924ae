#include "CGlobalVar.h"
#include "CReportLayout.h"
#include "CRtfWriter.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "../PdfText.h"
#include "../ReportOrganisation.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2024, 6, 15);

// The shipped contract letter of contract 1, whose list of places grows one place at a time.
class LetterPages : public ReportOrganisation {
protected:
    CReportDocument letter()
    {
        CTlacoveZostavy z(home.path());
        z.setParametre(u"NajomnaZmluva"_s, u"Nájomná zmluva"_s, CTlacoveParametre::zmluvaBlok(db, 1),
                       CTlacoveParametre::lehotyZmluvy(db, 1), 1);
        const CTlacoveZostavy::Run run = z.prepare(db, kToday);
        EXPECT_EQ(run.kind, CTlacoveZostavy::Run::Kind::Letter);
        return CReportLayout::layout(CReportTemplate::load(run.templateFile), run.data);
    }

    // The text of the last line of the letter on each page but the last.
    static QStringList lastLines(const CReportDocument &doc)
    {
        QStringList out;
        constexpr double px = CReportDocument::richDpi() / 25.4;
        for (int p = 0; p + 1 < doc.pageCount(); ++p) {
            QString last;
            for (const CReportItem &it : doc.pages[p].items) {
                if (it.kind != CReportItem::Kind::Rich)
                    continue;
                const QTextDocument &rich = *doc.richTexts[it.rich];
                const double from = it.richOffset * px, to = (it.richOffset + it.rect.height()) * px;
                for (QTextBlock b = rich.begin(); b.isValid(); b = b.next()) {
                    const QRectF box = rich.documentLayout()->blockBoundingRect(b);
                    for (int i = 0; i < b.layout()->lineCount(); ++i) {
                        const QTextLine line = b.layout()->lineAt(i);
                        const double middle = box.top() + line.y() + line.height() / 2;
                        if (middle >= from && middle < to)
                            last = b.text().mid(line.textStart(), line.textLength());
                    }
                }
            }
            out << last;
        }
        return out;
    }
};

// However long the list of places, no page of the letter ends with an article's heading: the heading
// goes to the next page with its text.
TEST_P(LetterPages, NoPageEndsWithAHeading)
{
    int twoPages = 0;
    for (int places = 0; places < 40; ++places) {
        SCOPED_TRACE(places);
        if (places)
            place(100 + places, "D", "9", places, "J", 1);
        const CReportDocument doc = letter();
        ASSERT_TRUE(doc.pageText(0).contains(u"Článok I. Zmluvné strany"_s)) << "the shipped letter";
        twoPages += doc.pageCount() == 2;
        for (const QString &line : lastLines(doc))
            EXPECT_FALSE(line.trimmed().startsWith(u"Článok"_s)) << qPrintable(line);
    }
    EXPECT_GT(twoPages, 20);
}

// A two-page letter saved as RTF carries its footer as the document's page footer, with the page number
// and the page count as fields, and none in its text; the program's PDF has the footer on both pages.
TEST_P(LetterPages, TwoPageLetterHasItsFooterOnEveryPage)
{
    for (int places = 1; places < 20; ++places)
        place(100 + places, "D", "9", places, "J", 1);
    const CReportDocument doc = letter();
    ASSERT_EQ(doc.pageCount(), 2);

    const QByteArray rtf = CRtfWriter::toRtf(doc);
    const qsizetype start = rtf.indexOf("{\\footer");
    ASSERT_GE(start, 0);
    qsizetype end = start, depth = 0;
    for (; end < rtf.size(); ++end) {
        if (rtf.at(end) == '\\') {
            ++end;
            continue;
        }
        depth += rtf.at(end) == '{' ? 1 : rtf.at(end) == '}' ? -1 : 0;
        if (depth == 0)
            break;
    }
    const QByteArray footer = rtf.mid(start, end - start + 1);
    const QByteArray body = rtf.left(start) + rtf.mid(end + 1);
    const QByteArray pata = CRtfWriter::escape(CGlobalVar::getTextTlacPata());
    EXPECT_TRUE(footer.contains(pata)) << footer.toStdString();
    EXPECT_TRUE(footer.contains("\\chpgn")) << footer.toStdString();
    EXPECT_TRUE(footer.contains("{\\*\\fldinst NUMPAGES")) << footer.toStdString();
    EXPECT_TRUE(footer.contains("Strana ")) << footer.toStdString();
    EXPECT_FALSE(body.contains(pata));
    EXPECT_FALSE(body.contains("Strana "));
    EXPECT_TRUE(body.contains("\\keepn")) << "headings keep with their text";

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"zmluva.pdf"_s);
    doc.writePdf(pdf);
    const QStringList pages = PdfText::text(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p + 1);
        QStringList lines = pages[p].split(u'\n', Qt::SkipEmptyParts);
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines.last().contains(CGlobalVar::getTextTlacPata())) << qPrintable(lines.last());
        EXPECT_TRUE(lines.last().contains(u"Strana %1 z 2"_s.arg(p + 1))) << qPrintable(lines.last());
        EXPECT_FALSE(lines[lines.size() - 2].trimmed().startsWith(u"Článok"_s)) << qPrintable(lines[lines.size() - 2]);
    }
}

// The contract's places stand under the headings of the letter's table whatever the cemetery's name: in
// the PDF every word of a place's row lies in the column of its heading (a long name breaks into lines
// inside its own), and in the RTF the heading and every place are rows of all five cells.
TEST_P(LetterPages, EveryPlaceValueStandsUnderItsHeading)
{
    const QString longName = u"Cintorín Lesná cesta pod Starým kostolom"_s;
    ASSERT_EQ(longName.size(), 40);
    for (const QString &name : {longName, u"Mestský cintorín"_s}) {
        SCOPED_TRACE(name.toStdString());
        SqlStatement(u"UPDATE Cintorin SET Nazov = ? WHERE Cislo = 1"_s, {name}).exec(db);
        const CReportDocument doc = letter();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"zmluva.pdf"_s);
        doc.writePdf(pdf);
        const QList<PdfText::Word> page = PdfText::words(pdf).value(0);
        // The headings' line, left to right: the left edge of each heading is its column's.
        const QStringList headings{u"meno cintorína"_s, u"hr. sekcia"_s, u"hr. rad"_s, u"hr. číslo"_s, u"typ hrobu"_s};
        const auto meno = std::find_if(page.begin(), page.end(), [](const PdfText::Word &w) { return w.text == u"meno"_s; });
        ASSERT_NE(meno, page.end()) << "no headings";
        QList<PdfText::Word> headingLine;
        for (const PdfText::Word &w : page)
            if (std::abs(w.yMin - meno->yMin) < 1)
                headingLine << w;
        std::sort(headingLine.begin(), headingLine.end(), [](const auto &a, const auto &b) { return a.xMin < b.xMin; });
        QStringList headingWords;
        for (const PdfText::Word &w : headingLine)
            headingWords << w.text;
        ASSERT_EQ(headingWords.join(u' '), headings.join(u' '));
        QList<double> columns;
        for (int h = 0; h < headings.size(); ++h)
            columns << headingLine[2 * h].xMin;
        const double headingBottom = meno->yMax;
        const auto column = [&columns](const PdfText::Word &w) {
            int c = 0;
            while (c + 1 < columns.size() && w.xMin >= columns[c + 1] - 0.5)
                ++c;
            return c;
        };
        // Each place's row: the line of its grave type, and the lines of its name below it.
        const QStringList nameWords = name.split(u' ');
        double lastRow = headingBottom;
        for (const auto &[number, type] : {std::pair{u"1"_s, u"Jednohrob"_s}, std::pair{u"2"_s, u"Dvojhrob"_s}}) {
            SCOPED_TRACE(type.toStdString());
            const auto typeWord = std::find_if(page.begin(), page.end(), [&](const PdfText::Word &w) { return w.text == type; });
            ASSERT_NE(typeWord, page.end());
            ASSERT_GT(typeWord->yMin, lastRow - 0.5) << "places in their order under the headings";
            QList<PdfText::Word> line;
            for (const PdfText::Word &w : page)
                if (std::abs(w.yMin - typeWord->yMin) < 1)
                    line << w;
            std::sort(line.begin(), line.end(), [](const auto &a, const auto &b) { return a.xMin < b.xMin; });
            ASSERT_GE(line.size(), 5);
            const QStringList values{u"A"_s, u"1"_s, number, type};
            for (int v = 0; v < 4; ++v) {
                const PdfText::Word &w = line[line.size() - 4 + v];
                EXPECT_EQ(w.text, values[v]);
                EXPECT_EQ(column(w), v + 1) << qPrintable(w.text) << " at " << w.xMin;
                if (v + 2 < columns.size()) {
                    EXPECT_LT(w.xMax, columns[v + 2]) << qPrintable(w.text) << " runs into the next column";
                }
            }
            // The name's words: on this line and the lines of its row below, all in the first column.
            int nameWordsFound = 0;
            for (const PdfText::Word &w : page) {
                if (w.yMin < typeWord->yMin - 1 || w.yMin > typeWord->yMin + 1.5 * (typeWord->yMax - typeWord->yMin) + 1
                    || !nameWords.contains(w.text))
                    continue;
                ++nameWordsFound;
                EXPECT_EQ(column(w), 0) << qPrintable(w.text);
                EXPECT_LT(w.xMax, columns[1]) << qPrintable(w.text) << " runs into the next column";
            }
            EXPECT_GE(nameWordsFound, nameWords.size());
            lastRow = typeWord->yMax;
        }

        // The RTF: the headings' row and each place's row with their five cells, each value in its own.
        const QString rtf = QString::fromLatin1(CRtfWriter::toRtf(doc));
        static const QRegularExpression row(u"\\\\trowd[^\\n]*\\n(.*)\\\\row\\n"_s);
        QList<QStringList> rows;
        for (auto m = row.globalMatch(rtf); m.hasNext();) {
            const auto hit = m.next();
            if (hit.captured(0).count(u"\\cellx"_s) != 5)
                continue;
            QStringList cells = hit.captured(1).split(u"\\cell "_s);
            cells.removeLast();
            rows << cells;
        }
        ASSERT_EQ(rows.size(), 3) << rtf.toStdString();
        const QList<QStringList> expected{headings,
                                          {name, u"A"_s, u"1"_s, u"1"_s, u"Jednohrob"_s},
                                          {name, u"A"_s, u"1"_s, u"2"_s, u"Dvojhrob"_s}};
        for (int r = 0; r < 3; ++r) {
            ASSERT_EQ(rows[r].size(), 5) << r;
            for (int c = 0; c < 5; ++c) {
                // The cell's run: its control words, then its text.
                QString text = rows[r][c].mid(rows[r][c].lastIndexOf(u'{') + 1).chopped(1);
                text.remove(QRegularExpression(u"^(\\\\[a-z]+-?\\d*)+ ?"_s));
                EXPECT_EQ(text, QString::fromLatin1(CRtfWriter::escape(expected[r][c]))) << r << ' ' << c;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LetterPages, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
