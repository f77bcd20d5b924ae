#pragma once

#include <QSqlDatabase>

// The database schema, defined once in code for both engines.
class CDbSchema {
public:
    // Creates every table, index, view, trigger (and on PostgreSQL the database-side functions) of an
    // organisation's database in an empty database, with the rows a new database ships with.
    static void createOrganisationDatabase(QSqlDatabase &db);
    // Creates the users' database (tbUserAccount) in an empty database.
    static void createUsersDatabase(QSqlDatabase &db);
};
