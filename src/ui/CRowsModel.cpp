/*
 * Serves a flat table by calling the holder's function for the cell a view asks about; nothing is
 * cached, so the holder's data must outlive its use here. reset() swaps the row count and function
 * together, grow() only raises the count, and titles live apart from both.
 */
#include "CRowsModel.h"

CRowsModel::CRowsModel(int columns, QObject *parent) : QAbstractTableModel(parent), m_columns(columns) {}

void CRowsModel::reset(int rows, Cell cell)
{
    beginResetModel();
    m_rows = rows;
    m_cell = std::move(cell);
    endResetModel();
}

void CRowsModel::grow(int rows)
{
    if (rows <= m_rows)
        return;
    // The range is inclusive: growing from 100 to 150 rows announces 100 to 149, before the count
    // changes.
    beginInsertRows({}, m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

int CRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant CRowsModel::data(const QModelIndex &index, int role) const
{
    // Calling an empty std::function would throw, so before the first reset() there is no value.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns || !m_cell)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_cell(index.row(), index.column());
}

QVariant CRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && m_titles.contains(section))
        return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool CRowsModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // One title serves both the display and edit roles.
    m_titles.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}
