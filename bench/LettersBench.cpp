// Times the bulk print of lease contracts to RTF files on a large town, and, for comparison, the same
// letters laid out by the report layer into one PDF file and written from that layout as one RTF.
//
//   LettersBench --sqlite FILE [--count N]
//
// The contract list (tbDataZmluva) is filled for the first N contracts inside a transaction that is rolled
// back at the end, so the town's file is left as it was.

#include "BenchDatabase.h"
#include "CDbFunctions.h"
#include "CHomeLayout.h"
#include "CHromadnaTlac.h"
#include "CKolvaryException.h"
#include "CReportLayout.h"
#include "CRtfWriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString file;
    int count = 500;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sqlite"))
            file = args[i + 1];
        else if (args[i] == QLatin1String("--count"))
            count = args[i + 1].toInt();
    }
    if (file.isEmpty() || count <= 0) {
        say(QStringLiteral("usage: LettersBench --sqlite FILE [--count N]"));
        return 2;
    }
    try {
        QSqlDatabase db = openBenchDatabase(file, QStringLiteral("bench"));
        if (!db.transaction())
            throw CKolvaryException(db.lastError().text());
        SqlStatement(QStringLiteral("DELETE FROM tbDataZmluva")).exec(db);
        SqlStatement(QStringLiteral("INSERT INTO tbDataZmluva (ID, Cislo, HroboveMiestoID) SELECT zm.ID, zm.Cislo, hm.ID FROM "
                                    "Zmluva zm, HroboveMiesta hm WHERE hm.ZmluvaID = zm.ID AND zm.ID IN "
                                    "(SELECT z.ID FROM Zmluva z WHERE EXISTS (SELECT 1 FROM HroboveMiesta h WHERE h.ZmluvaID = z.ID) "
                                    "ORDER BY z.ID LIMIT ?)"),
                     {count})
            .exec(db);
        // Contract numbers of the town carry "/": the files take them with "-" in its place here.
        SqlStatement(QStringLiteral("UPDATE tbDataZmluva SET Cislo = REPLACE(Cislo, '/', '-')")).exec(db);

        QTemporaryDir home, out;
        CHromadnaTlac run(db, home.path());
        run.otvor();
        const CHromadnaTlac::Nastavenia n{true, out.path(), false};
        if (const auto refusal = run.skontroluj(n))
            throw CKolvaryException(*refusal);
        QElapsedTimer t;
        t.start();
        while (run.krok(n)) {
        }
        const double rtfMs = t.nsecsElapsed() / 1e6;
        const qsizetype files = QDir(out.path()).entryList(QDir::Files).size();

        // The same letters through the report layer into one PDF.
        t.restart();
        CReportData data;
        data.dataset(1) = CReportDataset({QStringLiteral("letter")});
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT DISTINCT ID, Cislo FROM tbDataZmluva ORDER BY ID")).exec(db);
        QList<std::pair<qint64, QString>> list;
        while (q.next())
            list << std::pair{q.value(0).toLongLong(), q.value(1).toString()};
        for (const auto &[id, cislo] : list) {
            QTextDocument doc;
            run.list(id, cislo, false, doc);
            data.dataset(1).appendRow({QString::fromLatin1(CRtfWriter::toRtf(doc))});
        }
        const double fillMs = t.nsecsElapsed() / 1e6;
        const CReportTemplate tpl = CReportTemplate::load(CHomeLayout::defaultShippedDataPath() + QStringLiteral("/DefReporty/NovaNajomnaZmluva.json"));
        const CReportDocument doc = CReportLayout::layout(tpl, data);
        doc.writePdf(out.filePath(QStringLiteral("letters.pdf")));
        const double pdfMs = t.nsecsElapsed() / 1e6;
        // The laid-out letters as one RTF, as the print window exports them.
        t.restart();
        const qsizetype rtfBytes = CRtfWriter::toRtf(doc).size();
        const double exportMs = t.nsecsElapsed() / 1e6;
        db.rollback();
        say(QStringLiteral("contracts %1 files %2 rtf %3 ms (%4 ms a letter)").arg(run.pocet()).arg(files).arg(rtfMs, 0, 'f', 0)
                .arg(rtfMs / std::max<qsizetype>(1, files), 0, 'f', 2));
        say(QStringLiteral("pdf of the same letters: %1 pages %2 ms (filling %3 ms)").arg(doc.pageCount()).arg(pdfMs, 0, 'f', 0)
                .arg(fillMs, 0, 'f', 0));
        say(QStringLiteral("rtf of the laid-out letters: %1 kB %2 ms").arg(rtfBytes / 1024).arg(exportMs, 0, 'f', 0));
        return 0;
    } catch (const std::exception &e) {
        say(CKolvaryException::messageOf(e));
        return 1;
    }
}
