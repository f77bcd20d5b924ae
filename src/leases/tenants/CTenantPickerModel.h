#pragma once

#include "CTenantPickerList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

// The picker's grid model: no item per person; rows are read from the list in blocks as the view
// paints them, and a few recent blocks are kept. Deceased rows are painted red.
class CTenantPickerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBlockRows = CTenantPickerList::kBlockRows;
    static constexpr int kKeptBlocks = 16;

    explicit CTenantPickerModel(CTenantPickerList &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reads the list again after a change of order, filter or source.
    void refresh();
    // The whole row (the values of CTenantPickerList::fieldNames()); empty out of range.
    QVariantList rowValues(int row) const;
    // Grid titles of the visible columns; empty for the hidden ones.
    static QString title(const QString &field);

private:
    const QList<QVariantList> *blockOf(int row) const;

    CTenantPickerList &m_list;
    int m_rows = 0;
    mutable QHash<int, QList<QVariantList>> m_blocks;
    mutable QList<int> m_recent;
};
