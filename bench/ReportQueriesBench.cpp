// Times every list report's statement on a large town's database, each beside a plain read of its own rows:
// the rows are copied once into a temporary table of text columns and read back with SELECT *, so the
// baseline is what fetching that many rows and columns costs at all. The goal is a ratio of 3 or less.
//
//   ReportQueriesBench --sqlite FILE [--pg host:port/dbname [--role ROLE]]
//
// FILE (and the PostgreSQL database) is an organisation database such as the large town that
// GenerateLargeTown writes. Every statement is run once to warm the caches, then timed with all its
// rows fetched.

#include "BenchDatabase.h"
#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CSqlDialect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>

#include <cstdio>
#include <functional>

namespace {

using R = CSQLCommand;

// Flushes after each line, so that progress shows at once even when the output goes to a pipe or a
// file and the next statement runs for long.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// One line of the printed table. The statement keeps its text and its bound values together, so
// run() can execute it several times and copyRows() can wrap it in another statement.
struct Report {
    QString name;
    SqlStatement statement;
    QStringList tables;
};

// Built anew on each call, so every run() takes its date ranges from the clock at that moment.
QList<Report> reports()
{
    // Read once, and the date is taken from it: statements that get the time and those that get
    // the day then agree, even when the call falls on midnight.
    const QDateTime clock = QDateTime::currentDateTime();
    const QDate today = clock.date();
    // The generator's payments reach into 2018.
    const R::DateRange year{QDate(2016, 1, 1), today};
    // Two ranges from 2000, the first up to today, the second a year further: on 2024-05-10 they
    // end on 2024-05-10 and 2025-05-10.
    const R::PrehladPoplatkovRange fees{QDate(2000, 1, 1), today, QDate(2000, 1, 1), today.addYears(1)};
    const QString jednorazovy = QStringLiteral("False");
    const QStringList debt = {"Najomnik", "Lehota", "Zmluva"};
    const QStringList places = {"Cintorin", "TypHrobov", "Najomnik", "Lehota", "HroboveMiesta", "Zmluva"};
    const QStringList payments = {"Cintorin", "TypHrobov", "Najomnik", "Lehota", "PlatobneUdaje", "HroboveMiesta", "Zmluva"};
    const QStringList deceased = {"Zosnuly", "HroboveMiesta", "Zmluva", "Cintorin", "TypHrobov", "Najomnik"};
    const QStringList occupied = {"Zmluva", "HroboveMiesta", "Cintorin", "TypHrobov", "Najomnik"};
    // The last day of the current month, leap years included: 2024-02-10 gives 2024-02-29.
    const auto last = QDate(today.year(), today.month(), today.daysInMonth());
    return {
        {"getNajomnikPelmo", R::getNajomnikPelmo(), {"Najomnik", "tbEOObyvatelia"}},
        {"getDlznik", R::getDlznik(jednorazovy), debt},
        {"NezaplatPoplatky", R::NezaplatPoplatky(jednorazovy), places},
        {"NezaplatPoplatkyMaster", R::NezaplatPoplatkyMaster(), debt},
        {"NezaplatPoplatkyDetail", R::NezaplatPoplatkyDetail(), {"TypHrobov", "HroboveMiesta", "Zmluva", "Lehota"}},
        {"stav", R::stav(jednorazovy), places},
        {"StavMaster (4)", R::StavMaster(R::StavPodmienka::Vsetky), debt},
        {"StavDetail (4)", R::StavDetail(R::StavPodmienka::Vsetky), {"TypHrobov", "HroboveMiesta", "Zmluva", "Lehota"}},
        {"PrehladPoplatkov", R::PrehladPoplatkov(fees), payments},
        {"PrehladPoplatkovMaster", R::PrehladPoplatkovMaster(fees), {"Cintorin", "HroboveMiesta", "Zmluva", "Najomnik", "Lehota"}},
        {"PrehladPoplatkovDetailHrobMiest", R::PrehladPoplatkovDetailHrobMiest(fees), {"TypHrobov", "Lehota", "HroboveMiesta", "Zmluva"}},
        {"PrehladPoplatkovDetailLehota", R::PrehladPoplatkovDetailLehota(fees), {"Lehota", "HroboveMiesta", "Zmluva"}},
        {"PrehladPoplatkovDetailPlatby", R::PrehladPoplatkovDetailPlatby(fees), {"Lehota", "PlatobneUdaje", "HroboveMiesta", "Zmluva"}},
        {"PlatbyZadanomTerm", R::PlatbyZadanomTerm(year), payments},
        {"PlatbyZadanomTermMaster", R::PlatbyZadanomTermMaster(year), payments},
        {"PlatbyZadanomTermDetailHrobMiest", R::PlatbyZadanomTermDetailHrobMiest(year), {"TypHrobov", "Lehota", "PlatobneUdaje", "HroboveMiesta", "Zmluva"}},
        {"PlatbyZadanomTermMasterDetailLehota", R::PlatbyZadanomTermMasterDetailLehota(year), {"Lehota", "PlatobneUdaje", "HroboveMiesta", "Zmluva"}},
        {"PlatbyZadanomTermMasterDetailPlatby", R::PlatbyZadanomTermMasterDetailPlatby(year), {"Lehota", "PlatobneUdaje", "HroboveMiesta", "Zmluva"}},
        {"getAllOznamenieSkoncPlat", R::getAllOznamenieSkoncPlat(clock), places},
        {"getAllUpozornenieUplynutieLehoty", R::getAllUpozornenieUplynutieLehoty(4, clock), places},
        {"KoniecPlatnostouPrenajmu", R::KoniecPlatnostouPrenajmu({today, today.addYears(1)}), places},
        {"ObsadeneHroboveMiestaSoZmluvou", R::ObsadeneHroboveMiestaSoZmluvou(), occupied},
        {"ObsadeneHroboveMiestaBezZmluvou", R::ObsadeneHroboveMiestaBezZmluvou(), {"HroboveMiesta", "Cintorin", "TypHrobov"}},
        {"ObsadeneHroboveMiestaBezAZoZmluvou", R::ObsadeneHroboveMiestaBezAZoZmluvou(), occupied},
        {"UkonceneZmluvy", R::UkonceneZmluvy(), occupied},
        {"ZosnulyByDate", R::ZosnulyByDate({QDate(1990, 1, 1), today}), {"Zosnuly", "HroboveMiesta", "Cintorin", "TypHrobov", "Zmluva"}},
        {"Tlac_Zosnuly_SoZmlvou", R::Tlac_Zosnuly_SoZmlvou(R::ZosnulyOrderBy::Default), deceased},
        {"Tlac_Zosnuly_BezZmlvou", R::Tlac_Zosnuly_BezZmlvou(R::ZosnulyOrderBy::Default), {"Zosnuly", "HroboveMiesta", "Cintorin", "TypHrobov"}},
        {"Tlac_Zosnuly_SoABezZmlvou", R::Tlac_Zosnuly_SoABezZmlvou(R::ZosnulyOrderBy::MenoZosnulych), deceased},
        {"tlac_VypocetUhradyZaUctovanie (rok)", R::tlac_VypocetUhradyZaUctovanie(R::NamesiacRok::NaRok, last, QString()), debt},
    };
}

// Runs the statement and fetches every value of every row; the number of rows.
int fetchAll(const QSqlDatabase &db, const SqlStatement &st)
{
    QSqlQuery q = st.exec(db);
    // Asked once before the loop, because record() builds a new object on each call and would add
    // its own cost to every row.
    const int columns = q.record().count();
    int n = 0;
    // The values are thrown away, but asking for them makes the driver hand each one over, as a
    // real reader would. The report and its plain copy both pass through this loop, so the cost of
    // fetching is on both sides of the ratio.
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            q.value(i);
        ++n;
    }
    return n;
}

// The statement's rows copied into a temporary table of text columns; the plain read of that table.
SqlStatement copyRows(const QSqlDatabase &db, const SqlStatement &st)
{
    // The table of the previous report is still there, usually with other columns, and CREATE
    // would fail on it.
    SqlStatement(QStringLiteral("DROP TABLE IF EXISTS bench_rows")).exec(db);
    // This execution serves to learn how many columns the statement returns; the rows themselves
    // are copied by the INSERT below.
    QSqlQuery shape = st.exec(db);
    const QSqlRecord rec = shape.record();
    // Read to the end so that the driver is done with this SELECT before the same connection
    // creates and fills the table.
    while (shape.next()) {
    }
    // Numbered names instead of the report's own, so that repeated or unusual column names cannot
    // clash. Three columns give "c0 text, c1 text, c2 text"; the INSERT matches them by position.
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i)
        cols << QStringLiteral("c%1 text").arg(i);
    SqlStatement(QStringLiteral("CREATE TEMP TABLE bench_rows (%1)").arg(cols.join(QStringLiteral(", ")))).exec(db);
    // The statement's text goes in unchanged, so its placeholders keep their order and st.values
    // still fits them. The alias q is there because PostgreSQL can require a name for a subquery
    // in FROM.
    SqlStatement(QStringLiteral("INSERT INTO bench_rows SELECT * FROM (") + st.sql + QStringLiteral(") q"), st.values).exec(db);
    // Reads whatever bench_rows holds when it is executed, so it must be used before the next
    // copyRows() call replaces the table.
    return SqlStatement(QStringLiteral("SELECT * FROM bench_rows"));
}

// Elapsed wall time in milliseconds with the fraction kept: 2,500,000 ns give 2.5. An exception
// from the work passes through to the caller.
double msOf(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// Takes the reports one after another, because they share the single table bench_rows.
void run(QSqlDatabase &db, const QString &title)
{
    say(title);
    // A negative width pads on the right, so names are aligned left and numbers right. The rows
    // below use the same widths.
    say(QStringLiteral("  %1 %2 %3 %4 %5").arg("statement", -38).arg("rows", 8).arg("ms", 9).arg("plain ms", 9).arg("ratio", 6));
    double worst = 0;
    QString worstName;
    for (const Report &r : reports()) {
        // The copy is made first, then both statements are read once untimed. Without that, the
        // first one timed would also pay for loading pages the other finds in the cache.
        const SqlStatement plain = copyRows(db, r.statement);
        fetchAll(db, r.statement);
        fetchAll(db, plain);
        int rows = 0;
        const double ms = msOf([&] { rows = fetchAll(db, r.statement); });
        const double plainMs = msOf([&] { fetchAll(db, plain); });
        // A floor of 10 ms: below it the ratio says nothing.
        const double ratio = std::max(ms, 10.0) / std::max(plainMs, 10.0);
        // With the floor, 6 ms against 2 ms counts as 10/10 = 1.00, and 45 ms against 4 ms as
        // 45/10 = 4.50. The ratio is therefore above zero and the first report sets worstName; on
        // a tie the earlier report stays.
        if (ratio > worst) {
            worst = ratio;
            worstName = r.name;
        }
        say(QStringLiteral("  %1 %2 %3 %4 %5").arg(r.name, -38).arg(rows, 8).arg(ms, 9, 'f', 1).arg(plainMs, 9, 'f', 1)
                .arg(ratio, 6, 'f', 2));
    }
    SqlStatement(QStringLiteral("DROP TABLE IF EXISTS bench_rows")).exec(db);
    say(QStringLiteral("  worst ratio %1 (%2)").arg(worst, 0, 'f', 2).arg(worstName));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString sqliteFile, pgTarget, role = QStringLiteral("postgres");
    const QStringList args = app.arguments();
    // Arguments are taken in pairs of option and value. An option at the end without a value is
    // ignored, an unknown one is skipped together with its value, and a repeated one takes the
    // last value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sqlite"))
            sqliteFile = args[i + 1];
        else if (args[i] == QLatin1String("--pg"))
            pgTarget = args[i + 1];
        else if (args[i] == QLatin1String("--role"))
            role = args[i + 1];
    }
    // Exit code 2 means that no database was named, 1 that a run failed.
    if (sqliteFile.isEmpty() && pgTarget.isEmpty()) {
        say(QStringLiteral("usage: ReportQueriesBench --sqlite FILE [--pg host:port/dbname [--role ROLE]]"));
        return 2;
    }
    try {
        // Both databases may be given; SQLite goes first, and an exception there ends the program
        // before PostgreSQL is tried.
        if (!sqliteFile.isEmpty()) {
            QSqlDatabase db = openBenchDatabase(sqliteFile, QStringLiteral("bench_sqlite"));
            run(db, QStringLiteral("SQLite ") + sqliteFile);
        }
        if (!pgTarget.isEmpty()) {
            // host:port/dbname
            const qsizetype colon = pgTarget.indexOf(QLatin1Char(':'));
            // For localhost:5432/town the colon is at 9 and the slash at 14: the host is the first
            // 9 characters, the port the 4 from position 10, the database name what follows the
            // slash.
            const qsizetype slash = pgTarget.indexOf(QLatin1Char('/'));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_pg"));
            db.setHostName(pgTarget.left(colon));
            db.setPort(pgTarget.mid(colon + 1, slash - colon - 1).toInt());
            db.setDatabaseName(pgTarget.mid(slash + 1));
            // No password is set here, so the server must accept the role without one or libpq
            // must find it in its own sources, such as PGPASSWORD.
            db.setUserName(role);
            if (!db.open())
                throw CKolvaryException(db.lastError().text());
            // This connection is opened by hand, so the dialect's setup statements are run here,
            // before the first report uses it.
            for (const QString &sql : CSqlDialect::of(db).connectionSetup())
                SqlStatement(sql).exec(db);
            run(db, QStringLiteral("PostgreSQL ") + pgTarget);
        }
    } catch (const std::exception &e) {
        say(QStringLiteral("failed: ") + CKolvaryException::messageOf(e));
        return 1;
    }
    return 0;
}
