#include "CKolvaryException.h"
#include "CReportCsvWriter.h"
#include "CReportDocument.h"
#include "CReportLayout.h"
#include "CReportTemplate.h"
#include "CReportWalker.h"
#include "CRtfReader.h"
#include "CRtfWriter.h"
#include "FileSizeLimit.h"
#include "PdfText.h"
#include "EventWait.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QProcess>
#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

QByteArray csvOf(const CReportTemplate &t, const CReportData &data)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    CReportCsvWriter::write(t, data, buf);
    return buf.data();
}

// Contracts (1), their places (2), their periods (3) and the payments of each period (4, under 3).
const char *kMasterDetail = R"({
  "page": {"margins": 10},
  "bands": [
    {"type": "pageHeader", "height": 6, "cells": [{"x": 0, "w": 40, "text": "Zmluva"}, {"x": 40, "w": 60, "text": "Nájomník"}]},
    {"type": "data", "dataset": 1, "height": 5, "cells": [{"x": 0, "w": 40, "field": "Cislo"}, {"x": 40, "w": 60, "field": "Meno"}]},
    {"type": "data", "dataset": 2, "key": "zmID", "height": 5, "cells": [{"x": 5, "w": 40, "field": "Miesto"}]},
    {"type": "data", "dataset": 3, "key": "zmID", "height": 5, "cells": [{"x": 5, "w": 40, "field": "Od", "format": "date"}]},
    {"type": "data", "dataset": 4, "parent": 3, "key": "lhID", "height": 5,
     "cells": [{"x": 10, "w": 30, "field": "Suma", "format": "money", "align": "right"}]},
    {"type": "footer", "dataset": 4, "height": 5, "cells": [{"x": 10, "w": 30, "type": "sum", "field": "Suma", "align": "right"}]},
    {"type": "summary", "height": 5, "cells": [{"x": 0, "w": 40, "text": "Spolu zmlúv:"}, {"x": 40, "w": 20, "type": "count"}]}
  ]})";

CReportData masterDetailData()
{
    CReportData d;
    d.dataset(1) = CReportDataset({u"zmID"_s, u"Cislo"_s, u"Meno"_s});
    d.dataset(1).appendRow({1, u"1/2010"_s, u"Ján Novák"_s});
    d.dataset(1).appendRow({2, u"2/2011"_s, u"Firma; s.r.o."_s});
    d.dataset(1).appendRow({3, u"3/2012"_s, u"Eva \"Malá\""_s});
    d.dataset(2) = CReportDataset({u"zmID"_s, u"Miesto"_s});
    d.dataset(2).appendRow({2, u"B/2/5"_s});
    d.dataset(2).appendRow({1, u"A/1/1"_s});
    d.dataset(2).appendRow({1, u"A/1/2"_s});
    d.dataset(3) = CReportDataset({u"lhID"_s, u"zmID"_s, u"Od"_s});
    d.dataset(3).appendRow({10, 1, QDate(2010, 5, 1)});
    d.dataset(3).appendRow({11, 2, u"2011-01-01"_s});
    d.dataset(4) = CReportDataset({u"lhID"_s, u"Suma"_s});
    d.dataset(4).appendRow({10, 12.5});
    d.dataset(4).appendRow({11, 7});
    d.dataset(4).appendRow({10, -2.25});
    // A payment whose period belongs to no listed contract.
    d.dataset(4).appendRow({99, 1000});
    return d;
}

} // namespace

TEST(ReportTemplate, RejectsFaultyTemplates)
{
    const struct {
        const char *json;
        const char *why;
    } cases[] = {
        {"{", "JSON"},
        {R"({"bands": [{"type": "middle"}]})", "druh pásu"},
        {R"({"bands": [{"type": "data", "dataset": 5}]})", "dátová sada 5"},
        {R"({"bands": [{"type": "data"}, {"type": "data", "dataset": 2}]})", "bez kľúča"},
        {R"({"bands": [{"type": "data"}, {"type": "data", "dataset": 3, "parent": 2, "key": "k"}]})", "bez nadradeného"},
        {R"({"bands": [{"type": "data", "cells": [{"type": "sum"}]}]})", "bez poľa"},
        {R"({"bands": [{"type": "data", "cells": [{"field": "a", "format": "percent"}]}]})", "formát"},
        {R"({"bands": [{"type": "data", "height": 400}]})", "výška pásu"},
        {R"({"bands": [{"type": "data"}, {"type": "data"}]})", "dva dátové pásy"},
    };
    for (const auto &c : cases) {
        try {
            CReportTemplate::parse(c.json);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const CKolvaryException &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.why))) << qPrintable(e.message());
        }
    }
}

TEST(ReportTemplate, LandscapeTurnsThePage)
{
    const CReportTemplate t = CReportTemplate::parse(R"({"page": {"orientation": "landscape", "margins": 15}})");
    EXPECT_EQ(t.pageWidth, 297);
    EXPECT_EQ(t.pageHeight, 210);
    EXPECT_EQ(t.contentWidth(), 267);
}

TEST(ReportWalker, FormatsValues)
{
    using F = CReportCell::Format;
    const struct {
        QVariant value;
        F format;
        const char *text;
    } cases[] = {
        {QDate(2009, 1, 1), F::Date, "01.01.2009"},
        {u"2024-09-30"_s, F::Date, "30.09.2024"},
        {u"2024-09-30 13:05:00"_s, F::Date, "30.09.2024"},
        {u"05.03.2011"_s, F::Date, "05.03.2011"},
        {QDate(2011, 3, 5), F::None, "05.03.2011"},
        {1234.5, F::Money, "1234.50"},
        {-0.004, F::Money, "0.00"},
        {-60, F::Money, "-60.00"},
        {u"12.345"_s, F::Money, "12.35"},
        {u"12,5"_s, F::Money, "12.50"},
        {u"abc"_s, F::Money, "abc"},
        {2.6, F::Integer, "3"},
        {QVariant(), F::Money, ""},
        {u"Hlavná"_s, F::None, "Hlavná"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CReportWalker::formatValue(c.value, c.format), QString::fromUtf8(c.text))
            << qPrintable(c.value.toString());
}

TEST(ReportCsv, DetailsOnlyUnderTheirOwnMasterRow)
{
    const CReportTemplate t = CReportTemplate::parse(kMasterDetail);
    const QByteArray expected = "Zmluva;Nájomník\r\n"
                                "1/2010;Ján Novák\r\n"
                                "A/1/1\r\n"
                                "A/1/2\r\n"
                                "01.05.2010\r\n"
                                "12.50\r\n"
                                "-2.25\r\n"
                                "10.25\r\n"
                                "2/2011;\"Firma; s.r.o.\"\r\n"
                                "B/2/5\r\n"
                                "01.01.2011\r\n"
                                "7.00\r\n"
                                "7.00\r\n"
                                "3/2012;\"Eva \"\"Malá\"\"\"\r\n"
                                "Spolu zmlúv:;3\r\n";
    EXPECT_EQ(csvOf(t, masterDetailData()), expected);
}

TEST(ReportLayout, LongReportBreaksPagesWithHeaderAndFooterOnEach)
{
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [
        {"type": "title", "height": 20, "cells": [{"w": 190, "h": 10, "text": "[caption]", "font": {"size": 14, "bold": true}}]},
        {"type": "pageHeader", "height": 7, "cells": [{"w": 30, "text": "Číslo"}, {"x": 30, "w": 60, "text": "Meno"}]},
        {"type": "data", "height": 5, "cells": [{"w": 30, "field": "n"}, {"x": 30, "w": 60, "field": "meno"}]},
        {"type": "pageFooter", "height": 6, "cells": [{"w": 100, "text": "[pata]"}, {"x": 150, "w": 40, "text": "Strana [page] z [pages]", "align": "right"}]}
      ]})");
    CReportData data;
    data.variables = {{u"caption"_s, u"Zoznam"_s}, {u"pata"_s, u"Vytvorené v programe"_s}};
    data.dataset(1) = CReportDataset({u"n"_s, u"meno"_s});
    for (int i = 1; i <= 2000; ++i)
        data.dataset(1).appendRow({i, u"Meno %1"_s.arg(i)});
    const CReportDocument doc = CReportLayout::layout(t, data);
    // 277 mm of page less 6 of footer and 7 of header: 52 rows a page, the first page 48 under its title.
    const int expectedPages = 1 + (2000 - 48 + 51) / 52;
    ASSERT_EQ(doc.pageCount(), expectedPages);
    int rows = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList lines = doc.pageText(p).split(u'\n');
        EXPECT_EQ(lines.first(), p == 0 ? u"Zoznam"_s : u"Číslo Meno"_s) << p;
        EXPECT_EQ(lines.last(), u"Vytvorené v programe Strana %1 z %2"_s.arg(p + 1).arg(expectedPages)) << p;
        rows += int(lines.size()) - (p == 0 ? 3 : 2);
        // Nothing runs into the footer.
        for (const CReportItem &it : doc.pages[p].items)
            EXPECT_LE(it.rect.bottom(), 297 - 10 + 1e-6);
    }
    EXPECT_EQ(rows, 2000);
    EXPECT_TRUE(doc.pageText(doc.pageCount() - 1).contains(u"2000 Meno 2000"_s));
}

TEST(ReportLayout, RepeatingHeaderFollowsItsGroupOntoTheNextPage)
{
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [
        {"type": "data", "height": 10, "cells": [{"w": 50, "field": "c"}]},
        {"type": "header", "dataset": 2, "repeat": true, "height": 5, "cells": [{"w": 50, "text": "Platby"}]},
        {"type": "data", "dataset": 2, "key": "c", "height": 5, "cells": [{"w": 50, "field": "p"}]},
        {"type": "rowFooter", "height": 2, "cells": [{"type": "line", "y": 1, "w": 190}]}
      ]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"c"_s});
    data.dataset(1).appendRow({u"A"_s});
    data.dataset(1).appendRow({u"B"_s});
    data.dataset(2) = CReportDataset({u"c"_s, u"p"_s});
    for (int i = 0; i < 60; ++i)
        data.dataset(2).appendRow({u"A"_s, i});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(doc.pageText(1).startsWith(u"Platby\n"_s));
    // B has no rows, so neither its header.
    EXPECT_TRUE(doc.pageText(1).endsWith(u"59\nB"_s)) << qPrintable(doc.pageText(1));
    // A line without a height is level, one under each master row.
    int lines = 0;
    for (const CReportPage &p : doc.pages)
        for (const CReportItem &it : p.items)
            if (it.kind == CReportItem::Kind::Line) {
                EXPECT_EQ(it.rect.height(), 0);
                ++lines;
            }
    EXPECT_EQ(lines, 2);
}

TEST(ReportLayout, RepeatingHeaderThatMeetsThePageEndIsPrintedOnce)
{
    // 55 master rows of 5 mm fill the page; the last one's detail header no longer fits under it.
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [
        {"type": "data", "height": 5, "cells": [{"w": 50, "field": "c"}]},
        {"type": "header", "dataset": 2, "repeat": true, "height": 5, "cells": [{"w": 50, "text": "Platby"}]},
        {"type": "data", "dataset": 2, "key": "c", "height": 5, "cells": [{"w": 50, "field": "p"}]}
      ]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"c"_s});
    for (int i = 1; i <= 56; ++i)
        data.dataset(1).appendRow({i});
    data.dataset(2) = CReportDataset({u"c"_s, u"p"_s});
    data.dataset(2).appendRow({55, u"12,50"_s});
    data.dataset(2).appendRow({55, u"7,00"_s});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(doc.pageText(0).endsWith(u"54\n55"_s)) << qPrintable(doc.pageText(0));
    EXPECT_EQ(doc.pageText(1), u"Platby\n12,50\n7,00\n56"_s) << qPrintable(doc.pageText(1));
}

TEST(ReportLayout, EmptyTemplateGivesOneEmptyPage)
{
    const CReportDocument doc = CReportLayout::layout(CReportTemplate::emptyPage(), CReportData{});
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.pages[0].items.isEmpty());
}

TEST(ReportLayout, NewPageRowsStartEachOnTheirOwnPage)
{
    const CReportTemplate t = CReportTemplate::parse(
        R"({"bands": [{"type": "data", "newPage": true, "height": 5, "cells": [{"w": 50, "field": "c"}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"c"_s});
    for (const char *c : {"a", "b", "c"})
        data.dataset(1).appendRow({QString::fromLatin1(c)});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(doc.pageText(2), u"c"_s);
}

TEST(ReportLayout, RichTextFlowsOverPagesWithoutCuttingALine)
{
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [
        {"type": "pageFooter", "height": 6, "cells": [{"w": 50, "text": "[page]/[pages]"}]},
        {"type": "data", "newPage": true, "height": 20,
         "cells": [{"w": 20, "field": "c"}, {"type": "richtext", "y": 8, "w": 190, "field": "letter"}]}
      ]})");
    QString html = u"<p><b>Vážený pán</b></p>"_s;
    for (int i = 1; i <= 150; ++i)
        html += u"<p>Odsek %1 listu, ktorý sa nezmestí na jednu stranu.</p>"_s.arg(i);
    CReportData data;
    data.dataset(1) = CReportDataset({u"c"_s, u"letter"_s});
    data.dataset(1).appendRow({u"Z1"_s, html});
    data.dataset(1).appendRow({u"Z2"_s, u"Krátky list"_s});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_GE(doc.pageCount(), 3);
    ASSERT_EQ(doc.richTexts.size(), 2);
    // The first letter's slices follow one another without a gap and end before the footer.
    double covered = 0;
    int slices = 0;
    for (int p = 0; p + 1 < doc.pageCount(); ++p)
        for (const CReportItem &it : doc.pages[p].items)
            if (it.kind == CReportItem::Kind::Rich && it.rich == 0) {
                EXPECT_NEAR(it.richOffset, covered, 1e-6);
                covered += it.rect.height();
                EXPECT_LE(it.rect.bottom(), 297 - 10 - 6 + 1e-6);
                ++slices;
            }
    EXPECT_EQ(slices, doc.pageCount() - 1);
    EXPECT_NEAR(covered * CReportDocument::richDpi() / 25.4, doc.richTexts[0]->size().height(), 1);
    // The second letter starts on a page of its own.
    EXPECT_TRUE(doc.pageText(doc.pageCount() - 1).startsWith(u"Z2\nKrátky list"_s)) << qPrintable(doc.pageText(doc.pageCount() - 1));
    // Each cut falls between lines: every paragraph's text is on exactly one page.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"list.pdf"_s);
    doc.writePdf(pdf);
    const QString text = PdfText::text(pdf);
    for (int i : {1, 40, 75, 150})
        EXPECT_EQ(text.count(u"Odsek %1 listu,"_s.arg(i)), 1) << i;
    EXPECT_EQ(PdfText::pageCount(pdf), doc.pageCount());
}

// A table row whose cells hold lines of different heights side by side, crossing a page's edge: wherever
// the edge falls on it, the page is cut between the lines of every cell. Moving the cut up to the top of
// one cell's line can put it inside a line of the cell beside it, which must move it again.
TEST(ReportLayout, TableCellsWithLinesOfDifferentHeightsAreCutBetweenLines)
{
    QString html = u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">"_s;
    for (int row = 1; row <= 14; ++row) {
        html += u"<tr><td width=\"40%\"><span style=\"font-size:7pt\">"_s;
        for (int w = 1; w <= 90; ++w)
            html += u"r%1s%2 "_s.arg(row).arg(w);
        html += u"</span></td><td width=\"35%\"><span style=\"font-size:19pt\">"_s;
        for (int w = 1; w <= 12; ++w)
            html += u"R%1V%2 "_s.arg(row).arg(w);
        html += u"</span></td><td><span style=\"font-size:11pt\">"_s;
        for (int w = 1; w <= 25; ++w)
            html += u"m%1t%2 "_s.arg(row).arg(w);
        html += u"</span></td></tr>"_s;
    }
    html += u"</table>"_s;
    constexpr double px = CReportDocument::richDpi() / 25.4;
    int straddling = 0;
    int cuts = 0;
    // The rich text starts lower step by step, so the pages' edges fall on every part of the rows.
    for (int step = 0; step < 80; ++step) {
        const double top = step * 0.7;
        const CReportTemplate t = CReportTemplate::parse(
            u"{\"bands\": [{\"type\": \"data\", \"height\": 0, \"cells\": [{\"type\": \"richtext\", \"y\": %1, \"w\": 190, \"field\": \"t\"}]}]}"_s
                .arg(top)
                .toUtf8());
        CReportData data;
        data.dataset(1) = CReportDataset({u"t"_s});
        data.dataset(1).appendRow({html});
        const CReportDocument doc = CReportLayout::layout(t, data);
        ASSERT_GE(doc.pageCount(), 2);
        const QTextDocument &rich = *doc.richTexts.at(0);
        const double total = rich.size().height();
        for (const CReportPage &page : doc.pages) {
            for (const CReportItem &it : page.items) {
                if (it.kind != CReportItem::Kind::Rich)
                    continue;
                const double cut = (it.richOffset + it.rect.height()) * px;
                if (cut >= total - 0.5)
                    continue;
                ++cuts;
                for (QTextBlock b = rich.begin(); b.isValid(); b = b.next()) {
                    const QRectF box = rich.documentLayout()->blockBoundingRect(b);
                    for (int i = 0; i < b.layout()->lineCount(); ++i) {
                        const QTextLine line = b.layout()->lineAt(i);
                        const double from = box.top() + line.y(), to = from + line.height();
                        if (from < cut - 0.5 && to > cut + 0.5) {
                            ++straddling;
                            ADD_FAILURE() << "offset " << top << " mm: the cut at " << cut << " px goes through \""
                                          << b.text().mid(line.textStart(), line.textLength()).toStdString() << "\" ("
                                          << from << "-" << to << " px)";
                        }
                    }
                }
            }
        }
        if (straddling > 5)
            break;
    }
    EXPECT_GT(cuts, 80);
    EXPECT_EQ(straddling, 0);
}

// A paragraph crossing a page's edge: each page's text layer holds the lines shown on that page alone,
// and what is drawn is what the text layout draws.
TEST(ReportLayout, ParagraphCrossingAPageIsInTheTextOfEachPageOnlyOnce)
{
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [{"type": "data", "height": 0, "cells": [{"type": "richtext", "w": 190, "field": "letter"}]}]})");
    QString html = u"<p align=\"center\"><b>Vážený</b> <i>pán</i> <u>Nováček</u></p>"_s;
    for (int p = 1; p <= 30; ++p) {
        html += u"<p style=\"margin-left: 20px\">"_s;
        for (int w = 1; w <= 40; ++w)
            html += u"p%1w%2 "_s.arg(p).arg(w);
        html += u"</p>"_s;
    }
    CReportData data;
    data.dataset(1) = CReportDataset({u"letter"_s});
    data.dataset(1).appendRow({html});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_GE(doc.pageCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"list.pdf"_s);
    doc.writePdf(pdf);
    ASSERT_EQ(PdfText::pageCount(pdf), doc.pageCount());
    QStringList pages;
    for (int page = 1; page <= doc.pageCount(); ++page)
        pages << PdfText::run(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s});
    int crossing = 0;
    for (int p = 1; p <= 30; ++p) {
        QList<int> pagesOfParagraph;
        for (int w = 1; w <= 40; ++w) {
            const QRegularExpression word(u"\\bp%1w%2\\b"_s.arg(p).arg(w));
            int total = 0, on = -1;
            for (int page = 0; page < pages.size(); ++page)
                if (const int n = int(pages[page].count(word))) {
                    total += n;
                    on = page;
                }
            EXPECT_EQ(total, 1) << "p" << p << "w" << w;
            if (!pagesOfParagraph.contains(on))
                pagesOfParagraph << on;
        }
        if (pagesOfParagraph.size() > 1)
            ++crossing;
    }
    EXPECT_GE(crossing, 1) << "no paragraph crossed a page: the letter tests nothing";

    // The first page as the text layout draws it, clipped to the slice.
    const double dpi = 96;
    const QImage drawn = doc.pageImage(0, dpi);
    QImage expected(drawn.size(), drawn.format());
    expected.setDotsPerMeterX(drawn.dotsPerMeterX());
    expected.setDotsPerMeterY(drawn.dotsPerMeterY());
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QPen(Qt::black, 0.2 * dpi / 25.4));
        for (const CReportItem &it : doc.pages[0].items) {
            if (it.kind != CReportItem::Kind::Rich)
                continue;
            const double k = dpi / 25.4, s = dpi / CReportDocument::richDpi();
            painter.translate(it.rect.left() * k, it.rect.top() * k);
            painter.scale(s, s);
            const QRectF clip(0, 0, it.rect.width() * k / s, it.rect.height() * k / s);
            painter.setClipRect(clip);
            doc.richTexts[it.rich]->drawContents(&painter, clip);
        }
    }
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != expected.pixel(x, y);
    EXPECT_LT(differing, drawn.width()) << "pixels differing from the layout's own drawing";
}

// A rich text whose first line does not fit below the band above it starts on the next page whole, also
// when that band is the first page's title.
TEST(ReportLayout, RichTextWhoseFirstLineDoesNotFitStartsOnTheNextPage)
{
    // The page's body is 277 mm: a band of 275 mm leaves 2 mm, less than one line of 12 points.
    for (const char *above : {R"({"type": "header", "dataset": 1)", R"({"type": "title")"}) {
        SCOPED_TRACE(above);
        const CReportTemplate t = CReportTemplate::parse(QByteArray(R"({"bands": [)") + above + R"(,
          "height": 275, "cells": [{"w": 50, "text": "Hlavička"}]},
          {"type": "data", "height": 0, "cells": [{"type": "richtext", "w": 190, "field": "letter", "font": {"size": 12}}]}]})");
        CReportData data;
        data.dataset(1) = CReportDataset({u"letter"_s});
        data.dataset(1).appendRow({u"<p>Prvý riadok listu</p><p>Druhý riadok</p>"_s});
        const CReportDocument doc = CReportLayout::layout(t, data);
        ASSERT_EQ(doc.pageCount(), 2);
        for (const CReportItem &it : doc.pages[0].items)
            EXPECT_NE(it.kind, CReportItem::Kind::Rich) << it.rect.height();
        QList<CReportItem> slices;
        for (const CReportItem &it : doc.pages[1].items)
            if (it.kind == CReportItem::Kind::Rich)
                slices << it;
        ASSERT_EQ(slices.size(), 1);
        EXPECT_EQ(slices[0].richOffset, 0);
        EXPECT_NEAR(slices[0].rect.top(), 10, 1e-6);
        EXPECT_NEAR(slices[0].rect.height() * CReportDocument::richDpi() / 25.4, doc.richTexts[0]->size().height(), 0.5);
    }
}

// A letter's closing lines keep with its signature, and the signature's lines stay together: whatever the
// length of the text above them, the page never breaks between the closing paragraph and the end of the
// signature. The same marks survive the letter's way through RTF.
TEST(ReportLayout, ClosingLinesOfALetterStayWithTheSignature)
{
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [
        {"type": "data", "height": 0, "cells": [{"type": "richtext", "w": 190, "field": "letter"}]}
      ]})");
    auto letter = [](int paragraphs, bool marked) {
        QString html;
        for (int i = 1; i <= paragraphs; ++i)
            html += u"<p>Odsek %1 zmluvy o nájme hrobového miesta, dosť dlhý na jeden riadok.</p>"_s.arg(i);
        const QString keep = marked ? u" style=\"-qt-user-state:1\""_s : QString();
        const QString together = marked ? u" style=\"-qt-user-state:2\""_s : QString();
        return html + u"<p%1>Zmluvné strany ju na znak súhlasu podpisujú.</p><p%1>&nbsp;</p><p%1>Lumenorovo, dňa ....</p>"
                      "<p%1>&nbsp;</p><p%2>.................... ....................<br>prenajímateľ nájomca</p>"_s.arg(keep, together);
    };
    // Where the second page begins, in the letter's own pixels, and where the kept lines begin and end.
    struct Cut {
        double at = -1, closing = 0, end = 0;
        bool split() const { return at > closing + 0.5 && at < end - 0.5; }
    };
    auto cutOf = [&](const QString &text) {
        CReportData data;
        data.dataset(1) = CReportDataset({u"letter"_s});
        data.dataset(1).appendRow({text});
        const CReportDocument doc = CReportLayout::layout(t, data);
        Cut c;
        const QTextDocument &rich = *doc.richTexts.value(0);
        for (QTextBlock b = rich.begin(); b.isValid(); b = b.next()) {
            const QRectF r = rich.documentLayout()->blockBoundingRect(b);
            if (b.text().startsWith(u"Zmluvné strany"_s))
                c.closing = r.top();
            c.end = r.bottom();
        }
        if (doc.pageCount() > 1)
            for (const CReportItem &it : doc.pages[1].items)
                if (it.kind == CReportItem::Kind::Rich)
                    c.at = it.richOffset * CReportDocument::richDpi() / 25.4;
        return c;
    };
    int splitUnmarked = 0;
    for (int n = 5; n <= 120; ++n) {
        SCOPED_TRACE(n);
        if (cutOf(letter(n, false)).split())
            ++splitUnmarked;
        const Cut marked = cutOf(letter(n, true));
        EXPECT_FALSE(marked.split()) << marked.at << " in " << marked.closing << ".." << marked.end;
        QTextDocument html;
        CRtfReader::loadText(letter(n, true), html);
        const Cut throughRtf = cutOf(QString::fromLatin1(CRtfWriter::toRtf(html)));
        EXPECT_FALSE(throughRtf.split()) << throughRtf.at << " in " << throughRtf.closing << ".." << throughRtf.end;
    }
    // Without the marks the page does break there for some lengths, so the cases above test the marks.
    EXPECT_GT(splitUnmarked, 0);
}

TEST(ReportPdf, PdfHoldsTheTextsAndPages)
{
    const CReportTemplate t = CReportTemplate::parse(kMasterDetail);
    const CReportDocument doc = CReportLayout::layout(t, masterDetailData());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"z.pdf"_s);
    doc.writePdf(pdf, u"Zostava"_s);
    EXPECT_EQ(PdfText::pageCount(pdf), 1);
    const QString text = PdfText::text(pdf);
    for (const QString &s : {u"Nájomník"_s, u"Ján Novák"_s, u"A/1/2"_s, u"10.25"_s, u"Spolu zmlúv:"_s})
        EXPECT_TRUE(text.contains(s)) << qPrintable(s) << "\n" << qPrintable(text);
    EXPECT_THROW(doc.writePdf(dir.filePath(u"missing/z.pdf"_s)), CKolvaryException);
}

// An export that fails half-way keeps the file it was to replace; one that succeeds replaces it.
TEST(ReportExport, FailedExportLeavesTheOldFile)
{
    const CReportTemplate t = CReportTemplate::parse(kMasterDetail);
    CReportData data = masterDetailData();
    for (int i = 0; i < 300; ++i)
        data.dataset(1).appendRow({100 + i, u"%1/2020"_s.arg(i), u"Nájomník číslo %1"_s.arg(i)});
    const CReportDocument doc = CReportLayout::layout(t, data);
    const struct {
        const char *name;
        std::function<void(const QString &)> write;
        QByteArray start;
    } exports[] = {
        {"report.pdf", [&](const QString &f) { doc.writePdf(f, u"Zostava"_s); }, "%PDF"},
        {"report.rtf", [&](const QString &f) { CRtfWriter::writeFile(doc, f); }, "{\\rtf1"},
        {"report.csv", [&](const QString &f) { CReportCsvWriter::writeFile(t, data, f); }, "Zmluva;N"},
    };
    for (const auto &e : exports) {
        SCOPED_TRACE(e.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QString::fromLatin1(e.name));
        const QByteArray old = "the report exported yesterday";
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        {
            const FileSizeLimit full(4096);
            EXPECT_THROW(e.write(file), CKolvaryException);
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
        f.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(e.name)});

        e.write(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        EXPECT_GT(written.size(), 4096);
        EXPECT_TRUE(written.startsWith(e.start)) << written.left(40).constData();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(e.name)});
        if (e.start == "%PDF") {
            EXPECT_EQ(PdfText::pageCount(file), doc.pageCount());
        }
    }
}

// Text copied or extracted from a report's PDF holds blanks where the page shows them, in the cells and in
// a letter's rich text: the PDF's maps from glyphs to characters name no glyph a tab, pdftotext gives the
// lines with their blanks, and so does PyMuPDF where it is installed.
TEST(ReportPdf, TextLayerHoldsBlanksNotTabs)
{
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [{"type": "data", "height": 6, "cells": [{"w": 120, "h": 6, "field": "riadok"},
        {"type": "richtext", "y": 8, "w": 180, "field": "list"}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"riadok"_s, u"list"_s});
    data.dataset(1).appendRow({u"Typ hrobov a sadzby"_s, u"<p>Nájomná zmluva o <b>hrobovom mieste</b></p>"_s});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"medzery.pdf"_s);
    CReportLayout::layout(t, data).writePdf(pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(file.readAll());
    // Runs of glyphs ("<first> <last> <code>") and lists of codes ("<first> <last> [<code> ...]").
    static const QRegularExpression tabCode(u"^<(\\w+)> <\\1> <0009>$|\\[[^\\]\n]*<0009>"_s, QRegularExpression::MultilineOption);
    EXPECT_TRUE(bytes.contains(u"beginbfrange"_s));
    EXPECT_FALSE(bytes.contains(tabCode)) << "a glyph read as a tab";

    const QString raw = PdfText::run(u"pdftotext"_s, {u"-raw"_s, pdf, u"-"_s});
    EXPECT_TRUE(raw.contains(u"Typ hrobov a sadzby\n"_s)) << qPrintable(raw);
    EXPECT_TRUE(raw.contains(u"Nájomná zmluva o hrobovom mieste\n"_s)) << qPrintable(raw);
    EXPECT_FALSE(raw.contains(u'\t'));

    QProcess mupdf;
    mupdf.start(u"/usr/bin/python3"_s, {u"-c"_s, u"import fitz, sys\nprint(''.join(p.get_text() for p in fitz.open(sys.argv[1])))"_s, pdf});
    if (!mupdf.waitForFinished(kEventWaitMs) || mupdf.exitCode() != 0)
        GTEST_SKIP() << "PyMuPDF is not installed: its reading is not checked";
    const QString read = QString::fromUtf8(mupdf.readAllStandardOutput());
    EXPECT_TRUE(read.contains(u"Typ hrobov a sadzby"_s)) << qPrintable(read);
    EXPECT_TRUE(read.contains(u"Nájomná zmluva o hrobovom mieste"_s)) << qPrintable(read);
    EXPECT_FALSE(read.contains(u'\t')) << qPrintable(read);
}

TEST(ReportRtf, TablesPagesAndEscapes)
{
    EXPECT_EQ(CRtfWriter::escape(u"a{b}\\č\n"_s), QByteArray("a\\{b\\}\\\\\\u269\\'e8\\line "));
    EXPECT_EQ(CRtfWriter::escape(u"€"_s), QByteArray("\\u8364\\'80"));
    EXPECT_EQ(CRtfWriter::escape(QString(QChar(0xFFFD))), QByteArray("{\\uc0\\u-3}"));

    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [{"type": "data", "height": 100, "cells": [{"w": 40, "field": "c", "border": "b"}, {"x": 50, "w": 30, "field": "n", "format": "money", "align": "right"}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"c"_s, u"n"_s});
    data.dataset(1).appendRow({u"Šťastný"_s, 5});
    data.dataset(1).appendRow({u"B"_s, 6});
    data.dataset(1).appendRow({u"C"_s, 7});
    const QByteArray rtf = CRtfWriter::toRtf(CReportLayout::layout(t, data));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    EXPECT_EQ(rtf.count("\\pagebb"), 1); // two rows of 100 mm on the first page, the third on the second
    EXPECT_EQ(rtf.count("\\row\n"), 3);
    EXPECT_TRUE(rtf.contains("\\u352\\'8a\\u357\\'9dastn\\u253\\'fd")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\clbrdrb\\brdrs\\brdrw10\\cellx2268\\cellx2835\\cellx4535")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\qr\\plain\\fs16\\b0\\i0 5.00\\cell")) << rtf.constData();
    EXPECT_EQ(rtf.count('{'), rtf.count('}') );
}

TEST(ReportRtf, LetterFlowingOverPagesIsWrittenWithoutEmptyPages)
{
    const CReportTemplate t = CReportTemplate::parse(R"({
      "bands": [
        {"type": "pageHeader", "height": 6, "cells": [{"w": 50, "text": "Obec"}]},
        {"type": "data", "newPage": true, "height": 0, "cells": [{"type": "richtext", "w": 190, "field": "letter"}]},
        {"type": "pageFooter", "height": 6, "cells": [{"w": 50, "text": "Strana [page] z [pages]"}]}
      ]})");
    QString html;
    for (int i = 1; i <= 150; ++i)
        html += u"<p>Odsek %1 listu.</p>"_s.arg(i);
    CReportData data;
    data.dataset(1) = CReportDataset({u"letter"_s});
    data.dataset(1).appendRow({html});
    data.dataset(1).appendRow({u"Krátky list"_s});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_GE(doc.pageCount(), 3);
    const QByteArray rtf = CRtfWriter::toRtf(doc);
    // The first letter whole, its page header once; then a page break and the second letter. Inside the
    // first letter only a page of the program that begins with one of its paragraphs begins with it. The
    // footer is the document's page footer, with the page number and count as fields.
    const qsizetype firstEnds = rtf.indexOf("Odsek 150 listu.");
    EXPECT_LE(rtf.left(firstEnds).count("\\pagebb"), doc.pageCount() - 2) << rtf.constData();
    EXPECT_EQ(rtf.left(firstEnds).count("\\pard\\plain\\ql\\pagebb"), rtf.left(firstEnds).count("\\pagebb"));
    EXPECT_EQ(rtf.mid(firstEnds).count("\\pagebb"), 1);
    for (int i : {1, 60, 150})
        EXPECT_EQ(rtf.count(u"Odsek %1 listu."_s.arg(i).toLatin1()), 1) << i;
    EXPECT_EQ(rtf.count("Obec"), 2);
    EXPECT_EQ(rtf.count("Strana "), 1);
    EXPECT_TRUE(rtf.contains("{\\footer ")) << rtf.constData();
    EXPECT_LT(rtf.indexOf("{\\footer "), rtf.indexOf("Strana "));
    EXPECT_LT(rtf.indexOf("Strana "), rtf.indexOf("Odsek 1 listu."));
    const qsizetype end = rtf.indexOf("Odsek 150 listu."), brk = rtf.indexOf("\\pagebb", end), second = rtf.indexOf("Kr\\u225\\'e1tky list");
    EXPECT_TRUE(end < brk && brk < second) << end << ' ' << brk << ' ' << second;
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
}

// A letter's RTF in a report names, in every paragraph and table cell, the font size the program lays
// it out in: an empty paragraph its own, a cell's run without a size of its own the report's, a run of
// another family that family. An indented paragraph's tab stops are measured from the margin, and where
// the program breaks a line inside a run without a blank the word processor is let break too.
TEST(ReportRtf, LetterNamesItsSizesTabStopsAndBreaksAsLaidOut)
{
    const CReportTemplate t = CReportTemplate::parse(R"({"bands": [
        {"type": "data", "height": 0, "cells": [{"type": "richtext", "x": 5, "w": 60, "field": "letter", "font": {"size": 10}}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"letter"_s});
    const QString letter = uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 DejaVu Sans;}{\f1 DejaVu Serif;}}
\pard\plain\fs28 \par
\pard\plain\tx1000\tx3000 \u218\'davod\tab A\tab B\par
\trowd\cellx2000\cellx4000\pard\intbl\plain bunka\cell\pard\intbl\plain\f1\fs16 druh\u225\'e1\cell\row
\pard\plain Koll\'e1rIgor(narod.:12.10.1903,\'famrt.:01.02.1980,pochovan\'fd:03.02.1980)Koll\'e1rov\'e1Anna(narod.:04.05.1910)\par})"_s;
    data.dataset(1).appendRow({letter});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_EQ(doc.richTexts.size(), 1);
    const QByteArray rtf = CRtfWriter::toRtf(doc);
    // Every paragraph and cell, from its \\pard to the next, names a size.
    int pards = 0;
    for (qsizetype at = rtf.indexOf("\\pard"); at >= 0; at = rtf.indexOf("\\pard", at + 1)) {
        const qsizetype next = rtf.indexOf("\\pard", at + 1);
        const QByteArray paragraph = rtf.mid(at, next < 0 ? -1 : next - at);
        EXPECT_TRUE(paragraph.contains("\\fs")) << paragraph.constData();
        ++pards;
    }
    EXPECT_GE(pards, 5);
    static const QRegularExpression emptyParagraph(uR"(\\pard\\plain[^ {]*\\fs28 \\par)"_s);
    EXPECT_TRUE(QString::fromLatin1(rtf).contains(emptyParagraph)) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\fs20 bunka}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\f1\\fs16 druh")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\f1\\fnil\\fcharset238 DejaVu Serif;}")) << rtf.constData();
    // The tab stops stand 5 mm (the letter's cell) in from the margin, and so does the paragraph.
    EXPECT_TRUE(rtf.contains("\\li283")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\tx1283\\tx3283")) << rtf.constData();
    // The deceased's paragraph breaks inside its runs without blanks: a zero-width space there, in a group
    // that asks for no stand-in, which a reader could show ("?") or take the next digit of a date for.
    const QTextBlock deceased = doc.richTexts[0]->lastBlock();
    ASSERT_GE(deceased.layout()->lineCount(), 3);
    EXPECT_EQ(rtf.count("{\\uc0\\u8203}"), deceased.layout()->lineCount() - 1);
    EXPECT_EQ(rtf.count("\\u8203"), deceased.layout()->lineCount() - 1);
    const QString firstLine = deceased.text().left(deceased.layout()->lineAt(1).textStart());
    EXPECT_TRUE(rtf.contains(CRtfWriter::escape(firstLine) + "{\\uc0\\u8203}")) << rtf.constData();
}

// A page whose first row stands below the margin begins with an empty row for the room above it, and that
// row carries the page's rules (drawing objects anchored in its paragraph): each rule is drawn once, not
// again by the row under it.
TEST(ReportRtf, RulesOfAPageWhoseRowsBeginBelowTheMarginAreDrawnOnce)
{
    const CReportTemplate t = CReportTemplate::parse(R"({"bands": [
        {"type": "pageHeader", "height": 12, "cells": [{"y": 4, "w": 60, "text": "Zoznam"}, {"type": "line", "y": 11, "w": 190}]},
        {"type": "data", "height": 5, "cells": [{"w": 40, "field": "c"}, {"type": "line", "y": 5, "w": 40}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"c"_s});
    for (const QString &c : {u"A"_s, u"B"_s, u"C"_s})
        data.dataset(1).appendRow({c});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_EQ(doc.pageCount(), 1);
    const qsizetype rules = std::count_if(doc.pages[0].items.begin(), doc.pages[0].items.end(),
                                          [](const CReportItem &it) { return it.kind == CReportItem::Kind::Line; });
    ASSERT_EQ(rules, 4);
    const QByteArray rtf = CRtfWriter::toRtf(doc);
    EXPECT_EQ(rtf.count("{\\shp{"), rules) << rtf.constData();
    // In the row for the room above the first one.
    const qsizetype firstRow = rtf.indexOf("Zoznam");
    EXPECT_EQ(rtf.left(firstRow).count("{\\shp{"), rules);
}

// Past a paragraph's own tab stops the program goes on at its own, every 60 points from the paragraph's
// edge (a word processor has other defaults: LibreOffice every 36 points from the margin), so a letter's
// RTF carries them as stops of the paragraph out to its right edge: every tab in the laid-out letter ends
// at a stop of the RTF. A line the program breaks after a tab (a row of places whose last column does not
// fit) ends there in the RTF too, where a word processor would take the tab along and begin the next line
// at the tab's stop instead of the paragraph's edge.
TEST(ReportRtf, LetterTabsPastItsOwnStopsAndLinesBrokenAfterATab)
{
    const CReportTemplate t = CReportTemplate::parse(R"({"bands": [
        {"type": "data", "height": 0, "cells": [{"type": "richtext", "x": 5, "w": 180, "field": "letter", "font": {"size": 10}}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"letter"_s});
    data.dataset(1).appendRow({uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 DejaVu Sans;}}
\pard\plain\tx300\tx2300\tx4300 \tab Cintor\u237\'edn pri kostole sv. Martina \tab A \tab 1 \tab 2 \tab Dvojhrob \tab Hrobkasnahrobnikomapamatnikom\par})"_s});
    const CReportDocument doc = CReportLayout::layout(t, data);
    ASSERT_EQ(doc.richTexts.size(), 1);
    const QTextBlock row = doc.richTexts[0]->firstBlock();
    const QByteArray rtf = CRtfWriter::toRtf(doc);
    static const QRegularExpression stop(u"\\\\tx(\\d+)"_s);
    QList<int> stops;
    for (auto m = stop.globalMatch(QString::fromLatin1(rtf)); m.hasNext();)
        stops << m.next().captured(1).toInt() - 283; // from the paragraph's edge, 5 mm in from the margin
    ASSERT_GE(stops.size(), 3);
    EXPECT_EQ(stops.mid(0, 3), (QList<int>{300, 2300, 4300}));
    const QTextLayout *lines = row.layout();
    const double twipsPerDot = 1440 / CReportDocument::richDpi();
    const QString text = row.text();
    int pastOwnStops = 0, brokenAfterTab = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\t')
            continue;
        const QTextLine line = lines->lineForTextPosition(i + 1);
        if (line.textStart() == i + 1) { // the line breaks after the tab: the next begins at the edge
            EXPECT_EQ(line.cursorToX(i + 1), line.x());
            ++brokenAfterTab;
            continue;
        }
        const int at = int(std::lround((line.cursorToX(i + 1) - line.x()) * twipsPerDot));
        const bool atStop = std::any_of(stops.begin(), stops.end(), [at](int s) { return std::abs(s - at) <= 1; });
        EXPECT_TRUE(atStop) << "the tab at " << i << " ends " << at << " twips from the edge";
        pastOwnStops += at > 4301;
    }
    EXPECT_GE(pastOwnStops, 2);
    ASSERT_EQ(brokenAfterTab, 1) << "the row is to break after its last tab";
    // The stops go on to the right edge of the text (180 mm) and no further.
    EXPECT_LT(stops.last(), 10205);
    EXPECT_GT(stops.last(), 10205 - 1200);
    EXPECT_TRUE(rtf.contains("Dvojhrob \\line Hrobkasnahrobnikom")) << rtf.constData();
    EXPECT_EQ(rtf.count("\\tab "), 5); // the sixth ends its line
    EXPECT_TRUE(rtf.contains("\\deftab1200")) << rtf.constData();
}

// The program's stops go on from the first of its grid past a paragraph's last own stop, wherever that
// stop stands (below a stop of the grid, on one, just past one): the RTF's stops of every such paragraph
// strictly increase, and the tab after the last own stop ends, in the program's layout, at the first
// stop past it, as a word processor then sets it.
TEST(ReportRtf, ProgramsStopsBeginPastTheParagraphsLastOwnStop)
{
    const CReportTemplate t = CReportTemplate::parse(R"({"bands": [
        {"type": "data", "height": 0, "cells": [{"type": "richtext", "x": 0, "w": 180, "field": "letter", "font": {"size": 10}}]}]})");
    const QList<QList<int>> cases = {{300, 2300, 4300}, {1200, 2400}, {2500}, {100, 3700}};
    for (const QList<int> &own : cases) {
        QString codes;
        for (int at : own)
            codes += u"\\tx"_s + QString::number(at);
        SCOPED_TRACE(codes.toStdString());
        CReportData data;
        data.dataset(1) = CReportDataset({u"letter"_s});
        // One cell more than the own stops: its tab goes on to the program's first stop past them.
        QString cells = u"A"_s;
        for (qsizetype i = 0; i <= own.size(); ++i)
            cells += u"\\tab B"_s;
        data.dataset(1).appendRow({u"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\plain"_s + codes + u" "_s + cells + u"\\par}"_s});
        const CReportDocument doc = CReportLayout::layout(t, data);
        ASSERT_EQ(doc.richTexts.size(), 1);
        const QString rtf = QString::fromLatin1(CRtfWriter::toRtf(doc));
        const qsizetype at = rtf.indexOf(u"\\tx"_s);
        ASSERT_GE(at, 0) << qPrintable(rtf);
        static const QRegularExpression stop(u"\\\\tx(\\d+)"_s);
        QList<int> stops;
        for (auto m = stop.globalMatch(rtf.mid(at, rtf.indexOf(u' ', at) - at)); m.hasNext();)
            stops << m.next().captured(1).toInt();
        ASSERT_GT(stops.size(), own.size());
        EXPECT_EQ(stops.mid(0, own.size()), own);
        for (qsizetype i = 1; i < stops.size(); ++i)
            EXPECT_GT(stops[i], stops[i - 1]) << "stop " << i << " of " << stops.size();
        // Where the program ends the first tab past the last own stop.
        const QTextBlock row = doc.richTexts[0]->firstBlock();
        const QTextLine line = row.layout()->lineAt(0);
        int first = 0;
        for (qsizetype i = 0; i < row.text().size(); ++i) {
            if (row.text().at(i) != u'\t')
                continue;
            const int ends = int(std::lround((line.cursorToX(int(i + 1)) - line.x()) * 1440 / CReportDocument::richDpi()));
            if (ends > own.last() + 1 && (first == 0 || ends < first))
                first = ends;
        }
        ASSERT_GT(first, 0);
        EXPECT_NEAR(stops[own.size()], first, 1);
    }
}

// A template saved as a document of its own starts its text where the report prints it: below the top
// margin, the page header and the rich-text cell's own distance from the band's top, which the saved
// RTF's top margin holds (a word processor otherwise starts the text higher than the print).
TEST(ReportRtf, SavedTemplatesTopMarginHoldsThePageHeader)
{
    const CReportTemplate t = CReportTemplate::parse(R"({"page": {"margins": 8},
        "bands": [{"type": "pageHeader", "height": 12, "cells": [{"w": 60, "text": "Obec"}]},
                  {"type": "data", "height": 0, "cells": [{"type": "richtext", "x": 5, "y": 3, "w": 170, "field": "letter"}]},
                  {"type": "pageFooter", "height": 6, "cells": [{"w": 60, "text": "[page]"}]}]})");
    const auto page = t.richPage();
    ASSERT_TRUE(page);
    // Where the report prints the letter's text.
    CReportData data;
    data.dataset(1) = CReportDataset({u"letter"_s});
    data.dataset(1).appendRow({u"Text listu"_s});
    const CReportDocument doc = CReportLayout::layout(t, data);
    const auto rich = std::find_if(doc.pages[0].items.begin(), doc.pages[0].items.end(),
                                   [](const CReportItem &it) { return it.kind == CReportItem::Kind::Rich; });
    ASSERT_NE(rich, doc.pages[0].items.end());
    EXPECT_NEAR(rich->rect.top(), 8 + 12 + 3, 1e-6);
    EXPECT_NEAR(page->top, rich->rect.top(), 1e-6);
    EXPECT_NEAR(page->left, rich->rect.left(), 1e-6);
    QTextDocument letter;
    letter.setPlainText(u"Text listu"_s);
    const QByteArray rtf = CRtfWriter::toRtf(letter, page);
    // 23 mm, 13 mm and 14 mm (the footer above the bottom margin) in twips.
    EXPECT_TRUE(rtf.contains("\\margl" + QByteArray::number(std::lround(13 * 1440 / 25.4)))) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\margt" + QByteArray::number(std::lround(23 * 1440 / 25.4)))) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\margb" + QByteArray::number(std::lround(14 * 1440 / 25.4)))) << rtf.constData();
}

// A template's text is set at its own sizes (Qt rounds a font's size to whole dots of the device, and at
// 300 dots per inch 10 points were 10.08), in a letter's rich text as in a report's cells: the PDF's ten
// capitals M of 10 points are as wide as the font says, within a tenth of a point.
TEST(ReportPdf, TextIsSetAtTheTemplatesOwnSizes)
{
    const CReportTemplate t = CReportTemplate::parse(R"({"font": {"family": "DejaVu Sans"}, "bands": [
        {"type": "data", "height": 10, "cells": [{"w": 100, "text": "MMMMMMMMMM", "font": {"size": 10}},
                                                 {"type": "richtext", "y": 10, "w": 180, "field": "letter", "font": {"size": 10}}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"letter"_s});
    data.dataset(1).appendRow({u"<p>WWWWWWWWWW</p><p><span style=\"font-size:14pt\">WWWWWWWWWW</span></p>"_s});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"velkosti.pdf"_s);
    CReportLayout::layout(t, data).writePdf(pdf);
    // The font's own widths, at a size of whole dots whatever the device.
    QFont big(u"DejaVu Sans"_s);
    big.setPixelSize(1000);
    const QFontMetricsF metrics(big);
    const auto width = [&](const QString &word, double points) { return metrics.horizontalAdvance(word) / 1000 * points; };
    const QList<QList<PdfText::Word>> pages = PdfText::words(pdf);
    ASSERT_EQ(pages.size(), 1);
    QList<PdfText::Word> words = pages[0];
    std::sort(words.begin(), words.end(), [](const auto &a, const auto &b) { return a.yMin < b.yMin; });
    QList<double> found;
    for (const PdfText::Word &w : words)
        found << w.xMax - w.xMin;
    ASSERT_EQ(found.size(), 3);
    EXPECT_NEAR(found[0], width(u"MMMMMMMMMM"_s, 10), 0.1) << "a cell's text";
    EXPECT_NEAR(found[1], width(u"WWWWWWWWWW"_s, 10), 0.1) << "a letter's text";
    EXPECT_NEAR(found[2], width(u"WWWWWWWWWW"_s, 14), 0.1) << "a letter's larger text";
}

// A letter's paragraphs stand as far in as its RTF says (a text document keeps indents in 1/96 inch, which
// its layout takes in the device's dots): 36 points for \\li720, the first line 18 points for \\fi360.
TEST(ReportPdf, IndentedParagraphsStandWhereTheirRtfSays)
{
    const CReportTemplate t = CReportTemplate::parse(R"({"bands": [
        {"type": "data", "height": 0, "cells": [{"type": "richtext", "x": 5, "w": 180, "field": "letter", "font": {"size": 10}}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"letter"_s});
    data.dataset(1).appendRow({uR"({\rtf1\ansi \pard\li720 Odsadeny\par\pard\fi360 Prvy riadok\par})"_s});
    const CReportDocument doc = CReportLayout::layout(t, data);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"odsadenie.pdf"_s);
    doc.writePdf(pdf);
    std::map<QString, double> left;
    for (const PdfText::Word &w : PdfText::words(pdf).value(0))
        left[w.text] = w.xMin;
    const double edge = (10 + 5) * 72 / 25.4;
    EXPECT_NEAR(left[u"Odsadeny"_s], edge + 36, 0.5);
    EXPECT_NEAR(left[u"Prvy"_s], edge + 18, 0.5);
    const QByteArray rtf = CRtfWriter::toRtf(doc);
    EXPECT_TRUE(rtf.contains("\\li1003\\ri283\\f0")) << rtf.constData(); // 283 twips of the cell and 720 of its own
    EXPECT_TRUE(rtf.contains("\\li283\\ri283\\fi360\\f0")) << rtf.constData();
}

TEST(ReportCsv, LetterGivesItsTextNotItsMarkup)
{
    // The letters reach the report as RTF; rich text from the editor comes as HTML.
    QTextDocument letter;
    letter.setPlainText(u"Vážený pán Novák,\nzmluva č. 5/2010; {platí}"_s);
    const CReportTemplate t = CReportTemplate::parse(
        R"({"bands": [{"type": "data", "newPage": true, "height": 0, "cells": [{"type": "richtext", "w": 190, "field": "letter"}]}]})");
    CReportData data;
    data.dataset(1) = CReportDataset({u"letter"_s});
    data.dataset(1).appendRow({QString::fromLatin1(CRtfWriter::toRtf(letter))});
    data.dataset(1).appendRow({u"<p>Druhý <b>list</b></p>"_s});
    EXPECT_EQ(csvOf(t, data), QByteArray("\"Vážený pán Novák,\nzmluva č. 5/2010; {platí}\"\r\n"
                                         "Druhý list\r\n"));
}
