#pragma once

#include "CLockService.h"

#include <QSqlDatabase>
#include <memory>

// The database lock (CLockService::tryLockDatabase) for the length of a scope, for work that replaces
// the organisation's rows wholesale on db: taken by a lock service of its own on db, so no other
// connection can lock a record meanwhile. When any connection holds a record lock, a clerk is editing
// a row the work would replace: the constructor raises CRefusal with message 53 and nothing is locked.
class CDatabaseLock {
public:
    explicit CDatabaseLock(const QSqlDatabase &db);
    ~CDatabaseLock();
    CDatabaseLock(const CDatabaseLock &) = delete;
    CDatabaseLock &operator=(const CDatabaseLock &) = delete;

private:
    std::unique_ptr<CLockService> m_locks;
};
