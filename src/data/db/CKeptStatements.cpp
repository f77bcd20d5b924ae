/*
 * Keeps prepared statements in a hash keyed by SQL text, so a repeated text only has new values
 * bound to it.
 */
#include "CKeptStatements.h"

#include "CStatementFailure.h"

#include <QSqlError>

QSqlQuery &CKeptStatements::exec(const QSqlDatabase &db, const SqlStatement &statement)
{
    auto it = m_kept.find(statement.sql);
    if (it == m_kept.end() || !it->isLive()) {
        if (it == m_kept.end() && m_kept.size() >= m_limit)
            m_kept.clear();
        it = m_kept.insert(statement.sql, CKeptStatement(statement.prepare(db, m_forwardOnly), db));
    } else {
        CKeptStatement::freeWaiting(db);
    }
    QSqlQuery &q = it->query();
    q.finish();
    for (int i = 0; i < statement.values.size(); ++i)
        q.bindValue(i, statement.values.at(i));
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        // A failed statement is dropped, so its text is prepared afresh next time; the error was
        // copied first because q goes with the entry.
        m_kept.erase(it);
        CStatementFailure::raise(error, statement.sql, db);
    }
    return q;
}

void CKeptStatements::finishAll()
{
    for (CKeptStatement &q : m_kept)
        q.query().finish();
}
