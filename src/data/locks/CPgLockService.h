#pragma once

#include "CKeptStatement.h"
#include "CLockService.h"

#include <QSqlQuery>

// Locks of a PostgreSQL database: session advisory locks keyed by (table number, ID). The server drops
// them when the session ends, also when the client is killed. A session may take an advisory lock it
// already holds, so tests read pg_locks, which shows this session's locks as well as the others'.
class CPgLockService : public CLockService {
public:
    explicit CPgLockService(const QSqlDatabase &db);

    bool tryLock(int table, qint64 id) override;
    void unlock(int table, qint64 id) override;
    // In one statement: a window that closes lets go of a lock for every row it reserved.
    void unlock(const QList<QPair<int, qint64>> &locks) override;
    bool isLocked(int table, qint64 id) override;
    // The key (0, 0) held exclusively; record locks hold it shared for as long as they are being taken.
    bool tryLockDatabase() override;
    void unlockDatabase() override;
    // The organisation's share is the key (0, 1) held shared by the session; sole use holds it exclusively
    // too, which the server grants while no other session holds it.
    bool tryUseAlone() override;
    void endUseAlone() override;

private:
    QVariant scalar(CKeptStatement &statement, int table, qint64 id);
    QVariant scalarOf(const QString &sql);
    CKeptStatement m_lock;
    CKeptStatement m_unlock;
    CKeptStatement m_unlockMany;
    CKeptStatement m_probe;
    QSqlDatabase m_db;
};
