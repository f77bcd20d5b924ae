/*
 * Picks the lock implementation by the connection's SQL dialect and holds the key check and
 * refusal for implementations to share.
 */
#include "CLockService.h"

#include "CKolvaryException.h"
#include "CPgLockService.h"
#include "CSqlDialect.h"
#include "CSqliteLockService.h"

#include <limits>

std::unique_ptr<CLockService> CLockService::create(const QSqlDatabase &db)
{
    if (CSqlDialect::of(db).isPostgres())
        return std::make_unique<CPgLockService>(db);
    return std::make_unique<CSqliteLockService>(db.databaseName());
}

void CLockService::checkKey(int table, qint64 id)
{
    // 2147483647 passes, 2147483648 throws: the PostgreSQL service narrows the ID to qint32, which
    // would turn it into another key.
    if (table <= 0 || id <= 0 || id > std::numeric_limits<qint32>::max())
        throw CKolvaryException(QStringLiteral("Neplatný kľúč zámku: tabuľka %1, ID %2").arg(table).arg(id));
}

// Thrown while a service is being constructed, it leaves create() without a service to return.
void CLockService::throwInSoleUse(const QString &where)
{
    throw CKolvaryException(QStringLiteral("Databázu %1 má práve pre seba iný program (aktualizácia databáz programom Vestrel). "
                                           "Skúste to znova, keď skončí.")
                                .arg(where));
}
