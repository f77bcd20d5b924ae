#pragma once

#include "CKeptStatement.h"
#include "SqlStatement.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Compiled statements kept by their text for one connection: code that runs the same few texts again and
// again with other values (a save's rows, a window's working rows, an import's rows) compiles each once.
// At most `limit` are kept (texts naming a varying number of IDs are many); a statement whose server
// session is over is prepared again on the live one.
class CKeptStatements {
public:
    explicit CKeptStatements(qsizetype limit, bool forwardOnly = true) : m_limit(limit), m_forwardOnly(forwardOnly) {}

    // Runs the statement through the compiled statement of its text, prepared on db the first time;
    // throws CKolvaryException naming the statement and its values. Read its result before its text
    // runs again.
    QSqlQuery &exec(const QSqlDatabase &db, const SqlStatement &statement);
    // Lets the results go; the compiled statements stay.
    void finishAll();
    void clear() { m_kept.clear(); }

private:
    QHash<QString, CKeptStatement> m_kept;
    qsizetype m_limit;
    bool m_forwardOnly;
};
