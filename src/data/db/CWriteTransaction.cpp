/*
 * Ties a write transaction to a scope: m_open tells the destructor whether a begun transaction
 * still has to be rolled back.
 */
#include "CWriteTransaction.h"

#include "CConnectionOwner.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QSqlQuery>

CWriteTransaction::CWriteTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    SqlStatement(CSqlDialect::of(m_db).beginWriteTransaction()).exec(m_db);
    m_open = true;
}

CWriteTransaction::~CWriteTransaction()
{
    if (m_open) {
        CConnectionOwner::awaitReturn(m_db);
        // A connection its session's end closed has nothing left to roll back.
        if (m_db.isOpen())
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    }
}

void CWriteTransaction::commit()
{
    SqlStatement(QStringLiteral("COMMIT")).exec(m_db);
    // Not reached when COMMIT throws, so the destructor then rolls back.
    m_open = false;
}
