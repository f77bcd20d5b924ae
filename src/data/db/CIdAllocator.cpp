#include "CIdAllocator.h"

#include "CConnectionOwner.h"
#include "CKolvaryException.h"
#include "CRecordTables.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

namespace {

// Runs lead, locks the table against other inserts and writes the placeholder of the next ID; its ID,
// and its version into version. PostgreSQL takes lead and the lock as one text, in one round trip: a
// window reserves an ID for every row it adds.
qint64 reserve(const QSqlDatabase &db, const QString &tb, QStringList lead, QVariant *version, const CIdAllocator::Runner &run)
{
    const CSqlDialect dialect = CSqlDialect::of(db);
    const QString lock = dialect.lockTableForInsert(tb);
    if (!lock.isEmpty())
        lead << lock;
    // The next ID, its placeholder and the row's version in one statement.
    const SqlStatement insert(QStringLiteral("INSERT INTO ") + tb + QStringLiteral(" (ID) SELECT COALESCE(MAX(ID), 0) + 1 FROM ") + tb
                              + QStringLiteral(" RETURNING ID, ") + dialect.rowVersion());
    if (dialect.isPostgres() && !lead.isEmpty()) {
        // Qt answers such a text with its first statement's result: a later one that fails leaves the
        // transaction aborted, and the insert then fails ("current transaction is aborted").
        SqlStatement(lead.join(QStringLiteral("; "))).exec(db);
    } else {
        for (const QString &st : std::as_const(lead))
            SqlStatement(st).exec(db);
    }
    QSqlQuery q = run ? run(insert) : insert.exec(db);
    if (!q.next())
        throw CKolvaryException(QStringLiteral("The placeholder of %1 returned no ID").arg(tb));
    const qint64 id = q.value(0).toLongLong();
    if (version)
        *version = q.value(1).isNull() ? QVariant(QString()) : QVariant(q.value(1).toString());
    q.finish();
    return id;
}

} // namespace

qint64 CIdAllocator::allocate(const QSqlDatabase &db, const QString &table,
                              const std::function<void(qint64, const QVariant &)> &beforeCommit, const Runner &run)
{
    const CSqlDialect dialect = CSqlDialect::of(db);
    bool open = false;
    const auto end = [&] {
        CConnectionOwner::awaitReturn(db);
        for (const QString &st : dialect.endReservation())
            QSqlQuery(db).exec(st);
    };
    try {
        const QString tb = CRecordTables::checked(table);
        // A ROLLBACK where no transaction began is harmless.
        open = true;
        QVariant version;
        const qint64 id = reserve(db, tb, dialect.beginReservation(), &version, run);
        if (beforeCommit)
            beforeCommit(id, version);
        SqlStatement(QStringLiteral("COMMIT")).exec(db);
        end();
        return id;
    } catch (const std::exception &e) {
        if (open) {
            CConnectionOwner::awaitReturn(db);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        }
        end();
        throw CKolvaryException::wrap(e, QStringLiteral("CIdAllocator.allocate"));
    }
}

qint64 CIdAllocator::allocateInOpenTransaction(const QSqlDatabase &db, const QString &table, QVariant *version,
                                               const Runner &run)
{
    return reserve(db, CRecordTables::checked(table), {}, version, run);
}
