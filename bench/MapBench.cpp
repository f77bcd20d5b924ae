// The cemetery map on a large town (SQLite):
//   MapBench [town.add]   (without a file the large town is generated first with GenerateLargeTown)
// Measures: the plain SELECT of the map's rows (every value read); the drawing run alone (statements
// and layout, no window); the map window: time until the first section is painted, until the whole
// map is in, and the longest pause of the window's event loop meanwhile; then the paint time of a frame
// while scrolling by wheel notches, at the normal size and zoomed out. Last line:
//   map first-ms <ms> whole-ms <ms> select-ms <ms> longest-pause-ms <ms> frame-ms <mean> frame-max-ms <ms>

#include "CMapItem.h"
#include "CMapSource.h"
#include "CMapView.h"
#include "TDMDefault.h"
#include "TFGraf_mapa.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

struct Frames {
    double mean = 0;
    double max = 0;
};

// Paints the viewport once per wheel notch down the map.
Frames scroll(CMapView &view, int notches)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    view.viewport()->repaint();
    Frames f;
    for (int i = 0; i < notches && bar->value() < bar->maximum(); ++i) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->value() + CMapView::kWheelStep);
        view.viewport()->repaint();
        const double took = ms(t);
        f.mean += took / notches;
        f.max = std::max(f.max, took);
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("KOLVARY_HOME", home.path().toUtf8());
    QTemporaryDir dir;
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("town.add"));
    try {
        if (!QFileInfo::exists(file)) {
            std::printf("generating the large town ...\n");
            if (QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/GenerateLargeTown"), {file}) != 0)
                throw std::runtime_error("GenerateLargeTown failed");
        }
        TDMDefault dm;
        dm.setConnectToDefDB(file, TDMDefault::ServerType::Local, QString(), QString());
        const QSqlDatabase db = dm.getAdsConnection();

        // The same rows as the map reads, plainly: one warm-up, then timed.
        double select = 0;
        qint64 rows = 0;
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer t;
            t.start();
            QSqlQuery q = CMapSource::places().exec(db);
            rows = 0;
            volatile qint64 sink = 0;
            while (q.next()) {
                ++rows;
                for (int c = 0; c < 8; ++c)
                    sink = sink + q.value(c).toString().size();
            }
            select = ms(t);
        }
        std::printf("plain SELECT of the map's rows: %lld rows, %.0f ms\n", rows, select);

        std::atomic_bool stop{false};
        int places = 0;
        QElapsedTimer run;
        run.start();
        CMapSource::Callbacks cb;
        cb.drawn = [&](CMapBlock &&b) { places = b.placesDone; };
        CMapSource::run(db, cb, stop);
        std::printf("drawing run without a window: %d places, %.0f ms\n", places, ms(run));

        TFGraf_mapa w(dm);
        w.setWindowState(Qt::WindowNoState);
        w.resize(1280, 900);
        // The event loop's longest pause while the map comes in.
        QElapsedTimer tick;
        QElapsedTimer open;
        double longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (tick.isValid()) {
                if (ms(tick) > 50) std::printf("pause %.0f ms ending at %.0f ms, regions %d\n", ms(tick), ms(open), w.zone().getRegionCount());
                longest = std::max(longest, ms(tick));
            }
            tick.start();
        });
        heartbeat.start();
        open.start();
        w.show();
        while (w.zone().getRegionCount() == 0 && w.isDrawing())
            app.processEvents(QEventLoop::AllEvents, 5);
        w.view()->viewport()->repaint();
        const double first = ms(open);
        while (w.isDrawing())
            app.processEvents(QEventLoop::AllEvents, 5);
        app.processEvents();
        w.view()->viewport()->repaint();
        const double whole = ms(open);
        heartbeat.stop();
        std::printf("window: first section painted after %.0f ms, whole map (%d places, image %dx%d) after %.0f ms, "
                    "longest event-loop pause %.0f ms\n",
                    first, w.zone().getRegionCount(), w.mapItem()->imageSize().width(), w.mapItem()->imageSize().height(),
                    whole, longest);

        const Frames normal = scroll(*w.view(), 300);
        std::printf("scrolling, 300 wheel notches: frame %.2f ms mean, %.2f ms longest\n", normal.mean, normal.max);
        w.view()->setZoom(0.25);
        const Frames out = scroll(*w.view(), 100);
        std::printf("scrolling zoomed out to a quarter: frame %.2f ms mean, %.2f ms longest\n", out.mean, out.max);
        std::printf("map first-ms %.0f whole-ms %.0f select-ms %.0f longest-pause-ms %.0f frame-ms %.2f frame-max-ms %.2f\n",
                    first, whole, select, longest, normal.mean, normal.max);
        w.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "MapBench: %s\n", e.what());
        return 1;
    }
    return 0;
}
