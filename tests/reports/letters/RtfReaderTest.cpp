#include "CReportLayout.h"
#include "CRtfReader.h"
#include "CRtfWriter.h"
#include "LibreOfficeRun.h"
#include "QtPrinters.h"
#include "../PdfText.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The format of the character at a position of the plain text.
QTextCharFormat formatAt(const QTextDocument &doc, const QString &text, int offset = 0)
{
    const int at = int(doc.toPlainText().indexOf(text));
    EXPECT_GE(at, 0) << qPrintable(text);
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(at + offset + 1);
    return c.charFormat();
}

QString read(const QString &rtf)
{
    QTextDocument doc;
    CRtfReader::read(rtf, doc);
    return doc.toPlainText();
}

TEST(RtfReader, TextOfTheCommonConstructs)
{
    struct Case {
        const char *name;
        QString rtf;
        QString text;
    };
    const QList<Case> cases = {
        {"central european code page", uR"({\rtf1\ansi\ansicpg1250 \'8aa\'9d\'e1 \'be\'f4\'9a\'e8})"_s, u"Šaťá ľôšč"_s},
        {"font charset wins over the document",
         uR"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset238 Arial;}{\f1\fcharset0 Times;}}\f0 \'e8{\f1 \'e8}})"_s, u"čè"_s},
        {"unicode with its stand-in skipped", uR"({\rtf1\uc1 \u269?\u-3972?x\uc2 \u268\'3f\'3fy})"_s, u"č\uF07Cx" u"Čy"_s},
        {"paragraphs, line breaks and tabs", uR"({\rtf1 a\par b\line c\tab d\par})"_s, u"a\nb\nc\td"_s},
        {"escaped braces and backslash", uR"({\rtf1 \{x\}\\ y})"_s, u"{x}\\ y"_s},
        {"skipped destinations",
         uR"({\rtf1{\fonttbl{\f0\fnil{\*\panose 0203}Arial;}}{\colortbl;\red0\green0\blue0;}{\*\generator W;}{\info{\title T}}text})"_s,
         u"text"_s},
        {"unknown control words are ignored", uR"({\rtf1\foo12\bar text\expndtw-3 more})"_s, u"textmore"_s},
        {"field result kept, instruction dropped", uR"({\rtf1{\field{\*\fldinst PAGE}{\fldrslt 7}}})"_s, u"7"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.rtf), c.text);
    }
}

TEST(RtfReader, FormattingOfRunsAndParagraphs)
{
    const QString rtf = uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fswiss\fcharset238 Arial;}{\f1\froman\fcharset238 Times New Roman;}}
\pard\qc\f0\fs28{\b Nadpis}\par
\pard\qr\tx1440\tx2880 vpravo {\i kurz\'edva} {\ul pod}\ulnone  nie\par
\pard\qj\li720 {\f1\fs20 Times}\b tu\b0  nie\par})"_s;
    QTextDocument doc;
    CRtfReader::read(rtf, doc);
    ASSERT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(doc.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(doc.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(doc.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // Tab stops of one inch and two: 96 and 192 in a text document.
    const QList<QTextOption::Tab> tabs = doc.findBlockByNumber(1).blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_DOUBLE_EQ(tabs[0].position, 96);
    EXPECT_DOUBLE_EQ(tabs[1].position, 192);
    EXPECT_DOUBLE_EQ(doc.findBlockByNumber(2).blockFormat().leftMargin(), 48);

    EXPECT_EQ(formatAt(doc, u"Nadpis"_s).fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(formatAt(doc, u"Nadpis"_s).fontPointSize(), 14);
    EXPECT_EQ(formatAt(doc, u"Nadpis"_s).fontFamilies().toStringList().value(0), u"Arial"_s);
    EXPECT_TRUE(formatAt(doc, u"kurzíva"_s).fontItalic());
    EXPECT_FALSE(formatAt(doc, u"vpravo"_s).fontItalic());
    EXPECT_TRUE(formatAt(doc, u"pod"_s).fontUnderline());
    EXPECT_FALSE(formatAt(doc, u" nie"_s).fontUnderline());
    EXPECT_EQ(formatAt(doc, u"Times"_s).fontFamilies().toStringList().value(0), u"Times New Roman"_s);
    EXPECT_DOUBLE_EQ(formatAt(doc, u"Times"_s).fontPointSize(), 10);
    EXPECT_EQ(formatAt(doc, u"tu"_s).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(doc, u"tu nie"_s, 3).fontWeight(), QFont::Bold);
}

// What the writer makes of a rich text, the reader gives back: text, styles, fonts, sizes, alignment and
// tab stops (the letters pass through both on their way to the report and to files).
TEST(RtfReader, ReadsBackWhatTheWriterWrites)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat big;
    big.setFontWeight(QFont::Bold);
    big.setFontPointSize(16);
    big.setFontFamilies({u"DejaVu Serif"_s});
    c.insertText(u"Zmluva č. 7/2024 {#} \\ <b>"_s, big);
    QTextBlockFormat tabbed;
    tabbed.setTopMargin(12);
    tabbed.setBottomMargin(6);
    tabbed.setTabPositions({QTextOption::Tab(120, QTextOption::LeftTab), QTextOption::Tab(240, QTextOption::LeftTab)});
    c.insertBlock(tabbed);
    QTextCharFormat under;
    under.setFontUnderline(true);
    under.setFontItalic(true);
    c.insertText(u"Ľudmila\tŠťastná\t€ 10,50"_s, under);

    QTextDocument back;
    CRtfReader::read(QString::fromLatin1(CRtfWriter::toRtf(doc)), back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    ASSERT_EQ(back.blockCount(), 2);
    EXPECT_EQ(back.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QList<QTextOption::Tab> tabs = back.lastBlock().blockFormat().tabPositions();
    EXPECT_DOUBLE_EQ(back.lastBlock().blockFormat().topMargin(), 12);
    EXPECT_DOUBLE_EQ(back.lastBlock().blockFormat().bottomMargin(), 6);
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_DOUBLE_EQ(tabs[0].position, 120);
    EXPECT_DOUBLE_EQ(tabs[1].position, 240);
    const QTextCharFormat title = formatAt(back, u"Zmluva"_s);
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(title.fontPointSize(), 16);
    EXPECT_EQ(title.fontFamilies().toStringList().value(0), u"DejaVu Serif"_s);
    EXPECT_TRUE(formatAt(back, u"Šťastná"_s).fontUnderline());
    EXPECT_TRUE(formatAt(back, u"Šťastná"_s).fontItalic());
}

// Paragraphs and cells that take their font from the style sheet (as LibreOffice saves a table's font in
// its paragraph styles) get the style's font and size, with what the style it is based on gives, a
// paragraph that names no style the normal one's (0), and a character style's look; an empty paragraph is
// as high as its style's font. Written again by the editor and
// read back, they keep them.
TEST(RtfReader, StylesGiveTheirFontsAndSizesToTheTextThatUsesThem)
{
    const QString rtf = uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fswiss DejaVu Sans;}{\f1\froman Liberation Serif{\*\falt Times New Roman};}}
{\stylesheet{\s0\snext0\f0\fs20 Normal;}{\s20\sbasedon0\snext20\f1\fs24 Table Contents;}{\s21\sbasedon20\b Table Heading;}
{\*\cs30\i Emphasis;}}
\pard\plain\s0 \u218\'davod\par
\trowd\cellx3000\cellx6000\pard\plain\s21\intbl Hrob\cell\pard\plain\s20\intbl 12 {\cs30 nov\u233\'e9}\cell\row
\pard\plain\s20 \par
\pard\plain\s0 Koniec\par
\pard\plain Bez\par})"_s;
    QTextDocument doc;
    CRtfReader::read(rtf, doc);
    const auto check = [](const QTextDocument &d) {
        const struct {
            const char *text;
            const char *family;
            double size;
            bool bold, italic;
        } cases[] = {{"Úvod", "DejaVu Sans", 10, false, false},     {"Hrob", "Liberation Serif", 12, true, false},
                     {"12", "Liberation Serif", 12, false, false},  {"nové", "Liberation Serif", 12, false, true},
                     {"Koniec", "DejaVu Sans", 10, false, false},
                     // A paragraph that names no style has the normal one's.
                     {"Bez", "DejaVu Sans", 10, false, false}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.text);
            const QTextCharFormat f = formatAt(d, QString::fromUtf8(c.text));
            EXPECT_EQ(f.fontFamilies().toStringList().value(0), QString::fromLatin1(c.family));
            EXPECT_DOUBLE_EQ(f.fontPointSize(), c.size);
            EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold);
            EXPECT_EQ(f.fontItalic(), c.italic);
        }
        // The empty paragraph between the table and "Koniec".
        const QTextBlock empty = d.findBlock(int(d.toPlainText().indexOf(u"Koniec"_s))).previous();
        ASSERT_TRUE(empty.isValid());
        EXPECT_TRUE(empty.text().isEmpty());
        EXPECT_DOUBLE_EQ(empty.charFormat().fontPointSize(), 12);
    };
    check(doc);
    QTextDocument back;
    CRtfReader::read(QString::fromLatin1(CRtfWriter::toRtf(doc)), back);
    check(back);
}

// A template saved by LibreOffice whose table takes its font and size from a paragraph style ("Table
// Contents": DejaVu Serif, 12 points; the rest of the text DejaVu Sans, 10 points) prints its table in
// that font and size, and its empty paragraph under a heading of 20 points as high as LibreOffice prints it
// (in its own 10 points). LibreOffice makes the template from a document of its own. Run on asking, with
// KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice is installed.
TEST(RtfReader, TemplateSavedByLibreOfficePrintsItsTableAndEmptyParagraphInItsStylesFonts)
{
    if (const QString why = LibreOfficeRun::unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    QFile document(dir.filePath(u"sablona.fodt"_s));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'" style:font-family-generic="roman"/>
  <style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'" style:font-family-generic="swiss"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph"><style:text-properties style:font-name="DejaVu Sans" fo:font-size="10pt"/></style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Nadpis" style:family="paragraph" style:parent-style-name="Standard">
   <style:text-properties fo:font-size="20pt"/></style:style>
  <style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph" style:parent-style-name="Standard">
   <style:text-properties style:font-name="DejaVu Serif" fo:font-size="12pt"/></style:style>
 </office:styles>
 <office:body><office:text>
  <text:p text:style-name="Nadpis">Nájomná zmluva</text:p>
  <text:p text:style-name="Standard"/>
  <text:p text:style-name="Standard">Úvod zmluvy</text:p>
  <table:table table:name="Miesta"><table:table-column table:number-columns-repeated="2"/>
   <table:table-row><table:table-cell><text:p text:style-name="Table_20_Contents">Cintorín Sever</text:p></table:table-cell>
    <table:table-cell><text:p text:style-name="Table_20_Contents">Hrob 12</text:p></table:table-cell></table:table-row>
  </table:table>
  <text:p text:style-name="Standard">Koniec zmluvy</text:p>
 </office:text></office:body>
</office:document>
)");
    document.close();
    LibreOfficeRun office;
    ASSERT_TRUE(office.convert(u"rtf"_s, dir.path(), {document.fileName()}, 10 * 60 * 1000));
    QFile saved(dir.filePath(u"sablona.rtf"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString rtf = QString::fromLatin1(saved.readAll());
    // LibreOffice's own print of the template it saved.
    ASSERT_TRUE(office.convert(u"pdf"_s, dir.path(), {saved.fileName()}, 10 * 60 * 1000));
    // The room from the heading's top to the top of the text under its empty paragraph, in points.
    const auto headingToText = [](const QString &pdf) {
        double heading = -1, text = -1;
        for (const PdfText::Word &w : PdfText::words(pdf).value(0)) {
            if (w.text == u"Nájomná"_s)
                heading = w.yMin;
            else if (w.text == u"Úvod"_s)
                text = w.yMin;
        }
        EXPECT_GE(heading, 0) << qPrintable(pdf);
        EXPECT_GE(text, 0) << qPrintable(pdf);
        return text - heading;
    };
    const double theirs = headingToText(dir.filePath(u"sablona.pdf"_s));
    // The template read, saved by the editor and read again prints as read.
    QTextDocument read, again;
    CRtfReader::read(rtf, read);
    CRtfReader::read(QString::fromLatin1(CRtfWriter::toRtf(read)), again);
    const CReportTemplate t = CReportTemplate::parse(R"({"font": {"family": "DejaVu Sans"}, "bands": [
        {"type": "data", "height": 0, "cells": [{"type": "richtext", "w": 190, "field": "letter"}]}]})");
    for (const QString &letter : {rtf, QString::fromLatin1(CRtfWriter::toRtf(again))}) {
        CReportData data;
        data.dataset(1) = CReportDataset({u"letter"_s});
        data.dataset(1).appendRow({letter});
        const CReportDocument doc = CReportLayout::layout(t, data);
        const QString pdf = dir.filePath(u"list.pdf"_s);
        doc.writePdf(pdf);
        const QString fonts = PdfText::run(u"pdffonts"_s, {pdf});
        EXPECT_TRUE(fonts.contains(u"DejaVuSerif"_s)) << qPrintable(fonts);
        // The table's words are taller (12 points) than the text's (10 points).
        QMap<QString, double> height;
        for (const PdfText::Word &w : PdfText::words(pdf).value(0))
            height[w.text] = w.yMax - w.yMin;
        ASSERT_TRUE(height.contains(u"Sever"_s) && height.contains(u"zmluvy"_s));
        EXPECT_GT(height[u"Sever"_s] / height[u"zmluvy"_s], 1.08);
        const double mine = headingToText(pdf);
        std::printf("from the heading to the text: %.2f pt, in LibreOffice %.2f pt\n", mine, theirs);
        EXPECT_NEAR(mine, theirs, 1);
    }
}

// RTF measures tab stops from the page's margin, a text document from the paragraph's left edge: an
// indented paragraph's stops are read and written with its indent taken into account.
TEST(RtfReader, TabStopsOfAnIndentedParagraphAreMeasuredFromTheMargin)
{
    QTextDocument doc;
    CRtfReader::read(uR"({\rtf1\ansi \pard\li1000\tx1500\tx4000 a\tab b\tab c\par})"_s, doc);
    const QTextBlockFormat f = doc.firstBlock().blockFormat();
    EXPECT_EQ(CRtfReader::tabPositionToTwips(f.leftMargin()), 1000);
    ASSERT_EQ(f.tabPositions().size(), 2);
    EXPECT_EQ(CRtfReader::tabPositionToTwips(f.tabPositions()[0].position), 500);
    EXPECT_EQ(CRtfReader::tabPositionToTwips(f.tabPositions()[1].position), 3000);
    const QByteArray rtf = CRtfWriter::toRtf(doc);
    EXPECT_TRUE(rtf.contains("\\li1000\\tx1500\\tx4000")) << rtf.constData();
}

// Each character above ASCII is written as \\u with its Windows-1250 byte as the stand-in, which a
// reader that skips \\u (as older ones do) shows instead; one outside the code page (a CJK character, the
// zero-width space the letters break lines at) in a group that asks for no stand-in, so that no reader
// shows a "?" or takes the character after it for the stand-in.
TEST(RtfWriter, UnicodeEscapesCarryTheWindows1250ByteForOlderReaders)
{
    const QString text = u"NÁJOMNÁ zmluva – ľ€ 中\u200B7.04"_s;
    const QByteArray escaped = CRtfWriter::escape(text);
    EXPECT_EQ(escaped, QByteArray("N\\u193\\'c1JOMN\\u193\\'c1 zmluva \\u8211\\'96 \\u318\\'be\\u8364\\'80 {\\uc0\\u20013\\u8203}7.04"));
    const QString rtf = u"{\\rtf1\\ansi\\ansicpg1250\\uc1 "_s + QString::fromLatin1(escaped) + u"}"_s;
    EXPECT_EQ(read(rtf), text);
    // An older reader drops the \\u words and reads the stand-ins in the document's code page.
    QString older = rtf;
    older.remove(QRegularExpression(u"\\\\u-?\\d+"_s));
    EXPECT_EQ(read(older), u"NÁJOMNÁ zmluva – ľ€ 7.04"_s);
}

// A text written as a document of its own (a template saved by the editor) leaves the room between its
// paragraphs as the program lays them out: the larger of the one's space after and the other's space
// before (a word processor adds the two), and none above the first.
TEST(RtfWriter, DocumentOfItsOwnSpacesItsParagraphsAsTheProgram)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    const std::pair<double, double> spacing[] = {{12, 6}, {9, 12}, {0, 4}}; // before and after, 1/96 inch
    for (const auto &[before, after] : spacing) {
        QTextBlockFormat f;
        f.setTopMargin(before);
        f.setBottomMargin(after);
        if (c.block().length() > 1)
            c.insertBlock();
        c.setBlockFormat(f);
        c.insertText(u"odsek"_s);
    }
    const QByteArray rtf = CRtfWriter::toRtf(doc, CReportTemplate::RichPage{210, 297, 15, 15, 10, 16, u"DejaVu Sans"_s, 10});
    EXPECT_TRUE(rtf.contains("\\pard\\plain\\ql\\fs20 {\\fs20 odsek}\\par\n"
                             "\\pard\\plain\\ql\\sb135\\fs20 {\\fs20 odsek}\\par\n"
                             "\\pard\\plain\\ql\\sb180\\sa60\\fs20 {\\fs20 odsek}\n"))
        << rtf.constData();
}

// Right, centre and decimal tab stops keep their kinds through writing and reading.
TEST(RtfReader, TabStopKindsSurviveWritingAndReading)
{
    const QString rtf = uR"({\rtf1\ansi\ansicpg1250 \pard\tqr\tx2000\tqc\tx4000\tqdec\tx6000\tx7000\tb8000 a\tab 1\tab b\tab 2,50\tab c\par
\pard\tx1000 d\par})"_s;
    QTextDocument doc;
    CRtfReader::read(rtf, doc);
    const auto kinds = [](const QTextBlock &b) {
        QList<std::pair<int, QTextOption::TabType>> out;
        for (const QTextOption::Tab &t : b.blockFormat().tabPositions())
            out.push_back({CRtfReader::tabPositionToTwips(t.position), t.type});
        return out;
    };
    const QList<std::pair<int, QTextOption::TabType>> expected{{2000, QTextOption::RightTab}, {4000, QTextOption::CenterTab},
                                                               {6000, QTextOption::DelimiterTab}, {7000, QTextOption::LeftTab},
                                                               {8000, QTextOption::LeftTab}};
    EXPECT_EQ(kinds(doc.firstBlock()), expected);
    EXPECT_EQ(doc.firstBlock().blockFormat().tabPositions().at(2).delimiter, QChar(u','));
    EXPECT_EQ(kinds(doc.lastBlock()), (QList<std::pair<int, QTextOption::TabType>>{{1000, QTextOption::LeftTab}}));
    QTextDocument back;
    CRtfReader::read(QString::fromLatin1(CRtfWriter::toRtf(doc)), back);
    EXPECT_EQ(kinds(back.firstBlock()), expected);
    EXPECT_EQ(kinds(back.lastBlock()), kinds(doc.lastBlock()));
}

// A table as word processors write it: rows of cells with their right edges, a row whose one cell ends
// at the last column's edge spanning the row, and the text after the table in a paragraph of its own
// (none before it). Written again, it keeps its rows, cells and widths.
TEST(RtfReader, TablesKeepTheirRowsCellsAndWidths)
{
    const QString rtf = uR"({\rtf1\ansi Pred\par
\trowd\trgaph57\cellx1500\cellx3000\cellx4500\pard\intbl meno\cell sekcia\cell\cell\row
\trowd\trgaph57\cellx1500\cellx3000\cellx4500\pard\intbl Cintor\'ednLesn\'e1\par cesta\cell A\cell 12\cell\row
\trowd\trgaph57\cellx4500\pard\intbl Zosnul\'fd: Nov\'e1k\cell\row
\pard Po\par})"_s;
    int blocks = 0;
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "written and read again" : "read");
        QTextDocument doc;
        CRtfReader::read(rtf, doc);
        if (again) {
            const QByteArray written = CRtfWriter::toRtf(doc);
            CRtfReader::read(QString::fromLatin1(written), doc);
        }
        QTextCursor at(&doc);
        at.setPosition(int(doc.toPlainText().indexOf(u"meno"_s)));
        const QTextTable *table = at.currentTable();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rows(), 3);
        ASSERT_EQ(table->columns(), 3);
        const auto cell = [table](int r, int c) { return table->cellAt(r, c).firstCursorPosition().block().text(); };
        EXPECT_EQ(cell(0, 0), u"meno"_s);
        EXPECT_EQ(cell(0, 1), u"sekcia"_s);
        EXPECT_EQ(cell(0, 2), QString());
        EXPECT_EQ(cell(1, 0), u"CintorínLesná"_s);
        EXPECT_EQ(table->cellAt(1, 0).lastCursorPosition().block().text(), u"cesta"_s);
        EXPECT_EQ(cell(1, 2), u"12"_s);
        EXPECT_EQ(table->cellAt(2, 0).columnSpan(), 3);
        EXPECT_EQ(cell(2, 0), u"Zosnulý: Novák"_s);
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        ASSERT_EQ(widths.size(), 3);
        EXPECT_EQ(CRtfReader::tabPositionToTwips(widths[1].rawValue()), 1500);
        // The text before and after the table, and no visible paragraph between them and the table.
        EXPECT_EQ(doc.firstBlock().text(), u"Pred"_s);
        EXPECT_FALSE(table->firstCursorPosition().block().previous().isVisible());
        EXPECT_EQ(doc.lastBlock().text(), u"Po"_s);
        if (!again)
            blocks = doc.blockCount();
        EXPECT_EQ(doc.blockCount(), blocks) << "a paragraph more on writing";
    }
}

// The borders of a table's cells in twips, "top left bottom right" (0: none), row by row.
QStringList cellBorders(const QTextTable &table)
{
    QStringList out;
    for (int r = 0; r < table.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCellFormat f = table.cellAt(r, c).format().toTableCellFormat();
            const auto side = [](double width, QTextFrameFormat::BorderStyle style) {
                return style == QTextFrameFormat::BorderStyle_None ? 0 : CRtfReader::tabPositionToTwips(width);
            };
            row << u"%1 %2 %3 %4"_s.arg(side(f.topBorder(), f.topBorderStyle())).arg(side(f.leftBorder(), f.leftBorderStyle()))
                       .arg(side(f.bottomBorder(), f.bottomBorderStyle())).arg(side(f.rightBorder(), f.rightBorderStyle()));
        }
        out << row.join(u" | "_s);
    }
    return out;
}

// Whether a band of a page's picture holds a line across it: a row (or a column) of pixels nearly all dark.
bool lineIn(const QImage &image, const QRect &band, Qt::Orientation across)
{
    const QRect r = band.intersected(image.rect());
    const int lines = across == Qt::Horizontal ? r.height() : r.width();
    const int length = across == Qt::Horizontal ? r.width() : r.height();
    for (int i = 0; i < lines; ++i) {
        int dark = 0;
        for (int k = 0; k < length; ++k) {
            const QPoint p = across == Qt::Horizontal ? QPoint(r.left() + k, r.top() + i) : QPoint(r.left() + i, r.top() + k);
            dark += qGray(image.pixel(p)) < 160;
        }
        if (length > 0 && dark >= length * 9 / 10)
            return true;
    }
    return false;
}

// A letter template saved by LibreOffice with a table of its own: four rows of bordered cells (the
// heading's bottom line thicker) and a row without borders. Read, and written and read again (as the
// editor saves a template and a letter is printed from it), every cell keeps its borders; printed, each
// bordered row has its lines above and below and at its sides, the last row none below or at its sides.
TEST(RtfReader, CellBordersOfATemplateSavedByLibreOfficeAreKept)
{
    QFile file(QStringLiteral(KOLVARY_SOURCE_DIR "/tests/reports/letters/template_saved_by_libreoffice.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromLatin1(file.readAll());
    const QString all = u"10 10 10 10 | 10 10 10 10 | 10 10 10 10"_s;
    const QStringList expected{u"10 10 30 10 | 10 10 30 10 | 10 10 30 10"_s, all, all, all, u"0 0 0 0 | 0 0 0 0 | 0 0 0 0"_s};
    QString rtf = saved;
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "written and read again" : "read");
        QTextDocument doc;
        CRtfReader::read(rtf, doc);
        QTextCursor at(&doc);
        at.setPosition(int(doc.toPlainText().indexOf(u"Položka"_s)));
        const QTextTable *table = at.currentTable();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(cellBorders(*table).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), u"#zmluvaCislo#"_s);
        // The text keeps its distance from the lines: LibreOffice gives the room inside the cells.
        EXPECT_EQ(CRtfReader::tabPositionToTwips(table->format().cellPadding()), 57);

        // Printed four times the size of the page's pixels.
        doc.setTextWidth(700);
        const double scale = 4;
        QImage page((doc.size() * scale).toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.scale(scale, scale);
            doc.drawContents(&painter);
        }
        // The text of a cell on the picture, over all its lines.
        const auto box = [&](int row, int column) {
            const QTextTableCell cell = table->cellAt(row, column);
            const QRectF b = doc.documentLayout()->blockBoundingRect(cell.firstCursorPosition().block())
                                 .united(doc.documentLayout()->blockBoundingRect(cell.lastCursorPosition().block()));
            return QRectF(b.topLeft() * scale, b.size() * scale).toAlignedRect();
        };
        for (int row = 0; row < table->rows(); ++row) {
            SCOPED_TRACE(row);
            QRect first = box(row, 0), last = box(row, 2);
            const QRect all = first.united(box(row, 1)).united(last);
            first.setTop(all.top());
            first.setBottom(all.bottom());
            last.setTop(all.top());
            last.setBottom(all.bottom());
            const int padding = int(table->format().cellPadding() * scale) + 4;
            // Bands just outside the row's text: above, below, left and right.
            const QRect above(first.left(), first.top() - padding, last.right() - first.left(), padding);
            const QRect below(first.left(), first.bottom() + 1, last.right() - first.left(), padding);
            const QRect left(first.left() - padding, first.top(), padding, first.height());
            const QRect right(last.right() + 1, last.top(), padding, last.height());
            const bool bordered = row < 4;
            EXPECT_TRUE(lineIn(page, above, Qt::Horizontal)); // the last row's is the bottom line of the one above
            EXPECT_EQ(lineIn(page, below, Qt::Horizontal), bordered);
            EXPECT_EQ(lineIn(page, left, Qt::Vertical), bordered);
            EXPECT_EQ(lineIn(page, right, Qt::Vertical), bordered);
        }
        rtf = QString::fromLatin1(CRtfWriter::toRtf(doc));
    }
}

TEST(RtfReader, TellsRtfFromOtherText)
{
    EXPECT_TRUE(CRtfReader::isRtf(u"  {\\rtf1 x}"_s));
    EXPECT_FALSE(CRtfReader::isRtf(u"<html>{\\rtf1</html>"_s));
    EXPECT_FALSE(CRtfReader::isRtf(u"plain {\\rtf"_s));
    // Loading picks the reader by the text's form.
    QTextDocument doc;
    CRtfReader::loadText(u"<p><b>tučné</b></p>"_s, doc);
    EXPECT_EQ(doc.toPlainText(), u"tučné"_s);
    CRtfReader::loadText(u"1 < 2 & 3"_s, doc);
    EXPECT_EQ(doc.toPlainText(), u"1 < 2 & 3"_s);
}

} // namespace
