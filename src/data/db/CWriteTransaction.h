#pragma once

#include <QSqlDatabase>

// One write transaction on a connection for the life of the object: begun at construction (taking the
// engine's write lock at once), committed by commit(), rolled back when the object goes out of scope
// uncommitted, so a failure half-way leaves nothing of the work.
class CWriteTransaction {
public:
    explicit CWriteTransaction(QSqlDatabase db);
    ~CWriteTransaction();
    CWriteTransaction(const CWriteTransaction &) = delete;
    CWriteTransaction &operator=(const CWriteTransaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
