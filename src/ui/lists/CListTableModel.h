#pragma once

#include "CListCopy.h"
#include "CListRowRules.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QMap>
#include <QList>
#include <QPixmap>

// The table model of a main-window list over its working copy. It holds no item per row: rows are
// read from the copy in blocks, on demand, as the view paints them, and a few recent blocks are kept.
// Blocks lie at whole steps of kBlockRows from a row the model is aligned to (the first row at first): a
// block then starts or ends at the row a search found, and the copy reads it on from that row in one
// statement instead of reading the rows before the row and those from it apart.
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
    // Blocks read from now on start or end at the row (those kept stay as they are).
    void alignTo(int row) { m_phase = row; }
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
        int span = 0; // the rows asked for, from the key it is kept by (fewer may have come)
        QList<QVariantList> rows;
        QList<QColor> colors;
    };
    // The block holding the row (read now where none is kept), and the row's index in it.
    const Block *blockOf(int row, qsizetype &index) const;
    QString displayText(const QVariant &v, int column) const;

    // The shown fields and their types, kept with them: painting reads the copy only for rows it lacks.
    void takeFields();

    CListCopy &m_list;
    QStringList m_fields;
    QList<DbColumnType> m_types;
    int m_rows = 0;
    CListRowRules::Marking m_marking;
    bool m_oneOff = false;
    bool m_waiting = false;
    int m_phase = 0;
    mutable QMap<int, Block> m_blocks; // by the first row
    mutable QList<int> m_recent;       // first rows of the blocks, most recent last
};
