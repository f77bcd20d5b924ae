#include "CListActionLocks.h"

#include "CErrorText.h"
#include "TDMDefault.h"

CListActionLocks::~CListActionLocks()
{
    release();
}

CEditCheck CListActionLocks::lock(qint64 id, const QString &table, const QString &prefix)
{
    if (!m_dm.lockRecords(id, table))
        return CEditCheck::fail(prefix + CErrorText::instance().getErrorMsg(53), QStringLiteral("53"), -1);
    m_held.append({id, table});
    return CEditCheck::ok();
}

void CListActionLocks::release()
{
    // Only this scope's listings go: emptying the whole lock list would strand a lock another window of
    // this connection still holds. A failed connection has lost its locks anyway.
    for (auto it = m_held.crbegin(); it != m_held.crend(); ++it) {
        try {
            m_dm.unlockRecords(it->first, it->second);
        } catch (...) {
        }
    }
    m_held.clear();
}
