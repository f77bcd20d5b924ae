/*
 * Feeds the picker's grid from CTenantPickerList through a small cache of row blocks. The view's
 * calls to data() go through rowValues() to blockOf(), which reads a block from the list when it
 * is not cached yet. The row count is a snapshot taken in refresh(), so refresh() must run after
 * the list changes and before rows are asked for again.
 */
#include "CTenantPickerModel.h"

#include "CListTableModel.h"

#include <QBrush>
#include <QColor>

using namespace Qt::StringLiterals;

CTenantPickerModel::CTenantPickerModel(CTenantPickerList &list, QObject *parent)
    : QAbstractTableModel(parent), m_list(list)
{
    refresh();
}

void CTenantPickerModel::refresh()
{
    beginResetModel();
    m_blocks.clear();
    m_recent.clear();
    m_rows = m_list.rowCount();
    endResetModel();
}

int CTenantPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CTenantPickerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(CTenantPickerList::fieldNames().size());
}

// Keeps m_recent ordered from least to most recently used: a hit takes the block's number out and
// the end of the method appends it again. With 16 blocks kept, reading a 17th drops the one at the
// front. The returned pointer leads into m_blocks, so it must not be held over another call, which
// may insert or remove a block.
const QList<QVariantList> *CTenantPickerModel::blockOf(int row) const
{
    const int b = row / kBlockRows;
    auto it = m_blocks.find(b);
    if (it == m_blocks.end()) {
        if (m_recent.size() >= kKeptBlocks)
            m_blocks.remove(m_recent.takeFirst());
        it = m_blocks.insert(b, m_list.rows(b * kBlockRows, kBlockRows));
    } else {
        m_recent.removeOne(b);
    }
    m_recent << b;
    return &it.value();
}

QVariantList CTenantPickerModel::rowValues(int row) const
{
    if (row < 0 || row >= m_rows)
        return {};
    // value() gives an empty row when the block read holds fewer rows than expected.
    return blockOf(row)->value(row % kBlockRows);
}

QVariant CTenantPickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole) {
        const QVariant v = rowValues(index.row()).value(index.column());
        return v.isNull() ? QVariant(QString()) : v;
    }
    if (role == Qt::BackgroundRole && !CTenantPickerList::choosable(rowValues(index.row())))
        return QBrush(Qt::red);
    return {};
}

QString CTenantPickerModel::title(const QString &field)
{
    static const QHash<QString, QString> titles{
        {u"MenoPriezvisko"_s, u"Meno nájomníka"_s}, {u"CisloOP"_s, u"Číslo OP"_s}, {u"RodCislo"_s, u"Rod. číslo"_s},
        {u"ICO"_s, u"IČO"_s}, {u"DIC_ICDPH"_s, u"DIČ/IČ DPH"_s}, {u"PSC"_s, u"PSČ"_s}, {u"Obec"_s, u"Obec"_s},
        {u"Ulica"_s, u"Ulica"_s}, {u"SupisneCislo"_s, u"Súpis. č."_s}, {u"OrientacCislo"_s, u"Orient. č."_s}};
    return titles.value(field);
}

QVariant CTenantPickerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DecorationRole) {
        // The marker goes to the sorted column alone; the list's sort index must be valid here, as
        // at() does not check it.
        const QString sorted = CTenantPickerList::sortColumns().at(m_list.sortIndex()).column;
        if (CTenantPickerList::fieldNames().value(section) != sorted)
            return {};
        return QVariant(CListTableModel::sortMarker(m_list.descending()));
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return title(CTenantPickerList::fieldNames().value(section));
}
