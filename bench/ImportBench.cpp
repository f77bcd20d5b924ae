// Times the register imports, the DOS conversion and the loading of an older CSV export:
//  - 100,000 register rows (80,000 residents, 20,000 deceased) from the Windows register's stand-in file;
//  - a DOS fixture of 50,000 leases (40,000 places, 10,000 further periods, with payments and deceased);
//  - 100,000 lines of an older Windows export of Zosnuly, beside the sqlite3 shell's .import of the
//    same file into a plain table.
// All into temporary SQLite organisation databases. The last line gives the register rows and leases
// per second over the first two together: "rows-per-s <n>".

#include "../tests/transfer/DbfFixture.h"
#include "CAktualization.h"
#include "CCSV.h"
#include "CCSVArchLoader.h"
#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CEOImport.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Flushes after each line, so a finished stage's result shows at once even when stdout is a pipe
// and the next stage runs long.
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Opens an SQLite connection under the given name and makes it an empty organisation database. The
// connection stays registered under that name after the return; the caller gets a handle to it,
// not a second connection.
QSqlDatabase organisation(const QString &file, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    db.open();
    // The dialect's setup statements act on the connection, so they come after open(), and they
    // run before the schema so that its creation already works under them.
    for (const QString &sql : CSqlDialect::of(db).connectionSetup())
        SqlStatement(sql).exec(db);
    // The database functions, as every connection of the program has them.
    CDbFunctions::registerOn(db);
    CDbSchema::createOrganisationDatabase(db);
    return db;
}

// Builds the register file that main hands to CEOImport: one table of residents and one of
// deceased, each with as many rows as asked. It works over a connection of its own, which is gone
// again on return, so the import opens the file afresh.
QString registerFile(const QString &file, int residents, int deceased)
{
    QSqlDatabase r = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-register"));
    r.setDatabaseName(file);
    r.open();
    QSqlQuery q(r);
    // The columns have no types, so SQLite keeps each value as it is bound: '0001' stays text with
    // its zeros instead of becoming the number 1.
    q.exec(QStringLiteral("CREATE TABLE v_TlacZozn_TPP_Dist (RC1, RC2, Meno, Priezv, TitulPred, TitulZa, Rodeny, MiestoNar,"
                          " DatNar, COP, NazUlica, CisDomu, CisOrien, Obec, PSC)"));
    q.exec(QStringLiteral("CREATE TABLE v_TlacVyradUM (RC1, RC2, Meno, Priezv, Titul, Rodeny, MiestoNar, DatNar, NazUlica,"
                          " CisDomu, CisOrien, Obec, PrTP_PSC, DatUmr, MiestoUmr)"));
    // One transaction for all the rows; without it each INSERT would commit, and wait for the
    // disk, on its own.
    r.transaction();
    q.prepare(QStringLiteral("INSERT INTO v_TlacZozn_TPP_Dist VALUES (?, ?, 'Ján', ?, 'Ing.', NULL, '', 'Senica', ?, 'EA1',"
                             " 'Hlavná', ?, '3', 'Senica', '905 01')"));
    // After exec() the next addBindValue() starts again at the first placeholder, so the five
    // calls must keep the order RC1, RC2, Priezv, DatNar, CisDomu.
    for (int i = 0; i < residents; ++i) {
        q.addBindValue(QString::number(100000 + i));
        // 1000 + i % 9000 stays within 1000 to 9999, so RC2 always has four digits.
        q.addBindValue(QString::number(1000 + i % 9000));
        q.addBindValue(QStringLiteral("Priezvisko%1").arg(i));
        // Days end at 28, so the date exists in every month. For i = 89 it is 6.6.1999: 89 % 28
        // and 89 % 12 are both 5, and 10 + 89 is 99. Days and months have no leading zero, unlike
        // the fixed dates of the deceased.
        q.addBindValue(QStringLiteral("%1.%2.19%3").arg(1 + i % 28).arg(1 + i % 12).arg(10 + i % 90));
        q.addBindValue(QString::number(i % 500));
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO v_TlacVyradUM VALUES (?, '0001', 'Peter', ?, '', '', 'Nitra', '01.01.1930', 'Dolná',"
                             " '7', '', 'Nitra', '94901', '02.02.2000', 'Nemocnica')"));
    for (int i = 0; i < deceased; ++i) {
        // RC1 starts at 300000, above the 179999 that 80,000 residents reach, so no deceased
        // shares a number with a resident.
        q.addBindValue(QString::number(300000 + i));
        q.addBindValue(QStringLiteral("Zomrely%1").arg(i));
        q.exec();
    }
    r.commit();
    r.close();
    // The handle has to let go of the connection first: removeDatabase() warns and leaves queries
    // unusable when a connection is removed while still in use.
    r = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-register"));
    return file;
}

// Writes the DBF files that convertFolder reads from the folder. The leases all go into HRDBF;
// HRADBF, PLDBF, ZSNDBF and ZSNADBF get their fields but no rows.
void writeDosFixture(const QString &folder, int leases)
{
    // A row's values are matched to these 29 fields by position, so a field added or moved here
    // needs the same change in rows.append below.
    const QList<DbfField> lease{{"CLok", 'N', 3},    {"SEKC", 'C', 5},     {"Rad", 'C', 5},      {"HRC", 'N', 5},
                                {"TypHr", 'C', 3},   {"Pozn", 'C', 20},    {"VojHr", 'L', 1},    {"Pam", 'L', 1},
                                {"PZosn", 'N', 2},   {"ZmlOd", 'D', 8},    {"PrenOd", 'D', 8},   {"PrenNa", 'N', 3},
                                {"DatVyst", 'D', 8}, {"DatSplt", 'D', 8},  {"Sadzba", 'N', 8, 2}, {"UhradSk", 'N', 10, 2},
                                {"UhradEur", 'N', 10, 2}, {"RC1", 'C', 6}, {"RC2", 'C', 4},      {"Priezv", 'C', 20},
                                {"Meno", 'C', 15},   {"TITUL", 'C', 10},   {"SerOP", 'C', 2},    {"CisOP", 'C', 8},
                                {"Bydl", 'C', 25},   {"CisPop", 'N', 5},   {"Filler5", 'C', 5},  {"PSC", 'C', 5},
                                {"Obec", 'C', 20}};
    // Four leases in five open a place of their own and the rest come back to the first places.
    // With 50,000 leases there are 40,000 places; lease 40,000 is again on place 0, now from 2000
    // instead of 1990.
    const int places = leases * 4 / 5;
    QList<DbfRow> rows;
    rows.reserve(leases);
    for (int i = 0; i < leases; ++i) {
        const int place = i < places ? i : i - places;
        const int year = i < places ? 1990 : 2000;
        // SEKC, Rad and HRC are the digits of the place number, so each place has its own key:
        // place 12345 gives section 12, row 3, grave 46. The tenant repeats after 30,000 places,
        // so tenant 0 holds both leases of place 0 and the one of place 30,000.
        rows.append({{QString::number(1 + place % 3), QString::number(place / 1000), QString::number(place / 100 % 10),
                      QString::number(place % 100 + 1), QStringLiteral("D"), QStringLiteral("Pri lipe"), QStringLiteral("F"),
                      QStringLiteral("F"), QStringLiteral("2"), QString::number(year) + QStringLiteral("0101"),
                      QString::number(year) + QStringLiteral("0101"), QStringLiteral("10"), QString(), QString(), QStringLiteral("10.00"),
                      QStringLiteral("0"), QStringLiteral("100.00"), QString::number(400000 + place % 30000),
                      QStringLiteral("1234"), QStringLiteral("Priezvisko%1").arg(place % 30000), QStringLiteral("Ján"),
                      QString(), QStringLiteral("EA"), QStringLiteral("123"), QStringLiteral("Hlavná"), QStringLiteral("5"),
                      QString(), QStringLiteral("90501"), QStringLiteral("Senica")}});
    }
    writeDbf(folder, QStringLiteral("HRDBF"), makeDbf(lease, rows));
    writeDbf(folder, QStringLiteral("HRADBF"), makeDbf(lease, {}));
    // The numbers 1 to 3 are the ones that 1 + place % 3 gives in CLok, so each lease finds its
    // cemetery here.
    writeDbf(folder, QStringLiteral("CINTORIN"),
             makeDbf({{"CISLO", 'N', 3}, {"NAZOV", 'C', 30}, {"ADRESA", 'C', 30}},
                     {{{"1", "Horný", ""}}, {{"2", "Dolný", ""}}, {{"3", "Nový", ""}}}));
    // "D" is the TypHr of every lease above, so one rate row is enough.
    writeDbf(folder, QStringLiteral("SADZBY"),
             makeDbf({{"TYP", 'C', 3}, {"POPIS", 'C', 30}, {"SADZBA", 'C', 10}, {"SADZBAE", 'C', 10}},
                     {{{"D", "Dvojhrob", "300", "10"}}}));
    writeDbf(folder, QStringLiteral("PLDBF"),
             makeDbf({{"CLOK", 'N', 3}, {"SEKC", 'C', 5}, {"RAD", 'C', 5}, {"HRC", 'N', 5}, {"PRENOD", 'D', 8},
                      {"DPLATBY", 'D', 8}, {"CIASTKA", 'N', 10, 2}, {"CVYPIS", 'C', 10}},
                     {}));
    // Both files of deceased share this field list.
    const QList<DbfField> deceased{{"CLok", 'N', 3}, {"SEKC", 'C', 5}, {"Rad", 'C', 5}, {"HRC", 'N', 5},
                                   {"PRIEZV", 'C', 20}, {"MENO", 'C', 15}, {"DATNAR", 'D', 8}, {"YYNAR", 'C', 4}};
    writeDbf(folder, QStringLiteral("ZSNDBF"), makeDbf(deceased, {}));
    writeDbf(folder, QStringLiteral("ZSNADBF"), makeDbf(deceased, {}));
}

} // namespace

// Runs the stages one after another on the same organisation database, so each starts with what
// the earlier ones left in it. The input of each stage is written before its timer starts and is
// not part of its time.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The rates are worked out from these counts, not from what was stored, so the 80,000 and
    // 20,000 given to registerFile must add up to registerRows.
    const int registerRows = 100000;
    const int leases = 50000;
    const int exportRows = 100000;

    QSqlDatabase db = organisation(dir.filePath(QStringLiteral("org.add")), QStringLiteral("bench-org"));
    registerFile(dir.filePath(QStringLiteral("pelmo.add")), 80000, 20000);
    QElapsedTimer t;
    t.start();
    CEOImport::importFromWinRegister(db, dir.filePath(QStringLiteral("pelmo.add")), {}, {});
    // At least 1 ms, so that the divisions by the time below never divide by zero. 100,000 rows in
    // 2,500 ms print as 40000 rows/s.
    const qint64 registerMs = qMax<qint64>(1, t.elapsed());
    say(QStringLiteral("register import: %1 rows in %2 ms, %3 rows/s")
            .arg(registerRows).arg(registerMs).arg(registerRows * 1000LL / registerMs));

    QDir(dir.path()).mkdir(QStringLiteral("dos"));
    writeDosFixture(dir.filePath(QStringLiteral("dos")), leases);
    t.restart();
    CAktualization::convertFolder(db, dir.filePath(QStringLiteral("dos")));
    const qint64 dosMs = qMax<qint64>(1, t.elapsed());
    say(QStringLiteral("DOS conversion: %1 leases in %2 ms, %3 leases/s").arg(leases).arg(dosMs).arg(leases * 1000LL / dosMs));

    // An older Windows export of Zosnuly.
    QList<QStringList> lines;
    lines.reserve(exportRows);
    // IDs count from 1, and HroboveMiestoID runs through 40,000 values, as many as the DOS fixture
    // has places. Dates are day first and Hlbka has a decimal comma.
    for (int i = 1; i <= exportRows; ++i)
        lines << QStringList{QString::number(i), "451212", "1234", QStringLiteral("Priezvisko%1").arg(i), "Ján", "", "01.01.1930",
                             "", "Senica", "90501", "Senica", "Hlavná", "5", "", "02.02.2000", "", "Senica", "05.02.2000", "",
                             "", "1,8", "", QString::number(i % 40000)};
    const QString csv = dir.filePath(QStringLiteral("Zosnuly.csv"));
    // The 23 names stand in the order of the values in each line above.
    CCSV::createCSV(csv, {"ID", "RodCislo1", "RodCislo2", "Priezvisko", "Meno", "Roden", "DatumNarod", "NarodRok", "MiestoNarod",
                          "PSC", "Obec", "Ulica", "SupisneCislo", "OrientacCislo", "DatumUmrtia", "UmrtRok", "MiestoUmrtia",
                          "DatumUlozenia", "UlozenRok", "NebezpChoroba", "Hlbka", "SpecHr", "HroboveMiestoID"},
                    lines);
    // The lines bring their own IDs from 1 up, which rows left by the earlier stages could already
    // hold.
    SqlStatement(QStringLiteral("DELETE FROM Zosnuly")).exec(db);
    t.restart();
    CCSVArchLoader::readArch(db, csv, QStringLiteral("Zosnuly"));
    const qint64 loadMs = qMax<qint64>(1, t.elapsed());
    say(QStringLiteral("older export load (Zosnuly): %1 rows in %2 ms, %3 rows/s")
            .arg(exportRows).arg(loadMs).arg(exportRows * 1000LL / loadMs));

    QProcess shell;
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    t.restart();
    // The shell takes its arguments in order, so the separator is set before the import. The table
    // does not exist in the new file, so .import makes it and takes the column names from the
    // CSV's first line. The time includes starting the process.
    shell.start(QStringLiteral("/usr/bin/sqlite3"),
                {plain, QStringLiteral(".separator ;"), QStringLiteral(".import '") + csv + QStringLiteral("' Zosnuly")});
    // Waits up to ten minutes. When the shell cannot start, waitForFinished() is false and the
    // exit code is not looked at; the benchmark then prints a note and still ends with 0.
    const bool ran = shell.waitForFinished(600000) && shell.exitCode() == 0;
    const qint64 shellMs = qMax<qint64>(1, t.elapsed());
    if (ran)
        say(QStringLiteral("sqlite3 shell .import of the same file: %1 rows in %2 ms, %3 rows/s")
                .arg(exportRows).arg(shellMs).arg(exportRows * 1000LL / shellMs));
    else
        say(QStringLiteral("sqlite3 shell .import did not run: ") + QString::fromUtf8(shell.readAllStandardError()));

    // All rows over all the time, not the mean of two rates, so the slower stage weighs more:
    // 2,000 ms and 3,000 ms give 150,000 rows in 5 s, or 30000.
    say(QStringLiteral("rows-per-s %1").arg((registerRows + leases) * 1000LL / (registerMs + dosMs)));
    return 0;
}
