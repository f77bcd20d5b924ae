// Archive and restore of a large town while a second connection keeps writing:
//   ArchiveBench <file.add | host:port/dbname>
// (a database made by GenerateLargeTown; a PostgreSQL role from PGUSER, else "postgres"). The database is
// restored from its own archive, so its data ends as it was when the archive's snapshot was taken.
// Prints the archive and restore times beside zip and unzip of the snapshot file, how many writes the
// second connection made during the archive, and whether the restored tables equal the snapshot.

#include "CAktualizationWin.h"
#include "CArchiveSource.h"
#include "CDatabaseArchive.h"
#include "CDbSchema.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CTableContent.h"
#include "CWorkerConnection.h"
#include "TDMDefault.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// Wall-clock time of work in whole milliseconds. An exception from work passes straight through,
// so a failed step yields no figure.
qint64 timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.elapsed();
}

// Times an outside program from its launch to its exit, with no time limit. A program that cannot
// be started makes waitForFinished return false, so it ends in the same exception as a non-zero
// exit code.
qint64 run(const QString &program, const QStringList &args, const QString &dir)
{
    return timed([&] {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start(program, args);
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            throw CKolvaryException(program + QStringLiteral(" failed"));
    });
}

} // namespace

// The order of the steps matters: the writer runs only around the archive, the restore then
// overwrites the live tables from the extracted snapshot, and the comparison reads both. The plain
// zip and unzip come last, on the same extracted folder. Returns 0 when everything matched, 1 on a
// difference or an exception, 2 on wrong usage.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: ArchiveBench <file.add | host:port/dbname>\n");
        return 2;
    }
    try {
        const bool local = args.at(0).endsWith(QLatin1String(".add"), Qt::CaseInsensitive);
        TDMDefault dm;
        dm.setConnectToDefDB(args.at(0), local ? TDMDefault::ServerType::Local : TDMDefault::ServerType::Remote,
                             qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), {});
        QSqlDatabase db = dm.getAdsConnection();
        QTemporaryDir work;
        const QString staging = work.filePath(QStringLiteral("Database2"));
        const QString zip = work.filePath(QStringLiteral("town.zip"));
        const QString folder = QStringLiteral("12345678");
        const QString file = QStringLiteral("12345678.add");

        // The second connection: pairs of rows in one transaction, and edits of existing deceased.
        std::atomic<bool> stop{false};
        std::atomic<int> writes{0};
        const TDMDefault::ConnectTarget target = dm.connectionTarget();
        // IDs above every one in use (an earlier run may have left its writer's rows).
        QSqlQuery top = dm.getDataSet(SqlStatement(QStringLiteral("SELECT MAX(ID) FROM Cintorin")));
        // MAX over an empty table is NULL, which toInt turns into 0, so the IDs then start at
        // 1000000. With a highest ID of 1000500 they start at 1000501.
        const int firstId = std::max(1000000, (top.next() ? top.value(0).toInt() : 0) + 1);
        // Drops the finished query, so that its statement is not still open on this connection
        // when the archive starts.
        top = QSqlQuery();
        std::thread writer([&] {
            // Opened inside the thread because a Qt database connection may be used only by the
            // thread that created it.
            CWorkerConnection w(target);
            QSqlDatabase c = w.database();
            // stop is looked at only between transactions, so a pair that was begun is also
            // committed before the thread ends.
            for (int id = firstId; !stop; ++id) {
                c.transaction();
                SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (?, ?, 'bench')"), {id, id}).exec(c);
                SqlStatement(QStringLiteral("INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (?, ?, 'bench')"), {id, QString::number(id)}).exec(c);
                // Cycles through the IDs 1 to 100000: 1000000 gives 1, 1099999 gives 100000,
                // 1100000 gives 1 again. An ID with no row updates nothing.
                SqlStatement(QStringLiteral("UPDATE Zosnuly SET Meno = ? WHERE ID = ?"), {QString::number(id), id % 100000 + 1}).exec(c);
                c.commit();
                ++writes;
            }
        });
        // The archive starts only once the writer is known to be committing, otherwise it could
        // finish before the first write.
        while (writes < 10)
            std::this_thread::yield();
        const int before = writes;
        const qint64 archiveMs = timed([&] {
            CDatabaseArchive::archive(db, local ? QFileInfo(args.at(0)).absolutePath() : QString(), folder, file, staging, zip);
        });
        const int during = writes - before;
        stop = true;
        // The writer must have ended before the restore, since a row it added after a table was
        // copied would show up as a difference from the snapshot.
        writer.join();

        qint64 restoreMs = 0, extractMs = 0;
        bool same = true, paired = true;
        extractMs = timed([&] { CDatabaseArchive::extract(zip, staging, folder, file); });
        {
            const CArchiveSource source(staging + QLatin1Char('/') + folder, file);
            QElapsedTimer perTable;
            QString current;
            // Called when the next table begins, so it prints the time of the one before. The
            // first call has no table to print and leaves the timer running, which puts any work
            // before the first table into that table's time. The last table needs the extra call
            // after convert.
            auto stepDone = [&] {
                if (!current.isEmpty())
                    std::printf("    copy of %-22s %6lld ms\n", qPrintable(current), perTable.restart());
            };
            restoreMs = timed([&] {
                perTable.start();
                CAktualizationWin::convert(db, source, [&](int, const QString &table) {
                    stepDone();
                    current = table;
                });
                stepDone();
            });
            // The snapshot is an SQLite file even when the live database is PostgreSQL, so it gets
            // a named connection of its own.
            QSqlDatabase snap = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("snap"));
            snap.setDatabaseName(staging + QLatin1Char('/') + folder + QLatin1Char('/') + file);
            snap.open();
            for (const QString &t : CAktualizationWin::replacedTables(source)) {
                const DbTable &table = *CDbSchema::organisationTable(t);
                const bool equal = CTableContent::rows(db, table) == CTableContent::rows(snap, table);
                std::printf("  %-22s %s\n", qPrintable(t), equal ? "identical" : "DIFFERENT");
                same = same && equal;
            }
            // Each pair was inserted in one transaction, so a snapshot of a single moment holds
            // equally many new rows in both tables: 37 and 37 is whole, 37 and 36 would mean it
            // caught half a transaction.
            QSqlQuery a = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM Cintorin WHERE ID >= ?"), {firstId}).exec(snap);
            QSqlQuery b = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM TypHrobov WHERE ID >= ?"), {firstId}).exec(snap);
            a.next();
            b.next();
            paired = a.value(0).toInt() == b.value(0).toInt();
            std::printf("  the snapshot holds %d of the writer's pairs, each whole: %s\n", a.value(0).toInt(), paired ? "yes" : "NO");
            // Both queries are released before the connection closes, as Qt expects no query to be
            // alive when a connection is removed.
            a = QSqlQuery();
            b = QSqlQuery();
            snap.close();
        }
        // Stands after the block because the handle snap must be destroyed first; otherwise Qt
        // warns that the connection is still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("snap"));

        const QString inside = staging + QLatin1Char('/') + folder;
        const qint64 snapshotBytes = QFileInfo(inside + QLatin1Char('/') + file).size();
        // Run from the staging folder so that the archive stores paths relative to it. It needs
        // the extracted snapshot, so staging may be reset only after this.
        const qint64 zipMs = run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), work.filePath(QStringLiteral("plain.zip")), folder}, staging);
        const qint64 unzipMs = run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), work.filePath(QStringLiteral("plain.zip")), QStringLiteral("-d"), work.filePath(QStringLiteral("plain"))}, work.path());
        std::printf("snapshot %.1f MB, archive %.1f MB\n", snapshotBytes / 1e6, QFileInfo(zip).size() / 1e6);
        std::printf("archive (snapshot + zip)  %6lld ms   zip of the same file   %6lld ms\n", archiveMs, zipMs);
        std::printf("extract (checked unzip)   %6lld ms   unzip of the same file %6lld ms\n", extractMs, unzipMs);
        std::printf("restore (copy into db)    %6lld ms\n", restoreMs);
        std::printf("writes by the second connection during the archive: %d\n", during);
        std::printf("restored data identical to the snapshot: %s\n", same && paired ? "yes" : "NO");
        CZipExtractor::resetFolder(staging, false);
        return same && paired ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
