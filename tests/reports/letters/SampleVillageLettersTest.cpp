#include "CReportLayout.h"
#include "CRtfReader.h"
#include "CRtfWriter.h"
#include "CSampleTown.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "LibreOfficeRun.h"
#include "../PdfText.h"
#include "../ReportOrganisation.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>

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

// A line of a PDF page: its words left to right, the top and bottom of its words, its page.
struct PdfLine {
    int page;
    double top, bottom, left;
    QStringList words;
};

// The PDF's lines in reading order, the pages' footers (their last lines) left out.
QList<PdfLine> pdfLines(const QString &pdf)
{
    QList<PdfLine> out;
    const QList<QList<PdfText::Word>> pages = PdfText::words(pdf);
    for (int p = 0; p < pages.size(); ++p) {
        QList<PdfText::Word> words = pages[p];
        std::stable_sort(words.begin(), words.end(), [](const auto &a, const auto &b) {
            return std::abs(a.yMin - b.yMin) > 1 ? a.yMin < b.yMin : a.xMin < b.xMin;
        });
        QList<PdfLine> lines;
        for (const PdfText::Word &w : words) {
            if (lines.isEmpty() || std::abs(lines.last().top - w.yMin) > 1)
                lines << PdfLine{p, w.yMin, w.yMax, w.xMin, {}};
            lines.last().words << w.text;
        }
        if (!lines.isEmpty())
            lines.removeLast();
        out << lines;
    }
    return out;
}

// The first words of a text, as a line of the PDF begins.
QStringList firstWords(const QString &text, qsizetype n)
{
    return text.simplified().split(u' ', Qt::SkipEmptyParts).mid(0, n);
}

// Where the line of the PDF that begins with the words is, from a line on; -1 when none does.
qsizetype findLine(const QList<PdfLine> &lines, const QStringList &words, qsizetype from)
{
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i].words.mid(0, words.size()) == words)
            return i;
    return -1;
}

// A word processor opening a letter's RTF spaces and indents its paragraphs as the program printed them:
// a word processor adds a paragraph's space after to the next one's space before, and the program's own
// layout lets them overlap, so the RTF says the room between two paragraphs once; the paragraphs stand as
// far in from the page's edge as in the PDF (the letter's text stands in from the margin). Each pair of
// paragraphs one after the other in the RTF is found in the program's PDF by its first words.
TEST_P(SampleVillageLetters, RtfSpacesAndIndentsParagraphsAsThePdf)
{
    const std::vector<Letter> letters = longLetters(u"NajomnaZmluva"_s, true);
    ASSERT_GE(letters.size(), 30u);
    int gaps = 0, edges = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const Letter &l = letters[i];
        SCOPED_TRACE(l.contract);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"zmluva.pdf"_s);
        l.doc.writePdf(pdf);
        const QList<PdfLine> lines = pdfLines(pdf);
        const QByteArray rtf = CRtfWriter::toRtf(l.doc);
        static const QRegularExpression margin(u"\\\\margl(\\d+)"_s);
        const double marginLeft = margin.match(QString::fromLatin1(rtf)).captured(1).toDouble() / 20;
        QTextDocument read;
        CRtfReader::read(QString::fromLatin1(rtf), read);
        // The body's line pitch: the commonest distance between lines of the PDF.
        std::map<int, int> pitches;
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (lines[i].page == lines[i - 1].page)
                ++pitches[int(std::lround((lines[i].top - lines[i - 1].top) * 10))];
        const double pitch = std::max_element(pitches.begin(), pitches.end(), [](auto &a, auto &b) { return a.second < b.second; })->first / 10.0;
        const double height = lines.value(lines.size() / 2).bottom - lines.value(lines.size() / 2).top;
        qsizetype at = 0, previousLine = -1;
        QTextBlock previous;
        for (QTextBlock b = read.begin(); b.isValid(); b = b.next()) {
            if (QTextCursor(b).currentTable() || !b.isVisible()) {
                previous = {};
                continue;
            }
            const QStringList words = firstWords(b.text(), 3);
            const qsizetype line = words.isEmpty() ? -1 : findLine(lines, words, at);
            if (line < 0) {
                previous = {};
                continue;
            }
            at = line + 1;
            const QTextBlockFormat f = b.blockFormat();
            SCOPED_TRACE(words.join(u' ').toStdString());
            if (!(f.alignment() & (Qt::AlignHCenter | Qt::AlignRight)) && f.textIndent() == 0) {
                EXPECT_NEAR(lines[line].left, marginLeft + f.leftMargin() * 0.75, 1);
                ++edges;
            }
            // The room between this paragraph and the one before, both of body text on one page.
            const PdfLine &first = lines[line], &last = lines[line - 1];
            if (previous.isValid() && previousLine < line && first.page == last.page
                && std::abs(first.bottom - first.top - height) < 0.5 && std::abs(last.bottom - last.top - height) < 0.5) {
                const double room = first.top - last.top - pitch;
                EXPECT_NEAR((previous.blockFormat().bottomMargin() + f.topMargin()) * 0.75, room, 0.5);
                ++gaps;
            }
            previous = b;
            previousLine = line;
        }
    }
    EXPECT_GT(gaps, 5 * 10);
    EXPECT_GT(edges, 5 * 15);
}

// LibreOffice lays each letter's RTF out as the program printed it: the same pages, each page after the
// first beginning within a line of where the program's does, and the letter's text as far in from the
// page's edge (within a point); a letter whose lines the program breaks inside a run without a blank
// among them. It takes a while and LibreOffice is large: run on asking, with KOLVARY_TEST_LIBREOFFICE=1
// where LibreOffice is installed.
TEST_P(SampleVillageLetters, LibreOfficeBreaksTheRtfsPagesWhereThePdfDoes)
{
    if (const QString why = LibreOfficeRun::unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    QStringList rtfs;
    std::vector<Letter> letters = longLetters(u"NajomnaZmluva"_s, true);
    for (Letter &l : longLetters(u"NajomnaZmluvaSoZosnulych"_s, true))
        letters.push_back(std::move(l));
    // And every letter with deceased whose lines the program breaks inside a run without a blank, which a
    // word processor is let break at the same spot.
    const auto breaksInsideARun = [](const Letter &l) {
        for (const auto &rich : l.doc.richTexts)
            for (QTextBlock b = rich->begin(); b.isValid(); b = b.next())
                for (int i = 1; b.layout() && i < b.layout()->lineCount(); ++i) {
                    const int at = b.layout()->lineAt(i).textStart();
                    if (at > 0 && !b.text().at(at - 1).isSpace() && b.text().at(at - 1) != u'-')
                        return true;
                }
        return false;
    };
    int brokenInside = 0;
    for (Letter &l : longLetters(u"NajomnaZmluvaSoZosnulych"_s))
        if (l.contract % 10 != 4 && breaksInsideARun(l)) {
            letters.push_back(std::move(l));
            ++brokenInside;
        }
    std::printf("%d letters with deceased broken inside a run\n", brokenInside);
    const auto name = [](const Letter &l) { return l.indicator + QString::number(l.contract); };
    for (const Letter &l : letters) {
        CRtfWriter::writeFile(l.doc, dir.filePath(name(l) + u".rtf"_s));
        l.doc.writePdf(dir.filePath(name(l) + u"-own.pdf"_s));
        rtfs << dir.filePath(name(l) + u".rtf"_s);
    }
    // One start of LibreOffice converts them all: it takes long to start.
    ASSERT_TRUE(LibreOfficeRun().convert(u"pdf"_s, dir.path(), rtfs, 20 * 60 * 1000));
    for (const Letter &l : letters) {
        SCOPED_TRACE(name(l).toStdString());
        const QList<PdfLine> own = pdfLines(dir.filePath(name(l) + u"-own.pdf"_s));
        const QList<PdfLine> converted = pdfLines(dir.filePath(name(l) + u".pdf"_s));
        ASSERT_FALSE(own.isEmpty());
        ASSERT_FALSE(converted.isEmpty());
        ASSERT_EQ(converted.last().page, own.last().page);
        // The text's left edge: the leftmost line of the first page.
        const auto leftEdge = [](const QList<PdfLine> &lines) {
            double edge = 1e9;
            for (const PdfLine &line : lines)
                if (line.page == 0)
                    edge = std::min(edge, line.left);
            return edge;
        };
        EXPECT_NEAR(leftEdge(converted), leftEdge(own), 1) << "the text's left edge";
        for (qsizetype i = 1; i < converted.size(); ++i) {
            if (converted[i].page == converted[i - 1].page)
                continue;
            // The program's line the page begins with, found by its first words, and the program's page break.
            const qsizetype at = findLine(own, converted[i].words.mid(0, 3), 0);
            qsizetype ownBreak = 0;
            while (ownBreak < own.size() && own[ownBreak].page < converted[i].page)
                ++ownBreak;
            std::printf("%s page %d: LibreOffice begins with line %d, the PDF with line %d\n", qPrintable(name(l)),
                        converted[i].page + 1, int(at), int(ownBreak));
            ASSERT_GE(at, 0) << qPrintable(converted[i].words.join(u' '));
            EXPECT_LE(std::abs(at - ownBreak), 1) << qPrintable(converted[i].words.join(u' ')) << " / "
                                                  << qPrintable(own.value(ownBreak).words.join(u' '));
        }
    }
}

// LibreOffice puts an amendment's table of places in the program's columns (its tab stops measured from
// the page's margin, where the paragraph stands indented, and the program's own stops past them), a long
// cemetery name ("Cintorín pri kostole sv. Martina") pushing a row past the last of them and its last
// column onto a line of its own, which begins where the program begins it; and it leaves the program's
// room above the paragraph after the empty one before it (which has the program's font size). Run on
// asking, with KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice is installed.
TEST_P(SampleVillageLetters, LibreOfficePutsAnAmendmentsColumnsAndGapsWhereThePdfDoes)
{
    if (const QString why = LibreOfficeRun::unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    QStringList rtfs;
    // The first contracts, and the first with a place in the cemetery of the long name.
    QList<qint64> contracts;
    QSqlQuery ids = SqlStatement(u"SELECT ID FROM Zmluva ORDER BY ID"_s).exec(db);
    for (int i = 0; i < 6 && ids.next(); ++i)
        contracts << ids.value(0).toLongLong();
    QSqlQuery longName = SqlStatement(u"SELECT DISTINCT zm.ID FROM Zmluva zm JOIN HroboveMiesta hm ON hm.ZmluvaID = zm.ID "
                                      "JOIN Cintorin c ON c.Cislo = hm.CintorinCislo WHERE c.Nazov = ? ORDER BY zm.ID"_s,
                                      {u"Cintorín pri kostole sv. Martina"_s})
                              .exec(db);
    for (int i = 0; i < 3 && longName.next(); ++i)
        contracts << longName.value(0).toLongLong();
    ASSERT_EQ(contracts.size(), 9);
    int wrapped = 0; // rows of places the program breaks into two lines
    for (qint64 id : contracts) {
        CTlacoveZostavy z(home.path());
        z.setParametre(u"DodatokNajomZmluva"_s, u"Dodatok"_s, CTlacoveParametre::zmluvaBlok(db, id), CTlacoveParametre::lehotyZmluvy(db, id), id);
        const CTlacoveZostavy::Run run = z.prepare(db, kToday);
        ASSERT_EQ(run.kind, CTlacoveZostavy::Run::Kind::Letter) << id;
        const CReportDocument doc = CReportLayout::layout(CReportTemplate::load(run.templateFile), run.data);
        for (const auto &rich : doc.richTexts)
            for (QTextBlock b = rich->begin(); b.isValid(); b = b.next())
                if (b.text().contains(u'\t') && b.layout()->lineCount() > 1)
                    ++wrapped;
        const QString name = u"dodatok%1"_s.arg(id);
        CRtfWriter::writeFile(doc, dir.filePath(name + u".rtf"_s));
        doc.writePdf(dir.filePath(name + u"-own.pdf"_s));
        rtfs << dir.filePath(name + u".rtf"_s);
    }
    EXPECT_GE(wrapped, 3);
    ASSERT_TRUE(LibreOfficeRun().convert(u"pdf"_s, dir.path(), rtfs, 20 * 60 * 1000));
    double worstColumn = 0, worstGap = 0;
    QString worstWord;
    int columns = 0, gaps = 0;
    for (qint64 id : contracts) {
        const QString name = u"dodatok%1"_s.arg(id);
        SCOPED_TRACE(name.toStdString());
        const QList<PdfLine> own = pdfLines(dir.filePath(name + u"-own.pdf"_s));
        const QList<PdfLine> converted = pdfLines(dir.filePath(name + u".pdf"_s));
        ASSERT_FALSE(converted.isEmpty());
        // The lines of the table, from its heading to the line of the rent, with their words' boxes.
        const QStringList heading{u"meno"_s, u"cintorína"_s}, rent{u"Nájomné"_s, u"na"_s, u"ďalšie"_s};
        const auto table = [&](const QList<PdfLine> &lines, const QString &pdf) {
            const QList<QList<PdfText::Word>> pages = PdfText::words(pdf);
            QList<QList<PdfText::Word>> out;
            const qsizetype from = findLine(lines, heading, 0), to = findLine(lines, rent, std::max<qsizetype>(from, 0));
            for (qsizetype i = from; from >= 0 && i < to; ++i) {
                QList<PdfText::Word> words;
                for (const PdfText::Word &w : pages.value(lines[i].page))
                    if (std::abs(w.yMin - lines[i].top) <= 1)
                        words << w;
                std::sort(words.begin(), words.end(), [](const auto &a, const auto &b) { return a.xMin < b.xMin; });
                out << words;
            }
            return out;
        };
        const QList<QList<PdfText::Word>> mine = table(own, dir.filePath(name + u"-own.pdf"_s));
        const QList<QList<PdfText::Word>> theirs = table(converted, dir.filePath(name + u".pdf"_s));
        ASSERT_GE(mine.size(), 2);
        ASSERT_EQ(theirs.size(), mine.size());
        for (qsizetype l = 0; l < mine.size(); ++l) {
            ASSERT_EQ(theirs[l].size(), mine[l].size()) << "line " << l;
            for (qsizetype k = 0; k < mine[l].size(); ++k) {
                const PdfText::Word &a = mine[l][k], &b = theirs[l][k];
                ASSERT_EQ(b.text, a.text) << "line " << l;
                if (std::abs(b.xMin - a.xMin) > worstColumn) {
                    worstColumn = std::abs(b.xMin - a.xMin);
                    worstWord = u"\"%1\" at %2 pt, in the PDF at %3 pt"_s.arg(a.text).arg(b.xMin).arg(a.xMin);
                }
                EXPECT_NEAR(b.xMin, a.xMin, 1) << qPrintable(a.text) << " on line " << l;
                ++columns;
            }
        }
        // The room between the line before "Nájomné na ďalšie obdobie…" and it.
        const qsizetype mineAt = findLine(own, rent, 1), theirsAt = findLine(converted, rent, 1);
        ASSERT_GT(mineAt, 0);
        ASSERT_GT(theirsAt, 0);
        if (own[mineAt - 1].page != own[mineAt].page || converted[theirsAt - 1].page != converted[theirsAt].page)
            continue;
        const double ownGap = own[mineAt].top - own[mineAt - 1].top, theirGap = converted[theirsAt].top - converted[theirsAt - 1].top;
        worstGap = std::max(worstGap, std::abs(theirGap - ownGap));
        EXPECT_NEAR(theirGap, ownGap, 1) << "the room above \"Nájomné na ďalšie obdobie\"";
        ++gaps;
    }
    std::printf("%d words of the tables, the farthest %.2f pt from the PDF's (%s); %d gaps, the farthest %.2f pt off\n", columns,
                worstColumn, qPrintable(worstWord), gaps, worstGap);
    EXPECT_GE(columns, 9 * 4);
    EXPECT_GE(gaps, 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, SampleVillageLetters, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
