#pragma once

#include "CSqlCatalogueBase.h"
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
    // Inserts one new row (CSqlCatalogueBase::insertRow), stamped as the database's trigger would stamp
    // it when the table has a ModifyDate. The statement is prepared once for the table and its column
    // names and then only bound and run: no statement text is built or looked up for the rows that
    // follow.
    void insert(const QString &table, const CSqlCatalogueBase::Columns &columns);

private:
    QSqlQuery prepare(const SqlStatement &statement);
    QString stampSql(const QString &table) const;

    struct PreparedInsert {
        QStringList names;
        QSqlQuery query;
    };
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_prepared;
    QHash<QString, PreparedInsert> m_inserts; // by table
};
