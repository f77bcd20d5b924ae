// The print window's "Prehľad" of the town's largest list reports, as a clerk presses it: how long until
// the report's rows are there, and the longest the window's thread did not answer meanwhile (a timer's
// longest gap) until they are, beside the same rows read on the window's thread, as the window read them
// before.
//
//   ReportFetchBench [town.add | pg:host:port/dbname]   (PGUSER names the server's role)

#include "CExceptionTrail.h"
#include "CKolvaryException.h"
#include "CReportProgress.h"
#include "CTlacoveZostavy.h"
#include "TDMDefault.h"
#include "TFTlacoveZostavy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The longest pause between the ticks of a 10 ms timer on the window's thread.
class Gap {
public:
    Gap()
    {
        m_since.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_timer.start(10);
    }
    qint64 longest() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("KOLVARY_HOME", home.path().toUtf8());
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::printf("ReportFetchBench town.add | pg:host:port/dbname\n");
        return 2;
    }
    const QString target = args.first();
    try {
        TDMDefault dm;
        if (target.startsWith(QLatin1String("pg:")))
            dm.setConnectToDefDB(target.mid(3), TDMDefault::ServerType::Remote,
                                 qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), QString());
        else
            dm.setConnectToDefDB(target, TDMDefault::ServerType::Local, QString(), QString());
        const QSqlDatabase db = dm.getAdsConnection();
        // The progress window would wait for a click; here it never shows.
        CReportProgress::setShowAfterMs(1 << 30);
        std::printf("%-34s %8s %10s %10s\n", "report", "rows", "ready ms", "pause ms");
        for (const char *indicator : {"PrehladZosnulychSoABezZmluvou", "ObsadHrobovMiestaSoABezZmluvou", "Stav"}) {
            const QString i = QString::fromLatin1(indicator);
            TFTlacoveZostavy window(db);
            window.setParametre(i, i, {});
            window.logic().choices().p0SoZmluvou = window.logic().choices().p0BezZmluvy = true;
            window.logic().choices().p2SoZmluvou = window.logic().choices().p2BezZmluvy = true;
            window.logic().choices().p6Below = true;
            qsizetype rows = 0;
            qint64 ready = 0, pause = 0;
            QElapsedTimer t;
            std::unique_ptr<Gap> gap;
            window.showReport = [&](const CTlacoveZostavy::Run &r) {
                ready = t.elapsed();
                pause = gap->longest();
                for (const CReportDataset &d : r.data.datasets)
                    rows += d.rowCount();
            };
            gap = std::make_unique<Gap>();
            t.start();
            window.prehlad();
            // Read on the window's thread, as before (after the window's read: freeing that many rows leaves the
            // allocator work that the next large allocation pays).
            CTlacoveZostavy logic = window.logic();
            logic.upresniIndikator();
            t.start();
            (void)logic.prepare(db);
            const qint64 before = t.elapsed();
            std::printf("%-34s %8lld %10lld %10lld   (on the window's thread: %lld ms without an answer)\n", indicator,
                        static_cast<long long>(rows), static_cast<long long>(ready), static_cast<long long>(pause),
                        static_cast<long long>(before));
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", qPrintable(CKolvaryException::messageOf(e)));
        return 1;
    }
    return 0;
}
