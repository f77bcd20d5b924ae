#pragma once

#include "CSqlDialect.h"

#include <QSqlDatabase>
#include <QStringList>

// Replaces the whole content of some organisation tables inside the caller's write transaction with
// their triggers set aside. Row by row, the triggers that keep ModifyDate, the SynchTables and
// DeleteSynchTables stamps and the contract list tbDataZmluva current cost more than the rows
// themselves; here they run once for the whole fill.
//
// The constructor drops the triggers of the tables (and of tbDataZmluva when one of them feeds it),
// and their indexes when asked, and empties them. The caller then writes the rows, stamping ModifyDate of every row it writes or
// changes itself (CStatementRunner::insert does). finish() does what the triggers would have done:
// stamps the rows still without ModifyDate (and keys the deceased), builds the indexes, fills tbDataZmluva, moves the tables' change
// and delete stamps, logs each table as rewritten whole (the rows written may keep stamps older than a
// list has seen, so the lists build themselves again), and creates the triggers again from CDbTriggers.
// DDL is transactional on both engines: a failure before the commit rolls the triggers back with
// the rows, and other connections never see a table without them. On PostgreSQL a user who does
// not own every one of the tables may not drop their triggers: the rows are then replaced with the
// triggers at work, and finish() has nothing left to do.
class CBulkRewrite {
public:
    // Whether the tables' indexes stay through the fill (the writer looks rows up) or are built after it.
    enum class Indexes { Kept, BuiltAfterFill };
    // tables: names as the schema has them; those the database lacks are left out.
    CBulkRewrite(QSqlDatabase db, const QStringList &tables, Indexes indexes = Indexes::Kept);
    // Builds the indexes set aside (once; finish() builds them when nobody did).
    void buildIndexes();
    // Adds the rows of tbDataZmluva that the rows written so far make, stamped now (finish() does it
    // when nobody did), so that a writer may give them other stamps before finish().
    void fillContractList();
    void finish();

    // The tables actually rewritten (the given ones present in the database, plus tbDataZmluva when
    // one of them feeds it).
    const QStringList &tables() const { return m_tables; }
    // False when the triggers stay at work (a PostgreSQL user who does not own the tables).
    bool setsTriggersAside() const { return m_setAside; }

private:
    QSqlDatabase m_db;
    CSqlDialect m_dialect;
    QStringList m_tables;
    Indexes m_indexes;
    bool m_indexesBuilt = true;
    bool m_setAside = true;

    bool mayAlterTables() const;
    void emptyTables();
};
