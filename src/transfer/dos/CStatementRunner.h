#pragma once

#include "SqlStatement.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

// Runs catalogue statements on one connection, preparing each distinct statement text once: bulk
// conversions and imports write tens of thousands of rows with a handful of statement shapes.
// It opens no transaction; the caller owns the one the rows are written in. Use it on the thread
// that opened the connection.
class CStatementRunner {
public:
    explicit CStatementRunner(QSqlDatabase db) : m_db(std::move(db)) {}

    QSqlDatabase database() const { return m_db; }
    // Executes the statement with its bound values; throws CKolvaryException naming the statement.
    QSqlQuery &run(const SqlStatement &statement);
    void run(const SqlScript &script);
    // The first column of the first row, a null QVariant when there is none.
    QVariant value(const SqlStatement &statement);

private:
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_prepared;
};
