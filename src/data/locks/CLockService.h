#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <memory>

// Record locks of one database connection, keyed by (table number, ID). A lock belongs to the connection
// that took it, conflicts with every other connection (of this process or another) and vanishes when the
// connection closes or its process dies, with no clean-up step. The data module keeps the book of which
// locks it holds; a service only takes, releases and tests them.
class CLockService {
public:
    virtual ~CLockService() = default;

    // Takes the lock; false when another connection holds it.
    virtual bool tryLock(int table, qint64 id) = 0;
    // Releases a lock this connection holds.
    virtual void unlock(int table, qint64 id) = 0;
    // Releases several locks this connection holds, each (table number, ID) once.
    virtual void unlock(const QList<QPair<int, qint64>> &locks)
    {
        for (const auto &[table, id] : locks)
            unlock(table, id);
    }
    // True when any connection holds the lock, this one included.
    virtual bool isLocked(int table, qint64 id) = 0;

    // The lock of the whole database, for work that replaces the organisation's rows wholesale: false
    // when any connection, this one included, holds a record lock, or another holds the database lock.
    // While it is held no other connection can take a record lock (their tryLock answers false), so the
    // test and the replacement leave no moment in which a clerk starts editing a row unnoticed, and
    // isLocked() answers true for every record, so writers that test locks keep away too. It goes
    // with unlockDatabase() or when the connection closes. Take it once, before any record lock.
    virtual bool tryLockDatabase() = 0;
    virtual void unlockDatabase() = 0;

    // Every connection holds its organisation shared from the moment its service is made (the service's
    // constructor raises CKolvaryException when another connection has the organisation to itself), so a
    // tool that must have the organisation alone, such as the update after an installation, can tell
    // that a clerk has it open. tryUseAlone() turns this connection's share into sole use: false while
    // any other connection has the organisation open. endUseAlone() turns it back into a share.
    virtual bool tryUseAlone() = 0;
    virtual void endUseAlone() = 0;

    // The service for an open connection: byte-range locks beside a SQLite file, advisory locks on PostgreSQL.
    static std::unique_ptr<CLockService> create(const QSqlDatabase &db);

protected:
    // Keys are (table number, ID) with both parts in 1..2^31-1, which both implementations can represent.
    static void checkKey(int table, qint64 id);
    // The refusal of a connection while another has the organisation to itself.
    [[noreturn]] static void throwInSoleUse(const QString &where);
};
