/*
 * Writes rows and reads single values over one connection, with two routes for a write. On SQLite,
 * insert and execute bind to statements on the connection's own handle when each value can be
 * bound there, and fall back to Qt's driver for a row that cannot. On other engines they use Qt
 * queries throughout. Inserts are kept per table and other writes per statement text, so rows of
 * the same shape pay for preparation once.
 */
#include "CStatementRunner.h"

#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CStatementFailure.h"
#include "CSqlDialect.h"

#include <QSqlError>

// m_sqlite is taken from m_db, not from the moved-from parameter, so m_db must stay declared
// before it in the class.
CStatementRunner::CStatementRunner(QSqlDatabase db) : m_db(std::move(db)), m_sqlite(CSqliteStatement::handleOf(m_db))
{
}

QSqlQuery &CStatementRunner::run(const SqlStatement &statement)
{
    return m_prepared.exec(m_db, statement);
}

CKeptStatement CStatementRunner::prepare(const SqlStatement &statement)
{
    if (SqlStatement::placeholderCount(statement.sql) != statement.values.size())
        throw CKolvaryException(QStringLiteral("Počet hodnôt nesedí s príkazom - ") + statement.sql);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(statement.sql))
        CStatementFailure::raise(q.lastError(), statement.sql);
    return CKeptStatement(std::move(q), m_db);
}

QString CStatementRunner::stampSql(const QString &table) const
{
    return CDbTriggers::stampSql(table, CSqlDialect::of(m_db));
}

void CStatementRunner::insert(const QString &table, const CSqlCatalogueBase::Columns &columns)
{
    PreparedInsert &p = m_inserts[table];
    // Values are bound by position, so the kept insert fits only when the names match in number
    // and order. A table's first row finds an empty list and so prepares its statement.
    bool same = p.names.size() == columns.size();
    for (qsizetype i = 0; same && i < columns.size(); ++i)
        same = p.names.at(i) == columns.at(i).name;
    if (!same) {
        if (m_sqlite) {
            // The stamp is bound, as the clock's text of the current second.
            p.stamp = stampSql(table);
            p.native = std::make_unique<CSqliteStatement>(
                m_sqlite, CSqlCatalogueBase::insertRow(table, columns, p.stamp.isEmpty() ? QString() : QStringLiteral("?")).sql);
        } else {
            p.query = prepare(CSqlCatalogueBase::insertRow(table, columns, stampSql(table)));
        }
        // Recorded only after preparation succeeded, so a shape that failed to prepare is tried
        // again on the next row.
        p.names.clear();
        for (const CSqlCatalogueBase::Column &c : columns)
            p.names << c.name;
    }
    QVariantList values;
    values.reserve(columns.size() + 1);
    for (const CSqlCatalogueBase::Column &c : columns)
        values << c.value;
    if (p.native && CSqliteStatement::bindable(values)) {
        // Must come after the column values, as the statement's last placeholder.
        if (!p.stamp.isEmpty())
            values << clockStamp(p.stamp);
        p.native->exec(values);
        return;
    }
    // A value the handle cannot bind sends this one row through Qt, with the stamp as SQL; the
    // native statement stays for the next row.
    if (p.native) {
        run(CSqlCatalogueBase::insertRow(table, columns, stampSql(table)));
        return;
    }
    QSqlQuery &q = p.query.query();
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values.at(i));
    if (!q.exec())
        CStatementFailure::raise(q.lastError(), CSqlCatalogueBase::insertRow(table, columns, stampSql(table)).sql, m_db);
}

QString CStatementRunner::clockStamp(const QString &expression)
{
    // Read from SQLite once a second (its own clock and format): evaluating the expression in every
    // row costs a fifth of a register import. The second is taken before the clock is read, so a
    // stamp is never earlier than the second it is used in.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    ClockStamp &c = m_clock[expression];
    if (c.second != second || c.text.isNull()) {
        c.second = second;
        c.text = value(SqlStatement(QStringLiteral("SELECT ") + expression)).toString();
    }
    return c.text;
}

int CStatementRunner::execute(const SqlStatement &statement)
{
    if (m_sqlite && CSqliteStatement::bindable(statement.values)) {
        auto it = m_native.find(statement.sql);
        // Statements stay here as long as the runner lives, so changing values belong in
        // placeholders, not in the text.
        if (it == m_native.end())
            it = m_native.emplace(statement.sql, std::make_unique<CSqliteStatement>(m_sqlite, statement.sql)).first;
        return it->second->exec(statement.values);
    }
    return run(statement).numRowsAffected();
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
    // Frees the cursor of the kept query, so no read stays open; the value was copied out before.
    q.finish();
    return v;
}
