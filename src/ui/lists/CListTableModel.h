#pragma once

#include "CListCopy.h"
#include "CListRowRules.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>

// The table model of a main-window list over its working copy. It holds no item per row: rows are
// read from the copy in blocks, on demand, as the view paints them, and a few recent blocks are kept.
// The contract list's derived amount and row colour are computed as its blocks are read.
class CListTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBlockRows = 128;
    static constexpr int kKeptBlocks = 24;

    explicit CListTableModel(CListCopy &list, QObject *parent = nullptr);

    CListCopy &list() const { return m_list; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reads the copy again (after a poll, a build or a sort): the view keeps nothing of the old rows.
    void refresh();
    // While the copy cannot be read (its connection is lost), the rows read already are shown and no
    // other is asked for.
    void setWaiting(bool waiting) { m_waiting = waiting; }
    // The stored value of a field of a row (the derived amount for contracts); invalid out of range.
    QVariant value(int row, const QString &field) const;
    QVariant idAt(int row) const { return value(row, QStringLiteral("ID")); }
    // The contract row's colour; invalid for none.
    QColor rowColor(int row) const;

    // Settings the contract rows are derived with (read from the configuration by the window).
    void setMarking(const CListRowRules::Marking &marking) { m_marking = marking; }
    void setOneOffFee(bool oneOff) { m_oneOff = oneOff; }
    // Whether a field is one of the columns the list is sorted by (its sort key's own column).
    bool isSortColumn(int column) const;
    // The mark in the sorted column's title, the one every list of the program shows: a red triangle
    // pointing down for the usual order, up for its reverse.
    static QPixmap sortMarker(bool descending);

private:
    struct Block {
        QList<QVariantList> rows;
        QList<QColor> colors;
    };
    const Block *blockOf(int row) const;
    QString displayText(const QVariant &v, int column) const;

    CListCopy &m_list;
    QStringList m_fields;
    int m_rows = 0;
    CListRowRules::Marking m_marking;
    bool m_oneOff = false;
    bool m_waiting = false;
    mutable QHash<int, Block> m_blocks;
    mutable QList<int> m_recent; // block numbers, most recent last
};
