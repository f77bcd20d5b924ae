// How the window's thread fares while the network path to the server stops answering (packets
// acknowledged, nothing answered), on a server database (the large town, say):
//   NetworkHoldBench <host:port/dbname> [--role ROLE] [--seconds N]
// The program's connection, its five list copies with their synchroniser and the connection's watch run on
// this thread and reach the server through a proxy of the benchmark's. The longest pause between the ticks
// of a 50 ms timer on this thread is measured for N seconds (20 by default) with the path answering, then
// for N seconds with it held; beside it, how long the lost connection took to be noticed, how long the
// connection took to come back once the path answered again, and how many bytes the window's connection
// sent into the silent path (anything it sends there waits for an answer). Last line:
//   idle-pause-ms <idle> held-pause-ms <held> notice-ms <notice> back-ms <back> unsent-bytes <bytes>

#include "CConnectionWatch.h"
#include "CListCopy.h"
#include "CListSynchronizer.h"
#include "CSqlDialect.h"
#include "EventWait.h"
#include "TDMDefault.h"
#include "TcpProxy.h"
#include "TickGap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Runs the event loop for ms.
void runFor(int ms)
{
    QElapsedTimer t;
    t.start();
    [[maybe_unused]] const bool passed = waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

int localPort(const QSqlDatabase &db)
{
    const int fd = CSqlDialect::of(db).socketOf(db);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    return fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 ? ntohs(a.sin_port) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1).endsWith(QLatin1String(".add"))) {
        std::fprintf(stderr, "usage: NetworkHoldBench <host:port/dbname> [--role ROLE] [--seconds N]\n");
        return 2;
    }
    const QString role = args.contains(QStringLiteral("--role")) ? args.value(args.indexOf(QStringLiteral("--role")) + 1)
                                                                 : qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    const int seconds = args.contains(QStringLiteral("--seconds")) ? args.value(args.indexOf(QStringLiteral("--seconds")) + 1).toInt() : 20;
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
        const int mainPort = localPort(dm.getAdsConnection());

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
        watch.stop();
        sync.stopAll();
        say(QStringLiteral("idle-pause-ms %1 held-pause-ms %2 notice-ms %3 back-ms %4 unsent-bytes %5")
                .arg(idle)
                .arg(pause)
                .arg(notice)
                .arg(back)
                .arg(unsent));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
