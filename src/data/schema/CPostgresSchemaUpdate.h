#pragma once

#include "SqlStatement.h"

#include <QSqlDatabase>
#include <QStringList>

// Brings an organisation database on a PostgreSQL server up to this version of the program: the
// database-side functions whose text differs from the program's are replaced, those an earlier version
// had under other arguments are dropped, the plain indexes and views added since the database was made
// are built, and the change bookkeeping the lists read (its tables and the trigger functions that keep
// it) is brought to the program's. Local files get the same through the update tool; a server's
// database has no such step, so its administrator runs this once after installing a new version
// ("kolvary --update-remote").
class CPostgresSchemaUpdate {
public:
    struct Summary {
        QStringList functions; // names of the functions replaced, added or retired
        QStringList indexes;   // names of the indexes built
        QStringList views;     // names of the views created
        QStringList triggers;  // the change bookkeeping: tables, trigger functions and triggers added or replaced
        bool changed() const { return !functions.isEmpty() || !indexes.isEmpty() || !views.isEmpty() || !triggers.isEmpty(); }
    };

    explicit CPostgresSchemaUpdate(QSqlDatabase db);

    // What run() would do; nothing is changed. Throws CKolvaryException when the database holds no
    // organisation.
    SqlScript pendingStatements(Summary *summary = nullptr) const;
    // Runs the pending statements in one transaction, serialised against a second update running at
    // the same time. On failure nothing is changed and CKolvaryException is thrown (a role that does
    // not own the functions or tables may not replace them: the server's message says so).
    Summary run();

    // Key of the transaction lock that keeps two updates of one database apart.
    static constexpr qint64 LockKey = 0x4B6F6C7661727955LL;

private:
    QSqlDatabase m_db;
};
