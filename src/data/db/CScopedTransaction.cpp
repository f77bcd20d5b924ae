/*
 * Issues BEGIN only when no transaction is open, and remembers that in m_own, which decides
 * whether commit() and the destructor do anything.
 */
#include "CScopedTransaction.h"

#include "CConnectionOwner.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QSqlQuery>

CScopedTransaction::CScopedTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    const CSqlDialect dialect = CSqlDialect::of(m_db);
    if (dialect.inTransaction(m_db))
        return;
    SqlStatement(QStringLiteral("BEGIN")).exec(m_db);
    m_own = true;
}

CScopedTransaction::~CScopedTransaction()
{
    if (m_own) {
        CConnectionOwner::awaitReturn(m_db);
        // A connection its session's end closed has nothing left to roll back.
        if (m_db.isOpen())
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    }
}

void CScopedTransaction::commit()
{
    if (!m_own)
        return;
    SqlStatement(QStringLiteral("COMMIT")).exec(m_db);
    // Cleared only after COMMIT went through: if it throws, the destructor still sends ROLLBACK.
    m_own = false;
}
