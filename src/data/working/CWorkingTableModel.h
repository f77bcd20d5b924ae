#pragma once

#include "CFieldValidators.h"
#include "CWorkingTable.h"

#include <QSqlTableModel>

// The model an editing window binds its controls and grids to: the rows of one working table, edited
// in memory until submitAll() writes them (revertAll() gives the previous values back). Column 0 is the
// hidden row key (views hide it). A value is converted to its field's type as it is set; a value that
// is not of that type, or a text longer than its field, is refused and nothing is set: the refusal is
// kept (lastRefusal()) and signalled (refused()) with its numbered message, which the window shows.
class CWorkingTableModel : public QSqlTableModel {
    Q_OBJECT
public:
    explicit CWorkingTableModel(const CWorkingTable &table, QObject *parent = nullptr);

    const CWorkingTable &workingTable() const { return m_table; }
    // Column of a field by name (any letter case); -1 when absent.
    int column(const QString &fieldName) const;
    QVariant value(int row, const QString &fieldName) const;
    // Sets one field of a row; false (and lastRefusal()) when the value is refused.
    bool setValue(int row, const QString &fieldName, const QVariant &value);
    // The row with that row key; -1 when it is not loaded.
    int rowOfKey(qint64 rowKey) const;
    qint64 rowKey(int row) const;

    const CFieldCheck &lastRefusal() const { return m_lastRefusal; }

    // Reads every row of the table (not only the first ones, as the model would).
    bool select() override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

protected:
    // The model writes through its working table, so that what it writes is kept with the table's
    // other rows (CWorkingCopies) and no statement is left prepared on a connection that may be opened
    // again.
    bool updateRowInTable(int row, const QSqlRecord &values) override;
    bool insertRowIntoTable(const QSqlRecord &values) override;
    bool deleteRowFromTable(int row) override;

signals:
    // The message text and solution code of a refused value.
    void refused(const QString &text, const QString &code);

private:
    // The generated values of a record by field name.
    static QVariantMap generatedValues(const QSqlRecord &values);
    bool failed(const std::exception &e);

    CWorkingTable m_table;
    CFieldCheck m_lastRefusal;
};
