#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <functional>
#include <sqlite3.h>

// The statements SQLite's engine starts on a connection for what the call does: a measure of the reads
// a window makes that no machine's speed changes.
inline int sqliteStatementsRun(const QSqlDatabase &db, const std::function<void()> &call)
{
    sqlite3 *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
    int started = 0;
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void *counted, void *, void *) {
            ++*static_cast<int *>(counted);
            return 0;
        },
        &started);
    call();
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    return started;
}
