/*
 * Feeds a table view from a list's working copy, reading rows in blocks when a cell is asked for.
 * Cell text, stored values and row colours go through one lookup, which returns a kept block or
 * reads a new one and drops the block unused for longest. Field names, types and the row count are
 * cached between refreshes, so refresh() must follow a change of the copy. The model holds a
 * reference to the list, which has to outlive it.
 */
#include "CListTableModel.h"

#include "CGlobalVar.h"
#include "CKolvaryException.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

// The column a sort key orders: the natural-order keys aCislo, aHrobSekcia, aHrobRad stand for
// Cislo, HrobSekcia and HrobRad.
QString shownField(const QString &key)
{
    // The capital after the "a" tells a natural-order key from a plain field: "aCislo" becomes
    // "Cislo", while a name such as "adresa" stays whole.
    if (key.size() > 1 && key.at(0) == QLatin1Char('a') && key.at(1).isUpper())
        return key.mid(1);
    return key;
}

QPixmap paintedSortMarker(bool descending)
{
    QPixmap p(9, 6);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(Qt::red);
    g.setPen(Qt::NoPen);
    // y grows downwards, so a base at 0 with the tip at 6 points down.
    const qreal base = descending ? 6 : 0, tip = descending ? 0 : 6;
    g.drawPolygon(QPolygonF({QPointF(0, base), QPointF(9, base), QPointF(4.5, tip)}));
    return p;
}

} // namespace

QPixmap CListTableModel::sortMarker(bool descending)
{
    // Painted at the first call and not at program start, because a QPixmap needs the
    // QGuiApplication to exist.
    static const QPixmap markers[2] = {paintedSortMarker(false), paintedSortMarker(true)};
    return markers[descending ? 1 : 0];
}

CListTableModel::CListTableModel(CListCopy &list, QObject *parent) : QAbstractTableModel(parent), m_list(list)
{
    takeFields();
    m_rows = list.rowCount();
}

void CListTableModel::takeFields()
{
    m_fields = m_list.isBuilt() ? m_list.fieldNames() : QStringList();
    // m_types runs parallel to m_fields; a field without a definition counts as Char and is shown
    // as plain text.
    m_types.clear();
    for (const QString &name : std::as_const(m_fields)) {
        const WorkField *f = m_list.table().field(name);
        m_types << (f ? f->type : DbColumnType::Char);
    }
}

int CListTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

void CListTableModel::refresh()
{
    if (m_waiting)
        return; // the rows shown stay until the copy can be read again
    beginResetModel();
    // Both go together: m_recent must name exactly the blocks that m_blocks holds.
    m_blocks.clear();
    m_recent.clear();
    takeFields();
    try {
        m_rows = m_list.rowCount();
    } catch (...) {
        // The copy cannot be read (the connection is gone): no rows until it can, and the reset ends.
        m_rows = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

// Returns the block with the row and sets index to the row's place in it, or null when the row is
// out of range or cannot be read now. Use the pointer at once: a later call may drop that block,
// and refresh() drops them all. Fewer rows than the span may have come, so callers check the index
// against the block's size.
const CListTableModel::Block *CListTableModel::blockOf(int row, qsizetype &index) const
{
    if (row < 0 || row >= m_rows)
        return nullptr;
    // The kept block starting last at or before the row holds it unless it ends before it.
    auto it = m_blocks.upperBound(row);
    // from and to narrow to the gap between the kept blocks around the row, so a new block never
    // overlaps one read under an earlier alignment.
    int from = 0, to = m_rows;
    if (it != m_blocks.end())
        to = it.key();
    if (it != m_blocks.begin()) {
        const auto kept = std::prev(it);
        if (row < kept.key() + kept->span) {
            m_recent.removeOne(kept.key());
            m_recent.append(kept.key());
            index = row - kept.key();
            return &kept.value();
        }
        from = kept.key() + kept->span;
    }
    if (m_waiting)
        return nullptr;
    // The whole step of blocks from the aligned row that holds the row, within the rows no kept block has.
    const int offset = row - m_phase;
    // Division rounded down, also for rows before the aligned one. With m_phase 300 and row 100
    // the offset is -200 and the step -(327 / 128) = -2, so the block covers rows 44 to 171. Plain
    // division would give -1 and miss the row.
    const int step = offset >= 0 ? offset / kBlockRows : -((-offset + kBlockRows - 1) / kBlockRows);
    // Example: rows 0 to 127 are kept and the model is then aligned to 100. Row 130 falls in the
    // step 100 to 227, which is cut to start at 128 and so has 100 rows.
    const int first = std::max(from, m_phase + step * kBlockRows);
    const int end = std::min(to, m_phase + (step + 1) * kBlockRows);
    Block b;
    b.span = end - first;
    try {
        b.rows = m_list.rows(first, b.span);
    } catch (const std::exception &) {
        // Painting cannot report: the block stays unread (empty cells) and is read again later;
        // the lists' polling reports the failed connection.
        return nullptr;
    }
    if (m_list.kind() == ListKind::Zmluva) {
        auto col = [&](const char *f) { return int(m_fields.indexOf(QLatin1String(f))); };
        const int due = col("ennyitKellettEddigKifizetni");
        // Taken once per block, so its rows are judged by the same moment; the local clock stands
        // in when GerverTime() is not valid.
        const QDateTime now = CGlobalVar::instance().GerverTime().isValid() ? CGlobalVar::instance().GerverTime()
                                                                            : QDateTime::currentDateTime();
        for (QVariantList &r : b.rows) {
            // The amount replaces the stored value in the row and has to come before the colour,
            // which is worked out from it. The fee setting and the marking are applied here, so
            // blocks already kept show a change after refresh().
            r[due] = CListRowRules::setEnnyitKellettKifizetni(r.at(col("PracovnaSadzb")), r.at(col("Vystaveni")),
                                                              r.at(col("PrenajateOd")), r.at(col("PrenajateDo")),
                                                              m_oneOff);
            const CListRowRules::ContractRow cr{r.at(col("ZmlDo")),       r.at(col("PrenajateOd")),
                                               r.at(col("PrenajateDo")), r.at(col("Vystaveni")),
                                               r.at(col("PracovnaSadzb")), r.at(col("UhradaSKK")),
                                               r.at(col("UhradaEur")),   r.at(due)};
            b.colors << CListRowRules::contractColor(cr, m_marking, now);
        }
    }
    // Room is made before the insert, so at most 24 blocks of up to 128 rows, 3072 rows in all,
    // are held.
    if (m_blocks.size() >= kKeptBlocks && !m_recent.isEmpty())
        m_blocks.remove(m_recent.takeFirst());
    m_recent.append(first);
    index = row - first;
    return &m_blocks.insert(first, std::move(b)).value();
}

QVariant CListTableModel::value(int row, const QString &field) const
{
    const int c = int(m_fields.indexOf(field));
    qsizetype i = 0;
    const Block *b = c < 0 ? nullptr : blockOf(row, i);
    // An unknown field, a row out of range and a row the copy did not deliver all give an invalid
    // value, which is shown as an empty cell.
    if (!b || i >= b->rows.size())
        return {};
    return b->rows.at(i).at(c);
}

QColor CListTableModel::rowColor(int row) const
{
    qsizetype i = 0;
    const Block *b = blockOf(row, i);
    return b && i < b->colors.size() ? b->colors.at(i) : QColor();
}

QString CListTableModel::displayText(const QVariant &v, int column) const
{
    if (v.isNull())
        return {};
    const DbColumnType type = column >= 0 && column < m_types.size() ? m_types.at(column) : DbColumnType::Char;
    switch (type) {
    case DbColumnType::Date:
    case DbColumnType::Timestamp: {
        const QDate d = CListRowRules::dateOf(v);
        if (!d.isValid())
            return v.toString();
        const QString text = d.toString(QStringLiteral("dd.MM.yyyy"));
        if (type == DbColumnType::Date)
            return text;
        // In a text value the time starts at position 11, after the ten characters of the date and
        // a separator: "2024-03-15 08:30:00" gives "08:30:00". A time of midnight is left out and
        // the date stands alone.
        const QString s = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("HH:mm:ss"))
                                                                      : v.toString().mid(11, 8);
        return s.isEmpty() || s == QLatin1String("00:00:00") ? text : text + QLatin1Char(' ') + s;
    }
    case DbColumnType::Double: return QString::number(v.toDouble(), 'f', 2);
    default: return v.toString();
    }
}

QVariant CListTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: return displayText(value(index.row(), m_fields.at(index.column())), index.column());
    case Qt::BackgroundRole: {
        // The kind is checked first, so other lists do not look up a block for a colour they never
        // have.
        const QColor c = m_list.kind() == ListKind::Zmluva ? rowColor(index.row()) : QColor();
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default: return {};
    }
}

bool CListTableModel::isSortColumn(int column) const
{
    if (column < 0 || column >= m_fields.size())
        return false;
    // With several sort keys each key's column counts, and the header gives them the same marker
    // because the direction belongs to the whole order.
    for (const ListSortKey &k : m_list.order().keys) {
        if (shownField(k.field).compare(m_fields.at(column), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QVariant CListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole: {
        const QString title = m_list.definition().titleOf(m_fields.at(section));
        return title.isEmpty() ? m_fields.at(section) : title;
    }
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::DecorationRole:
        if (!isSortColumn(section))
            return {};
        return QVariant(sortMarker(m_list.descending()));
    default: return QAbstractTableModel::headerData(section, orientation, role);
    }
}
