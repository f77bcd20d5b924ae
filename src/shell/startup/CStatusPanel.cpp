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
    const QDateTime now = QDateTime::currentDateTime();
    CGlobalVar::instance().SetServerTime(now);
    return clockText(now);
}

QStringList CStatusPanel::informLines(TDMDefault &dm, int contracts, int gravePlaces, int deceased)
{
    auto count = [&dm](const QString &sql) {
        QSqlQuery q = dm.getDataSet(SqlStatement(sql));
        return q.next() ? QString::number(q.value(0).toLongLong()) : QStringLiteral("0");
    };
    auto listCount = [](int n) { return n < 0 ? QString() : QString::number(n); };
    return {
        QStringLiteral("Evidované cintoríny:         ") + count(QStringLiteral("select count(*) pocetCintorin from Cintorin")),
        QStringLiteral("Evidované zmluvy:             ") + listCount(contracts),
        // A notice belongs to a contract; a row without one is only an open termination window's reservation.
        QStringLiteral("Evidované výpovede:          ")
            + count(QStringLiteral("select count(*) pocetVypoved from Vypoved where ZmlID is not null")),
        QStringLiteral("Obsadené hrobové miesta:     ") + listCount(gravePlaces),
        QStringLiteral("Počet evidovaných zomrelých: ") + listCount(deceased),
    };
}

QStringList CStatusPanel::applicationLines()
{
    return CService::VersionInformation({2, 3, 5, 7, 8});
}
