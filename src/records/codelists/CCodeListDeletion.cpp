/*
 * Decides whether a code-list entry may go and prepares the statements that remove it. The public
 * functions supply the key, the lookups and the table name; check and plan do the shared work.
 * Nothing is deleted here: plan reads the dependent IDs at once and returns a script to be
 * executed later, so rows added after planning are not in it. plan does not call check, so the
 * caller has to ask for the refusals itself.
 */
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
    // Asked after the places count, so an entry that is both used and locked is refused with 60.
    if (dm.isLockedRecord(id, table))
        return CEditCheck::fail(CErrorText::instance().getErrorMsg(53) + QStringLiteral(" - ") +
                                    CUsersConsolWindowText::getText(11),
                                QStringLiteral("53"), -1);
    return CEditCheck::ok();
}

CEditCheck CCodeListDeletion::checkCintorin(TDMDefault &dm, qint64 id, qint64 cislo)
{
    // Grave places refer to a cemetery by its number, while the lock is looked up by the row's ID,
    // so both are needed.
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

SqlScript CCodeListDeletion::plan(TDMDefault &dm, const QList<SqlStatement> &lookups, const QString &table, qint64 id)
{
    // Paired by position with lookups, so both lists must keep the same order and length; a swap
    // would delete the IDs of one table from another.
    static const QStringList dependants{QStringLiteral("PlatobneUdaje"), QStringLiteral("Lehota"),
                                        QStringLiteral("Zosnuly"),       QStringLiteral("Vypoved"),
                                        QStringLiteral("Zmluva"),        QStringLiteral("HroboveMiesta")};
    SqlScript s;
    for (int i = 0; i < dependants.size(); ++i) {
        // One statement for each ID found: a first lookup returning 4 and 9 adds two deletes from
        // PlatobneUdaje.
        QSqlQuery q = dm.getDataSet(lookups.at(i));
        while (q.next())
            s << SqlStatement(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(dependants.at(i)),
                              {q.value(0).toLongLong()});
    }
    // By the row's ID: the row the user chose, also when its number is empty.
    s << SqlStatement(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {id});
    return s;
}

SqlScript CCodeListDeletion::planCintorin(TDMDefault &dm, qint64 id, qint64 cislo)
{
    return plan(dm,
                {CSQLCommand::selectPlatobneudajeIDByCintorinCislo(cislo), CSQLCommand::selectLehotaIDByCintorinCislo(cislo),
                 CSQLCommand::selectZosnulyIDByCintorinCislo(cislo), CSQLCommand::selectVypovedIDByCintorinCislo(cislo),
                 CSQLCommand::selectZmluvaIDByCintorinCislo(cislo),
                 CSQLCommand::selectHroboveMiestoIDByCintorinCislo(cislo)},
                QStringLiteral("Cintorin"), id);
}

SqlScript CCodeListDeletion::planTypHrobov(TDMDefault &dm, qint64 id, const QString &typ)
{
    return plan(dm,
                {CSQLCommand::selectPlatobneudajeIDByHrobTyp(typ), CSQLCommand::selectLehotaIDByHrobTyp(typ),
                 CSQLCommand::selectZosnulyIDByHrobTyp(typ), CSQLCommand::selectVypovedIDByHrobTyp(typ),
                 CSQLCommand::selectZmluvaIDByHrobTyp(typ), CSQLCommand::selectHroboveMiestoIDByHrobTyp(typ)},
                QStringLiteral("TypHrobov"), id);
}
