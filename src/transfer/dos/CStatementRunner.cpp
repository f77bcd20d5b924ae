#include "CStatementRunner.h"

#include "CDbSchema.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"

#include <QSqlError>

QSqlQuery &CStatementRunner::run(const SqlStatement &statement)
{
    auto it = m_prepared.find(statement.sql);
    if (it == m_prepared.end())
        it = m_prepared.insert(statement.sql, prepare(statement));
    QSqlQuery &q = it.value();
    q.finish();
    for (int i = 0; i < statement.values.size(); ++i)
        q.bindValue(i, statement.values.at(i));
    if (!q.exec())
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + statement.toLogText());
    return q;
}

QSqlQuery CStatementRunner::prepare(const SqlStatement &statement)
{
    if (SqlStatement::placeholderCount(statement.sql) != statement.values.size())
        throw CKolvaryException(QStringLiteral("Počet hodnôt nesedí s príkazom - ") + statement.toLogText());
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(statement.sql))
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + statement.sql);
    return q;
}

QString CStatementRunner::stampSql(const QString &table) const
{
    const DbTable *t = CDbSchema::organisationTable(table);
    const DbColumn *md = t ? t->column(QStringLiteral("ModifyDate")) : nullptr;
    if (!md)
        return {};
    const CSqlDialect dialect = CSqlDialect::of(m_db);
    return md->type == DbColumnType::Date ? dialect.nowDateSql() : dialect.nowTimestampSql();
}

void CStatementRunner::insert(const QString &table, const CSqlCatalogueBase::Columns &columns)
{
    PreparedInsert &p = m_inserts[table];
    bool same = p.names.size() == columns.size();
    for (qsizetype i = 0; same && i < columns.size(); ++i)
        same = p.names.at(i) == columns.at(i).name;
    if (!same) {
        p.query = prepare(CSqlCatalogueBase::insertRow(table, columns, stampSql(table)));
        p.names.clear();
        for (const CSqlCatalogueBase::Column &c : columns)
            p.names << c.name;
    }
    for (qsizetype i = 0; i < columns.size(); ++i)
        p.query.bindValue(int(i), columns.at(i).value);
    if (!p.query.exec())
        throw CKolvaryException(p.query.lastError().text() + QStringLiteral(" - ")
                                + CSqlCatalogueBase::insertRow(table, columns, stampSql(table)).toLogText());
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
