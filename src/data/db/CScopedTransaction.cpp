#include "CScopedTransaction.h"

#include "SqlStatement.h"

#include <QHash>
#include <QSqlQuery>

namespace {
// Scopes open on each connection of this thread.
QHash<QString, int> &openScopes()
{
    thread_local QHash<QString, int> scopes;
    return scopes;
}
} // namespace

CScopedTransaction::CScopedTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    int &depth = openScopes()[m_db.connectionName()];
    if (depth == 0) {
        // A second BEGIN inside an open transaction would only be warned about, and the first COMMIT
        // would then end the outer work half-way.
        SqlStatement(QStringLiteral("BEGIN")).exec(m_db);
        m_own = true;
        m_open = true;
    }
    ++depth;
}

CScopedTransaction::~CScopedTransaction()
{
    auto &scopes = openScopes();
    if (--scopes[m_db.connectionName()] <= 0)
        scopes.remove(m_db.connectionName());
    if (m_open)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

void CScopedTransaction::commit()
{
    if (!m_open)
        return;
    SqlStatement(QStringLiteral("COMMIT")).exec(m_db);
    m_open = false;
}
