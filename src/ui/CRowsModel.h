#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <functional>

// A read-only grid model over rows the window already holds: each cell is asked of the holder as it is
// painted, so a long list shows without an item made for every cell first. Header titles may be set
// as on any model.
class CRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Cell = std::function<QVariant(int row, int column)>;

    explicit CRowsModel(int columns, QObject *parent = nullptr);

    // Shows rows rows whose cells cell gives (display texts).
    void reset(int rows, Cell cell);
    // The holder has more rows now (rows in all, no fewer than before): they are added at the end, the
    // view keeping its place and selection.
    void grow(int rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

private:
    int m_columns;
    int m_rows = 0;
    Cell m_cell;
    QHash<int, QVariant> m_titles;
};
