#include "CTenantPickerList.h"

#include "CControlFields.h"
#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CPgRows.h"
#include "CSqlDialect.h"
#include "CSqlReports.h"
#include "CSqliteStatement.h"
#include "CWorkingCopies.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"tmp_TempNameNajomnikPelmo"_s;
const QString kFirstTable = u"tmp_TempNameNajomnikPelmoPrve"_s;
const QString kNameKey = u"NameKey"_s;

// A copy of the picker's layout with the name order's key beside it. It is made again from the database
// whenever the picker opens, so a new server session does not need it kept row for row.
CWorkingTable createCopy(const QSqlDatabase &db, const QString &name)
{
    CWorkingTable table = CControlFields::CreateAdsTableNajomnikPelmo(db, name);
    CWorkingCopies::forget(db, name);
    SqlStatement(u"ALTER TABLE %1 ADD COLUMN %2"_s.arg(name, CSqlDialect::of(db).copyKeyColumn(kNameKey, u"COALESCE(MenoPriezvisko, '')"_s)))
        .exec(db);
    return table;
}

// The searched field as an expression: the house number is searched as the text of the number (the
// copy's three-character text would cut four-digit numbers).
QString searchedExpr(const QString &field)
{
    if (field == u"SupisneCisloStr"_s)
        return u"COALESCE(CAST(SupisneCislo AS TEXT), '')"_s;
    return u"COALESCE(%1, '')"_s.arg(field);
}

// The rows of a source, each flagged as deceased as it is read. A deceased is found by the full birth
// number (a company has none and must not match every deceased recorded without one), through the
// deceased's index of birth numbers: each row asks for its own, so adding rows costs as many look-ups as
// rows, however large the copy already is.
SqlStatement flagged(const SqlStatement &source)
{
    QStringList columns;
    for (const char *c : {"ID", "oznac", "RodCislo1", "RodCislo2", "MenoPriezvisko", "Titul", "CisloOP", "Ulica",
                          "SupisneCislo", "OrientacCislo", "PSC", "Obec", "ICO", "DIC_ICDPH", "Priezvisko", "Meno"})
        columns << u"s.\"%1\" AS %1"_s.arg(QLatin1String(c));
    return SqlStatement(u"SELECT "_s + columns.join(u", "_s)
                        + u", CASE WHEN s.\"RodCislo1\" <> '' AND s.\"RodCislo2\" <> '' AND EXISTS (SELECT 1 FROM Zosnuly z "
                          "WHERE z.RodCislo1 = s.\"RodCislo1\" AND z.RodCislo2 = s.\"RodCislo2\") THEN 1 = 1 ELSE 1 = 0 END "
                          "AS ZomrelFlag FROM ("_s)
        + source + u") s"_s;
}

// Appends the source's rows to the table, the registered deceased among them flagged.
void fill(CWorkingTable &table, const SqlStatement &source)
{
    CControlFields::setAdsTableNajomnikPelmo(flagged(source), table);
}

QString nonEmpty(const QString &s)
{
    return s.trimmed();
}

} // namespace

const QList<CTenantPickerList::SortColumn> &CTenantPickerList::sortColumns()
{
    static const QList<SortColumn> cols{
        {u"MenoPriezvisko"_s, u"MenoPriezvisko"_s, u"MenoPriezvisko"_s, 200, u"Meno nájomníka"_s},
        {u"CisloOP"_s, u"CisloOP"_s, u"CisloOP"_s, 15, u"Číslo OP"_s},
        {u"RodCislo"_s, u"RodCislo"_s, u"RodCislo"_s, 12, u"Rod. číslo"_s},
        {u"ICO"_s, u"ICOInt"_s, u"ICO"_s, 8, u"IČO"_s},
        {u"DIC_ICDPH"_s, u"DIC_ICDPHInt"_s, u"DIC_ICDPH"_s, 10, u"DIČ/IČ DPH"_s},
        {u"PSC"_s, u"PSCInt"_s, u"PSC"_s, 5, u"PSČ"_s},
        {u"Obec"_s, u"Obec"_s, u"Obec"_s, 250, u"Obec"_s},
        {u"Ulica"_s, u"Ulica"_s, u"Ulica"_s, 250, u"Ulica"_s},
        {u"SupisneCislo"_s, u"SupisneCislo"_s, u"SupisneCisloStr"_s, 5, u"Súpis. č."_s},
        {u"OrientacCislo"_s, u"OrientacCislo"_s, u"OrientacCislo"_s, 10, u"Orient. č."_s},
    };
    return cols;
}

QStringList CTenantPickerList::fieldNames()
{
    return {u"ID"_s,           u"oznac"_s,         u"MenoPriezvisko"_s, u"CisloOP"_s,       u"RodCislo"_s,
            u"ICO"_s,          u"DIC_ICDPH"_s,     u"PSC"_s,            u"Obec"_s,          u"Ulica"_s,
            u"SupisneCislo"_s, u"OrientacCislo"_s, u"ICOInt"_s,         u"DIC_ICDPHInt"_s,  u"PSCInt"_s,
            u"SupisneCisloStr"_s, u"Priezvisko"_s, u"Meno"_s,           u"Titul"_s,         u"RodCislo1"_s,
            u"RodCislo2"_s,    u"Zomrel"_s};
}

CTenantPickerList::CTenantPickerList(QSqlDatabase db, int sliceRows)
    : m_db(std::move(db))
{
    m_sliceRows = sliceRows > 0 ? sliceRows : CSqlDialect::of(m_db).isPostgres() ? kSliceRows / 4 : kSliceRows;
}

CTenantPickerList::~CTenantPickerList()
{
    try {
        CWorkingTable::drop(m_db, kFirstTable);
        CWorkingTable::drop(m_db, kTable);
    } catch (...) {
        // The copy ends with its connection anyway.
    }
}

void CTenantPickerList::build()
{
    start();
    finish();
}

void CTenantPickerList::start()
{
    try {
        CWorkingTable::drop(m_db, kFirstTable);
        CWorkingTable::drop(m_db, kTable);
        m_complete = false;
        QSqlQuery count = SqlStatement(u"SELECT COUNT(*) AS num FROM tbEOObyvatelia"_s).exec(m_db);
        m_residents = count.next() ? count.value(0).toInt() : 0;
        count.finish();
        m_table = createCopy(m_db, kTable);
        // One build of the index over the whole copy is a step that grows faster than the copy (over
        // half a second for 300,000 people); kept up as the slices come, each step adds the entries of its
        // own rows. The opening order, its searches and its counts run on this index, which holds the
        // source too: an index of the source alone would be taken for the tenants' searches in its place,
        // and every name's key reckoned again.
        SqlStatement(nameKeyIndex()).exec(m_db);
        m_first = createCopy(m_db, kFirstTable);
        m_firstIds.clear();
        m_order.clear();
        m_keys.clear();
        // The opening order is the names' keys reckoned here, on either engine: on the server its key
        // costs several times as much, and in the clerk's own file the last screens picked by the database
        // (every name keyed there to sort the top rows) cost as much as the whole order read here, which
        // a picker opened on a person needs anyway. The last screens, where the window opens, are then
        // read from the stored tenants by ID.
        readOrder();
        planSlices();
        m_firstStart = std::max(0, (m_tenants - kFirstScreenRows) / kBlockRows * kBlockRows);
        readTenants(m_firstStart, m_tenants - m_firstStart);
    } catch (const std::exception &e) {
        if (m_db.isOpen())
            m_db.rollback();
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" "_s + CKolvaryException::classNameOf(e)
                                + u" - TFZoznamNajomnikov.createAdsTableNajomnikPelmo>> "_s);
    }
    m_sort = 0;
    m_filter.clear();
    m_source = Source::Tenants;
    m_rows = -1;
    ++m_revision;
}

void CTenantPickerList::readOrder()
{
    m_order.clear();
    m_keys.clear();
    auto add = [this](qint64 id, qsizetype from) {
        quint64 head = 0;
        for (qsizetype i = 0; i < 8; ++i)
            head = head << 8 | (from + i < m_keys.size() ? quint8(m_keys.at(from + i)) : 0u);
        m_order.append({id, quint32(from), quint32(m_keys.size() - from), head});
    };
    // The key of the name as the copy keeps it (cut to the copy's width), reckoned here: on PostgreSQL
    // the server's key costs several times as much, on either engine a pass over the names is all it takes.
    const int width = m_table.field(u"MenoPriezvisko"_s)->size;
    if (sqlite3 *handle = CSqliteStatement::handleOf(m_db)) {
        // In the clerk's own file the names are read as stored, through the connection's own handle, cut
        // to the width as substr cuts them (by characters) and keyed on their bytes: no name passes
        // through Qt's values and strings.
        CSqliteStatement q(handle, u"SELECT ID, MenoPriezvisko FROM Najomnik"_s);
        q.start();
        while (q.next()) {
            const QByteArrayView name = q.utf8(1);
            qsizetype end = 0;
            for (int chars = 0; end < name.size(); ++end) {
                if ((quint8(name.at(end)) & 0xc0) != 0x80 && ++chars > width)
                    break;
            }
            const qsizetype from = m_keys.size();
            CDbFunctions::appendSlovakSortKey(name.first(end), m_keys);
            add(q.integer(0), from);
        }
    } else {
        // The server cuts the names to the width, and they are keyed on their bytes as it sent them: read
        // through Qt's values and strings, a third of the read went on making a string of every name.
        const CPgRows names(m_db, u"SELECT ID, COALESCE(substr(MenoPriezvisko, 1, %1), '') FROM Najomnik"_s.arg(width));
        m_order.reserve(names.count());
        for (int i = 0; i < names.count(); ++i) {
            const qsizetype from = m_keys.size();
            CDbFunctions::appendSlovakSortKey(names.utf8(i, 1), m_keys);
            add(names.integer(i, 0), from);
        }
    }
    const char *keys = m_keys.constData();
    std::sort(m_order.begin(), m_order.end(), [keys](const Ordered &a, const Ordered &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int c = std::string_view(keys + a.at, a.size).compare(std::string_view(keys + b.at, b.size));
        return c != 0 ? c < 0 : a.id < b.id;
    });
}

void CTenantPickerList::readTenants(int first, int count)
{
    SqlStatement ids(u"ID IN ("_s);
    bool any = false;
    for (int i = std::max(0, first); i < std::min(int(m_order.size()), first + count); ++i) {
        const qint64 id = m_order.at(i).id;
        if (m_firstIds.contains(id))
            continue;
        ids += SqlStatement(any ? u", ?"_s : u"?"_s, {id});
        m_firstIds.insert(id);
        any = true;
    }
    if (any)
        fill(m_first, CSqlReports::getNajomnikPelmoTenants(ids + u")"_s));
}

int CTenantPickerList::firstWithPrefix(const QString &text) const
{
    // The first name of the order that begins with one of the text's keys (the keys ascend: the first
    // one found is the first in the order).
    const char *keys = m_keys.constData();
    for (const QString &key : CDbFunctions::slovakPrefixKeys(text)) {
        const QByteArray prefix = key.toUtf8();
        const auto it = std::lower_bound(m_order.begin(), m_order.end(), prefix, [keys](const Ordered &a, const QByteArray &p) {
            return std::string_view(keys + a.at, a.size) < std::string_view(p.constData(), size_t(p.size()));
        });
        if (it != m_order.end() && std::string_view(keys + it->at, it->size).starts_with(std::string_view(prefix.constData(), size_t(prefix.size()))))
            return int(it - m_order.begin());
    }
    return -1;
}

void CTenantPickerList::planSlices()
{
    m_slices.clear();
    // The stored tenants' IDs are at hand in the opening order: a count of them on the server would read
    // them all again.
    qint64 low = 0, high = 0;
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        low = i == 0 ? m_order.at(i).id : std::min(low, m_order.at(i).id);
        high = i == 0 ? m_order.at(i).id : std::max(high, m_order.at(i).id);
    }
    m_tenants = int(m_order.size());
    // Ranges of IDs, the first and the last open, so that every tenant falls in exactly one.
    const qint64 parts = std::max<qint64>(1, (m_tenants + m_sliceRows - 1) / m_sliceRows);
    const qint64 width = (high - low) / parts + 1;
    for (qint64 i = 0; i < parts; ++i) {
        SqlStatement w;
        if (i > 0)
            w = SqlStatement(u"ID >= ?"_s, {low + i * width});
        if (i + 1 < parts)
            w += SqlStatement(i > 0 ? u" AND ID < ?"_s : u"ID < ?"_s, {low + (i + 1) * width});
        m_slices << Slice{false, w};
    }
    // The register has no key: its people are cut by the first half of the birth number, at every
    // sliceRows-th value, those without one apart.
    if (m_residents <= m_sliceRows) {
        m_slices << Slice{true, SqlStatement()};
    } else {
        QSqlQuery b = SqlStatement(u"SELECT RodCislo1 FROM (SELECT RodCislo1, ROW_NUMBER() OVER (ORDER BY RodCislo1) AS n "
                                   "FROM tbEOObyvatelia WHERE RodCislo1 IS NOT NULL) q WHERE n % ? = 0 ORDER BY n"_s,
                                   {m_sliceRows})
                          .exec(m_db);
        QStringList bounds;
        while (b.next()) {
            const QString v = b.value(0).toString();
            if (bounds.isEmpty() || bounds.last() != v)
                bounds << v;
        }
        m_slices << Slice{true, SqlStatement(u"RodCislo1 IS NULL"_s)};
        for (qsizetype i = 0; i <= bounds.size(); ++i) {
            SqlStatement w;
            if (i > 0)
                w = SqlStatement(u"RodCislo1 >= ?"_s, {bounds.at(i - 1)});
            if (i < bounds.size())
                w += SqlStatement(i > 0 ? u" AND RodCislo1 < ?"_s : u"RodCislo1 < ?"_s, {bounds.at(i)});
            m_slices << Slice{true, w};
        }
    }
    m_indexesLeft = 1;
}

SqlStatement CTenantPickerList::sliceSource(const Slice &slice) const
{
    return slice.residents ? CSqlReports::getNajomnikPelmoResidents(slice.where)
                           : CSqlReports::getNajomnikPelmoTenants(slice.where);
}

QString CTenantPickerList::nameKeyIndex() const
{
    return u"CREATE INDEX %1_name ON %1 (%2, ID, %3, oznac)"_s.arg(kTable, kNameKey, CWorkingTable::rowKeyName());
}

bool CTenantPickerList::step()
{
    if (m_complete)
        return true;
    try {
        if (!m_slices.isEmpty()) {
            const Slice slice = m_slices.takeFirst();
            fill(m_table, sliceSource(slice));
            return false;
        }
        if (m_indexesLeft > 0) {
            // A copy the planner has never seen sampled passes for a few rows: it would count a third of
            // them through the index one row at a time.
            CWorkingTable::sample(m_db, kTable);
            m_indexesLeft = 0;
        }
        CWorkingTable::drop(m_db, kFirstTable);
        m_first = CWorkingTable();
        m_firstIds.clear();
        m_order.clear();
        m_order.squeeze();
        m_keys.clear();
        m_keys.squeeze();
    } catch (const std::exception &e) {
        if (m_db.isOpen())
            m_db.rollback();
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" "_s + CKolvaryException::classNameOf(e)
                                + u" - TFZoznamNajomnikov.createAdsTableNajomnikPelmo>> "_s);
    }
    m_complete = true;
    m_rows = -1;
    return true;
}

void CTenantPickerList::finish()
{
    while (!step()) {
    }
}

bool CTenantPickerList::fromFirstScreens() const
{
    return !m_complete && m_first.isValid() && m_source == Source::Tenants && m_sort == 0 && !m_descending && m_filter.isEmpty();
}

void CTenantPickerList::complete()
{
    if (!m_complete && m_table.isValid())
        finish();
}

void CTenantPickerList::setSource(Source s)
{
    m_source = s;
    m_rows = -1;
    ++m_revision;
}

void CTenantPickerList::sortBy(int sortIndex, bool descending)
{
    if (sortIndex < 0 || sortIndex >= sortColumns().size())
        return;
    m_sort = sortIndex;
    m_descending = descending;
    m_filter.clear();
    m_rows = -1;
    ++m_revision;
}

void CTenantPickerList::setFilterText(const QString &text)
{
    m_filter = QString(text).replace(u',', u'.');
    m_rows = -1;
    ++m_revision;
}

QString CTenantPickerList::keyExpr() const
{
    if (m_sort == 0)
        return kNameKey;
    const QString key = sortColumns().at(m_sort).key;
    const WorkField *f = m_table.field(key);
    if (f && f->type == DbColumnType::Char)
        return CSqlDialect::of(m_db).slovakSortKey(u"COALESCE(%1, '')"_s.arg(key));
    return u"COALESCE(%1, -1)"_s.arg(key);
}

QString CTenantPickerList::orderBy(bool reversed) const
{
    const QString dir = m_descending != reversed ? u" DESC"_s : QString();
    return keyExpr() + dir + u", ID"_s + dir + u", "_s + CWorkingTable::rowKeyName() + dir;
}

SqlStatement CTenantPickerList::prefixCondition(const QString &searchedField, const QString &text) const
{
    const SortColumn &col = sortColumns().at(m_sort);
    const WorkField *f = m_table.field(col.key);
    const bool ranged = searchedField == col.key && f && f->type == DbColumnType::Char;
    const QString expr = ranged ? keyExpr() : CSqlDialect::of(m_db).slovakSortKey(searchedExpr(searchedField));
    // Every key that begins with the prefix lies between it and the prefix followed by the last character
    // there is (keys compare character by character). A text ending in "c" begins a "ch" too.
    const QString last = QString::fromUcs4(U"\U0010FFFF");
    QStringList any;
    QVariantList values;
    for (const QString &key : CDbFunctions::slovakPrefixKeys(text)) {
        any << (ranged ? u"(%1 >= ? AND %1 < ?)"_s.arg(expr) : u"substr(%1, 1, %2) = ?"_s.arg(expr).arg(key.size()));
        values += ranged ? QVariantList{key, key + last} : QVariantList{key};
    }
    return SqlStatement(any.size() > 1 ? u"("_s + any.join(u" OR "_s) + u")"_s : any.first(), values);
}

SqlStatement CTenantPickerList::where() const
{
    SqlStatement w;
    if (m_source == Source::Tenants)
        w = SqlStatement(u"oznac = 'NJ'"_s);
    else if (m_source == Source::Residents)
        w = SqlStatement(u"oznac = 'OB'"_s);
    else
        w = SqlStatement(u"1 = 1"_s);
    if (!m_filter.isEmpty())
        w += u" AND "_s + prefixCondition(sortColumns().at(m_sort).searched, m_filter);
    return w;
}

int CTenantPickerList::rowCount()
{
    if (!m_table.isValid())
        return 0;
    if (fromFirstScreens())
        return m_tenants;
    complete();
    if (m_rows < 0) {
        QSqlQuery q = (SqlStatement(u"SELECT COUNT(*) FROM %1 WHERE "_s.arg(kTable)) + where()).exec(m_db);
        m_rows = q.next() ? q.value(0).toInt() : 0;
    }
    return m_rows;
}

QList<QVariantList> CTenantPickerList::rows(int first, int count)
{
    QList<QVariantList> out;
    if (!m_table.isValid() || count <= 0)
        return out;
    QSqlQuery q;
    if (fromFirstScreens()) {
        // The rows of the opening order there, read from the stored tenants by ID where not read before.
        readTenants(first, count);
        SqlStatement ids(u"SELECT %1 FROM %2 WHERE ID IN ("_s.arg(fieldNames().join(u", "_s), kFirstTable));
        const int end = std::min(int(m_order.size()), first + count);
        if (first >= end)
            return out;
        for (int i = first; i < end; ++i)
            ids += SqlStatement(i > first ? u", ?"_s : u"?"_s, {m_order.at(i).id});
        q = (ids + SqlStatement(u") ORDER BY %1"_s.arg(orderBy()))).exec(m_db);
    } else {
        complete();
        // The rows near a row found or read before are a range of the order from it; the rows read are
        // known in turn, so reading on from them needs no offset either.
        QList<Anchor> keys;
        if (!rowsNearAnchor(first, count, out, keys))
            readBlock(SqlStatement(), false, first, count, out, keys);
        if (!keys.isEmpty()) {
            keys.first().position = first;
            keys.last().position = first + int(keys.size()) - 1;
            addAnchor(keys.first());
            addAnchor(keys.last());
        }
        return out;
    }
    const int n = fieldNames().size();
    while (q.next())
        out << SqlStatement::rowValues(q, n);
    return out;
}

void CTenantPickerList::addAnchor(Anchor a)
{
    constexpr qsizetype kKept = 16;
    if (m_anchorsRevision != m_revision) {
        m_anchors.clear();
        m_anchorsRevision = m_revision;
    }
    m_anchors.removeIf([&a](const Anchor &o) { return o.position == a.position; });
    if (m_anchors.size() >= kKept)
        m_anchors.removeFirst();
    m_anchors.append(std::move(a));
}

bool CTenantPickerList::rowsNearAnchor(int first, int count, QList<QVariantList> &out, QList<Anchor> &keys)
{
    if (m_anchorsRevision != m_revision)
        return false;
    const int end = first + count;
    // An anchor serves when fewer rows lie between it and the rows asked for than before them.
    const Anchor *best = nullptr;
    int bestDistance = first;
    for (const Anchor &a : m_anchors) {
        const int distance = a.position < first ? first - a.position : a.position >= end ? a.position - end + 1 : 0;
        if (distance < bestDistance) {
            best = &a;
            bestDistance = distance;
        }
    }
    if (!best)
        return false;
    const Anchor a = *best;
    const QString row = u"(%1, ID, %2)"_s.arg(keyExpr(), CWorkingTable::rowKeyName());
    const QVariantList at{a.key, a.id, a.rowKey};
    const QString atOrAfter = row + (m_descending ? u" <= (?, ?, ?)"_s : u" >= (?, ?, ?)"_s);
    if (first < a.position) {
        const int upTo = std::min(end, a.position);
        readBlock(SqlStatement(row + u" "_s + before() + u" (?, ?, ?)"_s, at), true, a.position - upTo, upTo - first, out, keys);
        if (end > a.position)
            readBlock(SqlStatement(atOrAfter, at), false, 0, end - a.position, out, keys);
    } else {
        readBlock(SqlStatement(atOrAfter, at), false, first - a.position, count, out, keys);
    }
    return true;
}

void CTenantPickerList::readBlock(const SqlStatement &range, bool backward, int offset, int count, QList<QVariantList> &out,
                                  QList<Anchor> &keys)
{
    if (count <= 0)
        return;
    const QString rk = CWorkingTable::rowKeyName();
    SqlStatement sql =
        SqlStatement(u"SELECT %1, %2, ID, %3 FROM %4 WHERE ("_s.arg(fieldNames().join(u", "_s), keyExpr(), rk, kTable)) + where()
        + u")"_s;
    if (!range.isEmpty())
        sql += u" AND "_s + range;
    const QString order = orderBy(backward);
    QSqlQuery q = (sql + SqlStatement(u" ORDER BY %1 LIMIT ? OFFSET ?"_s.arg(order), {count, offset})).exec(m_db);
    const int n = int(fieldNames().size());
    QList<QVariantList> rows;
    QList<Anchor> sortValues;
    while (q.next()) {
        rows << SqlStatement::rowValues(q, n);
        sortValues << Anchor{-1, q.value(n), q.value(n + 1), q.value(n + 2)};
    }
    q.finish();
    if (backward) {
        std::reverse(rows.begin(), rows.end());
        std::reverse(sortValues.begin(), sortValues.end());
    }
    out += rows;
    keys += sortValues;
}

int CTenantPickerList::firstMatch(const SqlStatement &condition)
{
    if (!m_table.isValid())
        return -1;
    complete();
    const QString rk = CWorkingTable::rowKeyName();
    QSqlQuery q = (SqlStatement(u"SELECT %1, ID, %2 FROM %3 WHERE ("_s.arg(keyExpr(), rk, kTable)) + where() + u") AND "_s
                   + condition + SqlStatement(u" ORDER BY %1 LIMIT 1"_s.arg(orderBy())))
                      .exec(m_db);
    if (!q.next())
        return -1;
    const QVariant key = q.value(0);
    const QVariant id = q.value(1);
    const QVariant rowKey = q.value(2);
    q.finish();
    const auto anchored = [&](int position) {
        if (position >= 0)
            addAnchor({position, key, id, rowKey});
        return position;
    };
    // Two counts, each a range of the order's key (a comparison of the whole order at once would read
    // every row).
    const QString count = u"SELECT COUNT(*) FROM %1 WHERE ("_s.arg(kTable);
    const QString lt = before();
    QSqlQuery c = (SqlStatement(u"SELECT ("_s) + count + where() + SqlStatement(u") AND %1 %2 ?) + ("_s.arg(keyExpr(), lt), {key})
                   + count + where()
                   + SqlStatement(u") AND %1 = ? AND (COALESCE(ID, 0) %3 COALESCE(?, 0) OR (COALESCE(ID, 0) = COALESCE(?, 0) "
                                  "AND %2 %3 ?)))"_s.arg(keyExpr(), rk, lt),
                                  {key, id, id, rowKey}))
                      .exec(m_db);
    return anchored(c.next() ? c.value(0).toInt() : -1);
}

int CTenantPickerList::locate(const QString &text)
{
    if (text.isEmpty())
        return -1;
    // The opening order's searched field is the name its key is taken from: a range of the keys.
    if (fromFirstScreens()) {
        return firstWithPrefix(text);
    }
    return firstMatch(prefixCondition(sortColumns().at(m_sort).searched, text));
}

int CTenantPickerList::locateName(const QString &menoPriezvisko)
{
    if (menoPriezvisko.isEmpty())
        return -1;
    if (fromFirstScreens()) {
        return firstWithPrefix(menoPriezvisko);
    }
    return firstMatch(prefixCondition(u"MenoPriezvisko"_s, menoPriezvisko));
}

int CTenantPickerList::positionOfId(const QString &id)
{
    bool ok = false;
    const qint64 n = (id.trimmed().isEmpty() ? u"0"_s : id.trimmed()).toLongLong(&ok);
    if (!ok)
        return -1;
    if (fromFirstScreens()) {
        // Stored tenants only (a new contract's tenant is none yet): the opening order knows them all.
        const auto it = std::find_if(m_order.begin(), m_order.end(), [n](const Ordered &o) { return o.id == n; });
        return it == m_order.end() ? -1 : int(it - m_order.begin());
    }
    return firstMatch(SqlStatement(u"ID = ?"_s, {n}));
}

bool CTenantPickerList::choosable(const QVariantList &row)
{
    const int z = fieldNames().indexOf(u"Zomrel"_s);
    return z < row.size() && !row.at(z).toBool();
}

TenantChoice CTenantPickerList::choose(const QVariantList &row) const
{
    TenantChoice c;
    if (!choosable(row))
        return c;
    const QStringList names = fieldNames();
    auto v = [&](const char *f) { return row.value(names.indexOf(QString::fromLatin1(f))).toString(); };
    c.fromResidents = v("oznac") == u"OB"_s;
    c.titul = v("Titul");
    c.menoPriezvisko = v("MenoPriezvisko");
    c.priezvisko = v("Priezvisko");
    c.meno = v("Meno");
    c.cisloOP = v("CisloOP");
    c.rodCislo1 = v("RodCislo1");
    c.rodCislo2 = v("RodCislo2");
    c.psc = v("PSC");
    c.obec = v("Obec");
    c.ulica = v("Ulica");
    c.supisneCislo = v("SupisneCislo");
    c.orientacCislo = v("OrientacCislo");
    if (c.fromResidents) {
        c.id = -2;
        // A resident who is already a stored tenant: same name and the full person identity. The
        // company half of the lookup would compare empty values and match every tenant of that name.
        if (!nonEmpty(c.rodCislo1).isEmpty() && !nonEmpty(c.rodCislo2).isEmpty()) {
            QSqlQuery q = SqlStatement(u"SELECT ID FROM Najomnik WHERE MenoPriezvisko = ? AND RodCislo1 = ? AND "
                                       "RodCislo2 = ? AND COALESCE(CisloOP, '') = ? ORDER BY ID"_s,
                                       {c.menoPriezvisko, c.rodCislo1, c.rodCislo2, c.cisloOP})
                              .exec(m_db);
            if (q.next())
                c.storedTenantId = q.value(0).toLongLong();
        }
    } else {
        bool ok = false;
        const qint64 id = v("ID").toLongLong(&ok);
        c.id = ok ? id : -2;
    }
    return c;
}
