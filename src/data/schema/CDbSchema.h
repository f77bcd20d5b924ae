#pragma once

#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One column of a table: the working tables copy columns by type and check text lengths against size.
struct DbColumn {
    QString name;
    DbColumnType type;
    int size = 0; // characters of a Char column; 0 otherwise
};

struct DbIndex {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct DbTable {
    QString name;
    QList<DbColumn> columns;
    bool idKey = false; // ID is the primary key
    QList<DbIndex> indexes;

    // Case-insensitive, as the engines match identifiers; nullptr when the table has no such column.
    const DbColumn *column(const QString &columnName) const;
    bool hasColumn(const QString &columnName) const { return column(columnName) != nullptr; }
    QStringList columnNames() const;
};

// The database schema, defined once in code for both engines.
class CDbSchema {
public:
    // The version the program expects in tbVerzia.
    static QString databaseVersion() { return QStringLiteral("1.2.0.1"); }

    // Every table of an organisation's database, in creation order.
    static const QList<DbTable> &organisationTables();
    // The tables of the users' database.
    static const QList<DbTable> &usersTables();
    // Lookup by name, without regard to case; nullptr for an unknown table.
    static const DbTable *organisationTable(const QString &name);
    static const DbTable *usersTable(const QString &name);
    // Tables whose inserts, updates and deletions move their rows in SynchTables and DeleteSynchTables.
    static const QStringList &stampedTables();
    // The table list view of the tenants.
    static QString tenantViewName() { return QStringLiteral("ViewDataNajomnik"); }

    // CREATE TABLE and CREATE INDEX statements of one table.
    static SqlScript tableStatements(const DbTable &table, const CSqlDialect &dialect);
    // CREATE INDEX IF NOT EXISTS for every plain index of those organisation tables that exist: brings
    // a database made by an older version up to the current indexes. Unique indexes are left out: they
    // were there from the start, and building one over rows that break it would fail the whole update.
    // Indexes named in presentIndexes (any case) are left out too.
    struct NamedIndexStatement {
        QString name;
        SqlStatement statement;
    };
    static QList<NamedIndexStatement> missingIndexes(const QStringList &existingTables, const QStringList &presentIndexes = {});
    static SqlScript missingIndexStatements(const QStringList &existingTables);
    // The CREATE INDEX statements alone.
    static SqlScript indexStatements(const DbTable &table);

    // Creates every table, index, view, trigger (and on PostgreSQL the database-side functions) of an
    // organisation's database in an empty database, with the rows a new database ships with. One
    // transaction: on failure nothing is left behind and CKolvaryException is thrown.
    static void createOrganisationDatabase(QSqlDatabase &db);
    // Creates the users' database (tbUserAccount) in an empty database.
    static void createUsersDatabase(QSqlDatabase &db);

private:
    static void runInTransaction(QSqlDatabase &db, const SqlScript &script, const QString &marker);
};
