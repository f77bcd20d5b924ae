/*
 * Holds query results as rows of values and finds rows by key. The first rowsWithKey() for a
 * column builds a hash of its key texts in m_index, and later calls reuse it until appendRow()
 * clears it.
 */
#include "CReportDataset.h"

#include <QSqlQuery>
#include <QSqlRecord>

CReportDataset CReportDataset::fromQuery(QSqlQuery &query, const std::function<bool()> &eachRow)
{
    const QSqlRecord rec = query.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    CReportDataset ds(names);
    const int n = rec.count();
    while (query.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(i);
        ds.m_rows << std::move(row);
        // The row just read is already stored when eachRow stops the reading, so the result keeps
        // it.
        if (eachRow && !eachRow())
            break;
    }
    return ds;
}

int CReportDataset::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant CReportDataset::value(qsizetype row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

// Fits the row to the column count, padding with null values or cutting, as rowsWithKey() reads a
// column without checking its length.
void CReportDataset::appendRow(QVector<QVariant> values)
{
    values.resize(m_columns.size());
    m_rows << std::move(values);
    m_index.clear();
}

QString CReportDataset::keyText(const QVariant &v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    // 12, 12.0 and "12" are one key.
    if (ok && d == qint64(d))
        return QString::number(qint64(d));
    return v.toString();
}

// Row numbers come in ascending order. A null or empty key matches nothing, even rows whose own
// value is empty. The returned reference must not be kept across appendRow().
const QList<qsizetype> &CReportDataset::rowsWithKey(int column, const QVariant &key) const
{
    static const QList<qsizetype> none;
    if (column < 0)
        return none;
    auto it = m_index.find(column);
    if (it == m_index.end()) {
        QHash<QString, QList<qsizetype>> lookup;
        for (qsizetype r = 0; r < m_rows.size(); ++r)
            lookup[keyText(m_rows[r][column])] << r;
        it = m_index.insert(column, std::move(lookup));
    }
    const QString k = keyText(key);
    if (k.isEmpty())
        return none;
    const auto found = it->constFind(k);
    return found == it->cend() ? none : *found;
}
