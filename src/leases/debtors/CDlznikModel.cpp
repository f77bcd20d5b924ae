/*
 * Presents the in-memory debtors list to a Qt view, looking up each cell by row position and field
 * name when the view asks for it. The model holds no rows of its own, only a reference, so the
 * list must outlive it. Order and filter change in the list, and refresh() must follow before the
 * view asks again.
 */
#include "CDlznikModel.h"

#include "CService.h"

#include <QFont>

using namespace Qt::StringLiterals;

namespace {
bool isAmount(const QString &field)
{
    return field == u"UhradaSKK"_s || field == u"UhradaEur"_s || field == u"Predpis"_s || field == u"dlh"_s;
}
} // namespace

CDlznikModel::CDlznikModel(CDlznikList &list, QObject *parent) : QAbstractTableModel(parent), m_list(list) {}

int CDlznikModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_list.rowCount();
}

int CDlznikModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : CDlznikList::fieldNames().size();
}

QVariant CDlznikModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString field = CDlznikList::fieldNames().value(index.column());
    if (role == Qt::TextAlignmentRole)
        return isAmount(field) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const QVariant v = m_list.value(index.row(), field);
    // A missing amount stays blank, so it can be told from a real zero.
    if (isAmount(field))
        return v.isNull() ? QString() : CService::formatNumber(v.toDouble(), 2);
    return v;
}

QVariant CDlznikModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return CDlznikList::title(CDlznikList::fieldNames().value(section));
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

void CDlznikModel::refresh()
{
    // A reset drops the view's current cell, so the caller has to set it again.
    beginResetModel();
    endResetModel();
}
