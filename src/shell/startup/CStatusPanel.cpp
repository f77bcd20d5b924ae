/*
 * Turns a clock reading, two database counts and figures from the caller into display texts,
 * keeping no state of its own. The counts are read either through TDMDefault or, with readCounts,
 * on a connection the caller names; both ways run the same two SQL texts and end in the same
 * formatting overload, so equal counts give equal lines. tickClock also changes something outside:
 * it sets the program-wide clock.
 */
#include "CStatusPanel.h"

#include "CGlobalVar.h"
#include "CService.h"
#include "TDMDefault.h"

QString CStatusPanel::clockText(const QDateTime &time)
{
    return QStringLiteral("Čas: ") + time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString CStatusPanel::tickClock()
{
    // Read once for both uses, so the stored clock and the label cannot fall on different seconds.
    const QDateTime now = QDateTime::currentDateTime();
    CGlobalVar::instance().SetServerTime(now);
    return clockText(now);
}

namespace {
const QString cemeteriesSql = QStringLiteral("select count(*) pocetCintorin from Cintorin");
// A notice belongs to a contract; a row without one is only an open termination window's reservation.
const QString terminationsSql = QStringLiteral("select count(*) pocetVypoved from Vypoved where ZmlID is not null");
} // namespace

QStringList CStatusPanel::informLines(TDMDefault &dm, int contracts, int gravePlaces, int deceased)
{
    auto count = [&dm](const QString &sql) {
        QSqlQuery q = dm.getDataSet(SqlStatement(sql));
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    return informLines(Counts{count(cemeteriesSql), count(terminationsSql)}, contracts, gravePlaces, deceased);
}

CStatusPanel::Counts CStatusPanel::readCounts(const QSqlDatabase &db)
{
    auto count = [&db](const QString &sql) {
        QSqlQuery q = SqlStatement(sql).exec(db);
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    return {count(cemeteriesSql), count(terminationsSql)};
}

QStringList CStatusPanel::informLines(const Counts &counts, int contracts, int gravePlaces, int deceased)
{
    // Zero is a real count and is shown as "0"; a negative one, such as the -1 a fresh Counts
    // starts with, leaves the label without a number.
    auto number = [](qint64 n) { return n < 0 ? QString() : QString::number(n); };
    return {
        QStringLiteral("Evidované cintoríny:         ") + number(counts.cemeteries),
        QStringLiteral("Evidované zmluvy:             ") + number(contracts),
        QStringLiteral("Evidované výpovede:          ") + number(counts.terminations),
        QStringLiteral("Obsadené hrobové miesta:     ") + number(gravePlaces),
        QStringLiteral("Počet evidovaných zomrelých: ") + number(deceased),
    };
}

QStringList CStatusPanel::applicationLines()
{
    return CService::VersionInformation({2, 3, 5, 7, 8});
}
