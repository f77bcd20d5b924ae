/*
 * Shows the rows of one working table to views and sends their edits back through the table
 * object. setData checks, converts and fits a value before the base class holds it in memory; on
 * submit the three row writers pass the edits on to CWorkingTable, finding the row by the key in
 * column 0. They catch its exceptions and turn them into lastError() and false, the form in which
 * QSqlTableModel expects a failure.
 */
#include "CWorkingTableModel.h"

#include "CKolvaryException.h"

#include <QSqlError>
#include <QSqlRecord>

CWorkingTableModel::CWorkingTableModel(const CWorkingTable &table, QObject *parent)
    : QSqlTableModel(parent, table.database()), m_table(table)
{
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    // The model quotes the name it is given: PostgreSQL folded the unquoted one to lower case.
    setTable(table.name().toLower());
    // columnsOf puts the row key first, so column 0 sorts by key. setSort alone fetches nothing
    // and has to come before select().
    setSort(0, Qt::AscendingOrder);
    select();
}

bool CWorkingTableModel::select()
{
    const bool selected = QSqlTableModel::select();
    // Every row at once: a read left open past the first rows keeps SQLite from dropping any table of
    // the connection (a window opened from this one, a list polled meanwhile).
    while (selected && canFetchMore())
        fetchMore();
    return selected;
}

int CWorkingTableModel::column(const QString &fieldName) const
{
    return record().indexOf(fieldName);
}

QVariant CWorkingTableModel::value(int row, const QString &fieldName) const
{
    const int col = column(fieldName);
    return col < 0 ? QVariant() : QSqlTableModel::data(index(row, col), Qt::EditRole);
}

bool CWorkingTableModel::setValue(int row, const QString &fieldName, const QVariant &value)
{
    const int col = column(fieldName);
    if (col < 0)
        throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nemá pole %2.").arg(m_table.name(), fieldName));
    return setData(index(row, col), value, Qt::EditRole);
}

// Searches the loaded rows one by one; select() has loaded them all.
int CWorkingTableModel::rowOfKey(qint64 key) const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (rowKey(r) == key)
            return r;
    }
    return -1;
}

qint64 CWorkingTableModel::rowKey(int row) const
{
    return QSqlTableModel::data(index(row, 0), Qt::EditRole).toLongLong();
}

// Only the shown text is rounded: with three decimals 1.5 appears as "1.500", while value() asks
// for the edit role and gets 1.5.
QVariant CWorkingTableModel::data(const QModelIndex &idx, int role) const
{
    const QVariant v = QSqlTableModel::data(idx, role);
    if (role == Qt::DisplayRole && idx.column() > 0 && !v.isNull()) {
        const WorkField *f = m_table.field(record().fieldName(idx.column()));
        if (f && f->displayDecimals >= 0)
            return QString::number(v.toDouble(), 'f', f->displayDecimals);
    }
    return v;
}

bool CWorkingTableModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    // The key column goes to the base class unchecked, as it is no declared field; a new row gets
    // its key this way.
    if (role != Qt::EditRole || idx.column() == 0)
        return QSqlTableModel::setData(idx, value, role);
    const WorkField *f = m_table.field(record().fieldName(idx.column()));
    if (!f)
        return false;
    // The check comes first, so a refused value leaves the old one in place and the conversion
    // below has nothing left to refuse.
    const CFieldCheck check = m_table.checkValue(value, *f);
    if (!check.passed) {
        m_lastRefusal = check;
        emit refused(check.text(), check.code);
        return false;
    }
    return QSqlTableModel::setData(idx, m_table.fitted(CWorkingTable::toBound(value, *f), *f), role);
}

QVariantMap CWorkingTableModel::generatedValues(const QSqlRecord &values)
{
    QVariantMap out;
    for (int i = 0; i < values.count(); ++i) {
        // QSqlTableModel marks the fields that were set as generated, so untouched ones stay out
        // of the statement.
        if (values.isGenerated(i))
            out.insert(values.fieldName(i), values.value(i));
    }
    return out;
}

bool CWorkingTableModel::failed(const std::exception &e)
{
    setLastError(QSqlError(QString(), CKolvaryException::messageOf(e), QSqlError::StatementError));
    return false;
}

bool CWorkingTableModel::updateRowInTable(int row, const QSqlRecord &values)
{
    try {
        m_table.updateBound(rowKey(row), generatedValues(values));
        return true;
    } catch (const std::exception &e) {
        return failed(e);
    }
}

bool CWorkingTableModel::insertRowIntoTable(const QSqlRecord &values)
{
    try {
        const int key = values.indexOf(CWorkingTable::rowKeyName());
        // The model picks no key, as appendRow would: whoever adds the row must set it before
        // submitting. The key may also be among the generated values, where fieldValues passes
        // over it.
        if (key < 0 || values.value(key).isNull())
            throw CKolvaryException(QStringLiteral("Nový riadok pracovnej tabuľky %1 nemá kľúč.").arg(m_table.name()));
        m_table.insertBound(values.value(key).toLongLong(), generatedValues(values));
        return true;
    } catch (const std::exception &e) {
        return failed(e);
    }
}

bool CWorkingTableModel::deleteRowFromTable(int row)
{
    try {
        m_table.removeRow(rowKey(row));
        return true;
    } catch (const std::exception &e) {
        return failed(e);
    }
}
