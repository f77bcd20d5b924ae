/*
 * Reads grave-type rates from the database and turns them into the fee of a lease period. For a
 * new period, pracovnaSadzba adds up sadzbaTypu over a list of types, where each lookup tries the
 * dated rates first and then the type's default rate. After a change of places,
 * prepocitajPoZmeneMiest takes the types from typyMiestZmluvy, reads their rates directly from
 * TypHrobov and writes both totals into the working period. In both paths the issue date picks the
 * crown or euro column, and a type without a rate adds 0.
 */
#include "CLeaseFee.h"

#include "CKolvaryException.h"
#include "CMoneyRules.h"
#include "CSqlCodeLists.h"
#include "CWorkingCopies.h"
#include "CWorkingTable.h"
#include "SqlStatement.h"

#include <QSqlQuery>

namespace {

double rateOf(const QSqlQuery &q, const QDate &vystaveni)
{
    const double skk = q.value(QStringLiteral("SadzbaSKK")).toString().trimmed().toDouble();
    const double eur = q.value(QStringLiteral("SadzbaEUR")).toString().trimmed().toDouble();
    return CMoneyRules::sadzbaPodlaMeny(vystaveni, skk, eur);
}

} // namespace

double CLeaseFee::sadzbaTypu(const QSqlDatabase &db, const QString &typ, const QDate &prenajateOd, const QDate &vystaveni)
{
    if (!vystaveni.isValid() || !prenajateOd.isValid())
        return 0.0;
    // The two dates have different jobs: the lease start selects the dated rate, while the issue
    // date is used afterwards in rateOf to choose the currency.
    QSqlQuery q = CSqlCodeLists::getTypHrobovSadzSadzbaByOldestDatumFromDatumVystavenia(typ, prenajateOd).exec(db);
    if (q.next())
        return rateOf(q, vystaveni);
    // Reached only when no dated rate came back; a dated row whose rate is 0 is taken as the
    // result and does not lead here.
    q = CSqlCodeLists::getTypHrobovDefSadzbaBy(typ).exec(db);
    return q.next() ? rateOf(q, vystaveni) : 0.0;
}

double CLeaseFee::pracovnaSadzba(const QSqlDatabase &db, const QStringList &typy, const QDate &prenajateOd,
                                 const QDate &vystaveni)
{
    double sum = 0.0;
    for (const QString &typ : typy)
        sum += sadzbaTypu(db, typ, prenajateOd, vystaveni);
    return sum;
}

QStringList CLeaseFee::typyMiestZmluvy(const QSqlDatabase &db, const QString &placesTable, const QVariant &zmluvaId)
{
    // A table name cannot be a bound parameter, so it goes through checkedName, while the contract
    // ID is bound. Repeated types are kept: two places of one type give that type twice and are
    // charged twice.
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT HrobTyp FROM %1 WHERE ZmluvaID = ? ORDER BY %2")
                                   .arg(CWorkingTable::checkedName(placesTable), CWorkingTable::rowKeyName()),
                               {zmluvaId})
                      .exec(db);
    QStringList typy;
    while (q.next())
        typy << q.value(0).toString();
    return typy;
}

std::optional<CLeaseFee::Prepocet> CLeaseFee::prepocitajPoZmeneMiest(const QSqlDatabase &db, const QString &obdobieTable,
                                                                      const QString &placesTable, const QVariant &zmluvaId,
                                                                      const QVariant &lehotaId, bool isJednorazovyPopl)
{
    const QString obdobie = CWorkingTable::checkedName(obdobieTable);
    // MAX over no rows still returns one row holding NULL, hence the isNull test beside next().
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT MAX(ID) FROM %1 WHERE ZmluvaID = ?").arg(obdobie), {zmluvaId}).exec(db);
    if (!q.next() || q.value(0).isNull() || q.value(0).toLongLong() != lehotaId.toLongLong())
        return std::nullopt;
    q = SqlStatement(QStringLiteral("SELECT Vystaveni, PoplatokNaRok FROM %1 WHERE ZmluvaID = ? AND ID = ?").arg(obdobie),
                     {zmluvaId, lehotaId})
            .exec(db);
    if (!q.next())
        return std::nullopt;
    const QDate vystaveni = q.value(0).toDate();
    bool whole = false;
    const int years = q.value(1).toString().trimmed().toInt(&whole);
    // A one-off fee does not use the number of years, so an unreadable length is tolerated there
    // and rejected only for yearly fees.
    if (!whole && !isJednorazovyPopl)
        throw CKolvaryException(QStringLiteral("'%1' is not a valid integer value").arg(q.value(1).toString()),
                                QStringLiteral("EConvertError"));
    const QString column = CMoneyRules::isSkkPeriod(vystaveni) ? QStringLiteral("SadzbaSKK") : QStringLiteral("SadzbaEUR");
    Prepocet p;
    for (const QString &typ : typyMiestZmluvy(db, placesTable, zmluvaId)) {
        QSqlQuery r = SqlStatement(QStringLiteral("SELECT %1 FROM TypHrobov WHERE Typ = ?").arg(column), {typ}).exec(db);
        const double rate = r.next() ? r.value(0).toString().trimmed().toDouble() : 0.0;
        p.pracovnaSadzb += rate;
        // Rates of 10 and 15 over 10 years give PracovnaSadzb 25 and Predpis 250; as a one-off fee
        // both are 25.
        p.predpis += rate * (isJednorazovyPopl ? 1.0 : double(years));
    }
    SqlStatement(QStringLiteral("UPDATE %1 SET PracovnaSadzb = ?, Predpis = ? WHERE ID = ?").arg(obdobie),
                 {p.pracovnaSadzb, p.predpis, lehotaId})
        .exec(db);
    CWorkingCopies::refresh(db, obdobie);
    return p;
}
