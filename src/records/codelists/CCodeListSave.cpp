#include "CCodeListSave.h"

#include "CRecordTables.h"
#include "TDMDefault.h"

qint64 CCodeListSave::write(TDMDefault &dm, const QString &table, const OptId &id,
                            const std::function<SqlScript(qint64)> &script)
{
    if (id) {
        dm.adsConnExecute(script(*id));
        return *id;
    }
    const QString tb = CRecordTables::checked(table);
    const qint64 newId = dm.allocateId(tb, false);
    try {
        dm.adsConnExecute(script(newId));
    } catch (...) {
        try {
            // Only the untouched reservation: the triggers leave its ModifyDate empty.
            dm.adsConnExecute(SqlStatement(
                QStringLiteral("DELETE FROM %1 WHERE ID = ? AND ModifyDate IS NULL").arg(tb), {newId}));
        } catch (...) {
            // The start-up clean-up removes a reservation left behind.
        }
        throw;
    }
    return newId;
}
