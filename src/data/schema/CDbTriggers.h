#pragma once

#include "CSqlDialect.h"
#include "SqlStatement.h"

// The database keeps its change stamps itself: every row's ModifyDate, the stamps of SynchTables and
// DeleteSynchTables, and the contract list tbDataZmluva, by triggers on both engines. The triggers and
// the tenant view use plain SQL only (no program-registered function), so any SQLite tool or psql
// session can write the database and the stamps still move.
class CDbTriggers {
public:
    static SqlScript viewStatements(const CSqlDialect &dialect);
    static SqlScript triggerStatements(const CSqlDialect &dialect);
    // Key of the transaction-level advisory lock that serialises the writers of stamped tables on
    // PostgreSQL (the single-key space; the record locks use the two-key space).
    static constexpr qint64 StampLockKey = 0x4B6F6C7661727953LL;
};
