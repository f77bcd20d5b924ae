/*
 * Copies in two nested passes: the contract's place IDs are collected first, then each place gets
 * a newly allocated row filled from its original, and the deceased found under that original are
 * treated the same way. Only IDs pass through the program; the two column lists decide what a copy
 * carries over. Nothing is caught here, so any failure leaves through copyInTransaction to the
 * owner of the transaction.
 */
#include "CInsertHrobZosnPriVypoved.h"

#include "CIdAllocator.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QList>
#include <QSqlQuery>
#include <QStringList>

namespace {

// ZmluvaID is left out because a copy must not belong to the ended contract; with it, the copies
// would be found among that contract's places again.
const QStringList kPlaceColumns{
    QStringLiteral("CintorinCislo"), QStringLiteral("HrobSekcia"), QStringLiteral("HrobRad"),
    QStringLiteral("HrobCislo"),     QStringLiteral("HrobTyp"),    QStringLiteral("Poznamka"),
    QStringLiteral("VojnovyHrob"),   QStringLiteral("Pamiatka"),   QStringLiteral("PocetPochov"),
    QStringLiteral("hrobPicture")};

// HroboveMiestoID is missing because it must name the new place, not the old one;
// copyInTransaction sets it through extraSet.
const QStringList kDeceasedColumns{
    QStringLiteral("RodCislo1"),     QStringLiteral("RodCislo2"),    QStringLiteral("Priezvisko"),
    QStringLiteral("Meno"),          QStringLiteral("Roden"),        QStringLiteral("DatumNarod"),
    QStringLiteral("NarodRok"),      QStringLiteral("MiestoNarod"),  QStringLiteral("PSC"),
    QStringLiteral("Obec"),          QStringLiteral("Ulica"),        QStringLiteral("SupisneCislo"),
    QStringLiteral("OrientacCislo"), QStringLiteral("DatumUmrtia"),  QStringLiteral("UmrtRok"),
    QStringLiteral("MiestoUmrtia"),  QStringLiteral("DatumUlozenia"), QStringLiteral("UlozenRok"),
    QStringLiteral("NebezpChoroba"), QStringLiteral("Hlbka"),        QStringLiteral("SpecHr")};

// Reads the whole result before returning, so the callers' loops do not run over an open query
// while they add rows to the same table.
QList<qint64> idsOf(TDMDefault &dm, const SqlStatement &st)
{
    QList<qint64> ids;
    QSqlQuery q = dm.execInTransaction(st);
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// The new row (an ID-only reservation made in this transaction) takes the columns of the source row,
// copied inside the database so pictures and dates keep their stored form.
SqlStatement copyRow(const QString &table, const QStringList &columns, qint64 source, qint64 target,
                     const QString &extraSet = {}, const QVariantList &extraValues = {})
{
    const QString list = columns.join(QStringLiteral(", "));
    // The values follow the placeholders by position: source, extras, target. Copying person 7
    // into row 12 on place 40 binds 7, 40, 12.
    QVariantList values{source};
    values += extraValues;
    values << target;
    return SqlStatement(QStringLiteral("UPDATE %1 SET (%2) = (SELECT %2 FROM %1 WHERE ID = ?)%3 WHERE ID = ?")
                            .arg(table, list, extraSet),
                        values);
}

} // namespace

QList<qint64> CInsertHrobZosnPriVypoved::copyInTransaction(TDMDefault &dm, qint64 zmluvaId)
{
    const QSqlDatabase db = dm.getAdsConnection();
    const QString places = QStringLiteral("HroboveMiesta");
    const QString deceased = QStringLiteral("Zosnuly");
    QList<qint64> copies;
    const QList<qint64> originals =
        idsOf(dm, SqlStatement(QStringLiteral("SELECT ID FROM HroboveMiesta WHERE ZmluvaID = ? ORDER BY ID"), {zmluvaId}));
    for (const qint64 place : originals) {
        // The row must exist before copyRow runs, because an UPDATE fills only a row that is
        // already there.
        const qint64 copy = CIdAllocator::allocateInOpenTransaction(db, places);
        dm.execInTransaction(copyRow(places, kPlaceColumns, place, copy));
        const QList<qint64> buried =
            idsOf(dm, SqlStatement(QStringLiteral("SELECT ID FROM Zosnuly WHERE HroboveMiestoID = ? ORDER BY ID"), {place}));
        for (const qint64 person : buried) {
            const qint64 personCopy = CIdAllocator::allocateInOpenTransaction(db, deceased);
            dm.execInTransaction(copyRow(deceased, kDeceasedColumns, person, personCopy,
                                         QStringLiteral(", HroboveMiestoID = ?"), {copy}));
        }
        copies << copy;
    }
    return copies;
}
