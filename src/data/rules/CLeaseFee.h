#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The fee of a lease period as it is filled in: the rates of the contract's grave places read from
// the grave-type code lists, summed in the period's currency. The arithmetic is CMoneyRules'; this
// class reads the rates. No window; main thread's connection or a worker's own.
class CLeaseFee {
public:
    // The rate of a grave type for a period starting on prenajateOd: the newest dated rate valid on
    // that day, else the type's oldest rate; the column of the period's currency (issue date); 0 when
    // the type has no rate or the issue date is empty. Throws CKolvaryException on a database failure.
    static double sadzbaTypu(const QSqlDatabase &db, const QString &typ, const QDate &prenajateOd, const QDate &vystaveni);
    // The yearly rate of a period: the rates of the given grave types (one per place) added up.
    static double pracovnaSadzba(const QSqlDatabase &db, const QStringList &typy, const QDate &prenajateOd,
                                 const QDate &vystaveni);
    // The grave types of the places of a contract in a working table of places (one per place).
    static QStringList typyMiestZmluvy(const QSqlDatabase &db, const QString &placesTable, const QVariant &zmluvaId);

    // Recomputation of the contract editor after its grave places changed: only the contract's working
    // period with the highest ID is recomputed, from the rates kept on the grave types themselves (not
    // the dated rates). Writes PracovnaSadzb and Predpis into that working row and returns them; nothing
    // when lehotaId is not that period. Throws on a length that is not a whole number.
    struct Prepocet {
        double pracovnaSadzb = 0;
        double predpis = 0;
    };
    static std::optional<Prepocet> prepocitajPoZmeneMiest(const QSqlDatabase &db, const QString &obdobieTable,
                                                           const QString &placesTable, const QVariant &zmluvaId,
                                                           const QVariant &lehotaId, bool isJednorazovyPopl);
};
