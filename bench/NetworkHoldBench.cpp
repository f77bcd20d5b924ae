// How the window's thread fares while the network path to the server stops answering (packets
// acknowledged, nothing answered), on a server database (the large town, say):
//   NetworkHoldBench <host:port/dbname> [--role ROLE] [--seconds N] [--cuts N]
// The program's connection, its five list copies with their synchroniser and the connection's watch run on
// this thread and reach the server through a proxy of the benchmark's. The longest pause between the ticks
// of a 50 ms timer on this thread is measured for N seconds (20 by default) with the path answering, then
// for N seconds with it held; beside it, how long the lost connection took to be noticed, how long the
// connection took to come back once the path answered again, and how many bytes the window's connection
// sent into the silent path (anything it sends there waits for an answer). Then the same pause across
// three more events: the path held right after the lists are built again (their copies' pieces still
// going on the idle ticks) until the connection is back; the program's server session ended and the
// connection made again, the lists built again on it; and the same with every new connection signed in
// 4 s late. Last lines:
//   idle-pause-ms <idle> held-pause-ms <held> notice-ms <notice> back-ms <back> unsent-bytes <bytes>
//   fresh-held-pause-ms <p> fresh-notice-ms <n> reconnect-pause-ms <p> (<p> until connected) reconnect-ms <t>
//   slow-reconnect-pause-ms <p> (<p> until connected) slow-reconnect-ms <t>
//   cuts <n> cuts-noticed <n> cuts-pause-ms <p> cuts-pauses-over-1s <n>
// The last phase (--cuts N, 20 by default; 0 leaves it out) holds the path N times at random, 1 to 8 s,
// with 1 to 6 s between, while another clerk writes a grave place every 1 to 2 s.

#include "CConnectionWatch.h"
#include "BenchLines.h"
#include "CListBuildQueue.h"
#include "CListCopy.h"
#include "CListSynchronizer.h"
#include "CSqlDialect.h"
#include "CWorkerConnection.h"
#include "EventWait.h"
#include "LocalPort.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TcpProxy.h"
#include "TickGap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <thread>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Another clerk: a grave place's note written every 1 to 2 s on a connection of his own, straight to
// the server, until writing ends.
void writeEverySecondOrTwo(const TDMDefault::RemoteAddress &server, const QString &role, const std::atomic<bool> &writing)
{
    const QString name = QStringLiteral("otherClerk");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(role);
        if (db.open()) {
            QRandomGenerator random(7);
            QList<qint64> ids;
            QSqlQuery q = SqlStatement(QStringLiteral("SELECT ID FROM HroboveMiesta ORDER BY ID LIMIT 1000")).exec(db);
            while (q.next())
                ids << q.value(0).toLongLong();
            q.finish();
            QElapsedTimer since;
            since.start();
            qint64 next = 0;
            while (writing && !ids.isEmpty()) {
                if (since.elapsed() < next) {
                    QThread::msleep(20);
                    continue;
                }
                next = since.elapsed() + random.bounded(1000, 2001);
                try {
                    SqlStatement(QStringLiteral("UPDATE HroboveMiesta SET Poznamka = ? WHERE ID = ?"),
                                 {QStringLiteral("zápis %1").arg(next), ids.at(random.bounded(ids.size()))})
                        .exec(db);
                } catch (const std::exception &e) {
                    say(QStringLiteral("the other clerk's write: ") + QString::fromUtf8(e.what()));
                }
            }
        } else {
            say(QStringLiteral("the other clerk cannot connect: ") + db.lastError().text());
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1).endsWith(QLatin1String(".add"))) {
        std::fprintf(stderr, "usage: NetworkHoldBench <host:port/dbname> [--role ROLE] [--seconds N] [--cuts N]\n");
        return 2;
    }
    const QString role = args.contains(QStringLiteral("--role")) ? args.value(args.indexOf(QStringLiteral("--role")) + 1)
                                                                 : qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    const int seconds = args.contains(QStringLiteral("--seconds")) ? args.value(args.indexOf(QStringLiteral("--seconds")) + 1).toInt() : 20;
    const int cuts = args.contains(QStringLiteral("--cuts")) ? args.value(args.indexOf(QStringLiteral("--cuts")) + 1).toInt() : 20;
    QTemporaryDir home;
    qputenv("KOLVARY_HOME", home.path().toUtf8());
    try {
        const TDMDefault::RemoteAddress server = TDMDefault::parseRemoteAddress(args.at(1));
        const QByteArray host = server.host.toLatin1();
        TcpProxy proxy(host.constData(), server.port);
        if (proxy.port() == 0)
            throw std::runtime_error("the proxy cannot listen");
        TDMDefault dm;
        dm.setConnectToDefDB(QStringLiteral("127.0.0.1:%1/%2").arg(proxy.port()).arg(server.database), TDMDefault::ServerType::Remote,
                             role, QString());
        CListSynchronizer sync;
        sync.setErrorHandler([](ListKind, const QString &text, const QString &) { say(QStringLiteral("list: ") + text); });
        std::unique_ptr<CListCopy> lists[kListCount];
        for (int i = 0; i < kListCount; ++i) {
            lists[i] = std::make_unique<CListCopy>(dm.getAdsConnection(), ListKind(i));
            lists[i]->build();
            sync.setList(ListKind(i), lists[i].get());
        }
        sync.startAll();
        CConnectionWatch watch(dm);
        watch.start(sync);
        if (!waitUntil([&] { return watch.counts().cemeteries >= 0; }))
            throw std::runtime_error("the watch never read the server");
        const int mainPort = localPortOf(dm.getAdsConnection());

        qint64 idle = 0;
        {
            TickGap gap;
            runFor(seconds * 1000);
            idle = gap.longestMs();
        }
        say(QStringLiteral("path answering, %1 s: longest pause %2 ms").arg(seconds).arg(idle));

        bool lost = false;
        QObject::connect(&watch, &CConnectionWatch::lost, [&] { lost = true; });
        QElapsedTimer held;
        qint64 notice = -1, pause = 0;
        long unsent = 0;
        {
            TickGap gap;
            held.start();
            proxy.hold();
            if (waitUntil([&] { return lost; }))
                notice = held.elapsed();
            runFor(int(qMax<qint64>(0, seconds * 1000 - held.elapsed())));
            pause = gap.longestMs();
            unsent = proxy.unsentFrom(mainPort);
        }
        say(QStringLiteral("path held, %1 s: lost connection noticed after %2 ms, longest pause %3 ms, %4 bytes sent into it")
                .arg(seconds)
                .arg(notice)
                .arg(pause)
                .arg(unsent));

        QElapsedTimer answering;
        answering.start();
        proxy.forward();
        const qint64 back = waitUntil([&] { return !watch.isLost(); }) ? answering.elapsed() : -1;
        say(QStringLiteral("path answering again: connected after %1 ms").arg(back));
        const auto summary = QStringLiteral("idle-pause-ms %1 held-pause-ms %2 notice-ms %3 back-ms %4 unsent-bytes %5")
                                 .arg(idle)
                                 .arg(pause)
                                 .arg(notice)
                                 .arg(back)
                                 .arg(unsent);

        // The lists' copies are made anew on every new connection as the main window makes them: the
        // first ones at once (the sign-in's loading window), after a reconnection one after another off
        // this thread (CListBuildQueue), each list's timer stopped from the loss until its copy is back,
        // and polling between the later copies' pieces.
        bool rebuilt = false;
        const auto buildLists = [&] {
            for (int i = 0; i < kListCount; ++i) {
                try {
                    auto list = std::make_unique<CListCopy>(dm.getAdsConnection(), ListKind(i));
                    list->build();
                    sync.setList(ListKind(i), list.get());
                    lists[i] = std::move(list);
                } catch (const std::exception &e) {
                    say(QStringLiteral("list build: ") + QString::fromUtf8(e.what()));
                }
            }
            rebuilt = true;
        };
        CListBuildQueue restore;
        restore.setBetweenPieces([&sync](qint64 answeredAgoMs, std::function<void()> resume) {
            return sync.betweenPieces(answeredAgoMs, std::move(resume));
        });
        QObject::connect(&restore, &CListBuildQueue::finished, [&] {
            rebuilt = true;
            sync.holdSettling(false);
            sync.startAll();
        });
        QObject::connect(&watch, &CConnectionWatch::lost, [&] {
            restore.stop();
            sync.holdSettling(false);
            sync.stopAll();
        });
        // The longest pause until the connection is back, before its lists are built again.
        std::function<void()> atBack;
        QObject::connect(&watch, &CConnectionWatch::reconnected, [&] {
            if (atBack)
                atBack();
            QList<CListBuildQueue::Request> requests;
            for (int i = 0; i < kListCount; ++i) {
                sync.setList(ListKind(i), nullptr);
                requests << CListBuildQueue::Request{ListKind(i), lists[i]->order().code, lists[i]->descending()};
            }
            sync.holdSettling(true);
            restore.start(dm.getAdsConnection(), requests,
                          [&](const CListBuildQueue::Request &r, std::unique_ptr<CListCopy> copy) {
                              sync.setList(r.kind, copy.get());
                              lists[int(r.kind)] = std::move(copy);
                              sync.markChanged(r.kind);
                              sync.setTimerActive(r.kind, true);
                          },
                          [&](const CListBuildQueue::Request &, const std::exception &e) {
                              if (watch.checkLost())
                                  restore.stop();
                              else
                                  say(QStringLiteral("list build: ") + QString::fromUtf8(e.what()));
                          });
        });
        const auto ready = [&] { return !watch.isLost() && rebuilt; };

        // The path held right after the lists are built again.
        qint64 freshPause = 0, freshNotice = -1;
        {
            lost = false;
            rebuilt = false;
            buildLists();
            if (!waitUntil(ready) || !waitUntil([&] { return watch.counts().cemeteries >= 0; }))
                throw std::runtime_error("the lists were not built again");
            int rebuilding = 0;
            for (int i = 0; i < kListCount; ++i)
                rebuilding += lists[i]->isRebuilding() ? 1 : 0;
            TickGap gap;
            QElapsedTimer t;
            t.start();
            proxy.hold();
            if (waitUntil([&] { return lost; }, 30000))
                freshNotice = t.elapsed();
            runFor(int(qMax<qint64>(0, seconds * 1000 - t.elapsed())));
            // While held: the lists built again once the path answers are the reconnection's.
            freshPause = gap.longestMs();
            rebuilt = false;
            proxy.forward();
            if (!waitUntil(ready, 30000))
                throw std::runtime_error("the connection did not come back after the held path");
            say(QStringLiteral("path held right after the lists were built (%1 copies in pieces): noticed after %2 ms, longest pause %3 ms")
                    .arg(rebuilding)
                    .arg(freshNotice)
                    .arg(freshPause));
        }

        // The program's session ended by the server; then with new connections signed in 4 s late.
        qint64 untilBack = 0;
        const auto reconnectPause = [&](int delayMs, qint64 &took) {
            runFor(2000);
            CWorkerConnection admin(dm.connectionTarget());
            proxy.delayNew(delayMs);
            lost = false;
            rebuilt = false;
            const qint64 pid = dm.sessionProcess();
            TickGap gap;
            QElapsedTimer t;
            t.start();
            atBack = [&] { untilBack = gap.longestMs(); };
            SqlStatement(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"), {pid}).exec(admin.database());
            if (!waitUntil([&] { return lost; }, 30000) || !waitUntil(ready, 30000))
                throw std::runtime_error("the connection did not come back");
            atBack = {};
            took = t.elapsed();
            const qint64 longest = gap.longestMs();
            proxy.delayNew(0);
            return longest;
        };
        qint64 reconnectMs = 0, slowReconnectMs = 0;
        const qint64 reconnectGap = reconnectPause(0, reconnectMs);
        const qint64 reconnectUntilBack = untilBack;
        say(QStringLiteral("session ended: back with the lists built after %1 ms, longest pause %2 ms (%3 ms until connected)")
                .arg(reconnectMs)
                .arg(reconnectGap)
                .arg(reconnectUntilBack));
        const qint64 slowGap = reconnectPause(4000, slowReconnectMs);
        say(QStringLiteral("session ended, sign-in 4 s late: back with the lists built after %1 ms, longest pause %2 ms (%3 ms until connected)")
                .arg(slowReconnectMs)
                .arg(slowGap)
                .arg(untilBack));

        // Random cuts of the path (held 1 to 8 s, then answering 1 to 6 s) while another clerk writes
        // a grave place every 1 to 2 s on a connection of his own: the longest pause, and the pauses
        // over a second, across them all.
        qint64 cutsPause = 0;
        int cutsOverSecond = 0, cutsNoticed = 0;
        if (cuts > 0) {
            std::atomic<bool> writing{true};
            std::thread writer([&] { writeEverySecondOrTwo(server, role, writing); });
            QRandomGenerator random(cuts);
            QElapsedTimer since;
            since.start();
            qint64 longest = 0;
            QTimer ticks;
            ticks.setInterval(20);
            QObject::connect(&ticks, &QTimer::timeout, [&] {
                const qint64 gap = since.restart();
                longest = qMax(longest, gap);
                cutsOverSecond += gap > 1000 ? 1 : 0;
            });
            ticks.start();
            for (int i = 0; i < cuts; ++i) {
                lost = false;
                proxy.hold();
                runFor(random.bounded(1000, 8001));
                cutsNoticed += lost ? 1 : 0;
                proxy.forward();
                runFor(random.bounded(1000, 6001));
            }
            if (!waitUntil(ready, 60000))
                say(QStringLiteral("the connection did not come back after the cuts"));
            ticks.stop();
            cutsPause = qMax(longest, since.elapsed());
            writing = false;
            writer.join();
            say(QStringLiteral("%1 random cuts with writes beside (%2 noticed): longest pause %3 ms, %4 pauses over 1 s")
                    .arg(cuts)
                    .arg(cutsNoticed)
                    .arg(cutsPause)
                    .arg(cutsOverSecond));
        }

        watch.stop();
        sync.stopAll();
        say(summary);
        say(QStringLiteral("fresh-held-pause-ms %1 fresh-notice-ms %2 reconnect-pause-ms %3 (%4 until connected) reconnect-ms %5 "
                           "slow-reconnect-pause-ms %6 (%7 until connected) slow-reconnect-ms %8")
                .arg(freshPause)
                .arg(freshNotice)
                .arg(reconnectGap)
                .arg(reconnectUntilBack)
                .arg(reconnectMs)
                .arg(slowGap)
                .arg(untilBack)
                .arg(slowReconnectMs));
        say(QStringLiteral("cuts %1 cuts-noticed %2 cuts-pause-ms %3 cuts-pauses-over-1s %4").arg(cuts).arg(cutsNoticed).arg(cutsPause).arg(cutsOverSecond));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
