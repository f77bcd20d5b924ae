#include "CPgLockService.h"

#include "CKolvaryException.h"

#include <QSqlError>

namespace {
QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + sql);
    return q;
}
}

CPgLockService::CPgLockService(const QSqlDatabase &db)
    : m_lock(prepared(db, QStringLiteral("SELECT pg_try_advisory_lock(?, ?)")))
    , m_unlock(prepared(db, QStringLiteral("SELECT pg_advisory_unlock(?, ?)")))
    // Two-key advisory locks show the keys as classid and objid with objsubid 2.
    , m_probe(prepared(db, QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"
                                          " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"
                                          " AND classid = ? AND objid = ? AND objsubid = 2 AND granted")))
{
}

QVariant CPgLockService::scalar(QSqlQuery &q, int table, qint64 id)
{
    checkKey(table, id);
    q.addBindValue(table);
    q.addBindValue(qint32(id));
    if (!q.exec() || !q.next())
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + q.lastQuery());
    QVariant v = q.value(0);
    q.finish();
    return v;
}

bool CPgLockService::tryLock(int table, qint64 id)
{
    return scalar(m_lock, table, id).toBool();
}

void CPgLockService::unlock(int table, qint64 id)
{
    if (!scalar(m_unlock, table, id).toBool())
        throw CKolvaryException(QStringLiteral("Zámok %1/%2 nie je držaný týmto spojením").arg(table).arg(id));
}

bool CPgLockService::isLocked(int table, qint64 id)
{
    return scalar(m_probe, table, id).toInt() > 0;
}
