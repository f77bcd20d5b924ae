// Times two list reports of a large town to PDF and to CSV through the report layer, beside, in the same
// run, a bare QPainter loop that draws the same cells into Qt's PDF writer and a bare CSV write of the same
// rows. The datasets are read once and shared by both sides.
//
//   ReportsBench --sqlite FILE [--out DIR]
//
// The last line is "pdf/bare <ratio> csv/bare <ratio>" over both reports.

#include "BenchDatabase.h"
#include "CDbFunctions.h"
#include "CHomeLayout.h"
#include "CKolvaryException.h"
#include "CReportCsvWriter.h"
#include "CReportLayout.h"
#include "CReportWalker.h"
#include "CSQLCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The work returns nothing; a caller that needs a result, such as the page count, has the lambda
// store it in a captured variable.
double msOf(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// Called before any timing starts, so the time of the database is in none of the printed figures.
CReportDataset fetch(const QSqlDatabase &db, const SqlStatement &st)
{
    QSqlQuery q = st.exec(db);
    return CReportDataset::fromQuery(q);
}

// Painting the laid-out report's cells and nothing else: what any program that prints these cells must do.
void barePdf(const CReportDocument &doc, const QString &file)
{
    // Resolution, page size, orientation and margins are set before the painter is created,
    // because the painter opens the first page with them. With zero margins the positions count
    // from the edge of the paper.
    QPdfWriter w(file);
    w.setResolution(600);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageOrientation(doc.orientation == CReportTemplate::Orientation::Landscape ? QPageLayout::Landscape
                                                                                    : QPageLayout::Portrait);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    // Built once, in the order of doc.fonts, so that an item's font number is an index into this
    // list as well.
    QList<QFont> fonts;
    for (const CReportFont &f : doc.fonts) {
        QFont q(doc.fontFamily);
        q.setPointSizeF(f.size);
        q.setBold(f.bold);
        q.setItalic(f.italic);
        fonts << q;
    }
    // Device units per millimetre: 600 / 25.4 is about 23.62, so an item 10 mm from the left edge
    // is drawn at about 236.
    const double k = w.resolution() / 25.4;
    for (qsizetype page = 0; page < doc.pageCount(); ++page) {
        // The painter already stands on the first page; a document of three pages calls newPage()
        // twice.
        if (page)
            w.newPage();
        // No font has the number -1, so the first text of each page sets its font; after that
        // setFont() is called just when the number changes.
        int font = -1;
        for (const CReportItem &it : doc.pages[page].items) {
            const QRectF r(it.rect.x() * k, it.rect.y() * k, it.rect.width() * k, it.rect.height() * k);
            if (it.kind == CReportItem::Kind::Line) {
                // A line is stored as a rectangle and drawn from corner to corner; a height of
                // zero gives a horizontal line.
                p.drawLine(r.topLeft(), r.bottomRight());
                continue;
            }
            if (it.font != font) {
                font = it.font;
                p.setFont(fonts[font]);
            }
            p.drawText(r, int(it.align) | Qt::TextSingleLine, it.text);
        }
    }
}

// A hand-written export of the same rows: each master row, under it the rows of each detail found through a
// hash of its key, the captions of a detail before its rows, every value formatted as the report does.
class BareCsv {
public:
    // Prepares all lookups before the first row is written. It keeps references to both arguments,
    // so they must outlive the object.
    BareCsv(const CReportTemplate &t, const CReportData &d) : m_t(t), m_d(d)
    {
        for (int ds = 1; ds <= 4; ++ds)
            m_children[ds] = t.children(ds);
        // Field names are resolved to column numbers once here rather than for every row. The
        // numbers stand in the order of the band's cells, and rows() relies on that when it pairs
        // them.
        for (int ds = 1; ds <= 4; ++ds)
            if (const CReportBand *b = t.band(CReportBand::Type::Data, ds))
                for (const CReportCell &c : b->cells)
                    m_columns[ds] << d.dataset(ds).columnIndex(c.field);
        // Dataset 1 is the top level and is read in full, so it needs no index.
        for (int ds = 2; ds <= 4; ++ds)
            if (const CReportBand *b = t.band(CReportBand::Type::Data, ds)) {
                const int col = d.dataset(ds).columnIndex(b->key);
                // Rows are added in the order they were read: if rows 0, 3 and 7 of dataset 2 have
                // the key text "15", m_index[2]["15"] is 0, 3, 7, and they are written in that
                // order.
                for (qsizetype r = 0; r < d.dataset(ds).rowCount(); ++r)
                    m_index[ds][CReportDataset::keyText(d.dataset(ds).row(r)[col])] << r;
            }
    }
    // An object serves one call, since m_text still holds the last piece of text afterwards.
    void write(const QString &file)
    {
        QSaveFile out(file);
        out.open(QIODevice::WriteOnly);
        if (const CReportBand *h = m_t.band(CReportBand::Type::PageHeader))
            constant(*h);
        // Every row number of the master dataset; its length is also the number a Count cell shows
        // in the summary.
        QList<qsizetype> all;
        for (qsizetype r = 0; r < m_d.dataset(1).rowCount(); ++r)
            all << r;
        rows(1, all, out);
        if (const CReportBand *s = m_t.band(CReportBand::Type::Summary)) {
            for (const CReportCell &c : s->cells)
                m_text += (c.kind == CReportCell::Kind::Count ? QString::number(all.size()) : c.text) + QLatin1Char(';');
            // Each cell adds a semicolon after itself, so the last one is removed: "Total;12;"
            // becomes "Total;12".
            m_text.chop(1);
            m_text += QStringLiteral("\r\n");
        }
        // rows() may have written earlier pieces already; this is the remainder. QSaveFile puts
        // the file in place under its name at commit().
        out.write(m_text.toUtf8());
        out.commit();
    }

private:
    void constant(const CReportBand &b)
    {
        for (const CReportCell &c : b.cells)
            m_text += c.text + QLatin1Char(';');
        m_text.chop(1);
        m_text += QStringLiteral("\r\n");
    }
    // Writes the listed rows of one dataset and calls itself for the details under each of them,
    // until a band has no children.
    void rows(int ds, const QList<qsizetype> &list, QSaveFile &out)
    {
        const CReportBand *data = m_t.band(CReportBand::Type::Data, ds);
        // A detail without rows is left out together with its captions, while dataset 1 gets its
        // captions even when it is empty.
        if (!data || (list.isEmpty() && ds != 1))
            return;
        if (const CReportBand *h = m_t.band(CReportBand::Type::Header, ds))
            constant(*h);
        const CReportDataset &set = m_d.dataset(ds);
        for (qsizetype r : list) {
            for (qsizetype i = 0; i < data->cells.size(); ++i)
                m_text += CReportWalker::formatValue(set.row(r)[m_columns[ds][i]], data->cells[i].format) + QLatin1Char(';');
            m_text.chop(1);
            m_text += QStringLiteral("\r\n");
            for (const CReportBand *child : m_children[ds]) {
                // The parent's value passes through keyText() just as the index keys did, so both
                // compare in the same form. A key with no detail rows gives an empty list, for
                // which the call below writes nothing.
                const QString key = CReportDataset::keyText(set.row(r)[set.columnIndex(child->parentKey)]);
                rows(child->dataset, m_index[child->dataset].value(key), out);
            }
            // The limit is 32,768 characters, not bytes. It is checked after a row and its details
            // are complete, so each piece ends with a line break and no character is split when it
            // is converted to UTF-8.
            if (m_text.size() > (1 << 15)) {
                out.write(m_text.toUtf8());
                m_text.truncate(0);
            }
        }
    }
    const CReportTemplate &m_t;
    const CReportData &m_d;
    // The three arrays are indexed by the dataset number itself, 1 to 4, hence the size of 5; slot
    // 0 stays empty.
    QHash<QString, QList<qsizetype>> m_index[5];
    QList<int> m_columns[5];
    QList<const CReportBand *> m_children[5];
    QString m_text;
};

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when it is constructed. A value set
    // by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString file, outDir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sqlite"))
            file = args[i + 1];
        else if (args[i] == QLatin1String("--out"))
            outDir = args[i + 1];
    }
    if (file.isEmpty()) {
        say(QStringLiteral("usage: ReportsBench --sqlite FILE [--out DIR]"));
        return 2;
    }
    // Deleted with its contents when main() ends, so the PDF and CSV files remain afterwards only
    // if --out names a directory.
    QTemporaryDir tmp;
    if (outDir.isEmpty())
        outDir = tmp.path();
    try {
        QSqlDatabase db = openBenchDatabase(file, QStringLiteral("bench"));
        const QString templates = CHomeLayout::defaultShippedDataPath() + QStringLiteral("/DefReporty/");
        const QDate today = QDate::currentDate();

        // A report to measure; fill loads its datasets. The lambdas hold db and today by
        // reference, so the list must not outlive them.
        struct Report {
            QString name;
            std::function<void(CReportData &)> fill;
        };
        const QList<Report> reports = {
            {QStringLiteral("ObsadHrobovMiestaSoABezZmluvou"),
             [&](CReportData &d) { d.dataset(1) = fetch(db, CSQLCommand::ObsadeneHroboveMiestaBezAZoZmluvou()); }},
            {QStringLiteral("PlatZadanomTerm"), [&](CReportData &d) {
                 // One range for all four statements, so that the detail rows belong to the same
                 // payments as the master rows.
                 const CSQLCommand::DateRange r{QDate(2016, 1, 1), today};
                 d.dataset(1) = fetch(db, CSQLCommand::PlatbyZadanomTermMaster(r));
                 d.dataset(2) = fetch(db, CSQLCommand::PlatbyZadanomTermDetailHrobMiest(r));
                 d.dataset(3) = fetch(db, CSQLCommand::PlatbyZadanomTermMasterDetailLehota(r));
                 d.dataset(4) = fetch(db, CSQLCommand::PlatbyZadanomTermMasterDetailPlatby(r));
             }},
        };
        double pdf = 0, barePdfMs = 0, csv = 0, bareCsvMs = 0;
        say(QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(QStringLiteral("report"), -32).arg(QStringLiteral("rows"), 8)
                .arg(QStringLiteral("pages"), 6).arg(QStringLiteral("pdf ms"), 9).arg(QStringLiteral("bare ms"), 9)
                .arg(QStringLiteral("csv ms"), 8).arg(QStringLiteral("bare ms"), 8));
        for (const Report &r : reports) {
            CReportData data;
            data.variables = {{QStringLiteral("caption"), r.name}, {QStringLiteral("pata"), QStringLiteral("Vytvorené v programe")}};
            r.fill(data);
            qsizetype rows = 0;
            // Counts master and detail rows together; datasets the report does not fill add
            // nothing.
            for (int ds = 1; ds <= 4; ++ds)
                rows += data.dataset(ds).rowCount();
            const CReportTemplate t = CReportTemplate::load(templates + r.name + QStringLiteral(".json"));
            qsizetype pages = 0;
            // The report layer's time covers both laying out and writing the PDF.
            const double a = msOf([&] {
                const CReportDocument doc = CReportLayout::layout(t, data);
                pages = doc.pageCount();
                doc.writePdf(outDir + QLatin1Char('/') + r.name + QStringLiteral(".pdf"));
            });
            // Laid out a second time outside the clock: the bare figure holds the painting alone,
            // so the cost of the layout shows up in the ratio.
            const CReportDocument laidOut = CReportLayout::layout(t, data);
            const double b = msOf([&] { barePdf(laidOut, outDir + QLatin1Char('/') + r.name + QStringLiteral("-bare.pdf")); });
            const double c = msOf([&] { CReportCsvWriter::writeFile(t, data, outDir + QLatin1Char('/') + r.name + QStringLiteral(".csv")); });
            // The object is constructed inside the timed work, so building the hashes counts
            // towards the bare time.
            const double d = msOf([&] { BareCsv(t, data).write(outDir + QLatin1Char('/') + r.name + QStringLiteral("-bare.csv")); });
            say(QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(r.name, -32).arg(rows, 8).arg(pages, 6).arg(a, 9, 'f', 0)
                    .arg(b, 9, 'f', 0).arg(c, 8, 'f', 0).arg(d, 8, 'f', 0));
            pdf += a;
            barePdfMs += b;
            csv += c;
            bareCsvMs += d;
        }
        // A ratio of sums, so the slower report weighs more: 300 and 900 ms against 200 and 400 ms
        // give 1200 / 600 = 2.00, not the 1.88 that averaging 1.50 and 2.25 would give.
        say(QStringLiteral("pdf/bare %1 csv/bare %2").arg(pdf / barePdfMs, 0, 'f', 2).arg(csv / bareCsvMs, 0, 'f', 2));
    } catch (const std::exception &e) {
        say(QStringLiteral("failed: ") + CKolvaryException::messageOf(e));
        return 1;
    }
    return 0;
}
