#pragma once

#include <QSqlDatabase>

// One transaction for a piece of work that may run on its own or inside a caller's transaction: it
// begins one when the connection has none open and otherwise joins the open one, leaving its end to
// the caller that began it. Committed by commit(); an own transaction still open when the object goes
// out of scope is rolled back. The engine is asked whether a transaction is open, so a transaction
// begun by any means (a statement, Qt's own calls, another scope) is joined.
class CScopedTransaction {
public:
    explicit CScopedTransaction(QSqlDatabase db);
    ~CScopedTransaction();
    CScopedTransaction(const CScopedTransaction &) = delete;
    CScopedTransaction &operator=(const CScopedTransaction &) = delete;

    // Commits an own transaction (raises when the commit fails); a joined one goes on.
    void commit();
    // True when this scope began the transaction.
    bool owns() const { return m_own; }

private:
    QSqlDatabase m_db;
    bool m_own = false;
};
