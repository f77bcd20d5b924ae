// What opening an organisation costs before the main window shows its lists, on a database made by
// GenerateLargeTown:
//   StartupBench <town.add | host:port/dbname> [--role ROLE] [--runs N]
// Times the connection, the check at connection (setReindex(Quick)), the table check, the clean-up of
// placeholder rows and the five list builds, each run on a fresh connection; then, for comparison,
// the rebuild of every index (the menu's "Reindex"), which is what a start on PostgreSQL did at the
// check before. While that rebuild runs, a second connection updates one grave place and reports how
// long it waited. Last line:
//   start-ms <median start> reindex-ms <rebuild> update-during-reindex-ms <wait>

#include "CListCopy.h"
#include "CPlaceholderCleanup.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

double ms(qint64 ns) { return double(ns) / 1e6; }

// The list orders the pages open with (CListPage's first order of each list).
int openingSort(ListKind kind)
{
    switch (kind) {
    case ListKind::Zmluva: return 3;
    case ListKind::HrobMiesta:
    case ListKind::Zosnuly: return -1;
    case ListKind::PlatobneUdaje: return 2;
    case ListKind::Najomnik: return 1;
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: StartupBench <town.add | host:port/dbname> [--role ROLE] [--runs N]\n");
        return 2;
    }
    const QString target = args.at(1);
    const bool local = target.endsWith(QLatin1String(".add"));
    const QString role = args.contains(QStringLiteral("--role")) ? args.value(args.indexOf(QStringLiteral("--role")) + 1)
                                                                 : qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    const int runs = args.contains(QStringLiteral("--runs")) ? args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt() : 3;
    QTemporaryDir home;
    qputenv("KOLVARY_HOME", home.path().toUtf8());
    const auto type = local ? TDMDefault::ServerType::Local : TDMDefault::ServerType::Remote;
    try {
        QList<double> starts;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer all, step;
            all.start();
            step.start();
            TDMDefault dm;
            dm.setConnectToDefDB(target, type, role, QString());
            const double connect = ms(step.nsecsElapsed());
            step.restart();
            dm.setReindex(TDMDefault::Check::Quick);
            const double check = ms(step.nsecsElapsed());
            step.restart();
            dm.tableExixts();
            CPlaceholderCleanup::clearEmptyRows(dm);
            const double tables = ms(step.nsecsElapsed());
            step.restart();
            std::unique_ptr<CListCopy> lists[kListCount];
            for (int i = 0; i < kListCount; ++i) {
                lists[i] = std::make_unique<CListCopy>(dm.getAdsConnection(), ListKind(i));
                lists[i]->sortBy(openingSort(ListKind(i)));
                lists[i]->build();
                lists[i]->rows(0, 60);
            }
            const double build = ms(step.nsecsElapsed());
            starts << ms(all.nsecsElapsed());
            say(QStringLiteral("run %1: connect %2 ms, check at connection %3 ms, tables and clean-up %4 ms, five lists %5 ms, start %6 ms")
                    .arg(run + 1)
                    .arg(connect, 0, 'f', 1)
                    .arg(check, 0, 'f', 1)
                    .arg(tables, 0, 'f', 1)
                    .arg(build, 0, 'f', 1)
                    .arg(starts.last(), 0, 'f', 1));
        }
        std::sort(starts.begin(), starts.end());
        const double median = starts.at(starts.size() / 2);

        // The rebuild of every index, with another clerk's one-row update sent while it runs.
        TDMDefault dm;
        dm.setConnectToDefDB(target, type, role, QString());
        std::atomic<bool> started{false};
        std::atomic<qint64> waitedNs{-1};
        QThread *clerk = QThread::create([&] {
            TDMDefault other;
            other.setConnectToDefDB(target, type, role, QString());
            while (!started)
                QThread::msleep(1);
            QThread::msleep(50); // the rebuild is under way
            QElapsedTimer t;
            t.start();
            other.getDataSet(SqlStatement(QStringLiteral("UPDATE HroboveMiesta SET Poznamka = Poznamka WHERE ID = 1")));
            waitedNs = t.nsecsElapsed();
        });
        clerk->start();
        QElapsedTimer t;
        t.start();
        started = true;
        dm.setReindex(TDMDefault::Check::Full);
        const double reindex = ms(t.nsecsElapsed());
        clerk->wait();
        delete clerk;
        say(QStringLiteral("start-ms %1 reindex-ms %2 update-during-reindex-ms %3")
                .arg(median, 0, 'f', 0)
                .arg(reindex, 0, 'f', 0)
                .arg(ms(waitedNs), 0, 'f', 0));
    } catch (const std::exception &e) {
        say(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
