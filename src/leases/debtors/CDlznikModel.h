#pragma once

#include "CDlznikList.h"

#include <QAbstractTableModel>

// The debtors grid's model over the list: amounts with two decimals and right-aligned.
class CDlznikModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CDlznikModel(CDlznikList &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Shows the list again after a change of order or filter.
    void refresh();

private:
    CDlznikList &m_list;
};
