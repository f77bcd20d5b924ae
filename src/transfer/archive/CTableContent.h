#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct DbTable;

// The content of one table as engine-neutral text, to tell whether two databases (or a database and
// its archive) hold the same data: one line per row, the values in the program's text forms (CCSV)
// separated by "|", ModifyDate left out (each database stamps its own), lines sorted.
class CTableContent {
public:
    static QStringList rows(QSqlDatabase db, const DbTable &table);
};
