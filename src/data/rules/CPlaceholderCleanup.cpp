/*
 * Removes reservation rows that hold no data from the tables it is given. For each target it turns
 * the catalogue's DELETE into a SELECT of IDs, drops the IDs that are locked, and adds one delete
 * per remaining ID to a script shared by all targets. The script runs once at the end, so a
 * failure while collecting leaves the tables untouched.
 */
#include "CPlaceholderCleanup.h"

#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "TDMDefault.h"

namespace {

const QString kDeleteFrom = QStringLiteral("DELETE FROM ");

} // namespace

QList<CPlaceholderCleanup::Target> CPlaceholderCleanup::startupTargets()
{
    return {
        {QStringLiteral("Cintorin"), CSQLCommand::deleteFromCintorinEmpthyRow()},
        {QStringLiteral("TypHrobov"), CSQLCommand::deleteFromTypHrobovEmpthyRow()},
        {QStringLiteral("Zmluva"), CSQLCommand::deleteFromZmluvaEmpthyRow()},
        {QStringLiteral("Zosnuly"), CSQLCommand::deleteFromZosnulyEmpthyRow()},
        {QStringLiteral("HroboveMiesta"), CSQLCommand::deleteFromHroboveMiestaEmpthyRow()},
        {QStringLiteral("Lehota"), CSQLCommand::deleteFromLehotaEmpthyRow()},
        {QStringLiteral("Najomnik"), CSQLCommand::deleteFromNajomnikEmpthyRow()},
        {QStringLiteral("PlatobneUdaje"), CSQLCommand::deleteFromPlatobneUdajeEmpthyRow()},
        {QStringLiteral("Vypoved"), CSQLCommand::deleteFromVypovedEmpthyRow()},
    };
}

int CPlaceholderCleanup::clearEmptyRows(TDMDefault &dm, const QList<Target> &targets)
{
    try {
        SqlScript script;
        for (const Target &t : targets) {
            // The catalogue's delete names the reservation rows; the same condition selects them, and
            // each free one is deleted by ID with the condition repeated, so a row filled meanwhile stays.
            const SqlStatement &del = t.deleteEmptyRows;
            // The SELECT below is made by cutting this prefix off by length, so a statement that
            // starts differently would yield broken SQL. "DELETE FROM Lehota WHERE x" becomes
            // "SELECT ID FROM Lehota WHERE x".
            if (!del.sql.startsWith(kDeleteFrom, Qt::CaseInsensitive))
                throw CKolvaryException(QStringLiteral("Nie je príkaz DELETE: ") + del.sql);
            QList<qint64> candidates;
            {
                // The inner block destroys the query before the lock checks start.
                QSqlQuery q = dm.getDataSet(
                    SqlStatement(QStringLiteral("SELECT ID FROM ") + del.sql.mid(kDeleteFrom.size()), del.values));
                while (q.next())
                    candidates << q.value(0).toLongLong();
            }
            for (qint64 id : std::as_const(candidates)) {
                if (dm.isLockedRecord(id, t.table))
                    continue;
                QVariantList values = del.values;
                values << id;
                // Appending with AND requires the catalogue's statement to end in a WHERE
                // condition, and the ID must come last in the values to match its placeholder.
                script << SqlStatement(del.sql + QStringLiteral(" AND ID = ?"), values);
            }
        }
        if (!script.isEmpty())
            dm.adsConnExecute(script);
        return int(script.size());
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("CPlaceholderCleanup.clearEmptyRows"));
    }
}
