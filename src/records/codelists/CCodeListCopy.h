#pragma once

#include "CWorkingTable.h"
#include "SqlStatement.h"

#include <QDateTime>
#include <functional>

class TDMDefault;

// The working copy behind a code-list window (cemeteries, grave types): built from the whole table,
// then brought up to date incrementally. A refresh reads the rows stamped at or after the change
// stamp of the last read and merges them by ID; rows deleted elsewhere stay until the next rebuild.
class CCodeListCopy {
public:
    struct Layout {
        QString table;       // the real table, whose SynchTables stamp is followed
        QString workingName; // the connection's working table
        std::function<CWorkingTable(QSqlDatabase, const QString &)> create;
        std::function<SqlStatement(const QDateTime &)> source; // all rows for an invalid stamp
        QStringList mergedFields; // what a refresh overwrites in a row already listed
        QString sortField;        // the list's order
    };
    static Layout cintoriny();
    static Layout typyHrobov();

    CCodeListCopy(TDMDefault &dm, Layout layout);
    ~CCodeListCopy();
    CCodeListCopy(const CCodeListCopy &) = delete;
    CCodeListCopy &operator=(const CCodeListCopy &) = delete;

    // Empties the copy and fills it with every row of the table.
    void rebuild();
    // Merges the rows changed since the last read.
    void refresh();

    CWorkingTable &table() { return m_table; }
    const Layout &layout() const { return m_layout; }
    QDateTime lastStamp() const { return m_lastStamp; }
    // The table's change stamp in SynchTables (invalid when it has none).
    QDateTime readStamp();

private:
    void merge(const SqlStatement &source);

    TDMDefault &m_dm;
    Layout m_layout;
    CWorkingTable m_table;
    QDateTime m_lastStamp;
};
