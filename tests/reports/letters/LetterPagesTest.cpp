#include "CGlobalVar.h"
#include "CReportLayout.h"
#include "CRtfWriter.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "../PdfText.h"
#include "../ReportOrganisation.h"

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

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

INSTANTIATE_TEST_SUITE_P(Engines, LetterPages, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
