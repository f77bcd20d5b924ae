/*
 * Mirrors working tables in one process-wide store, found by connection name and then by
 * lower-case table name. created() opens an entry, and only for PostgreSQL; the methods that
 * record writes find no entry for other tables and do nothing. restore() replays the entries onto
 * a reopened connection. One mutex guards the store, and the methods that run SQL let go of it
 * first.
 */
#include "CWorkingCopies.h"

#include "CScopedTransaction.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

namespace {

struct KeptTable {
    QString name; // as it was created
    QList<WorkField> fields;
    CWorkingTable::LongText longText = CWorkingTable::LongText::Refuse;
    std::map<qint64, QVariantMap> rows; // by row key, in the order of the keys
};

// Connection name -> lower-case table name -> its rows. Working tables belong to their connection's
// thread, but connections of several threads write here.
struct Store {
    QMutex mutex;
    QHash<QString, QHash<QString, KeptTable>> tables;
};

Store &keptStore()
{
    // A function-local static is built at first use, and C++ makes that safe when several threads
    // arrive at once.
    static Store s;
    return s;
}

// The kept table, or nullptr; the store's mutex must be held.
KeptTable *findKept(const QSqlDatabase &db, const QString &name)
{
    // Does not lock by itself: QMutex is not recursive, so locking again under the caller's lock
    // would hang. The pointer returned is good only while that lock is held, since another
    // thread's insert or removal may move or destroy the entry.
    auto c = keptStore().tables.find(db.connectionName());
    if (c == keptStore().tables.end())
        return nullptr;
    auto t = c->find(name.toLower());
    return t == c->end() ? nullptr : &t.value();
}

} // namespace

bool CWorkingCopies::keeps(const QSqlDatabase &db)
{
    return CSqlDialect::of(db).isPostgres();
}

void CWorkingCopies::created(const QSqlDatabase &db, const QString &name, const QList<WorkField> &fields,
                             CWorkingTable::LongText longText)
{
    if (!keeps(db))
        return;
    QMutexLocker lock(&keptStore().mutex);
    // An entry already under this name is replaced, its rows included, so a table created again
    // starts empty here too.
    keptStore().tables[db.connectionName()].insert(name.toLower(), KeptTable{name, fields, longText, {}});
}

void CWorkingCopies::forget(const QSqlDatabase &db, const QString &name)
{
    QMutexLocker lock(&keptStore().mutex);
    auto c = keptStore().tables.find(db.connectionName());
    if (c == keptStore().tables.end())
        return;
    c->remove(name.toLower());
    // The connection's own entry goes with its last table, so closed connections leave no empty
    // hashes behind once their tables are forgotten.
    if (c->isEmpty())
        keptStore().tables.erase(c);
}

void CWorkingCopies::inserted(const QSqlDatabase &db, const QString &name, qint64 rowKey, const QVariantMap &bound)
{
    QMutexLocker lock(&keptStore().mutex);
    if (KeptTable *t = findKept(db, name))
        t->rows[rowKey] = bound;
}

void CWorkingCopies::updated(const QSqlDatabase &db, const QString &name, qint64 rowKey, const QVariantMap &bound)
{
    QMutexLocker lock(&keptStore().mutex);
    KeptTable *t = findKept(db, name);
    if (!t)
        return;
    // Merges where inserted() replaces: fields not in bound keep their earlier values. A key not
    // yet kept gets a new row.
    QVariantMap &row = t->rows[rowKey];
    for (auto it = bound.cbegin(); it != bound.cend(); ++it)
        row.insert(it.key(), it.value());
}

void CWorkingCopies::removed(const QSqlDatabase &db, const QString &name, const QList<qint64> &rowKeys)
{
    QMutexLocker lock(&keptStore().mutex);
    if (KeptTable *t = findKept(db, name)) {
        for (const qint64 k : rowKeys)
            t->rows.erase(k);
    }
}

void CWorkingCopies::cleared(const QSqlDatabase &db, const QString &name)
{
    QMutexLocker lock(&keptStore().mutex);
    if (KeptTable *t = findKept(db, name))
        t->rows.clear();
}

void CWorkingCopies::refresh(const QSqlDatabase &db, const QString &name)
{
    QList<WorkField> fields;
    {
        QMutexLocker lock(&keptStore().mutex);
        const KeptTable *t = findKept(db, name);
        if (!t)
            return;
        // The field list is copied out so that the query below runs without the lock and other
        // connections' threads need not wait for the server.
        fields = t->fields;
    }
    std::map<qint64, QVariantMap> rows;
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT * FROM ") + CWorkingTable::checkedName(name)).exec(db);
    const QSqlRecord columns = q.record();
    const int keyColumn = columns.indexOf(CWorkingTable::rowKeyName());
    while (q.next()) {
        QVariantMap row;
        for (const WorkField &f : std::as_const(fields)) {
            const int c = columns.indexOf(f.name);
            // A NULL is left out of the map, as a missing field stands for NULL.
            if (c >= 0 && !q.isNull(c))
                row.insert(f.name, q.value(c));
        }
        rows[q.value(keyColumn).toLongLong()] = row;
    }
    QMutexLocker lock(&keptStore().mutex);
    // Looked up again because the entry may have been forgotten or replaced while the query ran;
    // the earlier pointer is not reused.
    if (KeptTable *t = findKept(db, name))
        t->rows = std::move(rows);
}

void CWorkingCopies::restore(QSqlDatabase db)
{
    QList<KeptTable> tables;
    {
        QMutexLocker lock(&keptStore().mutex);
        // A copy of the entries, so the loop below does not depend on what dropping and creating
        // tables does to the store.
        tables = keptStore().tables.value(db.connectionName()).values();
    }
    CScopedTransaction transaction(db);
    for (const KeptTable &k : std::as_const(tables)) {
        CWorkingTable::drop(db, k.name);
        CWorkingTable t = CWorkingTable::create(db, k.name, k.fields, k.longText);
        // The map yields keys in ascending order, and each row is written under its old key, gaps
        // included: keys 1, 2 and 5 stay 1, 2 and 5.
        for (const auto &[key, values] : k.rows)
            t.insertBound(key, values);
    }
    transaction.commit();
}

bool CWorkingCopies::holds(const QSqlDatabase &db, const QString &name, const QList<WorkField> &fields,
                           CWorkingTable::LongText longText)
{
    QMutexLocker lock(&keptStore().mutex);
    const KeptTable *t = findKept(db, name);
    // The lists are compared in order, so the same fields in another sequence do not match.
    return t && t->fields == fields && t->longText == longText;
}

QStringList CWorkingCopies::kept(const QSqlDatabase &db)
{
    QMutexLocker lock(&keptStore().mutex);
    QStringList names = keptStore().tables.value(db.connectionName()).keys();
    // QHash gives its keys in no fixed order; sorting makes the result repeatable.
    names.sort();
    return names;
}
