// How the window's thread fares while the five lists are made anew after the program's server session
// ended, each list in turn the page shown, on a server database (the small or the large town):
//   ShownPagesBench <host:port/dbname> [--role ROLE]
// For each list: the program's session is ended by the server, and once the program has heard of it the
// connection is signed in again off this thread (as the connection's watch does) and the five copies are
// made anew one after another (CListBuildQueue), the shown list's first, as the main window makes them. From the moment the shown list's copy is handed over
// a screen of it is read as its page paints it, then one every 100 ms at a place picked at random (as a
// scroll reads it) while the other lists are still being made, and for 2 s after. Per list: how long the
// lists took to be whole, the longest pause between the ticks of a 50 ms timer on this thread (from the
// sign-in's start to 2 s after), and the longest screen read (its wait for the connection included). Last
// line, the worst of each over the five lists, with the time from the sign-in's start until all five
// lists were whole and until the shown one was:
//   shown-pages-reconnect-pause-ms <p> shown-pages-read-wait-ms <r> shown-pages-lists-whole-ms <w> shown-pages-shown-list-ms <s>

#include "BenchLines.h"
#include "CListBuildQueue.h"
#include "CListCopy.h"
#include "CWorkerConnection.h"
#include "EventWait.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TickGap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// The rows of a screen of a list, as the page's model reads them (a block).
constexpr int kScreenRows = 128;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1).endsWith(QLatin1String(".add"))) {
        std::fprintf(stderr, "usage: ShownPagesBench <host:port/dbname> [--role ROLE]\n");
        return 2;
    }
    const QString role = args.contains(QStringLiteral("--role")) ? args.value(args.indexOf(QStringLiteral("--role")) + 1)
                                                                 : qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    QTemporaryDir home;
    qputenv("KOLVARY_HOME", home.path().toUtf8());
    try {
        TDMDefault dm;
        if (!dm.setConnectToDefDB(args.at(1), TDMDefault::ServerType::Remote, role, QString()))
            throw std::runtime_error("cannot connect");
        std::unique_ptr<CListCopy> lists[kListCount];
        for (int i = 0; i < kListCount; ++i) {
            lists[i] = std::make_unique<CListCopy>(dm.getAdsConnection(), ListKind(i));
            lists[i]->build(CListCopy::Indexes::WithTheCopy);
        }
        CListBuildQueue restore;
        qint64 worstPause = 0, worstRead = 0, worstWhole = 0, worstShown = 0;
        for (int shown = 0; shown < kListCount; ++shown) {
            runFor(1000);
            CWorkerConnection admin(dm.connectionTarget());
            bool live = false, whole = false;
            qint64 shownAt = -1;
            QElapsedTimer t;
            qint64 longestRead = 0, firstRead = -1;
            int reads = 0, failures = 0;
            QRandomGenerator random(shown + 1);
            const auto readScreen = [&](bool first) {
                if (!live)
                    return;
                QElapsedTimer t;
                t.start();
                try {
                    CListCopy &list = *lists[shown];
                    const int count = list.rowCount();
                    const int from = first || count <= kScreenRows ? 0 : int(random.bounded(count - kScreenRows));
                    list.rows(from, kScreenRows);
                    ++reads;
                } catch (const std::exception &e) {
                    if (++failures == 1)
                        say(QStringLiteral("screen read: ") + QString::fromUtf8(e.what()));
                }
                longestRead = qMax(longestRead, t.elapsed());
                if (first)
                    firstRead = t.elapsed();
            };
            QTimer scroll;
            scroll.setInterval(100);
            QObject::connect(&scroll, &QTimer::timeout, [&] { readScreen(false); });
            QObject::connect(&restore, &CListBuildQueue::finished, &scroll, [&] { whole = true; });
            const auto ready = [&](const CListBuildQueue::Request &r, std::unique_ptr<CListCopy> copy) {
                lists[int(r.kind)] = std::move(copy);
                if (int(r.kind) != shown)
                    return;
                live = true;
                shownAt = t.elapsed();
                // The page paints its first screen once the hand-over has gone back to the event loop.
                QTimer::singleShot(0, &scroll, [&] { readScreen(true); });
            };
            const auto failed = [&](const CListBuildQueue::Request &, const std::exception &e) {
                say(QStringLiteral("list build: ") + QString::fromUtf8(e.what()));
            };
            // The session ended and the end heard of by a statement of the program's: both on this thread
            // here, elsewhere in the program (the server, the watch's probe), so not timed.
            SqlStatement(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"), {dm.sessionProcess()})
                .exec(admin.database());
            try {
                SqlStatement(QStringLiteral("SELECT 1")).exec(dm.getAdsConnection());
            } catch (const std::exception &) {
            }
            if (!dm.isConnectionLost())
                throw std::runtime_error("the ended session was not noticed");
            TickGap gap;
            t.start();
            scroll.start();
            bool signedIn = false, back = false;
            if (!dm.beginReconnect(&scroll, [&] {
                    back = dm.finishReconnect();
                    signedIn = true;
                    if (back) {
                        QList<CListBuildQueue::Request> requests;
                        for (int i = 0; i < kListCount; ++i)
                            requests << CListBuildQueue::Request{ListKind(i), lists[i]->order().code, lists[i]->descending()};
                        restore.start(dm.getAdsConnection(), CListBuildQueue::withFirst(requests, ListKind(shown)), ready, failed);
                    }
                }))
                throw std::runtime_error("the sign-in again did not start: " + dm.lastConnectError().toStdString());
            if (!waitUntil([&] { return signedIn; }) || !back)
                throw std::runtime_error("the connection did not come back: " + dm.lastConnectError().toStdString());
            const qint64 connected = t.elapsed();
            const qint64 untilConnected = gap.longestMs();
            TickGap rebuilding;
            if (!waitUntil([&] { return whole; }, 600000))
                throw std::runtime_error("the lists were not made anew");
            const qint64 made = t.elapsed();
            runFor(2000);
            scroll.stop();
            QObject::disconnect(&restore, nullptr, &scroll, nullptr);
            const qint64 pause = gap.longestMs();
            say(QStringLiteral("list %1 shown: connected after %2 ms, shown list whole after %11 ms, lists whole after %3 ms, longest pause "
                               "%4 ms (%5 ms until connected, %6 ms after), first screen %7 ms, longest screen read %8 ms (%9 reads, %10 failed)")
                    .arg(shown)
                    .arg(connected)
                    .arg(made)
                    .arg(pause)
                    .arg(untilConnected)
                    .arg(rebuilding.longestMs())
                    .arg(firstRead)
                    .arg(longestRead)
                    .arg(reads)
                    .arg(failures)
                    .arg(shownAt));
            worstPause = qMax(worstPause, pause);
            worstRead = qMax(worstRead, longestRead);
            worstWhole = qMax(worstWhole, made);
            worstShown = qMax(worstShown, shownAt);
        }
        say(QStringLiteral("shown-pages-reconnect-pause-ms %1 shown-pages-read-wait-ms %2 shown-pages-lists-whole-ms %3 shown-pages-shown-list-ms %4")
                .arg(worstPause)
                .arg(worstRead)
                .arg(worstWhole)
                .arg(worstShown));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
