// Generates the organisation database of a large town for load tests:
//   GenerateLargeTown <file.add | pg:host:port/dbname> [seed] [--empty] [--size small|large|five]
// 100,000 grave places, 60,000 contracts with their tenants, 150,000 deceased, 120,000 lease periods
// and 300,000 payments of plausible Slovak data; --size small makes a town ten times smaller, --size five
// one five times larger. The same seed gives the same data. The SQLite file
// must not exist yet; a PostgreSQL database must exist and be empty (user from PGUSER, else
// "postgres"; the password comes from the PostgreSQL password file). --empty creates the schema only.

#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CKolvaryException.h"
#include "CSampleTown.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <cstdio>

namespace {

QSqlDatabase openTarget(const QString &target, bool *created)
{
    *created = false;
    if (target.startsWith(QLatin1String("pg:"))) {
        // pg:host:port/dbname, as a remote ConnectPath names a server and database.
        const QString spec = target.mid(3);
        const qsizetype slash = spec.indexOf(QLatin1Char('/'));
        const QStringList hostPort = spec.left(slash).split(QLatin1Char(':'));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("town"));
        db.setHostName(hostPort.value(0));
        db.setPort(hostPort.value(1, QStringLiteral("5432")).toInt());
        db.setDatabaseName(spec.mid(slash + 1));
        db.setUserName(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
        if (slash < 0 || !db.open())
            throw CKolvaryException(QStringLiteral("cannot open ") + target + QStringLiteral(": ") + db.lastError().text());
        return db;
    }
    if (QFile::exists(target))
        throw CKolvaryException(target + QStringLiteral(" exists already"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("town"));
    db.setDatabaseName(target);
    if (!db.open())
        throw CKolvaryException(QStringLiteral("cannot create ") + target + QStringLiteral(": ") + db.lastError().text());
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // The whole town is one transaction: keep its pages in memory instead of spilling them.
    q.exec(QStringLiteral("PRAGMA cache_size = -400000"));
    *created = true;
    return db;
}

// A generated town writes its rows within its last seconds, so a list's next poll would read again every
// row stamped in the last one; a real town's rows were edited over the days before. The stamps are
// spread over the day before the town was made, a few rows a second, as a day of edits leaves them. The
// stamp triggers would stamp the update itself, so they are off for it.
void spreadStamps(const QSqlDatabase &db)
{
    const bool sqlite = CSqlDialect::of(db).isSqlite();
    const QString spread = QStringLiteral("((CAST(ID AS BIGINT) * 7919) % 86400)");
    for (const char *name : {"Zosnuly", "HroboveMiesta", "Najomnik", "Zmluva", "Lehota", "PlatobneUdaje", "tbDataZmluva"}) {
        const QString table = QLatin1String(name);
        QStringList triggers;
        if (sqlite) {
            QSqlQuery q = SqlStatement(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?"),
                                       {table})
                              .exec(db);
            while (q.next()) {
                triggers << q.value(1).toString();
                SqlStatement(QStringLiteral("DROP TRIGGER ") + q.value(0).toString()).exec(db);
            }
        } else {
            SqlStatement(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER").arg(table)).exec(db);
        }
        SqlStatement(sqlite ? QStringLiteral("UPDATE %1 SET ModifyDate = datetime('now', 'localtime', '-' || %2 || ' seconds')")
                                  .arg(table, spread)
                            : QStringLiteral("UPDATE %1 SET ModifyDate = date_trunc('second', LOCALTIMESTAMP)::timestamp(0) "
                                             "- %2 * interval '1 second'")
                                  .arg(table, spread))
            .exec(db);
        for (const QString &sql : std::as_const(triggers))
            SqlStatement(sql).exec(db);
        if (!sqlite)
            SqlStatement(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER USER").arg(table)).exec(db);
        // The table's stamp no older than its newest row, as the triggers keep it: the rows stamped after
        // the last insert would otherwise be fetched again by every list's first merge.
        SqlStatement(QStringLiteral("UPDATE SynchTables SET lstModNum = (SELECT MAX(ModifyDate) FROM %1) WHERE tbName = ? "
                                    "AND lstModNum < (SELECT MAX(ModifyDate) FROM %1)")
                         .arg(table),
                     {table})
            .exec(db);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool empty = args.removeAll(QStringLiteral("--empty")) > 0;
    CSampleTown::Size size = CSampleTown::largeTown();
    if (const qsizetype at = args.indexOf(QStringLiteral("--size")); at >= 0) {
        const QString name = args.value(at + 1);
        const int scale10 = name == QLatin1String("small") ? 1 : name == QLatin1String("five") ? 50 : name == QLatin1String("large") ? 10 : 0;
        if (scale10 == 0) {
            std::fprintf(stderr, "--size takes small, large or five\n");
            return 2;
        }
        size = {size.places * scale10 / 10, size.contracts * scale10 / 10, size.deceased * scale10 / 10};
        args.remove(at, 2);
    }
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: GenerateLargeTown <file.add | pg:host:port/dbname> [seed] [--empty] [--size small|large|five]\n");
        return 2;
    }
    const quint64 seed = args.size() > 1 ? args.at(1).toULongLong() : 20261213;
    QTextStream out(stdout);
    try {
        bool created = false;
        QSqlDatabase db = openTarget(args.at(0), &created);
        QElapsedTimer timer;
        timer.start();
        CDbSchema::createOrganisationDatabase(db);
        CDbFunctions::registerOn(db);
        const qint64 schemaMs = timer.elapsed();
        qint64 rows = 0;
        if (!empty) {
            // On PostgreSQL each row commits on its own: in one transaction, every insert's bookkeeping
            // trigger adds a version of the same counter row, and the next insert walks all of them (the large
            // town was half made after 18 minutes). The database is new and empty, so a half-made town on failure
            // is only thrown away.
            const bool oneTransaction = created;
            if (oneTransaction && !db.transaction())
                throw CKolvaryException(db.lastError().text());
            try {
                rows = CSampleTown::insertRows(db, seed, size,
                                               {QStringLiteral("Kolvary"), QStringLiteral("00312345"), QStringLiteral("512345")});
            } catch (...) {
                if (oneTransaction)
                    db.rollback();
                throw;
            }
            if (oneTransaction && !db.commit())
                throw CKolvaryException(db.lastError().text());
            spreadStamps(db);
        }
        out << "schema " << schemaMs << " ms, " << rows << " rows in " << (timer.elapsed() - schemaMs) << " ms (seed " << seed
            << ")\n";
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
