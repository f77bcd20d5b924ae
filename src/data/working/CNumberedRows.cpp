#include "CNumberedRows.h"

#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

CNumberedRows::CNumberedRows(QSqlDatabase db, QString tableName, QList<WorkField> layout)
    : m_db(std::move(db)), m_name(std::move(tableName)), m_layout(std::move(layout))
{
}

int CNumberedRows::fill(const SqlStatement &query, const QString &order)
{
    empty();
    return append(query, order);
}

void CNumberedRows::empty()
{
    clear();
    // Two tables take turns: a query writes into the one that holds fewer rows, so that a search after
    // one of many rows does not first wait for those rows to be emptied (which costs as many pages as
    // they fill); the other keeps the rows of the query before until a later query needs its turn.
    const QString names[] = {m_name, m_name + QStringLiteral("_2")};
    const qint64 held[] = {rowsHeld(names[0]), rowsHeld(names[1])};
    m_table = CWorkingTable::createOrEmpty(m_db, names[held[1] < held[0] ? 1 : 0], m_layout, CWorkingTable::LongText::Cut);
}

qint64 CNumberedRows::rowsHeld(const QString &name) const
{
    // The row keys run from 1 in the order written, so the highest tells the rows (and costs one seek).
    if (!CWorkingTable::exists(m_db, name))
        return 0;
    QSqlQuery q = SqlStatement(u"SELECT MAX(%1) FROM %2"_s.arg(CWorkingTable::rowKeyName(), CWorkingTable::checkedName(name))).exec(m_db);
    return q.next() ? q.value(0).toLongLong() : 0;
}

int CNumberedRows::append(const SqlStatement &query, const QString &order)
{
    if (!m_table.isValid())
        empty();
    QStringList names, picked;
    for (const WorkField &f : m_layout) {
        names << f.name;
        picked << u"f."_s + f.name;
    }
    const QString columns = names.join(u", "_s);
    // A block is a range of the row key: the rows are numbered in order as they are written. Where the
    // engine numbers an omitted key itself (on from the last, from 1 in an emptied table), rows written
    // in order are numbered so; elsewhere the statement numbers them on from the rows written before.
    const QString insert = CSqlDialect::of(m_db).numbersOmittedIntegerKey()
        ? u"INSERT INTO "_s + m_table.name() + u" ("_s + columns + u") SELECT "_s + picked.join(u", "_s) + u" FROM ("_s
              + query.sql + u") f"_s + (order.isEmpty() ? QString() : u" ORDER BY "_s + order)
        : u"INSERT INTO "_s + m_table.name() + u" ("_s + CWorkingTable::rowKeyName() + u", "_s + columns + u") SELECT "_s
              + QString::number(m_count) + u" + ROW_NUMBER() OVER ("_s + (order.isEmpty() ? QString() : u"ORDER BY "_s + order)
              + u"), "_s + picked.join(u", "_s) + u" FROM ("_s + query.sql + u") f"_s;
    QSqlQuery q = SqlStatement(insert, query.values).exec(m_db);
    const int added = std::max(0, q.numRowsAffected());
    // The block the rows before ended in was read short of them.
    m_blocks.remove(m_count / kBlockRows);
    m_count += added;
    return added;
}

void CNumberedRows::clear()
{
    m_count = 0;
    m_unreadable = false;
    m_blocks.clear();
}

QVariantList CNumberedRows::row(int i)
{
    if (i < 0 || i >= m_count || m_unreadable)
        return {};
    const int block = i / kBlockRows;
    auto it = m_blocks.find(block);
    if (it == m_blocks.end()) {
        QList<QVariantList> rows;
        try {
            QString sql = m_blockRead;
            if (sql.isEmpty()) {
                QStringList names;
                for (const WorkField &f : m_layout)
                    names << f.name;
                sql = u"SELECT "_s + names.join(u", "_s) + u" FROM %1 WHERE %2 > ? AND %2 <= ? ORDER BY %2"_s;
            }
            QSqlQuery q = SqlStatement(sql.arg(m_table.name(), CWorkingTable::rowKeyName()),
                                       {qint64(block) * kBlockRows, qint64(block + 1) * kBlockRows})
                              .exec(m_db);
            const int columns = q.record().count();
            while (q.next())
                rows << SqlStatement::rowValues(q, columns);
        } catch (const std::exception &) {
            m_unreadable = true;
            return {};
        }
        it = m_blocks.insert(block, rows);
    }
    return it->value(i - block * kBlockRows);
}

int CNumberedRows::firstWhere(const QString &condition, const QVariantList &values)
{
    if (m_count == 0)
        return -1;
    QSqlQuery q = SqlStatement(u"SELECT MIN(%1) FROM %2 WHERE %3"_s.arg(CWorkingTable::rowKeyName(), m_table.name(), condition), values)
                      .exec(m_db);
    if (!q.next() || q.value(0).isNull())
        return -1;
    return int(q.value(0).toLongLong() - 1);
}
