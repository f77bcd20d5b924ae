#include "CStatementRunner.h"

#include "CKolvaryException.h"

#include <QSqlError>

QSqlQuery &CStatementRunner::run(const SqlStatement &statement)
{
    auto it = m_prepared.find(statement.sql);
    if (it == m_prepared.end()) {
        if (SqlStatement::placeholderCount(statement.sql) != statement.values.size())
            throw CKolvaryException(QStringLiteral("Počet hodnôt nesedí s príkazom - ") + statement.toLogText());
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(statement.sql))
            throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + statement.sql);
        it = m_prepared.insert(statement.sql, q);
    }
    QSqlQuery &q = it.value();
    q.finish();
    for (int i = 0; i < statement.values.size(); ++i)
        q.bindValue(i, statement.values.at(i));
    if (!q.exec())
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + statement.toLogText());
    return q;
}

void CStatementRunner::run(const SqlScript &script)
{
    for (const SqlStatement &st : script)
        run(st);
}

QVariant CStatementRunner::value(const SqlStatement &statement)
{
    QSqlQuery &q = run(statement);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}
