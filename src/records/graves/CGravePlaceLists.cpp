/*
 * Reads the cemeteries and the grave types, one query each, into lists in ID order. The order
 * matters beyond display, because CGravePlaceSession::take presets a blank place with the first
 * entry of each list; an empty table gives an empty list and no preset.
 */
#include "CGravePlaceLists.h"

#include "SqlStatement.h"
#include "TDMDefault.h"

QList<CGravePlaceLists::Cintorin> CGravePlaceLists::cemeteries(TDMDefault &dm)
{
    QList<Cintorin> out;
    QSqlQuery q = dm.getDataSet(SqlStatement(QStringLiteral("SELECT Cislo, Nazov, Adresa FROM Cintorin ORDER BY ID")));
    while (q.next())
        out << Cintorin{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

QList<CGravePlaceLists::TypHrobu> CGravePlaceLists::types(TDMDefault &dm)
{
    QList<TypHrobu> out;
    QSqlQuery q = dm.getDataSet(SqlStatement(QStringLiteral("SELECT Typ, Popis FROM TypHrobov ORDER BY ID")));
    while (q.next())
        out << TypHrobu{q.value(0).toString(), q.value(1).toString()};
    return out;
}
