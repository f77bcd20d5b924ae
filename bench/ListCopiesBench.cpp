// Builds and fills the main window's list copies and the two map copies from a large town (100,000
// grave places) on SQLite, beside the plain SELECT of the same rows.
//   ListCopiesBench [database file]   (a missing or empty file is filled with the large town first)

#include "CControlFields.h"
#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "SqlStatement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// For statements whose result is not needed; the query object is dropped at once, which closes the
// statement.
void run(QSqlDatabase &db, const QString &sql) { SqlStatement(sql).exec(db); }

// The table name is joined into the text because SQL cannot bind a name as a parameter. Gives 0
// when no row comes back.
qint64 count(QSqlDatabase &db, const QString &table)
{
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM ") + table).exec(db);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// 100,000 places (7 in 10 leased), 70,000 contracts with tenant and period, 150,000 deceased, 140,000 payments.
void generateLargeTown(QSqlDatabase &db)
{
    // One transaction, so the rows are not committed statement by statement.
    db.transaction();
    // n holds the numbers 1 to 150,000, and each INSERT below takes its rows from it, with i as
    // the ID. References between tables are therefore worked out from i, without lookups.
    run(db, "CREATE TEMP TABLE n AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 150000)"
            " SELECT i FROM c");
    run(db, "INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) SELECT i, i, 'Cintorín ' || i, 'Adresa' FROM n WHERE i <= 5");
    // The test i % 10 < 7 picks the leased places and has to be the same for Najomnik, Lehota,
    // Zmluva and HroboveMiesta: tenant, period, contract and place of one lease all have the ID i.
    // substr with a negative start keeps the last digits, so i = 42 gives '000042' and '0042'.
    run(db, "INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko, Obec, PSC) SELECT i,"
            " substr('000000' || i, -6), substr('0000' || (i % 9999), -4), 'Meno' || i || ' Priezvisko' || (i % 977),"
            " 'Obec', '81101' FROM n WHERE i <= 100000 AND i % 10 < 7");
    // Period and contract refer to each other, both by i, so this row names a contract that the
    // next statement inserts.
    run(db, "INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, Splatnost, PracovnaSadzb,"
            " Predpis, UhradaSKK, UhradaEur, ZmluvaID) SELECT i, '2015-01-01', '2025-12-31', 10, '2015-01-01',"
            " '2015-01-31', 12.5, 125, 0, 100 + i % 50, i FROM n WHERE i <= 100000 AND i % 10 < 7");
    // Every fiftieth contract has ended. Those numbers also end in 0, so they are all leased:
    // 2,000 of the 70,000 contracts have a ZmlDo and 68,000 are open.
    run(db, "INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd, ZmlDo, Hotovosti) SELECT i, i || '/2015', i, i,"
            " '2015-01-01', CASE WHEN i % 50 = 0 THEN '2020-01-01' END, 1 FROM n WHERE i <= 100000 AND i % 10 < 7");
    // 1 + i % 5 matches the five cemetery IDs. The CASE has no ELSE, so an unleased place gets
    // NULL as its contract.
    run(db, "INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, PocetPochov, ZmluvaID)"
            " SELECT i, 1 + i % 5, 'S' || (i % 40), '' || (i % 25 + 1), i, 'D', 2,"
            " CASE WHEN i % 10 < 7 THEN i END FROM n WHERE i <= 100000");
    // The place wraps round after 100,000: deceased 1 and 100,001 both lie in place 2, so places 2
    // to 50,001 hold two and the others one.
    run(db, "INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID, DatumUmrtia) SELECT i, 'Meno' || i,"
            " 'Priezvisko' || (i % 1013), 1 + i % 100000, '2001-01-01' FROM n");
    // The test is made on the period a payment would get, not on i, so each payment has an
    // existing period: i = 5 pays period 6, while i = 6 would pay period 7, which does not exist,
    // and is left out.
    run(db, "INSERT INTO PlatobneUdaje (ID, LehotaID, PlatitelMeno, DatumPlatby, PlatbaEur) SELECT i, 1 + (i % 100000),"
            " 'Platiteľ', '2016-02-01', 25 FROM n WHERE (1 + i % 100000) % 10 < 7 AND i <= 200000");
    run(db, "DROP TABLE n");
    db.commit();
}

// One row of the benchmark. build makes the copy's table under the name in table, fill runs the
// query in sql and puts its rows there, and each inner list of indexes names the columns of one
// index.
struct ListCase {
    const char *name;
    CWorkingTable (*build)(QSqlDatabase, const QString &);
    void (*fill)(const SqlStatement &, CWorkingTable &);
    const char *table;
    const char *sql;
    QList<QStringList> indexes;
};

// The lambdas capture nothing, as they must to become plain function pointers. The two grave place
// queries differ in their join: the list takes open contracts only, with the test in ON so that
// the place itself stays. In the generated town, place 50 has an ended contract, so the list shows
// it without a Cislo and the map with '50/2015'.
const ListCase kCases[] = {
    {"contracts", CControlFields::CreateAdsTableZmluvaEV, CControlFields::setAdsTableZmluvaEV, "tmp_TTempViewDataZmluva",
     "SELECT z.ID, z.NajomnikID, z.LehotaID, z.Cislo, z.ZmlOd, z.ZmlDo, h.CintorinCislo, h.HrobSekcia, h.HrobRad,"
     " h.HrobCislo, n.MenoPriezvisko, l.PrenajateOd, l.PrenajateDo, l.Vystaveni, l.PracovnaSadzb, l.UhradaSKK,"
     " l.UhradaEur, z.ModifyDate, OrderByAscii(z.Cislo) AS aCislo FROM Zmluva z"
     " LEFT JOIN Najomnik n ON n.ID = z.NajomnikID LEFT JOIN Lehota l ON l.ID = z.LehotaID"
     " LEFT JOIN HroboveMiesta h ON h.ZmluvaID = z.ID WHERE z.ZmlDo IS NULL",
     {{"aCislo"}, {"ID"}, {"MenoPriezvisko"}}},
    {"grave places", CControlFields::CreateAdsTableHrobMiestaEV, CControlFields::setAdsTableHrobMiestaEV,
     "tmp_TempViewDataHroboveMiesta",
     "SELECT h.ID, h.CintorinCislo, h.HrobSekcia, h.HrobRad, h.HrobCislo, z.Cislo, h.ZmluvaID, h.ModifyDate,"
     " OrderByAscii(h.HrobSekcia) AS aHrobSekcia, OrderByAscii(h.HrobRad) AS aHrobRad, OrderByAscii(z.Cislo) AS aCislo"
     " FROM HroboveMiesta h LEFT JOIN Zmluva z ON z.ID = h.ZmluvaID AND z.ZmlDo IS NULL",
     {{"CintorinCislo", "aHrobSekcia", "aHrobRad", "HrobCislo"}, {"ID"}}},
    {"deceased", CControlFields::CreateAdsTableZosnulyEV, CControlFields::setAdsTableZosnulyEV, "tmp_TempViewDataZosnuly",
     "SELECT zo.ID, zo.HroboveMiestoID, h.CintorinCislo, h.HrobSekcia, h.HrobRad, h.HrobCislo, zo.Meno, zo.Priezvisko,"
     " zo.ModifyDate, OrderByAscii(h.HrobSekcia) AS aHrobSekcia, OrderByAscii(h.HrobRad) AS aHrobRad"
     " FROM Zosnuly zo LEFT JOIN HroboveMiesta h ON h.ID = zo.HroboveMiestoID",
     {{"Priezvisko", "Meno"}, {"ID"}}},
    {"payments", CControlFields::CreateAdsTablePlatobneUdajeEV, CControlFields::setAdsTablePlatobneUdajeEV,
     "tmp_TempViewDataPlatobneUdaje",
     "SELECT p.ID, p.LehotaID, z.Cislo, z.ZmlOd, z.ZmlDo, p.PlatbaEur, p.PlatbaSkk, l.Predpis, l.PrenajateOd,"
     " l.PrenajateDo, p.ModifyDate, OrderByAscii(z.Cislo) AS aCislo FROM PlatobneUdaje p"
     " LEFT JOIN Lehota l ON l.ID = p.LehotaID LEFT JOIN Zmluva z ON z.ID = l.ZmluvaID",
     {{"aCislo"}, {"ID"}}},
    {"map: grave places", CControlFields::CreateAdsTableHrobMiestaEV,
     [](const SqlStatement &s, CWorkingTable &t) { CControlFields::getAdsTableHrobMiestaEV(s, t); },
     "tmp_TempViewDataGrafHroboveMiesta",
     "SELECT h.ID, h.CintorinCislo, h.HrobSekcia, h.HrobRad, h.HrobCislo, z.Cislo, h.ZmluvaID, h.ModifyDate,"
     " OrderByAscii(h.HrobSekcia) AS aHrobSekcia, OrderByAscii(h.HrobRad) AS aHrobRad, OrderByAscii(z.Cislo) AS aCislo"
     " FROM HroboveMiesta h LEFT JOIN Zmluva z ON z.ID = h.ZmluvaID",
     {{"CintorinCislo", "aHrobSekcia", "aHrobRad", "HrobCislo"}}},
    {"map: deceased", CControlFields::CreateAdsTableZosnulyEV,
     [](const SqlStatement &s, CWorkingTable &t) { CControlFields::getAdsTableZosnulyEV(s, t); },
     "tmp_TempViewDataGrafZosnuly",
     "SELECT zo.ID, zo.HroboveMiestoID, h.CintorinCislo, h.HrobSekcia, h.HrobRad, h.HrobCislo, zo.Meno, zo.Priezvisko,"
     " zo.ModifyDate, OrderByAscii(h.HrobSekcia) AS aHrobSekcia, OrderByAscii(h.HrobRad) AS aHrobRad"
     " FROM Zosnuly zo LEFT JOIN HroboveMiesta h ON h.ID = zo.HroboveMiestoID",
     {{"HroboveMiestoID"}}},
};

// Keeps the fraction of a millisecond, which elapsed() would cut off. Reading does not stop the
// timer.
double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

// For each case, times the plain SELECT, the SELECT with its values read, the copy and the
// indexes, and prints one line. Returns 1 when the file does not open, a statement throws or a
// copy has a wrong number of rows.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("town.add"));
    // Decided before open(), because SQLite creates a missing file when it opens it. An empty file
    // counts as new, since it holds no tables yet. A file named on the command line is kept and
    // used as it is by the next run.
    const bool fresh = !QFileInfo::exists(file) || QFileInfo(file).size() == 0;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(file);
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        return 1;
    }
    try {
        if (fresh) {
            CDbSchema::createOrganisationDatabase(db);
            CDbFunctions::registerOn(db);
            QElapsedTimer g;
            g.start();
            generateLargeTown(db);
            std::printf("large town generated in %.0f ms: %lld places, %lld contracts, %lld deceased, %lld payments\n",
                        ms(g), count(db, "HroboveMiesta"), count(db, "Zmluva"), count(db, "Zosnuly"),
                        count(db, "PlatobneUdaje"));
        } else {
            // SQLite keeps added functions per connection, not in the file, so a town made earlier
            // needs them again: the queries of the cases call OrderByAscii, which SQLite itself
            // does not have.
            CDbFunctions::registerOn(db);
        }
        std::printf("%-20s %8s %12s %12s %12s %10s %8s\n", "list", "rows", "SELECT ms", "SELECT+vals", "copy ms",
                    "index ms", "ratio");
        for (const ListCase &c : kCases) {
            const SqlStatement source(QString::fromLatin1(c.sql));
            // The plain SELECT, once to warm the cache, then timed: stepping the rows, then reading every value.
            for (int pass = 0; pass < 2; ++pass) {
                QSqlQuery q = source.exec(db);
                while (q.next()) {
                }
            }
            QElapsedTimer t;
            t.start();
            // Also the number that the copy is checked against below.
            qint64 rows = 0;
            {
                // The block ends the query before the time is read, so closing it is counted, and
                // no SELECT is left open when the copy's table is dropped.
                QSqlQuery q = source.exec(db);
                while (q.next())
                    ++rows;
            }
            const double select = ms(t);
            t.restart();
            {
                QSqlQuery q = source.exec(db);
                while (q.next()) {
                    // record() builds a description of all the columns, so it is called once a row
                    // and not once a column. The values are fetched and thrown away.
                    for (int i = 0, n = q.record().count(); i < n; ++i)
                        q.value(i);
                }
            }
            const double selectValues = ms(t);

            // The names are fixed, so a copy from an earlier run may still be there; removing it
            // is not timed.
            CWorkingTable::drop(db, QString::fromLatin1(c.table));
            t.restart();
            CWorkingTable tb = c.build(db, QString::fromLatin1(c.table));
            // The fill runs the source query again, so the copy's time includes a SELECT of its
            // own besides making the table and writing the rows.
            c.fill(source, tb);
            const double copy = ms(t);
            t.restart();
            // The indexes come after the rows, so filling does not have to keep them up to date,
            // and their time stands apart.
            CControlFields::createIndexes(tb, c.indexes);
            const double index = ms(t);
            // The ratio is the copy without its indexes against the stepped SELECT: 200 ms against
            // 80 ms prints 2.50.
            std::printf("%-20s %8lld %12.1f %12.1f %12.1f %10.1f %8.2f\n", c.name, rows, select, selectValues, copy,
                        index, copy / select);
            // With a different number of rows the times would not compare the same work, so the
            // run stops here, after the case's line is printed.
            if (tb.rowCount() != rows) {
                std::fprintf(stderr, "%s: copied %d of %lld rows\n", c.name, tb.rowCount(), rows);
                return 1;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
