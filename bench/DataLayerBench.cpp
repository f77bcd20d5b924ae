// Times the data module's database work on SQLite and PostgreSQL beside the engines' own shells:
// the table check plus the consistency check and index rebuild (full, and the quick one of a start), 10,000 lock/unlock pairs, and a script
// of 1,000 statements run in one transaction.
//
//   DataLayerBench [--sqlite FILE] [--pg host:port/dbname --role ROLE]
//
// Without FILE a temporary SQLite database with 100,000 grave places is made. A PostgreSQL database
// without the tables gets the same tables and rows. FILE may be any organisation database (the large
// town of GenerateLargeTown); the work is done on HroboveMiesta and IDs 1..10,000 must exist in it.

#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "CSqliteLockService.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// populate creates IDs 1 to kRows, while the lock and script loops count up from ID 1, so
// kLockPairs and kScriptStatements must stay within kRows.
constexpr int kRows = 100000;
constexpr int kLockPairs = 10000;
constexpr int kScriptStatements = 1000;

// populate creates these tables, and the psql run issues one REINDEX TABLE for each of them.
const QStringList kRequired = {"Cintorin", "HroboveMiesta", "Lehota", "Najomnik", "PlatobneUdaje", "tbControlTrigger",
                               "tbDataZmluva", "tbOrganizacia", "tbUcetPrijemca", "tbUsrName", "TypHrobov", "Vypoved",
                               "Zmluva", "Zosnuly", "tbEOZomr", "tbEOObyvatelia", "DeleteSynchTables", "SynchTables",
                               "tbBanky", "tbEditedFormular", "tbVerzia"};

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// With a count above 1 the line also gives the time per item: 250 ms for 10,000 pairs shows as
// 25.00 us each. The width of -46 pads the label on the right, so the figures line up.
void report(const QString &what, qint64 ns, int count = 1)
{
    if (count > 1)
        say(QStringLiteral("  %1: %2 ms (%3 us each)").arg(what, -46).arg(ns / 1e6, 0, 'f', 1).arg(ns / 1e3 / count, 0, 'f', 2));
    else
        say(QStringLiteral("  %1: %2 ms").arg(what, -46).arg(ns / 1e6, 0, 'f', 1));
}

// Minimal tables of an organisation's database with kRows grave places, for a database that has none.
void populate(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // Compared without case because PostgreSQL folds unquoted names to lower case while SQLite
    // keeps them as written. This table alone decides: where it exists, nothing is created or
    // filled.
    if (db.tables().contains(QStringLiteral("hrobovemiesta"), Qt::CaseInsensitive))
        return;
    say(QStringLiteral("  (filling %1 with %2 grave places)").arg(db.databaseName()).arg(kRows));
    // Only HroboveMiesta and tbVerzia get columns of their own; the other tables have just an ID.
    for (const QString &t : kRequired) {
        if (t == QLatin1String("HroboveMiesta"))
            q.exec(QStringLiteral("CREATE TABLE HroboveMiesta (ID integer PRIMARY KEY, CintorinCislo integer, HrobSekcia varchar(20),"
                                  " HrobRad varchar(20), HrobCislo integer, HrobTyp varchar(50), Poznamka varchar(250),"
                                  " ZmluvaID integer, LehotaID integer)"));
        else if (t == QLatin1String("tbVerzia"))
            q.exec(QStringLiteral("CREATE TABLE tbVerzia (version varchar(20))"));
        else
            q.exec(QStringLiteral("CREATE TABLE %1 (ID integer PRIMARY KEY)").arg(t));
    }
    q.exec(QStringLiteral("INSERT INTO tbVerzia VALUES ('1.2.0.1')"));
    // One transaction for all rows; otherwise each insert would commit by itself, which is far
    // slower on both engines.
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO HroboveMiesta VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The values follow from the ID, so each filled database has the same rows. ID 12345 gives
    // CintorinCislo 5, section D, HrobRad 3, HrobCislo 45, type T0 and no contract. Binding is
    // positional, so the order of the calls must match the columns of the CREATE TABLE.
    for (int id = 1; id <= kRows; ++id) {
        q.addBindValue(id);
        q.addBindValue(id % 7 + 1);
        q.addBindValue(QString(QChar(u'A' + id % 6)));
        q.addBindValue(QString::number(id / 100 % 40));
        q.addBindValue(id % 100);
        q.addBindValue(QStringLiteral("T%1").arg(id % 5));
        q.addBindValue(QStringLiteral("Poznámka k hrobu %1").arg(id));
        // Every third place gets NULL. The others get half their ID, so some share a contract: 4
        // and 5 both get 2.
        q.addBindValue(id % 3 ? QVariant(id / 2) : QVariant());
        q.addBindValue(QVariant());
        if (!q.exec())
            throw CKolvaryException(q.lastError().text());
    }
    db.commit();
    // Built after the load, so each index is made in one pass instead of being updated for every
    // inserted row.
    q.exec(QStringLiteral("CREATE INDEX ix_hm_zmluva ON HroboveMiesta (ZmluvaID)"));
    q.exec(QStringLiteral("CREATE INDEX ix_hm_place ON HroboveMiesta (CintorinCislo, HrobSekcia, HrobRad, HrobCislo)"));
}

// The time includes starting the program and, for psql, connecting. A program that cannot start,
// runs beyond 600,000 ms (10 minutes) or exits with a code other than 0 has the first 300
// characters of its error output shown, and the result is -1.
qint64 timeProcess(const QString &program, const QStringList &args, const QString &stdinFile = {})
{
    QProcess p;
    if (!stdinFile.isEmpty())
        p.setStandardInputFile(stdinFile);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        say(QStringLiteral("  %1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()).left(300)));
        return -1;
    }
    return t.nsecsElapsed();
}

// Shared by the module's script and the shell script, so both write the same text. The apostrophe
// makes quoting matter: it is bound unchanged in one and doubled in the other.
QString scriptValue(int i)
{
    return QStringLiteral("Skript %1 O'Brien").arg(i);
}

// Needs a module that is already connected; main calls it once per engine, so both go through the
// same steps in the same order.
void benchModule(TDMDefault &dm)
{
    QElapsedTimer t;
    t.start();
    dm.tableExixts();
    dm.setReindex();
    report(QStringLiteral("tableExixts + setReindex"), t.nsecsElapsed());

    // What every start does: the quick check, and index rebuilds only where the engine needs them.
    t.restart();
    dm.setReindex(TDMDefault::Check::Quick);
    report(QStringLiteral("setReindex(Quick), at start"), t.nsecsElapsed());

    t.restart();
    for (int id = 1; id <= kLockPairs; ++id) {
        // The unlock runs only if the lock was granted, and a refusal of either stops the bench,
        // so the reported time covers complete pairs only.
        if (!dm.lockRecords(id, QStringLiteral("HroboveMiesta")) || !dm.unlockRecords(id, QStringLiteral("HroboveMiesta")))
            throw CKolvaryException(QStringLiteral("lock %1 refused").arg(id));
    }
    report(QStringLiteral("lockRecords + unlockRecords x %1").arg(kLockPairs), t.nsecsElapsed(), kLockPairs);

    // A second lock service on the module's own connection, called directly. The gap between this
    // figure and the previous one is what lockRecords and unlockRecords add around it.
    std::unique_ptr<CLockService> raw = CLockService::create(dm.getAdsConnection());
    t.restart();
    for (int id = 1; id <= kLockPairs; ++id) {
        raw->tryLock(2, id);
        raw->unlock(2, id);
    }
    report(QStringLiteral("  of which the lock service alone"), t.nsecsElapsed(), kLockPairs);
    raw.reset();

    // The script is put together before the clock restarts, so only its execution is measured.
    SqlScript script;
    for (int i = 1; i <= kScriptStatements; ++i)
        script << SqlStatement(QStringLiteral("UPDATE HroboveMiesta SET Poznamka = ? WHERE ID = ?"), {scriptValue(i), i});
    t.restart();
    dm.adsConnExecute(script);
    report(QStringLiteral("adsConnExecute, %1 statements").arg(kScriptStatements), t.nsecsElapsed(), kScriptStatements);
}

// The same script as plain SQL text for the shells (values written as literals: trusted bench data).
QString writeShellScript(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Declared after f and so destroyed before it: the stream writes out its buffer while the file
    // is still open, and the text is complete on disk when the function returns.
    QTextStream out(&f);
    // BEGIN and COMMIT make the shells run the updates in one transaction, as the module's script
    // does. Without them each UPDATE would commit separately and the times could not be compared.
    out << "BEGIN;\n";
    for (int i = 1; i <= kScriptStatements; ++i)
        out << "UPDATE HroboveMiesta SET Poznamka = '" << scriptValue(i).replace(QLatin1String("'"), QLatin1String("''"))
            << "' WHERE ID = " << i << ";\n";
    out << "COMMIT;\n";
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // value() returns an empty string past the end of the list, so a trailing --sqlite without a
    // file counts as no file and leads to the temporary database.
    QString sqliteFile = args.contains(QStringLiteral("--sqlite")) ? args.value(args.indexOf(QStringLiteral("--sqlite")) + 1) : QString();
    const QString pgTarget = args.contains(QStringLiteral("--pg")) ? args.value(args.indexOf(QStringLiteral("--pg")) + 1) : QString();
    const QString role = args.contains(QStringLiteral("--role")) ? args.value(args.indexOf(QStringLiteral("--role")) + 1) : QStringLiteral("postgres");
    // Declared outside the try block so that the folder outlives all uses of it: the home folder,
    // bench.add and script.sql. It is deleted with its content when main returns.
    QTemporaryDir tmp;
    qputenv("KOLVARY_HOME", tmp.path().toUtf8());
    try {
        say(QStringLiteral("SQLite"));
        // Only the temporary file is filled here; a file given by the user goes to the module as
        // it is.
        if (sqliteFile.isEmpty()) {
            sqliteFile = tmp.filePath(QStringLiteral("bench.add"));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(sqliteFile);
            db.open();
            populate(db);
            db.close();
        }
        // Comes after the block that holds db, because Qt wants no QSqlDatabase object left on a
        // connection when it is removed. If a file was given, no such connection exists and the
        // call does nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        {
            // The inner block destroys the module before the sqlite3 shell opens the same file.
            TDMDefault dm;
            dm.setConnectToDefDB(sqliteFile, TDMDefault::ServerType::Local, QString(), QString());
            benchModule(dm);
        }
        say(QStringLiteral("sqlite3 shell"));
        report(QStringLiteral("PRAGMA integrity_check; REINDEX"),
               timeProcess(QStringLiteral("sqlite3"), {sqliteFile, QStringLiteral("PRAGMA integrity_check; REINDEX;")}));
        // Written once and used by both shells: sqlite3 reads it from standard input, psql through
        // -f.
        const QString shellScript = writeShellScript(tmp.filePath(QStringLiteral("script.sql")));
        report(QStringLiteral("script file, %1 statements").arg(kScriptStatements),
               timeProcess(QStringLiteral("sqlite3"), {sqliteFile}, shellScript), kScriptStatements);

        if (!pgTarget.isEmpty()) {
            say(QStringLiteral("PostgreSQL %1").arg(pgTarget));
            // "localhost:5432/town" splits into host "localhost:5432" and database "town"; the
            // host part is split again at the colon wherever name and port are needed separately.
            const QString host = pgTarget.section(QLatin1Char('/'), 0, 0);
            const QString dbName = pgTarget.section(QLatin1Char('/'), 1);
            {
                // The block ends db's life before removeDatabase, for the same reason as with the
                // SQLite connection.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fillpg"));
                db.setHostName(host.section(QLatin1Char(':'), 0, 0));
                db.setPort(host.section(QLatin1Char(':'), 1).toInt());
                db.setDatabaseName(dbName);
                db.setUserName(role);
                if (!db.open())
                    throw CKolvaryException(db.lastError().text());
                populate(db);
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fillpg"));
            {
                TDMDefault dm;
                // The module gets the target in one piece; only the direct connection above and
                // psql need its parts.
                dm.setConnectToDefDB(pgTarget, TDMDefault::ServerType::Remote, role, QString());
                benchModule(dm);
            }
            say(QStringLiteral("psql"));
            // ON_ERROR_STOP=1 makes psql end a script with a non-zero code at the first failing
            // statement, which timeProcess reports. Without it psql would carry on and exit with
            // 0.
            const QStringList conn = {QStringLiteral("-h"), host.section(QLatin1Char(':'), 0, 0), QStringLiteral("-p"),
                                      host.section(QLatin1Char(':'), 1), QStringLiteral("-U"), role, QStringLiteral("-d"),
                                      dbName, QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
            // The statements are joined into one -c argument, so the cost of starting psql and
            // connecting is counted once, not per table.
            QStringList reindex;
            for (const QString &t : kRequired)
                reindex << QStringLiteral("REINDEX TABLE %1;").arg(t);
            report(QStringLiteral("REINDEX TABLE of the %1 tables").arg(kRequired.size()),
                   timeProcess(QStringLiteral("psql"), conn + QStringList{QStringLiteral("-c"), reindex.join(QLatin1Char(' '))}));
            report(QStringLiteral("script file, %1 statements").arg(kScriptStatements),
                   timeProcess(QStringLiteral("psql"), conn + QStringList{QStringLiteral("-f"), shellScript}), kScriptStatements);
        }
    } catch (const std::exception &e) {
        say(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
