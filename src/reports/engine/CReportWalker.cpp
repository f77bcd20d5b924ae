/*
 * Goes through the datasets in print order and hands each band to a Visitor, and turns cells into
 * text for the position reached. The constructor resolves bands and columns once. walk then sends
 * the title, the master rows with their details nested below each row, and the summary. walkRows
 * and walkChildren call each other down the tree of data bands, passing a Context with the current
 * row and the group of rows per dataset, and cellText reads its values through such a Context.
 */
#include "CReportWalker.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// The pointers stored in m_bands go into the band list of t, so that list must not change while
// the walker is in use.
CReportWalker::CReportWalker(const CReportTemplate &t, const CReportData &data) : m_t(t), m_data(data)
{
    const qsizetype n = data.dataset(1).rowCount();
    m_allMasterRows.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        m_allMasterRows << i;
    for (int ds = 1; ds <= 4; ++ds) {
        DatasetBands &d = m_bands[ds];
        d.header = t.band(CReportBand::Type::Header, ds);
        d.data = t.band(CReportBand::Type::Data, ds);
        d.rowFooter = t.band(CReportBand::Type::RowFooter, ds);
        d.footer = t.band(CReportBand::Type::Footer, ds);
        d.children = t.children(ds);
        for (const CReportBand *child : std::as_const(d.children)) {
            // Both key lists run parallel to children, and walkChildren uses one index for all
            // three.
            d.keyColumns << data.dataset(child->dataset).columnIndex(child->key);
            d.parentKeyColumns << data.dataset(ds).columnIndex(child->parentKey);
        }
    }
    // One list per band and one entry per cell, with -1 for a cell without a field. Leaving a cell
    // out would shift the ones after it and break the positions columnOf relies on.
    for (const CReportBand &b : t.bands) {
        QList<int> cols;
        for (const CReportCell &c : b.cells)
            cols << (c.field.isEmpty() ? -1 : data.dataset(c.dataset ? c.dataset : b.dataset).columnIndex(c.field));
        m_columns << cols;
    }
}

void CReportWalker::walk(Visitor &visitor) const
{
    Context ctx;
    if (const CReportBand *title = m_t.band(CReportBand::Type::Title))
        visitor.band(*title, ctx);
    if (const CReportBand *master = m_bands[1].data)
        walkRows(visitor, *master, m_allMasterRows, ctx);
    if (const CReportBand *summary = m_t.band(CReportBand::Type::Summary)) {
        // walkRows worked on its own copy of ctx, so the group is set again here; it makes the
        // summary's sums and counts cover all master rows.
        ctx.group[1] = &m_allMasterRows;
        visitor.band(*summary, ctx);
    }
}

// ctx is taken by value: what is set here reaches the details below but not the caller. The group
// is kept as a pointer to rows, so that list must live as long as the context is used.
void CReportWalker::walkRows(Visitor &visitor, const CReportBand &data, const QList<qsizetype> &rows, Context ctx) const
{
    const int ds = data.dataset;
    // A detail without rows under this parent prints neither its header nor its footer.
    if (rows.isEmpty() && ds != 1)
        return;
    // A master without rows still gets here, so its header and footer are sent, with a count of 0.
    ctx.group[ds] = &rows;
    visitor.groupBegin(ds, ctx);
    const DatasetBands &bands = m_bands[ds];
    if (bands.header)
        visitor.band(*bands.header, ctx);
    const CReportBand *rowFooter = bands.rowFooter;
    for (qsizetype r : rows) {
        ctx.row[ds] = r;
        visitor.band(data, ctx);
        // The details receive ctx with this row set, so their cells can also show fields of the
        // parent's row.
        walkChildren(visitor, ds, ctx);
        if (rowFooter)
            visitor.band(*rowFooter, ctx);
    }
    // The footer stands for the whole group, so no single row is current any more.
    ctx.row[ds] = -1;
    if (bands.footer)
        visitor.band(*bands.footer, ctx);
    visitor.groupEnd(ds);
}

// Expects ctx.row[dataset] to be the parent's current row and takes each child's key from it. Two
// details under one parent are walked one after the other, not interleaved.
void CReportWalker::walkChildren(Visitor &visitor, int dataset, const Context &ctx) const
{
    const DatasetBands &bands = m_bands[dataset];
    for (qsizetype i = 0; i < bands.children.size(); ++i) {
        const CReportBand *child = bands.children[i];
        const QVariant key = m_data.dataset(dataset).value(ctx.row[dataset], bands.parentKeyColumns[i]);
        walkRows(visitor, *child, m_data.dataset(child->dataset).rowsWithKey(bands.keyColumns[i], key), ctx);
    }
}

// For the third cell of the second band, b is 1 and c is 2. The dataset matters only for the
// lookup by name, as the stored columns already allow for it.
int CReportWalker::columnOf(const CReportCell &cell, const CReportBand &band, int dataset) const
{
    // Bands and cells of the template are addressed in place; a band from elsewhere is looked up by name.
    const qsizetype b = &band - m_t.bands.constData();
    const qsizetype c = &cell - band.cells.constData();
    if (b >= 0 && b < m_columns.size() && c >= 0 && c < m_columns[b].size())
        return m_columns[b][c];
    return m_data.dataset(dataset).columnIndex(cell.field);
}

// Copies the text between matches and replaces each name once, without scanning the inserted value
// again. [page] and [pages] stay as written, since the walker has no page numbers. Brackets around
// anything but a name, such as "[1]", stay too.
QString CReportWalker::substitute(const QString &text) const
{
    if (!text.contains(u'['))
        return text;
    static const QRegularExpression var(u"\\[([A-Za-z_][A-Za-z0-9_]*)\\]"_s);
    QString out;
    qsizetype last = 0;
    for (auto it = var.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == u"page"_s || name == u"pages"_s)
            out += m.captured(0);
        else
            out += m_data.variables.value(name);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString CReportWalker::cellText(const CReportCell &cell, const CReportBand &band, const Context &ctx) const
{
    const int ds = cell.dataset ? cell.dataset : band.dataset;
    const CReportDataset &data = m_data.dataset(ds);
    switch (cell.kind) {
    case CReportCell::Kind::Text:
        return substitute(cell.text);
    case CReportCell::Kind::Field:
        return formatValue(data.value(ctx.row[ds], columnOf(cell, band, ds)), cell.format);
    case CReportCell::Kind::RichText:
        return cell.field.isEmpty() ? substitute(cell.text) : data.value(ctx.row[ds], columnOf(cell, band, ds)).toString();
    case CReportCell::Kind::Sum: {
        double sum = 0;
        const int col = columnOf(cell, band, ds);
        // Without a group for this dataset the sum stays 0, shown as "0.00" when the cell names no
        // format.
        if (ctx.group[ds])
            for (qsizetype r : *ctx.group[ds])
                sum += data.value(r, col).toDouble();
        return formatValue(sum, cell.format == CReportCell::Format::None ? CReportCell::Format::Money : cell.format);
    }
    case CReportCell::Kind::Count:
        return QString::number(ctx.group[ds] ? ctx.group[ds]->size() : 0);
    case CReportCell::Kind::Line:
        return {};
    }
    return {};
}

QString CReportWalker::formatValue(const QVariant &v, CReportCell::Format format)
{
    if (v.isNull())
        return {};
    switch (format) {
    case CReportCell::Format::Date: {
        if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
            return v.toDate().toString(u"dd.MM.yyyy"_s);
        // ISO text as SQLite keeps it; any other text is already the display form.
        const QString s = v.toString();
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        // The length is tested before s[4] is read, so short text is not indexed past its end.
        // Only the first ten characters are parsed, which drops a time after the date.
        return d.isValid() && s.size() >= 10 && s[4] == u'-' ? d.toString(u"dd.MM.yyyy"_s) : s;
    }
    case CReportCell::Format::Money:
    case CReportCell::Format::Integer: {
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok) {
            // Text with a decimal comma gets a second try: " 12,5 " becomes 12.5 and prints as
            // "12.50". Text that is still no number is shown unchanged.
            d = v.toString().trimmed().replace(u',', u'.').toDouble(&ok);
            if (!ok)
                return v.toString();
        }
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        if (format == CReportCell::Format::Integer)
            return QString::number(qint64(std::llround(d)));
        // Two decimals after a ".", as every list and report of the program writes amounts.
        QString s = QString::number(d, 'f', 2);
        // A small negative amount such as -0.004 rounds to "-0.00"; the sign is dropped.
        if (s == u"-0.00"_s)
            s = u"0.00"_s;
        return s;
    }
    case CReportCell::Format::None:
        break;
    }
    // Real date values get the day-first form even when the cell names no format.
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return v.toDate().toString(u"dd.MM.yyyy"_s);
    return v.toString();
}
