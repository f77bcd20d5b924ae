#pragma once

#include <QString>
#include <QStringList>

// The tables whose rows are keyed by an integer ID: the only tables the data module locks rows of and
// allocates IDs for. Each has a fixed number that keys its record locks, so the numbers never change;
// new tables are appended. The list is also the check on table names that reach SQL as identifiers.
class CRecordTables {
public:
    // The table's number (1..), or 0 when the name is not on the list. Case-insensitive, as SQL is.
    static int number(const QString &tableName);
    // The list's spelling of the name, or an empty text when it is not on the list.
    static QString canonical(const QString &tableName);
    // Like canonical(), but throws CKolvaryException for a name that is not on the list.
    static QString checked(const QString &tableName);
    static QStringList all();
};
