#include "CIdAllocator.h"

#include "CKolvaryException.h"
#include "CRecordTables.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

qint64 CIdAllocator::allocate(const QSqlDatabase &db, const QString &table,
                              const std::function<void(qint64)> &beforeCommit)
{
    const CSqlDialect dialect = CSqlDialect::of(db);
    bool open = false;
    const auto end = [&] {
        for (const QString &st : dialect.endReservation())
            QSqlQuery(db).exec(st);
    };
    try {
        const QString tb = CRecordTables::checked(table);
        // A ROLLBACK where no transaction began is harmless.
        open = true;
        for (const QString &st : dialect.beginReservation())
            SqlStatement(st).exec(db);
        const qint64 id = allocateInOpenTransaction(db, tb);
        if (beforeCommit)
            beforeCommit(id);
        SqlStatement(QStringLiteral("COMMIT")).exec(db);
        end();
        return id;
    } catch (const std::exception &e) {
        if (open)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        end();
        throw CKolvaryException::wrap(e, QStringLiteral("CIdAllocator.allocate"));
    }
}

qint64 CIdAllocator::allocateInOpenTransaction(const QSqlDatabase &db, const QString &table)
{
    const QString tb = CRecordTables::checked(table);
    const QString lock = CSqlDialect::of(db).lockTableForInsert(tb);
    if (!lock.isEmpty())
        SqlStatement(lock).exec(db);
    qint64 id = 0;
    {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 AS num FROM ") + tb).exec(db);
        if (!q.next())
            throw CKolvaryException(QStringLiteral("MAX(ID) of %1 returned no row").arg(tb));
        id = q.value(0).toLongLong();
    }
    SqlStatement(QStringLiteral("INSERT INTO ") + tb + QStringLiteral(" (ID) VALUES (?)"), {id}).exec(db);
    return id;
}
