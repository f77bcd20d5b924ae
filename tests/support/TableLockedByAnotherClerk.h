#pragma once

#include "EventWait.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

// A table of the server's test database locked by another clerk's open transaction, so that every
// statement reading it waits, until release() or the end of the object (or, at the latest, the suite's
// event-wait limit, when the server ends the idle transaction).
class TableLockedByAnotherClerk {
public:
    TableLockedByAnotherClerk(TestDatabase &db, const QString &table)
        : m_connection(db.open(QStringLiteral("other_clerk"))), m_query(m_connection)
    {
        EXPECT_TRUE(m_query.exec(QStringLiteral("BEGIN")));
        // A step that waits on the lock where it should not (on the test's own thread) is let go by the
        // server after the suite's event-wait limit, so the test fails there instead of at the runner's.
        EXPECT_TRUE(m_query.exec(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = %1").arg(kEventWaitMs)));
        m_held = m_query.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table));
    }
    ~TableLockedByAnotherClerk() { release(); }
    TableLockedByAnotherClerk(const TableLockedByAnotherClerk &) = delete;
    TableLockedByAnotherClerk &operator=(const TableLockedByAnotherClerk &) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_held) {
            EXPECT_TRUE(m_query.exec(QStringLiteral("ROLLBACK")));
        }
        m_held = false;
    }

private:
    QSqlDatabase m_connection;
    QSqlQuery m_query;
    bool m_held = false;
};
