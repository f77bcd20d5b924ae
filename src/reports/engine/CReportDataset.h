#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class QSqlQuery;

// The rows of one report dataset, read completely before the report is laid out, so a report never
// holds a query open while the user looks at its preview. Columns are found by their alias, ignoring
// letter case (PostgreSQL folds unquoted names).
class CReportDataset {
public:
    CReportDataset() = default;
    explicit CReportDataset(QStringList columns) : m_columns(std::move(columns)) {}

    // Reads every row of an executed query; with eachRow, asked after each row read, until it says stop
    // (the rows read so far are kept).
    static CReportDataset fromQuery(QSqlQuery &query, const std::function<bool()> &eachRow = {});

    const QStringList &columns() const { return m_columns; }
    int columnIndex(const QString &name) const;
    qsizetype rowCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QVector<QVariant> &row(qsizetype i) const { return m_rows[i]; }
    QVariant value(qsizetype row, int column) const;
    void appendRow(QVector<QVariant> values);

    // The rows whose column equals the key, in dataset order. The first call builds a lookup of the
    // column, so tying each master row to its details costs one lookup, not a scan.
    const QList<qsizetype> &rowsWithKey(int column, const QVariant &key) const;
    // Keys compare as text: an integer ID read from one statement equals the same ID read as a
    // number of another type from a second.
    static QString keyText(const QVariant &v);

private:
    QStringList m_columns;
    QList<QVector<QVariant>> m_rows;
    mutable QHash<int, QHash<QString, QList<qsizetype>>> m_index;
};

// Everything a report is filled from: datasets 1 to 4 and the named variables.
struct CReportData {
    CReportDataset datasets[4];
    QHash<QString, QString> variables;

    CReportDataset &dataset(int n) { return datasets[n - 1]; }
    const CReportDataset &dataset(int n) const { return datasets[n - 1]; }
};
