#pragma once

#include <QSqlDatabase>

// The database-side functions (GetDateInCHAR, OrderByAscii, dlh2, ...). On SQLite they are registered
// on every connection in C++; on PostgreSQL they are SQL functions created with the schema.
class CDbFunctions {
public:
    // Registers the functions on an open SQLite connection; does nothing on PostgreSQL.
    static void registerOn(QSqlDatabase &db);
};
