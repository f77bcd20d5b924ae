#pragma once

#include <QSqlDatabase>

// One transaction for a piece of work that may run on its own or inside another such piece: the
// outermost scope on a connection begins the transaction, the scopes inside it join it and leave its
// end to the outermost one. Committed by commit(); an own transaction still open when the object goes
// out of scope is rolled back. Scopes nest per connection and per thread (a connection belongs to one
// thread); work that begins a transaction by other means does not run inside a scope.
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
    bool m_open = false; // an own transaction not yet ended
};
