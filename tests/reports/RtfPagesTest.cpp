#include "CReportLayout.h"
#include "CRtfWriter.h"
#include "CSampleTown.h"
#include "CTlacoveZostavy.h"
#include "LibreOfficeRun.h"
#include "PdfText.h"
#include "ReportOrganisation.h"

#include <QRegularExpression>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 6, 15);

// The sample village's reports: each report's RTF keeps the pages of its PDF.
class RtfPages : public ReportOrganisation {
protected:
    void fillOrganisation() override
    {
        copyShippedReports();
        CSampleTown::fill(db, 20261213, CSampleTown::village(), {u"Lumenorovo"_s, u"99999999"_s, u"599999"_s});
    }

    struct Report {
        QString indicator;
        CReportTemplate layout;
        CReportDocument doc;
    };
    // Every list report, the overviews with and without contracts in each of their three kinds; only the
    // report of one indicator where given.
    std::vector<Report> reports(const char *only = nullptr)
    {
        struct Kind {
            const char *indicator;
            bool so = true, bez = true;
        };
        std::vector<Report> out;
        for (const Kind &k : {Kind{"ZosnulyByDate"}, Kind{"PrehladZosnulych"}, Kind{"PrehladZosnulych", true, false},
                              Kind{"PrehladZosnulych", false, true}, Kind{"ObsadHrobovMiesta"},
                              Kind{"ObsadHrobovMiesta", true, false}, Kind{"ObsadHrobovMiesta", false, true},
                              Kind{"KoniecPlatnostPrenajmu"}, Kind{"UkonceneZmluvy"}, Kind{"TypHrobov"},
                              Kind{"VypocetZauctovanie"}, Kind{"PlatZadanomTerm"}, Kind{"PrehladPopl"},
                              Kind{"NezaplatPoplatky"}, Kind{"Stav"}}) {
            if (only && qstrcmp(only, k.indicator) != 0)
                continue;
            CTlacoveZostavy z(home.path());
            z.setParametre(QString::fromLatin1(k.indicator), QString::fromLatin1(k.indicator), {QString()});
            CTlacoveZostavy::Choices &c = z.choices();
            c.p0From = c.p1From = c.p3From = c.p1From2 = u"1.1.1900"_s;
            c.p0To = c.p1To = c.p3To = c.p1To2 = u"31.12.2099"_s;
            c.p0SoZmluvou = c.p2SoZmluvou = k.so;
            c.p0BezZmluvy = c.p2BezZmluvy = k.bez;
            c.p5Date = QDate(2026, 1, 20);
            z.upresniIndikator();
            const CTlacoveZostavy::Run run = z.prepare(db, kToday);
            if (run.kind != CTlacoveZostavy::Run::Kind::Report || run.templateFile.isEmpty()) {
                ADD_FAILURE() << k.indicator << ": " << run.message.text.toStdString();
                continue;
            }
            CReportTemplate t = CReportTemplate::load(run.templateFile);
            CReportDocument doc = CReportLayout::layout(t, run.data);
            out.push_back(Report{QFileInfo(run.templateFile).baseName(), std::move(t), std::move(doc)});
        }
        return out;
    }
};

// Twips of the exact row heights of each page's table rows, read back from the RTF: a page begins with
// the row whose first paragraph starts a page (\\pagebb).
QList<int> rowTwipsPerPage(const QByteArray &rtf)
{
    QList<qsizetype> starts{0};
    for (qsizetype at = rtf.indexOf("\\pagebb"); at >= 0; at = rtf.indexOf("\\pagebb", at + 1))
        starts << rtf.lastIndexOf("\\trowd", at);
    starts << rtf.size();
    QList<int> pages;
    static const QRegularExpression trrh(u"\\\\trrh-(\\d+)"_s);
    for (qsizetype p = 0; p + 1 < starts.size(); ++p) {
        pages << 0;
        for (auto m = trrh.globalMatch(QString::fromLatin1(rtf.mid(starts[p], starts[p + 1] - starts[p]))); m.hasNext();)
            pages.last() += m.next().captured(1).toInt();
    }
    return pages;
}

// In the RTF, every page after the first begins with a row whose first cell starts the page, apart from the
// rows before it by a paragraph (two tables would become one), and the rows of a page take the height the
// page's bands take in the PDF, gaps between them included, leaving that paragraph (a twip high) room on
// the page: a page the rows filled to the last twip would push it, and the next page's rows after it, onto a
// page of its own.
TEST_P(RtfPages, EveryPageBeginsWithARowAndKeepsItsHeight)
{
    static const QRegularExpression pageStart(u"\\\\par\n\\\\trowd[^\n]*\n\\\\pard\\\\pagebb\\\\intbl"_s);
    int largest = 0;
    for (const Report &r : reports()) {
        SCOPED_TRACE(r.indicator.toStdString());
        const QByteArray rtf = CRtfWriter::toRtf(r.doc);
        EXPECT_EQ(rtf.count("\\page"), r.doc.pageCount() - 1);
        EXPECT_EQ(QString::fromLatin1(rtf).count(pageStart), r.doc.pageCount() - 1) << "a page not starting with its row";
        EXPECT_TRUE(rtf.endsWith("\\par\n}\n")) << "the document ends with a table";
        const QList<int> twips = rowTwipsPerPage(rtf);
        ASSERT_EQ(twips.size(), r.doc.pageCount());
        const auto inTwips = [](double mm) { return int(std::lround(mm * 1440 / 25.4)); };
        const int bodyTwips = inTwips(r.doc.pageHeight) - inTwips(r.doc.marginTop) - inTwips(r.doc.marginBottom);
        for (int p = 0; p < r.doc.pageCount(); ++p) {
            double bottom = r.doc.marginTop;
            for (const CReportItem &it : r.doc.pages[p].items)
                if (it.kind != CReportItem::Kind::Line)
                    bottom = std::max(bottom, it.rect.bottom());
            const double rows = twips[p] * 25.4 / 1440;
            // Each row's height is rounded to a twip (1/57 mm).
            EXPECT_NEAR(rows, bottom - r.doc.marginTop, 0.1 + 0.02 * 60) << "page " << p + 1;
            EXPECT_LT(twips[p], bodyTwips) << "page " << p + 1;
        }
        largest = std::max(largest, int(r.doc.pageCount()));
    }
    EXPECT_GE(largest, 20) << "no report long enough to show pages drifting";
}

// A table row of the RTF: its cells' right edges (twips from the left margin) and whether each holds text.
struct RtfRow {
    QList<int> cellx;
    QList<bool> filled;
};

QList<RtfRow> tableRows(const QByteArray &rtf)
{
    QList<RtfRow> rows;
    static const QRegularExpression rowRe(u"\\\\trowd([^\\n]*)\\n(.*?)\\\\row\\n"_s, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellxRe(u"\\\\cellx(\\d+)"_s);
    static const QRegularExpression controls(u"^\\\\pard\\\\intbl(\\\\[a-z]+-?\\d*)*\\s?"_s);
    const QString text = QString::fromLatin1(rtf);
    for (auto m = rowRe.globalMatch(text); m.hasNext();) {
        const auto row = m.next();
        RtfRow r;
        for (auto c = cellxRe.globalMatch(row.captured(1)); c.hasNext();)
            r.cellx << c.next().captured(1).toInt();
        QStringList cells = row.captured(2).split(u"\\cell"_s);
        cells.removeLast(); // after the last cell
        // A page's rules are drawing objects in its first cell, no value of it.
        static const QRegularExpression shapes(u"\\{\\\\shp.*\\}\\}\\}\\}"_s);
        for (QString cell : cells)
            r.filled << !cell.remove(shapes).trimmed().remove(controls).trimmed().isEmpty();
        rows << r;
    }
    return rows;
}

int twipsOf(double mm)
{
    return int(std::lround(mm * 1440.0 / 25.4));
}

// Every table row of the RTF carries the full set of cells of a row of its band: every column of the
// band, an empty one too, so a reader puts each value at the place of its column. Each value's cell is
// the cell of a column of the band (its left edge within half a millimetre, where a narrow gap before it
// or an overlap with the cell before it is left out), and each column of a data band is the column of a
// heading.
TEST_P(RtfPages, EveryTableRowHasAllTheCellsOfItsBand)
{
    for (const Report &r : reports()) {
        SCOPED_TRACE(r.indicator.toStdString());
        // The rows of cells of each band (cells at one height) and their edges.
        struct BandRow {
            QList<const CReportCell *> cells;
            QSet<int> rights, edges;
        };
        QList<BandRow> bandRows;
        for (const CReportBand &b : r.layout.bands) {
            std::map<double, BandRow> byTop;
            for (const CReportCell &c : b.cells) {
                if (c.kind == CReportCell::Kind::Line || c.kind == CReportCell::Kind::RichText)
                    continue;
                BandRow &row = byTop[c.y];
                row.cells << &c;
                row.rights << twipsOf(c.x + c.w);
                row.edges << twipsOf(c.x + c.w) << twipsOf(c.x);
            }
            for (auto &[top, row] : byTop)
                bandRows << row;
            // The column headings: the data band's columns stand under the cells of the header of its
            // dataset, or of the page header for the first.
            if (b.type != CReportBand::Type::Data)
                continue;
            const CReportBand *heading = r.layout.band(CReportBand::Type::Header, b.dataset);
            if (!heading && b.dataset == 1)
                heading = r.layout.band(CReportBand::Type::PageHeader);
            ASSERT_NE(heading, nullptr);
            for (const CReportCell &c : b.cells) {
                bool under = false;
                for (const CReportCell &h : heading->cells)
                    under = under || (std::abs(h.x - c.x) < 0.05 && std::abs(h.w - c.w) < 0.05);
                EXPECT_TRUE(under) << "a column without its heading at " << c.x;
            }
        }
        int values = 0;
        const QList<RtfRow> rows = tableRows(CRtfWriter::toRtf(r.doc));
        ASSERT_FALSE(rows.isEmpty());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const RtfRow &row = rows[i];
            ASSERT_EQ(row.cellx.size(), row.filled.size()) << "row " << i;
            if (!row.filled.contains(true))
                continue; // the room between bands
            const QSet<int> cellx(row.cellx.begin(), row.cellx.end());
            const BandRow *band = nullptr;
            for (const BandRow &b : bandRows) {
                bool all = true;
                for (int right : b.rights)
                    all = all && (cellx.contains(right) || cellx.contains(right - 1) || cellx.contains(right + 1));
                for (int x : row.cellx)
                    all = all && (b.edges.contains(x) || b.edges.contains(x - 1) || b.edges.contains(x + 1));
                if (all)
                    band = &b;
            }
            ASSERT_NE(band, nullptr) << "row " << i << " lacks cells of its band: " << row.cellx.size() << " cells ending at "
                                     << row.cellx.last();
            for (qsizetype c = 0; c < row.cellx.size(); ++c) {
                if (!row.filled[c])
                    continue;
                ++values;
                const int left = c ? row.cellx[c - 1] : 0, right = row.cellx[c];
                bool column = false;
                for (const CReportCell *cell : band->cells)
                    column = column
                        || (std::abs(twipsOf(cell->x + cell->w) - right) <= 1 && std::abs(left - twipsOf(cell->x)) <= twipsOf(0.5) + 1);
                EXPECT_TRUE(column) << "row " << i << ": a value in a cell from " << left << " to " << right;
            }
        }
        EXPECT_GT(values, 0);
    }
}

// No text of a cell is wider than its cell in the PDF, measured with the PDF writer's own font metrics:
// a text that does not fit is broken into lines, and its row is tall enough for them.
TEST_P(RtfPages, NoTextIsWiderThanItsCell)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(600);
    const double mmPerDot = 25.4 / writer.resolution();
    for (const Report &r : reports()) {
        SCOPED_TRACE(r.indicator.toStdString());
        QList<QFontMetricsF> metrics;
        for (const CReportFont &f : r.doc.fonts) {
            QFont font(r.doc.fontFamily);
            font.setPointSizeF(f.size);
            font.setBold(f.bold);
            font.setItalic(f.italic);
            metrics << QFontMetricsF(font, &writer);
        }
        int cut = 0, wrapped = 0;
        for (int p = 0; p < r.doc.pageCount(); ++p) {
            for (const CReportItem &it : r.doc.pages[p].items) {
                if (it.kind != CReportItem::Kind::Text || it.text.isEmpty())
                    continue;
                QString text = it.text;
                text.replace(u"[pages]"_s, QString::number(r.doc.pageCount())).replace(u"[page]"_s, QString::number(p + 1));
                const QStringList lines = text.split(u'\n');
                const QFontMetricsF &fm = metrics[it.font];
                double widest = 0;
                for (const QString &line : lines)
                    widest = std::max(widest, fm.horizontalAdvance(line) * mmPerDot);
                const double tall = double(lines.size()) * fm.lineSpacing() * mmPerDot;
                const bool fits = widest <= it.rect.width() - 2 * CReportDocument::cellPadding() + 0.01
                    && (lines.size() == 1 || tall <= it.rect.height() + 0.01);
                if (!fits && ++cut <= 3)
                    ADD_FAILURE() << "page " << p + 1 << ": \"" << text.toStdString() << "\" needs " << widest << " × "
                                  << tall << " mm in " << it.rect.width() << " × " << it.rect.height() << " mm";
                wrapped += lines.size() > 1;
            }
        }
        std::printf("%s: %d pages, %d texts cut, %d broken into lines\n", qPrintable(r.indicator), int(r.doc.pageCount()), cut,
                    wrapped);
        EXPECT_EQ(cut, 0);
    }
}

// An amount as reports print it: two decimals after a point.
bool isAmount(const QString &text)
{
    static const QRegularExpression money(u"^-?\\d+\\.\\d\\d$"_s);
    return money.match(text).hasMatch();
}

// The amounts that LibreOffice puts elsewhere than the program's own PDF (more than 4 points off their
// place along the line) or outside their column (the cell the report gives them, within a point), with how
// many amounts the report prints.
std::pair<QStringList, int> movedAmounts(const CReportDocument &doc, const QString &own, const QString &converted)
{
    constexpr double ptPerMm = 72 / 25.4;
    const QList<QList<PdfText::Word>> mine = PdfText::words(own), theirs = PdfText::words(converted);
    // The same word on the same line: nearest in height, then along the line.
    const auto nearest = [](const QList<PdfText::Word> &words, QList<bool> &used, const QString &text, double x, double y) {
        qsizetype best = -1;
        double bestDy = 8, bestDx = 1e9;
        for (qsizetype i = 0; i < words.size(); ++i) {
            const PdfText::Word &t = words[i];
            if (used[i] || t.text != text)
                continue;
            const double dy = std::abs((t.yMin + t.yMax) / 2 - y);
            const double dx = std::min(std::abs(t.xMin - x), std::abs(t.xMax - x));
            if (dy < bestDy - 1 || (dy < bestDy + 1 && dx < bestDx)) {
                best = i;
                bestDy = std::min(dy, bestDy);
                bestDx = dx;
            }
        }
        if (best >= 0)
            used[best] = true;
        return best;
    };
    QStringList moved;
    int count = 0;
    for (qsizetype p = 0; p < std::min({mine.size(), theirs.size(), doc.pageCount()}); ++p) {
        QList<bool> usedMine(mine[p].size(), false), usedTheirs(theirs[p].size(), false);
        for (const CReportItem &it : doc.pages[p].items) {
            if (it.kind != CReportItem::Kind::Text || !isAmount(it.text))
                continue;
            ++count;
            const double left = it.rect.left() * ptPerMm, right = it.rect.right() * ptPerMm;
            const double middle = it.rect.center().y() * ptPerMm;
            const QString where = u"page %1: %2 in the column %3-%4 pt"_s.arg(p + 1).arg(it.text).arg(left, 0, 'f', 1).arg(right, 0, 'f', 1);
            const qsizetype m = nearest(mine[p], usedMine, it.text, it.align & Qt::AlignRight ? right : left, middle);
            if (m < 0) {
                moved << where + u" not in the PDF"_s;
                continue;
            }
            const PdfText::Word &w = mine[p][m];
            const qsizetype t = nearest(theirs[p], usedTheirs, it.text, w.xMin, (w.yMin + w.yMax) / 2);
            if (t < 0) {
                moved << where + u" not in LibreOffice's page"_s;
                continue;
            }
            const PdfText::Word &lo = theirs[p][t];
            if (lo.xMin < left - 1 || lo.xMax > right + 1)
                moved << where + u" out of it at %1-%2 pt"_s.arg(lo.xMin, 0, 'f', 1).arg(lo.xMax, 0, 'f', 1);
            else if (std::min(std::abs(lo.xMin - w.xMin), std::abs(lo.xMax - w.xMax)) > 4)
                moved << where + u" at %1 pt, in the PDF at %2 pt"_s.arg(lo.xMin, 0, 'f', 1).arg(w.xMin, 0, 'f', 1);
        }
    }
    return {moved, count};
}

// The pages on which LibreOffice puts the top row of the page (the words of its first 12 points in the
// program's PDF) at other heights relative to each other than the PDF does: a cell lifted above its row.
QStringList raisedTopRows(const QString &own, const QString &converted)
{
    const QList<QList<PdfText::Word>> mine = PdfText::words(own), theirs = PdfText::words(converted);
    QStringList raised;
    for (qsizetype p = 0; p < std::min(mine.size(), theirs.size()); ++p) {
        if (mine[p].isEmpty())
            continue;
        double top = mine[p].first().yMin;
        for (const PdfText::Word &w : mine[p])
            top = std::min(top, w.yMin);
        double low = 1e9, high = -1e9;
        for (const PdfText::Word &w : mine[p]) {
            if (w.yMin > top + 12)
                continue;
            // The same word in LibreOffice's page nearest along the line.
            const PdfText::Word *match = nullptr;
            for (const PdfText::Word &t : theirs[p])
                if (t.text == w.text && t.yMin < top + 40 && (!match || std::abs(t.xMin - w.xMin) < std::abs(match->xMin - w.xMin)))
                    match = &t;
            if (!match)
                continue;
            low = std::min(low, match->yMax - w.yMax);
            high = std::max(high, match->yMax - w.yMax);
        }
        if (high - low > 1.5)
            raised << u"page %1: %2 pt"_s.arg(p + 1).arg(high - low);
    }
    return raised;
}

// LibreOffice lays each RTF out on exactly the PDF's pages, with every page's top row level, and puts every amount
// where the PDF has it, in its column. It takes minutes and LibreOffice is large: run on
// asking, with KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice is installed.
TEST_P(RtfPages, LibreOfficeLaysEachReportOutOnThePdfsPagesWithAmountsInTheirColumns)
{
    if (const QString why = LibreOfficeRun::unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const std::vector<Report> all = reports();
    QStringList rtfs;
    for (const Report &r : all) {
        CRtfWriter::writeFile(r.doc, dir.filePath(r.indicator + u".rtf"_s));
        r.doc.writePdf(dir.filePath(r.indicator + u"-own.pdf"_s));
        rtfs << dir.filePath(r.indicator + u".rtf"_s);
    }
    // One start of LibreOffice converts them all: it takes long to start.
    ASSERT_TRUE(LibreOfficeRun().convert(u"pdf"_s, dir.path(), rtfs, 20 * 60 * 1000));
    for (const Report &r : all) {
        SCOPED_TRACE(r.indicator.toStdString());
        const QString own = dir.filePath(r.indicator + u"-own.pdf"_s), converted = dir.filePath(r.indicator + u".pdf"_s);
        const int ownPages = PdfText::pageCount(own);
        const int convertedPages = PdfText::pageCount(converted);
        std::printf("%s: PDF %d pages, LibreOffice %d pages\n", qPrintable(r.indicator), ownPages, convertedPages);
        EXPECT_EQ(convertedPages, ownPages);
        const QStringList raised = raisedTopRows(own, converted);
        std::printf("%s: %d pages with a raised cell in the top row\n", qPrintable(r.indicator), int(raised.size()));
        EXPECT_TRUE(raised.isEmpty()) << raised.mid(0, 5).join(u"; "_s).toStdString();
        const auto [moved, count] = movedAmounts(r.doc, own, converted);
        std::printf("%s: %d amounts, %d elsewhere\n", qPrintable(r.indicator), count, int(moved.size()));
        // The reports of payments are mostly amounts.
        if (r.indicator == u"VypocetZauctovanie"_s || r.indicator == u"PlatZadanomTerm"_s || r.indicator == u"PrehladPopl"_s) {
            EXPECT_GT(count, 50);
        }
        EXPECT_TRUE(moved.isEmpty()) << moved.size() << " amounts elsewhere, as " << moved.mid(0, 5).join(u"; "_s).toStdString();
    }
}

// A list report of three pages whose page header is its row of headings. In the RTF each page after the
// first begins with that row, its first cell starting the page (no paragraph of its own between the break
// and the row, which LibreOffice would put at the top of the page and lift the row's first cell by). Where
// LibreOffice is installed, its PDF of the RTF has three pages whose headings share one baseline each.
TEST(RtfPageBreaks, EveryPageBeginsWithItsHeadingRowLevel)
{
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [
        {"type": "pageHeader", "height": 6, "cells": [{"w": 30, "text": "Poradie", "border": "b"},
          {"x": 30, "w": 60, "text": "Priezvisko", "border": "b"}, {"x": 90, "w": 40, "text": "Suma", "align": "right", "border": "b"}]},
        {"type": "data", "height": 6, "cells": [{"w": 30, "field": "n", "format": "integer"}, {"x": 30, "w": 60, "field": "meno"},
          {"x": 90, "w": 40, "field": "suma", "format": "money", "align": "right"}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"n"_s, u"meno"_s, u"suma"_s});
    for (int i = 1; i <= 100; ++i)
        data.dataset(1).appendRow({i, u"Šťastný %1"_s.arg(i), i * 1.5});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_EQ(doc.pageCount(), 3);
    const QByteArray rtf = CRtfWriter::toRtf(doc);
    // The heading row, starting its page right after the paragraph that ends the table before it.
    static const QRegularExpression headingRow(
        u"\\\\sl-1\\\\slmult0\\\\par\n\\\\trowd[^\n]*\n\\\\pard\\\\pagebb\\\\intbl[^\n]*Poradie\\\\cell [^\n]*Priezvisko\\\\cell [^\n]*Suma\\\\cell \\\\row\n"_s);
    EXPECT_EQ(QString::fromLatin1(rtf).count(headingRow), 2) << rtf.left(3000).constData();
    EXPECT_EQ(rtf.count("\\page"), 2);
    EXPECT_EQ(rtf.count("Poradie"), 3);

    if (!LibreOfficeRun::installed())
        GTEST_SKIP() << "LibreOffice is not installed: its layout of the RTF is not checked";
    QTemporaryDir dir;
    CRtfWriter::writeFile(doc, dir.filePath(u"zoznam.rtf"_s));
    ASSERT_TRUE(LibreOfficeRun().convert(u"pdf"_s, dir.path(), {dir.filePath(u"zoznam.rtf"_s)}, 10 * 60 * 1000));
    const QList<QList<PdfText::Word>> pages = PdfText::words(dir.filePath(u"zoznam.pdf"_s));
    ASSERT_EQ(pages.size(), 3);
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        QList<double> baselines;
        for (const PdfText::Word &w : pages[p])
            if (w.text == u"Poradie"_s || w.text == u"Priezvisko"_s || w.text == u"Suma"_s)
                baselines << w.yMax;
        ASSERT_EQ(baselines.size(), 3);
        EXPECT_NEAR(baselines[0], baselines[1], 0.5);
        EXPECT_NEAR(baselines[0], baselines[2], 0.5);
    }
}

// Each rule a report draws (its line elements) is in its RTF as a line drawn on its page where the page has
// it, to the twip.
TEST_P(RtfPages, EveryRuleIsDrawnOnItsPage)
{
    static const QRegularExpression shape(u"\\\\shpleft(\\d+)\\\\shptop(\\d+)\\\\shpright(\\d+)\\\\shpbottom(\\d+)"_s);
    int rules = 0;
    for (const Report &r : reports()) {
        SCOPED_TRACE(r.indicator.toStdString());
        const QByteArray rtf = CRtfWriter::toRtf(r.doc);
        // The RTF of each page: from the paragraph that starts it.
        QList<qsizetype> starts{0};
        for (qsizetype at = rtf.indexOf("\\pagebb"); at >= 0; at = rtf.indexOf("\\pagebb", at + 1))
            starts << at;
        starts << rtf.size();
        ASSERT_EQ(starts.size(), r.doc.pageCount() + 1);
        for (int p = 0; p < r.doc.pageCount(); ++p) {
            // Each line as "left,top-right,bottom" in twips.
            const auto line = [](int left, int top, int right, int bottom) {
                return std::to_string(left) + ',' + std::to_string(top) + '-' + std::to_string(right) + ',' + std::to_string(bottom);
            };
            std::vector<std::string> written, drawn;
            for (auto m = shape.globalMatch(QString::fromLatin1(rtf.mid(starts[p], starts[p + 1] - starts[p]))); m.hasNext();) {
                const auto hit = m.next();
                written.push_back(line(hit.captured(1).toInt(), hit.captured(2).toInt(), hit.captured(3).toInt(), hit.captured(4).toInt()));
            }
            for (const CReportItem &it : r.doc.pages[p].items)
                if (it.kind == CReportItem::Kind::Line)
                    drawn.push_back(line(twipsOf(it.rect.left()), twipsOf(it.rect.top()), twipsOf(it.rect.right()), twipsOf(it.rect.bottom())));
            EXPECT_EQ(written, drawn) << "page " << p + 1;
            rules += int(drawn.size());
        }
    }
    EXPECT_GT(rules, 100);
}

// LibreOffice draws the rules of every report that has them where the program's PDF has them (within a
// point): on each of the first ten pages at least nine in ten, the state report's first page among them.
// Each rule is looked for in a picture of the page at 144 dots per inch (a third of a second a page): a
// dark run along it. Run on asking, with KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice is installed.
TEST_P(RtfPages, LibreOfficeDrawsTheReportsRules)
{
    if (const QString why = LibreOfficeRun::unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    QStringList rtfs;
    std::vector<Report> ruled;
    for (Report &r : reports()) {
        bool rules = false;
        for (const CReportPage &page : r.doc.pages)
            for (const CReportItem &it : page.items)
                rules = rules || it.kind == CReportItem::Kind::Line;
        if (!rules)
            continue;
        CRtfWriter::writeFile(r.doc, dir.filePath(r.indicator + u".rtf"_s));
        r.doc.writePdf(dir.filePath(r.indicator + u"-own.pdf"_s));
        rtfs << dir.filePath(r.indicator + u".rtf"_s);
        ruled.push_back(std::move(r));
    }
    ASSERT_GE(ruled.size(), 4u);
    ASSERT_TRUE(LibreOfficeRun().convert(u"pdf"_s, dir.path(), rtfs, 20 * 60 * 1000));
    constexpr double dpi = 144, pxPerMm = dpi / 25.4;
    constexpr int pages = 10;
    // The pictures of a PDF's first pages, in one run of poppler (each page's file numbered with as many
    // digits as the last page's number has).
    const auto pictures = [&](const QString &pdf) {
        const QString prefix = pdf + u"-page"_s;
        PdfText::run(u"pdftoppm"_s, {u"-gray"_s, u"-r"_s, QString::number(dpi), u"-l"_s, QString::number(pages), u"-png"_s, pdf, prefix});
        QStringList files = QDir(dir.path()).entryList({QFileInfo(prefix).fileName() + u"-*.png"_s}, QDir::Files, QDir::Name);
        QList<QImage> out;
        for (const QString &f : files)
            out << QImage(dir.filePath(f)).convertToFormat(QImage::Format_Grayscale8);
        return out;
    };
    // Whether the picture has a dark run along the line, within a point of it across.
    const auto drawn = [&](const QImage &page, const QRectF &line) {
        const bool across = line.width() >= line.height();
        const double along0 = (across ? line.left() : line.top()) * pxPerMm + 2, along1 = (across ? line.right() : line.bottom()) * pxPerMm - 2;
        const double at = (across ? line.top() : line.left()) * pxPerMm;
        int dark = 0, all = 0;
        for (int a = int(along0); a <= int(along1); ++a, ++all) {
            bool hit = false;
            for (int d = int(std::floor(at - 2)); d <= int(std::ceil(at + 2)) && !hit; ++d) {
                const QPoint pt = across ? QPoint(a, d) : QPoint(d, a);
                hit = page.valid(pt) && qGray(page.pixel(pt)) < 160;
            }
            dark += hit;
        }
        return all > 0 && dark >= all * 0.95;
    };
    for (const Report &r : ruled) {
        SCOPED_TRACE(r.indicator.toStdString());
        const QString own = dir.filePath(r.indicator + u"-own.pdf"_s), converted = dir.filePath(r.indicator + u".pdf"_s);
        ASSERT_EQ(PdfText::pageCount(converted), r.doc.pageCount());
        const QList<QImage> ownPages = pictures(own), theirPages = pictures(converted);
        const int pictured = std::min(pages, int(r.doc.pageCount()));
        ASSERT_EQ(ownPages.size(), pictured);
        ASSERT_EQ(theirPages.size(), pictured);
        int rules = 0, inOwn = 0, inConverted = 0, firstPage = 0, firstPageDrawn = 0;
        for (int p = 0; p < pictured; ++p) {
            const QImage &mine = ownPages[p], &theirs = theirPages[p];
            ASSERT_FALSE(mine.isNull());
            ASSERT_FALSE(theirs.isNull());
            int here = 0, drawnHere = 0;
            for (const CReportItem &it : r.doc.pages[p].items) {
                if (it.kind != CReportItem::Kind::Line)
                    continue;
                ++here;
                inOwn += drawn(mine, it.rect);
                drawnHere += drawn(theirs, it.rect);
            }
            EXPECT_GE(drawnHere, here * 0.9) << "page " << p + 1 << ": " << drawnHere << " of " << here;
            if (p == 0) {
                firstPage = here;
                firstPageDrawn = drawnHere;
            }
            rules += here;
            inConverted += drawnHere;
        }
        std::printf("%s: %d rules on %d pages, %d in the PDF, %d in LibreOffice's (page 1: %d of %d)\n", qPrintable(r.indicator), rules,
                    pictured, inOwn, inConverted, firstPageDrawn, firstPage);
        EXPECT_EQ(inOwn, rules) << "the pictures of the program's own PDF";
        if (r.indicator == u"Stav"_s) {
            EXPECT_GE(firstPage, 5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RtfPages, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
