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

    // Replaces the rows by the layout's columns of those of query, ordered by order (an ORDER BY list over
    // the query's columns, which stands as "f"; it may order by columns the layout leaves out; empty: as
    // the query gives them). Returns their number.
    int fill(const SqlStatement &query, const QString &order);
    // No rows, the table made or emptied.
    void empty();
    // Adds the rows of query after those written, numbered on in order; returns how many came.
    int append(const SqlStatement &query, const QString &order);
    // Reads each block by sql instead of the table's own columns: a statement over the table ("%1") whose
    // rows are numbered by the row key ("%2"), taking the block's numbers as "?" (after, up to), which
    // gives each row of the block once in their order. The rows written then hold keys only, and what a
    // row shows is read as its block is shown.
    void setBlockRead(const QString &sql) { m_blockRead = sql; }
    // No rows (nothing is sent).
    void clear();
    int rowCount() const { return m_count; }
    // The working table's name, once made (for a statement that reads the rows as a whole). The rows
    // are written into one of two tables (the name given, or it with "_2"), whichever held fewer.
    QString tableName() const { return m_table.name(); }
    // Row i's values in the layout's order, read with its block. Asked as a grid paints, it raises
    // nothing: out of range, or where its block cannot be read (the connection lost), it is empty, and
    // so is every row after such a failure until the next fill.
    QVariantList row(int i);
    // The number of the first row, in order, that meets condition (over the layout's columns, with its
    // values); -1 when none does.
    int firstWhere(const QString &condition, const QVariantList &values);

private:
    qint64 rowsHeld(const QString &name) const;

    QSqlDatabase m_db;
    QString m_name;
    QList<WorkField> m_layout;
    QString m_blockRead;
    CWorkingTable m_table;
    int m_count = 0;
    bool m_unreadable = false;
    QHash<int, QList<QVariantList>> m_blocks;
};
