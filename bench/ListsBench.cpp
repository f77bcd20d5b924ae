// The five lists of the main window on a large town (SQLite):
//   ListsBench [town.add]   (without a file the large town is generated first with GenerateLargeTown)
// Measures, in one run: the sqlite3 C API reading the lists' rows with their joins; loading the five
// lists (working copy, row count and the first screen of rows), each the best of three rounds; one idle
// synchronisation tick of all five lists, on the large town and on a town of 1,000 places; a tick after
// another connection changed 100 rows; the sort of the deceased list by surname; the idle steps the
// load left (their number, their sum and the longest). Last line:
//   lists/select <load / C API> idle-tick-ms <ms> sort-ms <ms> settle-step-ms <longest idle step>

#include "BenchDatabase.h"
#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CListCopy.h"
#include "CSqlDialect.h"
#include "CWorkingTable.h"
#include "IdleSteps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kScreenRows = 60;

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    return *static_cast<sqlite3 *const *>(v.constData());
}

// Every value of every row through the C API, as a list reader would take them.
qint64 readWithCApi(sqlite3 *h, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(h));
        return -1;
    }
    qint64 rows = 0;
    volatile qint64 sink = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: sink = sink + sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: sink = sink + qint64(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT: sink = sink + sqlite3_column_bytes(st, i) + (sqlite3_column_text(st, i) ? 1 : 0); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return rows;
}

// The first order each page opens with.
int openingSort(ListKind k)
{
    return k == ListKind::Zosnuly || k == ListKind::HrobMiesta ? -1 : ListDefinition::of(k).defaultSort;
}

QDateTime clockOf(QSqlDatabase db) { return CListCopy::readStamps(db, {}).clock; }

void waitForNextSecond(QSqlDatabase db)
{
    const QDateTime start = clockOf(db);
    while (clockOf(db) == start)
        QThread::msleep(20);
}

struct Lists {
    std::unique_ptr<CListCopy> l[kListCount];
};

double loadAll(QSqlDatabase db, Lists &lists, bool print = false)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kListCount; ++i) {
        QElapsedTimer one;
        one.start();
        lists.l[i] = std::make_unique<CListCopy>(db, ListKind(i));
        CListCopy &c = *lists.l[i];
        c.sortBy(openingSort(ListKind(i)));
        c.build();
        c.rowCount();
        c.rows(0, kScreenRows);
        if (print)
            std::printf("  %-14s loaded in %8.1f ms\n", qPrintable(ListDefinition::pageName(ListKind(i))), ms(one));
    }
    return ms(t);
}

// Average time of one idle tick of all five lists.
double idleTick(QSqlDatabase db, Lists &lists)
{
    waitForNextSecond(db);
    for (auto &c : lists.l)
        c->poll(); // the build's second has passed: from here on nothing changes
    const int rounds = 200;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r) {
        for (auto &c : lists.l) {
            if (c->poll() != CListCopy::Poll::Unchanged)
                std::fprintf(stderr, "an idle tick found a change\n");
        }
    }
    return ms(t) / rounds;
}

void makeSmallTown(const QString &file, const QString &generator)
{
    QProcess::execute(generator, {file, QStringLiteral("1"), QStringLiteral("--empty")});
    QSqlDatabase db = openBenchDatabase(file, QStringLiteral("small"), Settings::Program);
    db.transaction();
    SqlStatement("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                 "SELECT i, 1 + i % 3, 'S' || (i % 9), '' || (i % 20), i FROM n").exec(db);
    SqlStatement("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                 "SELECT i, 'Meno' || i, 'Priezvisko' || (i % 97), 1 + i % 1000 FROM n").exec(db);
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("small"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString generator = QCoreApplication::applicationDirPath() + QStringLiteral("/GenerateLargeTown");
    QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("town.add"));
    try {
        if (!QFileInfo::exists(file)) {
            std::printf("generating the large town ...\n");
            if (QProcess::execute(generator, {file}) != 0)
                throw std::runtime_error("GenerateLargeTown failed");
        }
        QSqlDatabase db = openBenchDatabase(file, QStringLiteral("clerkA"), Settings::Program);
        {
            QSqlQuery places = SqlStatement("SELECT COUNT(*) FROM HroboveMiesta").exec(db);
            if (!places.next() || places.value(0).toInt() == 0)
                throw std::runtime_error("the town has no grave places: " + file.toStdString());
        }
        sqlite3 *h = handleOf(db);

        // The machine's speed drifts within a run: each side is taken at its best of three rounds.
        constexpr int kRounds = 3;
        // The C API, each list's statement once to warm the cache, then timed.
        double capi = 0;
        std::printf("%-14s %8s %10s\n", "list", "rows", "C API ms");
        for (int i = 0; i < kListCount; ++i) {
            const QString sql = ListDefinition::of(ListKind(i)).source;
            readWithCApi(h, sql);
            double best = 0;
            qint64 rows = 0;
            for (int r = 0; r < kRounds; ++r) {
                QElapsedTimer t;
                t.start();
                rows = readWithCApi(h, sql);
                best = r == 0 ? ms(t) : std::min(best, ms(t));
            }
            capi += best;
            std::printf("%-14s %8lld %10.1f\n", qPrintable(ListDefinition::pageName(ListKind(i))), rows, best);
        }

        Lists lists;
        loadAll(db, lists); // warm
        double load = 0;
        for (int r = 0; r < kRounds; ++r) {
            // A start finds no copies on its new connection: the round before's are dropped first, untimed.
            for (int i = 0; i < kListCount; ++i) {
                lists.l[i].reset();
                CWorkingTable::drop(db, ListDefinition::of(ListKind(i)).copyName);
                CWorkingTable::drop(db, ListDefinition::of(ListKind(i)).copyName + QStringLiteral("_new"));
            }
            const double took = loadAll(db, lists, r == kRounds - 1);
            load = r == 0 ? took : std::min(load, took);
        }
        std::printf("C API read of the five lists: %.1f ms; five lists loaded and first screens read: %.1f ms\n", capi,
                    load);
        const IdleSteps settled = runIdleSteps(lists.l);
        std::printf("idle steps after the load: %d, %.1f ms in all, the longest %.1f ms\n", settled.steps, settled.total,
                    settled.longest);

        const double idle = idleTick(db, lists);

        // 100 rows changed by another clerk, then one tick of all five lists.
        QSqlDatabase other = openBenchDatabase(file, QStringLiteral("clerkB"), Settings::Program);
        waitForNextSecond(db);
        SqlStatement("UPDATE Zosnuly SET Meno = Meno || '.' WHERE ID IN (SELECT ID FROM Zosnuly ORDER BY ID LIMIT 100)")
            .exec(other);
        QElapsedTimer t;
        t.start();
        for (auto &c : lists.l)
            c->poll();
        const double changedTick = ms(t);

        // The deceased list sorted by surname: its index, the count and the first screen.
        CListCopy &zs = *lists.l[int(ListKind::Zosnuly)];
        t.restart();
        zs.sortBy(7);
        zs.rowCount();
        zs.rows(0, kScreenRows);
        const double sort = ms(t);
        // A search typed into the sorted list, and a jump to its end as a scroll bar drag reads it.
        t.restart();
        const int found = zs.locate(6, QStringLiteral("Nov"));
        const double locate = ms(t);
        t.restart();
        zs.rows(zs.rowCount() - kScreenRows, kScreenRows);
        const double lastScreen = ms(t);

        // The idle tick on a town of 1,000 places.
        QTemporaryDir smallDir;
        const QString smallFile = smallDir.filePath(QStringLiteral("small.add"));
        makeSmallTown(smallFile, generator);
        QSqlDatabase small = openBenchDatabase(smallFile, QStringLiteral("smallA"), Settings::Program);
        Lists smallLists;
        loadAll(small, smallLists);
        const double idleSmall = idleTick(small, smallLists);

        std::printf("idle tick of five lists: %.3f ms (1,000 places: %.3f ms); tick after 100 changed rows: %.1f ms\n",
                    idle, idleSmall, changedTick);
        std::printf("deceased sorted by surname: %.1f ms; search typed at row %d: %.1f ms; last screen: %.1f ms\n", sort,
                    found, locate, lastScreen);
        std::printf("lists/select %.2f idle-tick-ms %.3f sort-ms %.1f settle-step-ms %.1f\n", load / capi, idle, sort,
                    settled.longest);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
