// The tenant picker on a large town (SQLite), 100,000 people:
//   PickerBench [town.add]   (without a file the large town is generated first with GenerateLargeTown)
// The town's 60,000 tenants are joined by 40,000 residents of the register (added to the file once). Measures
// the picker's opening (its first screens read and counted, the first screen read), the rest of its copy
// made in steps (all of them, and the longest), the change to both sources, a change of sort, a search and
// a filter; then, on a line of its own, the opening at a name (as the payment windows open it). Last line:
//   picker/people <n> open-ms <ms> first-screen-ms <ms> rest-ms <ms> longest-step-ms <ms> all-sources-ms <ms>
//   sort-ms <ms> search-ms <ms> filter-ms <ms>

#include "BenchDatabase.h"
#include "CDbFunctions.h"
#include "CSqlDialect.h"
#include "CTenantPickerList.h"
#include "SqlStatement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

constexpr int kResidents = 40000;
constexpr int kScreenRows = 40;

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

qint64 count(QSqlDatabase db, const char *sql)
{
    QSqlQuery q = SqlStatement(QString::fromLatin1(sql)).exec(db);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Residents with plausible names and birth numbers; every fiftieth has the birth number of a deceased.
void addResidents(QSqlDatabase db)
{
    const char *const names[] = {"Ján", "Peter", "Mária", "Anna", "Zuzana", "Štefan", "Ľubomír", "Oľga", "Jozef", "Eva"};
    const char *const surnames[] = {"Horváth", "Kováč", "Novák", "Šťastný", "Čierny", "Ďurica", "Žiak", "Kráľ", "Tóth", "Malý"};
    std::mt19937_64 rng(7);
    SqlStatement(QStringLiteral("BEGIN")).exec(db);
    const SqlStatement insert(QStringLiteral("INSERT INTO tbEOObyvatelia (RodCislo1, RodCislo2, Meno, Priezvisko, Obec, Ulica, "
                                             "SupisneCislo, PSC) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                              {0, 0, 0, 0, 0, 0, 0, 0});
    QSqlQuery q = insert.prepare(db);
    QSqlQuery dead = SqlStatement(QStringLiteral("SELECT RodCislo1, RodCislo2 FROM Zosnuly WHERE RodCislo1 IS NOT NULL "
                                                 "AND RodCislo2 IS NOT NULL LIMIT 1000")).exec(db, false);
    QList<QPair<QString, QString>> deceased;
    while (dead.next())
        deceased << qMakePair(dead.value(0).toString(), dead.value(1).toString());
    for (int i = 0; i < kResidents; ++i) {
        QString rc1 = QStringLiteral("%1").arg(qint64(rng() % 999999), 6, 10, QLatin1Char('0'));
        QString rc2 = QStringLiteral("%1").arg(qint64(rng() % 9999), 4, 10, QLatin1Char('0'));
        if (i % 50 == 0 && !deceased.isEmpty()) {
            rc1 = deceased.at(i / 50 % deceased.size()).first;
            rc2 = deceased.at(i / 50 % deceased.size()).second;
        }
        q.bindValue(0, rc1);
        q.bindValue(1, rc2);
        q.bindValue(2, QString::fromUtf8(names[rng() % 10]));
        q.bindValue(3, QString::fromUtf8(surnames[rng() % 10]));
        q.bindValue(4, QStringLiteral("Obec %1").arg(rng() % 300));
        q.bindValue(5, QStringLiteral("Ulica %1").arg(rng() % 80));
        q.bindValue(6, qint64(rng() % 3000 + 1));
        q.bindValue(7, QStringLiteral("%1").arg(qint64(rng() % 99999), 5, 10, QLatin1Char('0')));
        if (!q.exec())
            throw std::runtime_error("resident insert failed");
    }
    SqlStatement(QStringLiteral("COMMIT")).exec(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    const QString generator = QCoreApplication::applicationDirPath() + QStringLiteral("/GenerateLargeTown");
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("town.add"));
    try {
        if (!QFileInfo::exists(file)) {
            std::printf("generating the large town ...\n");
            if (QProcess::execute(generator, {file}) != 0)
                throw std::runtime_error("GenerateLargeTown failed");
        }
        QSqlDatabase db = openBenchDatabase(file, QStringLiteral("picker"), Settings::Program);
        if (count(db, "SELECT COUNT(*) FROM tbEOObyvatelia") == 0)
            addResidents(db);
        const qint64 people = count(db, "SELECT COUNT(*) FROM Najomnik") + count(db, "SELECT COUNT(*) FROM tbEOObyvatelia");
        std::printf("people: %lld\n", people);

        double open = 0, screen = 0, rest = 0, longest = 0, all = 0, sort = 0, search = 0, filter = 0;
        for (int round = 0; round < 2; ++round) { // the first round warms the caches; the second is reported
            CTenantPickerList list(db);
            QElapsedTimer t;
            t.start();
            list.start();
            list.rowCount();
            open = ms(t);
            t.restart();
            const int rows = list.rowCount();
            list.rows(std::max(0, rows - kScreenRows), kScreenRows); // the window opens on the last row
            screen = ms(t);
            t.restart();
            longest = 0;
            for (bool done = false; !done;) { // the steps the window runs between its events
                QElapsedTimer s;
                s.start();
                done = list.step();
                longest = std::max(longest, ms(s));
            }
            rest = ms(t);
            t.restart();
            list.setSource(CTenantPickerList::Source::All);
            const int allRows = list.rowCount();
            list.rows(0, kScreenRows);
            all = ms(t);
            t.restart();
            list.sortBy(6); // Obec
            list.rowCount();
            list.rows(0, kScreenRows);
            sort = ms(t);
            list.sortBy(0);
            t.restart();
            const int at = list.locate(QStringLiteral("Ján"));
            list.rows(std::max(0, at), kScreenRows);
            search = ms(t);
            t.restart();
            list.setFilterText(QStringLiteral("Ľub"));
            const int filtered = list.rowCount();
            list.rows(0, kScreenRows);
            filter = ms(t);
            if (round == 1)
                std::printf("tenants %d, both sources %d, found at %d, filtered %d\n", rows, allRows, at, filtered);
        }
        {
            // Opened at a payer's name, as the payment windows open it: the copy is completed first.
            CTenantPickerList list(db);
            QElapsedTimer t;
            t.start();
            list.start();
            const int at = list.locateName(QStringLiteral("Ján"));
            list.rows(std::max(0, at), kScreenRows);
            std::printf("opened at a name (found at %d): %.1f ms\n", at, ms(t));
        }
        std::printf("picker/people %lld open-ms %.1f first-screen-ms %.1f rest-ms %.1f longest-step-ms %.1f all-sources-ms %.1f "
                    "sort-ms %.1f search-ms %.1f filter-ms %.1f\n",
                    people, open, screen, rest, longest, all, sort, search, filter);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
