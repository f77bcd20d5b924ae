#include "CReportLayout.h"
#include "CRtfWriter.h"
#include "CSampleTown.h"
#include "CTlacoveZostavy.h"
#include "PdfText.h"
#include "ReportOrganisation.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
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
        CReportDocument doc;
    };
    std::vector<Report> reports()
    {
        const auto wide = [](CTlacoveZostavy::Choices &c) {
            c.p0From = c.p1From = c.p3From = c.p1From2 = u"1.1.1900"_s;
            c.p0To = c.p1To = c.p3To = c.p1To2 = u"31.12.2099"_s;
            c.p2SoZmluvou = c.p2BezZmluvy = true;
            c.p5Date = QDate(2026, 1, 20);
        };
        std::vector<Report> out;
        for (const char *indicator : {"ZosnulyByDate", "PrehladZosnulych", "ObsadHrobovMiesta", "KoniecPlatnostPrenajmu",
                                      "UkonceneZmluvy", "TypHrobov", "VypocetZauctovanie", "PlatZadanomTerm", "PrehladPopl",
                                      "NezaplatPoplatky", "Stav"}) {
            CTlacoveZostavy z(home.path());
            z.setParametre(QString::fromLatin1(indicator), QString::fromLatin1(indicator), {QString()});
            wide(z.choices());
            z.upresniIndikator();
            const CTlacoveZostavy::Run run = z.prepare(db, kToday);
            if (run.kind != CTlacoveZostavy::Run::Kind::Report || run.templateFile.isEmpty()) {
                ADD_FAILURE() << indicator << ": " << run.message.text.toStdString();
                continue;
            }
            out.push_back(Report{QString::fromLatin1(indicator), CReportLayout::layout(CReportTemplate::load(run.templateFile), run.data)});
        }
        return out;
    }
};

// Twips of the exact row heights of each page's table rows, read back from the RTF.
QList<int> rowTwipsPerPage(const QByteArray &rtf)
{
    QList<int> pages{0};
    static const QRegularExpression token(u"\\\\page\\b|\\\\trrh-(\\d+)"_s);
    for (auto m = token.globalMatch(QString::fromLatin1(rtf)); m.hasNext();) {
        const auto hit = m.next();
        if (hit.captured(1).isEmpty())
            pages << 0;
        else
            pages.last() += hit.captured(1).toInt();
    }
    return pages;
}

// In the RTF, every page break follows a paragraph (never a table row directly), there is one per page,
// and the rows of a page take the height the page's bands take in the PDF, gaps between them included.
TEST_P(RtfPages, EveryPageEndsWithAParagraphBreakAndKeepsItsHeight)
{
    int largest = 0;
    for (const Report &r : reports()) {
        SCOPED_TRACE(r.indicator.toStdString());
        const QByteArray rtf = CRtfWriter::toRtf(r.doc);
        EXPECT_EQ(rtf.count("\\page"), r.doc.pageCount() - 1);
        EXPECT_EQ(rtf.count("\\par\\page"), r.doc.pageCount() - 1) << "a page break right after a row";
        EXPECT_TRUE(rtf.endsWith("\\par\n}\n")) << "the document ends with a table";
        EXPECT_FALSE(rtf.contains("\\row\n\\page")) << "a page break right after a row";
        const QList<int> twips = rowTwipsPerPage(rtf);
        ASSERT_EQ(twips.size(), r.doc.pageCount());
        const double body = r.doc.pageHeight - r.doc.marginTop - r.doc.marginBottom;
        for (int p = 0; p < r.doc.pageCount(); ++p) {
            double bottom = r.doc.marginTop;
            for (const CReportItem &it : r.doc.pages[p].items)
                if (it.kind != CReportItem::Kind::Line)
                    bottom = std::max(bottom, it.rect.bottom());
            const double rows = twips[p] * 25.4 / 1440;
            // Each row's height is rounded to a twip (1/57 mm).
            EXPECT_NEAR(rows, bottom - r.doc.marginTop, 0.1 + 0.02 * 60) << "page " << p + 1;
            EXPECT_LE(rows, body + 0.05) << "page " << p + 1;
        }
        largest = std::max(largest, int(r.doc.pageCount()));
    }
    EXPECT_GE(largest, 20) << "no report long enough to show pages drifting";
}

// LibreOffice lays each RTF out on exactly the PDF's pages. It takes minutes and LibreOffice is large:
// run on asking, with KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice is installed.
TEST_P(RtfPages, LibreOfficeLaysEachReportOutOnThePdfsPages)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (qEnvironmentVariable("KOLVARY_TEST_LIBREOFFICE") != u"1"_s || soffice.isEmpty())
        GTEST_SKIP() << "set KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice is installed";
    QTemporaryDir dir;
    QTemporaryDir profile;
    const std::vector<Report> all = reports();
    QStringList args{u"-env:UserInstallation=file://"_s + profile.path(), u"--headless"_s, u"--convert-to"_s, u"pdf"_s,
                     u"--outdir"_s, dir.path()};
    for (const Report &r : all) {
        CRtfWriter::writeFile(r.doc, dir.filePath(r.indicator + u".rtf"_s));
        r.doc.writePdf(dir.filePath(r.indicator + u"-own.pdf"_s));
        args << dir.filePath(r.indicator + u".rtf"_s);
    }
    // One start of LibreOffice converts them all: it takes long to start.
    QProcess office;
    office.start(soffice, args);
    ASSERT_TRUE(office.waitForFinished(20 * 60 * 1000));
    for (const Report &r : all) {
        SCOPED_TRACE(r.indicator.toStdString());
        const int own = PdfText::pageCount(dir.filePath(r.indicator + u"-own.pdf"_s));
        const int converted = PdfText::pageCount(dir.filePath(r.indicator + u".pdf"_s));
        std::printf("%s: PDF %d pages, LibreOffice %d pages\n", qPrintable(r.indicator), own, converted);
        EXPECT_EQ(converted, own);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RtfPages, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
