#include "CDatabaseLock.h"

#include "CRefusal.h"

CDatabaseLock::CDatabaseLock(const QSqlDatabase &db) : m_locks(CLockService::create(db))
{
    if (!m_locks->tryLockDatabase())
        throw CRefusal(53);
}

CDatabaseLock::~CDatabaseLock()
{
    try {
        m_locks->unlockDatabase();
    } catch (const std::exception &) {
        // A connection that broke has dropped the lock with it.
    }
}
