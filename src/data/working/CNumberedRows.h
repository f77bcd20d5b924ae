#pragma once

#include "CWorkingTable.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QVariantList>

class SqlStatement;

// The rows of a query written, in their order, into a working table of the connection and numbered as
// they are written, then read back a block at a time as a grid paints them: a query of tens of
// thousands of rows shows its first screen without the rest passing through the program.
//
// Used only by the thread that owns the connection.
class CNumberedRows {
public:
    static constexpr int kBlockRows = 200;

    // The table is made (or emptied) at the first fill.
    CNumberedRows(QSqlDatabase db, QString tableName, QList<WorkField> layout);

    // Replaces the rows by those of query, whose columns are the layout's in its order, ordered by
    // order (an ORDER BY list over the query's columns, which stands as "f"). Returns their number.
    int fill(const SqlStatement &query, const QString &order);
    // No rows (nothing is sent).
    void clear();
    int rowCount() const { return m_count; }
    // Row i's values in the layout's order, read with its block. Asked as a grid paints, it raises
    // nothing: out of range, or where its block cannot be read (the connection lost), it is empty, and
    // so is every row after such a failure until the next fill.
    QVariantList row(int i);
    // The number of the first row, in order, that meets condition (over the layout's columns, with its
    // values); -1 when none does.
    int firstWhere(const QString &condition, const QVariantList &values);

private:
    QSqlDatabase m_db;
    QString m_name;
    QList<WorkField> m_layout;
    CWorkingTable m_table;
    int m_count = 0;
    bool m_unreadable = false;
    QHash<int, QList<QVariantList>> m_blocks;
};
