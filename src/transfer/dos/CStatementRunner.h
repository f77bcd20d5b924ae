#pragma once

#include "CKeptStatement.h"
#include "CKeptStatements.h"
#include "CSqlCatalogueBase.h"
#include "CSqliteStatement.h"
#include "SqlStatement.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>
#include <unordered_map>

// Runs catalogue statements on one connection, preparing each distinct statement text once: bulk
// conversions and imports write tens of thousands of rows with a handful of statement shapes.
// It opens no transaction; the caller owns the one the rows are written in. Use it on the thread
// that opened the connection. On SQLite, the writes (insert, execute) run on the connection's own
// handle (CSqliteStatement); reads and every other engine go through Qt's driver.
class CStatementRunner {
public:
    explicit CStatementRunner(QSqlDatabase db);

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
    // Runs a statement that returns no rows and gives the number of rows it changed.
    int execute(const SqlStatement &statement);

    // The SQL that stamps the table's ModifyDate now (the day or the second, as the column keeps it);
    // empty when the table has none.
    QString stampSql(const QString &table) const;

private:
    CKeptStatement prepare(const SqlStatement &statement);

    struct PreparedInsert {
        QStringList names;
        CKeptStatement query;
        std::unique_ptr<CSqliteStatement> native;
        QString stamp; // the stamp's SQL on SQLite, bound as its value
    };
    struct ClockStamp {
        qint64 second = -1;
        QString text;
    };
    QString clockStamp(const QString &expression);
    QSqlDatabase m_db;
    sqlite3 *m_sqlite = nullptr; // the connection's own handle on SQLite: writes bypass the driver
    CKeptStatements m_prepared{1024}; // a handful of statement shapes
    std::unordered_map<QString, std::unique_ptr<CSqliteStatement>> m_native; // by statement text
    std::unordered_map<QString, PreparedInsert> m_inserts; // by table
    QHash<QString, ClockStamp> m_clock;                     // by stamp expression
};
