#include "CCodeListDeletion.h"

#include "CErrorText.h"
#include "CSQLCommand.h"
#include "CUsersConsolWindowText.h"
#include "TDMDefault.h"

CEditCheck CCodeListDeletion::check(TDMDefault &dm, const SqlStatement &placesCount, qint64 id, const QString &table)
{
    QSqlQuery q = dm.getDataSet(placesCount);
    bool numeric = false;
    const qint64 places = q.next() ? q.value(0).toLongLong(&numeric) : 0;
    if ((numeric ? places : -1) > 0)
        return CEditCheck::fail(CErrorText::instance().getErrorMsg(60), QStringLiteral("60"), -1);
    if (dm.isLockedRecord(id, table))
        return CEditCheck::fail(CErrorText::instance().getErrorMsg(53) + QStringLiteral(" - ") +
                                    CUsersConsolWindowText::getText(11),
                                QStringLiteral("53"), -1);
    return CEditCheck::ok();
}

CEditCheck CCodeListDeletion::checkCintorin(TDMDefault &dm, qint64 id, qint64 cislo)
{
    return check(dm,
                 SqlStatement(QStringLiteral("SELECT COUNT(ID) AS cnHrobM FROM HroboveMiesta WHERE CintorinCislo = ?"),
                              {cislo}),
                 id, QStringLiteral("Cintorin"));
}

CEditCheck CCodeListDeletion::checkTypHrobov(TDMDefault &dm, qint64 id, const QString &typ)
{
    return check(dm,
                 SqlStatement(QStringLiteral("SELECT COUNT(ID) AS cnHrobM FROM HroboveMiesta WHERE HrobTyp = ?"), {typ}),
                 id, QStringLiteral("TypHrobov"));
}

void CCodeListDeletion::addDeletes(TDMDefault &dm, SqlScript &script, const QString &table, const SqlStatement &lookup)
{
    QSqlQuery q = dm.getDataSet(lookup);
    while (q.next())
        script << SqlStatement(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {q.value(0).toLongLong()});
}

SqlScript CCodeListDeletion::planCintorin(TDMDefault &dm, qint64 id, qint64 cislo)
{
    SqlScript s;
    addDeletes(dm, s, QStringLiteral("PlatobneUdaje"), CSQLCommand::selectPlatobneudajeIDByCintorinCislo(cislo));
    addDeletes(dm, s, QStringLiteral("Lehota"), CSQLCommand::selectLehotaIDByCintorinCislo(cislo));
    addDeletes(dm, s, QStringLiteral("Zosnuly"), CSQLCommand::selectZosnulyIDByCintorinCislo(cislo));
    addDeletes(dm, s, QStringLiteral("Vypoved"), CSQLCommand::selectVypovedIDByCintorinCislo(cislo));
    addDeletes(dm, s, QStringLiteral("Zmluva"), CSQLCommand::selectZmluvaIDByCintorinCislo(cislo));
    addDeletes(dm, s, QStringLiteral("HroboveMiesta"), CSQLCommand::selectHroboveMiestoIDByCintorinCislo(cislo));
    // By the row's ID: the row the user chose, also when its number is empty.
    s << SqlStatement(QStringLiteral("DELETE FROM Cintorin WHERE ID = ?"), {id});
    return s;
}

SqlScript CCodeListDeletion::planTypHrobov(TDMDefault &dm, qint64 id, const QString &typ)
{
    SqlScript s;
    addDeletes(dm, s, QStringLiteral("PlatobneUdaje"), CSQLCommand::selectPlatobneudajeIDByHrobTyp(typ));
    addDeletes(dm, s, QStringLiteral("Lehota"), CSQLCommand::selectLehotaIDByHrobTyp(typ));
    addDeletes(dm, s, QStringLiteral("Zosnuly"), CSQLCommand::selectZosnulyIDByHrobTyp(typ));
    addDeletes(dm, s, QStringLiteral("Vypoved"), CSQLCommand::selectVypovedIDByHrobTyp(typ));
    addDeletes(dm, s, QStringLiteral("Zmluva"), CSQLCommand::selectZmluvaIDByHrobTyp(typ));
    addDeletes(dm, s, QStringLiteral("HroboveMiesta"), CSQLCommand::selectHroboveMiestoIDByHrobTyp(typ));
    s << SqlStatement(QStringLiteral("DELETE FROM TypHrobov WHERE ID = ?"), {id});
    return s;
}
