#include "CReportLayout.h"
#include "CSampleTown.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "../PdfText.h"
#include "../ReportOrganisation.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 6, 15);

// The contract letters of the sample village a new user tries the program on.
class SampleVillageLetters : public ReportOrganisation {
protected:
    void fillOrganisation() override
    {
        copyShippedReports();
        CSampleTown::fill(db, CSampleTown::villageSeed, CSampleTown::village(), {u"Lumenorovo"_s, u"99999999"_s, u"599999"_s});
    }

    struct Letter {
        qint64 contract;
        QString indicator;
        CReportDocument doc;
    };

    // The letter of a kind ("NajomnaZmluva", "NajomnaZmluvaSoZosnulych") of every contract (every tenth
    // from the fourth on, when sparse) whose letter takes more than one page.
    std::vector<Letter> longLetters(const QString &indicator, bool sparse = false)
    {
        std::vector<Letter> out;
        QSqlQuery ids = SqlStatement(u"SELECT ID FROM Zmluva ORDER BY ID"_s).exec(db);
        while (ids.next()) {
            const qint64 id = ids.value(0).toLongLong();
            if (sparse && id % 10 != 4)
                continue;
            CTlacoveZostavy z(home.path());
            z.setParametre(indicator, u"Nájomná zmluva"_s, CTlacoveParametre::zmluvaBlok(db, id),
                           CTlacoveParametre::lehotyZmluvy(db, id), id);
            const CTlacoveZostavy::Run run = z.prepare(db, kToday);
            if (run.kind != CTlacoveZostavy::Run::Kind::Letter) {
                ADD_FAILURE() << id << ": " << run.message.text.toStdString();
                continue;
            }
            CReportDocument doc = CReportLayout::layout(CReportTemplate::load(run.templateFile), run.data);
            if (doc.pageCount() > 1)
                out.push_back(Letter{id, indicator, std::move(doc)});
        }
        return out;
    }
};

// The lines of a PDF page's text, blank lines and the page's footer (its last line) left out.
QStringList bodyLines(const QString &page)
{
    QStringList lines;
    for (const QString &l : page.split(u'\n'))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    if (!lines.isEmpty())
        lines.removeLast();
    return lines;
}

// No line of a contract letter is printed on two pages: at each page break of the PDF, the last line of
// a page is not the first line of the next. The letters hold the table of their places, and a line at the
// foot of a page was drawn on both pages (under the page's clip on the first, where the top of its
// letters still showed), so its text was in the PDF twice.
TEST_P(SampleVillageLetters, NoLineIsPrintedOnTwoPages)
{
    int breaks = 0;
    for (const auto &[indicator, sparse] : {std::pair{u"NajomnaZmluva"_s, false}, std::pair{u"NajomnaZmluvaSoZosnulych"_s, true}}) {
        for (const Letter &l : longLetters(indicator, sparse)) {
            SCOPED_TRACE(indicator.toStdString() + " of contract " + std::to_string(l.contract));
            QTemporaryDir dir;
            const QString pdf = dir.filePath(u"zmluva.pdf"_s);
            l.doc.writePdf(pdf);
            const QStringList pages = PdfText::text(pdf).split(u'\f', Qt::SkipEmptyParts);
            ASSERT_EQ(pages.size(), l.doc.pageCount());
            for (qsizetype p = 0; p + 1 < pages.size(); ++p) {
                const QStringList here = bodyLines(pages[p]), next = bodyLines(pages[p + 1]);
                ASSERT_FALSE(here.isEmpty());
                ASSERT_FALSE(next.isEmpty());
                EXPECT_NE(here.last(), next.first()) << "page " << p + 1;
                ++breaks;
            }
        }
    }
    EXPECT_GT(breaks, 300);
}

INSTANTIATE_TEST_SUITE_P(Engines, SampleVillageLetters, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
