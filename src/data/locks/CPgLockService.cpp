#include "CPgLockService.h"

#include "CKolvaryException.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QThread>

namespace {
CKeptStatement prepared(const QSqlDatabase &db, const QString &sql)
{
    if (!db.isOpen())
        throw CKolvaryException(QStringLiteral("Databáza nie je pripojená. - ") + sql);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + sql);
    return CKeptStatement(std::move(q), db);
}
}

CPgLockService::CPgLockService(const QSqlDatabase &db)
    // A record lock is taken only while the database key (0, 0), which no record uses, can be shared:
    // held for the statement's transaction, it lets any number of clerks lock records at once and none
    // while a connection holds the key exclusively (tryLockDatabase).
    : m_lock(prepared(db, QStringLiteral("SELECT CASE WHEN pg_try_advisory_xact_lock_shared(0, 0)"
                                         " THEN pg_try_advisory_lock(?, ?) ELSE false END")))
    , m_unlock(prepared(db, QStringLiteral("SELECT pg_advisory_unlock(?, ?)")))
    // The keys as two arrays of the same length; the answer counts the locks that were not held.
    , m_unlockMany(prepared(db, QStringLiteral("SELECT count(*) FILTER (WHERE NOT pg_advisory_unlock(t, i))"
                                               " FROM unnest(CAST(? AS int[]), CAST(? AS int[])) AS u(t, i)")))
    // Two-key advisory locks show the keys as classid and objid with objsubid 2. While the database key
    // is held exclusively every record counts as held, as the whole lock file does on SQLite.
    , m_probe(prepared(db, QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"
                                          " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"
                                          " AND objsubid = 2 AND granted AND ((classid = ? AND objid = ?)"
                                          " OR (classid = 0 AND objid = 0 AND mode = 'ExclusiveLock'))")))
    , m_db(db)
{
    if (!scalarOf(QStringLiteral("SELECT pg_try_advisory_lock_shared(0, 1)")).toBool())
        throwInSoleUse(db.databaseName());
}

QVariant CPgLockService::scalarOf(const QString &sql)
{
    CKeptStatement kept = prepared(m_db, sql);
    QSqlQuery &q = kept.query();
    if (!q.exec() || !q.next())
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + sql);
    return q.value(0);
}

QVariant CPgLockService::scalar(CKeptStatement &statement, int table, qint64 id)
{
    QSqlQuery &q = statement.query();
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

void CPgLockService::unlock(const QList<QPair<int, qint64>> &locks)
{
    if (locks.size() < 2) {
        for (const auto &[table, id] : locks)
            unlock(table, id);
        return;
    }
    QStringList tables;
    QStringList ids;
    for (const auto &[table, id] : locks) {
        tables << QString::number(table);
        ids << QString::number(qint32(id));
    }
    QSqlQuery &q = m_unlockMany.query();
    q.bindValue(0, QLatin1Char('{') + tables.join(QLatin1Char(',')) + QLatin1Char('}'));
    q.bindValue(1, QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}'));
    if (!q.exec() || !q.next())
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + q.lastQuery());
    const qint64 notHeld = q.value(0).toLongLong();
    q.finish();
    if (notHeld > 0)
        throw CKolvaryException(QStringLiteral("%1 zo zámkov %2 nie je držaných týmto spojením").arg(notHeld).arg(locks.size()));
}

bool CPgLockService::isLocked(int table, qint64 id)
{
    return scalar(m_probe, table, id).toInt() > 0;
}

bool CPgLockService::tryLockDatabase()
{
    // A clerk taking a record lock holds the key shared for a moment (the length of a statement or of
    // the short transaction that adds a new row): wait a little for that to pass.
    QElapsedTimer waited;
    waited.start();
    while (!scalarOf(QStringLiteral("SELECT pg_try_advisory_lock(0, 0)")).toBool()) {
        if (waited.elapsed() > 2000)
            return false;
        QThread::msleep(20);
    }
    // With the key held no record lock can be added, so what is counted now stays true to the end.
    const bool recordsLocked =
        scalarOf(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"
                                " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"
                                 " AND objsubid = 2 AND granted AND classid <> 0"))
            .toLongLong()
        > 0;
    if (recordsLocked)
        unlockDatabase();
    return !recordsLocked;
}

void CPgLockService::unlockDatabase()
{
    CKeptStatement kept = prepared(m_db, QStringLiteral("SELECT pg_advisory_unlock(0, 0)"));
    QSqlQuery &q = kept.query();
    if (!q.exec())
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + q.lastQuery());
}

bool CPgLockService::tryUseAlone()
{
    return scalarOf(QStringLiteral("SELECT pg_try_advisory_lock(0, 1)")).toBool();
}

void CPgLockService::endUseAlone()
{
    if (!scalarOf(QStringLiteral("SELECT pg_advisory_unlock(0, 1)")).toBool())
        throw CKolvaryException(QStringLiteral("Výhradné použitie databázy nie je držané týmto spojením"));
}
