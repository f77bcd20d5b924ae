#include "CListCopy.h"

#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CScopedTransaction.h"
#include "CService.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {

const QString kRowKey = CWorkingTable::rowKeyName();
// Stands for "never": every stamp the database writes is later.
const QDateTime kNever(QDate(1900, 1, 1), QTime(0, 0));

QDateTime toStamp(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return QDateTime(d.date(), QTime(d.time().hour(), d.time().minute(), d.time().second()));
    }
    const QString s = v.toString().trimmed();
    QDateTime d = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return d;
}

bool later(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && (!b.isValid() || a > b);
}

// Message, a blank, the class name and the trail of the list's operation.
CKolvaryException withTrail(const std::exception &e, const QString &trail)
{
    return CKolvaryException(CKolvaryException::messageOf(e) + QLatin1Char(' ') + CKolvaryException::classNameOf(e) + trail);
}

QString placeholders(qsizetype n)
{
    QStringList q;
    for (qsizetype i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

void run(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = SqlStatement(sql, values).exec(db);
    while (q.next()) {
    }
}

} // namespace

CListCopy::CListCopy(QSqlDatabase db, ListKind kind)
    : m_db(db), m_dialect(CSqlDialect::of(db)), m_def(&ListDefinition::of(kind)), m_order(m_def->sort(m_def->defaultSort))
{
}

CListCopy::Stamps CListCopy::readStamps(QSqlDatabase db, const QStringList &tables)
{
    // The clock comes first, so a change stamped after it is never older than the clock read here.
    QString sql = QStringLiteral("SELECT 0 AS k, NULL AS tbName, %1 AS v").arg(CSqlDialect::of(db).nowTimestampSql());
    if (!tables.isEmpty()) {
        sql += QStringLiteral(" UNION ALL SELECT 1, tbName, lstModNum FROM SynchTables WHERE tbName IN (%1) UNION ALL "
                              "SELECT 2, tbName, lstModNum FROM DeleteSynchTables WHERE tbName IN (%1)")
                   .arg(placeholders(tables.size()));
    }
    QVariantList values;
    for (const QString &t : tables)
        values << t;
    values += values;
    QSqlQuery q = SqlStatement(sql, values).exec(db);
    Stamps st;
    while (q.next()) {
        const int kind = q.value(0).toInt();
        const QDateTime stamp = toStamp(q.value(2));
        if (kind == 0)
            st.clock = stamp;
        else
            (kind == 1 ? st.change : st.deleted).insert(q.value(1).toString(), stamp);
    }
    return st;
}

void CListCopy::build()
{
    try {
        const QString own = m_def->stampTables.first();
        const Stamps st = readStamps(m_db, {own});
        buildCopy();
        m_lastChange = st.change.value(own);
        m_lastDelete = st.deleted.value(own);
        m_lastPollClock = st.clock;
    } catch (const std::exception &e) {
        throw withTrail(e, m_def->buildTrail);
    }
}

void CListCopy::buildCopy()
{
    m_block = QSqlQuery();
    m_blockSql.clear();
    CWorkingTable::drop(m_db, m_def->copyName);
    m_table = CWorkingTable();
    touched();
    m_idIndexed = false;
    CWorkingTable table = m_def->create(m_db, m_def->copyName);
    m_def->fill(SqlStatement(m_def->source), table);
    m_table = table;
    m_indexedOrders.clear();
}

CListCopy::Poll CListCopy::poll()
{
    try {
        const Stamps st = readStamps(m_db, m_def->stampTables);
        const QDateTime previousPoll = m_lastPollClock;
        m_lastPollClock = st.clock;
        if (!isBuilt()) {
            buildCopy();
            return Poll::Rebuilt;
        }
        for (const QString &t : m_def->stampTables) {
            if (!st.change.contains(t) || !st.deleted.contains(t))
                throw CKolvaryException(QStringLiteral("Chýba riadok zmien tabuľky %1.").arg(t));
            // A stamp equal to the last seen one, seen by a poll in that very second, may hide a later
            // write of the same second: a delete builds the list again, a change is fetched once more.
            auto sameSecond = [&](const QDateTime &stamp, const QDateTime &seen) {
                return stamp.isValid() && stamp == seen && previousPoll.isValid() && seen.secsTo(previousPoll) <= kSettleSeconds;
            };
            const QDateTime deleted = st.deleted.value(t);
            if (later(deleted, m_lastDelete) || sameSecond(deleted, m_lastDelete)) {
                buildCopy();
                m_lastDelete = deleted;
                return Poll::Rebuilt;
            }
            const QDateTime changed = st.change.value(t);
            if (!later(changed, m_lastChange) && !sameSecond(changed, m_lastChange))
                continue;
            merge(m_lastChange.isValid() ? m_lastChange : kNever);
            m_lastChange = changed;
            return Poll::Merged;
        }
        return Poll::Unchanged;
    } catch (const std::exception &e) {
        throw withTrail(e, m_def->pollTrail);
    }
}

void CListCopy::ensureIdIndex()
{
    // Built on first need: the first screen of a list does not wait for it.
    if (m_idIndexed)
        return;
    run(m_db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_ID ON %1 (ID)").arg(m_table.name()));
    m_idIndexed = true;
}

void CListCopy::merge(const QDateTime &since)
{
    ensureIdIndex();
    {
        // One transaction for the whole merge: the fill joins it, so the deletion of the replaced rows
        // goes with the appended ones, or neither does.
        CScopedTransaction transaction(m_db);
        QSqlQuery top = SqlStatement(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(kRowKey, m_table.name()))
                            .exec(m_db);
        const qint64 before = top.next() ? top.value(0).toLongLong() : 0;
        top.finish();
        // The changed rows are appended, then every older row of an ID that came again goes.
        m_def->fill(m_def->changedSinceStatement(since), m_table);
        run(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 <= ? AND ID IN (SELECT ID FROM %1 WHERE %2 > ?)")
                      .arg(m_table.name(), kRowKey),
            {before, before});
        transaction.commit();
    }
    touched();
}

bool CListCopy::sortBy(int code)
{
    const ListSort *s = m_def->sort(code);
    if (!s)
        return false;
    if (s == m_order)
        return true;
    m_order = s;
    m_block = QSqlQuery();
    m_blockSql.clear();
    touched();
    return true;
}

QString CListCopy::keyExpr(const ListSortKey &key) const
{
    return key.slovak ? m_dialect.slovakSortKey(key.field) : key.field;
}

QString CListCopy::orderBy() const
{
    QStringList parts;
    for (const ListSortKey &k : m_order->keys)
        parts << m_dialect.ascendingKey(keyExpr(k), false);
    parts << kRowKey;
    return parts.join(QStringLiteral(", "));
}

void CListCopy::ensureOrderIndex()
{
    if (m_indexedOrders.contains(m_order->code))
        return;
    QStringList parts;
    // Named by the sort's number, which is unique within its list (and short enough for any engine).
    const QString name = QStringLiteral("ix_%1_s%2").arg(m_table.name(), m_order->code < 0 ? QStringLiteral("m1")
                                                                                          : QString::number(m_order->code));
    for (const ListSortKey &k : m_order->keys)
        parts << m_dialect.ascendingKey(keyExpr(k), true);
    parts << kRowKey;
    run(m_db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, m_table.name(), parts.join(QStringLiteral(", "))));
    m_indexedOrders.insert(m_order->code);
}

QStringList CListCopy::fieldNames() const
{
    return m_table.fieldNames();
}

int CListCopy::columnOf(const QString &field) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int CListCopy::rowCount()
{
    if (!isBuilt())
        return 0;
    if (m_count < 0)
        m_count = m_table.rowCount();
    return m_count;
}

QList<QVariantList> CListCopy::rows(int first, int count)
{
    QList<QVariantList> out;
    if (!isBuilt() || count <= 0)
        return out;
    // The first screens of an order are read by a scan; deeper reads and every search want its index.
    if (first + count > kScanRows)
        ensureOrderIndex();
    if (m_blockSql.isEmpty()) {
        m_blockSql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT ? OFFSET ?")
                         .arg(fieldNames().join(QStringLiteral(", ")), m_table.name(), orderBy());
        m_block = SqlStatement(m_blockSql, {count, first}).prepare(m_db);
    }
    m_block.bindValue(0, count);
    m_block.bindValue(1, first);
    if (!m_block.exec())
        throw CKolvaryException(m_block.lastError().text() + QStringLiteral(" - ") + m_blockSql);
    const int n = m_block.record().count();
    out.reserve(count);
    while (m_block.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << m_block.value(i);
        out << row;
    }
    m_block.finish();
    return out;
}

int CListCopy::firstMatch(const QString &condition, const QVariantList &values)
{
    if (!isBuilt())
        return -1;
    ensureOrderIndex();
    // The matching row's own keys, then the rows ordered before it are counted.
    QStringList keys;
    for (const ListSortKey &k : m_order->keys)
        keys << keyExpr(k);
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT 1")
                                   .arg(kRowKey, keys.join(QStringLiteral(", ")), m_table.name(), condition, orderBy()),
                               values)
                      .exec(m_db);
    if (!q.next())
        return -1;
    const qint64 rowKey = q.value(0).toLongLong();
    QVariantList keyValues;
    for (int i = 0; i < keys.size(); ++i)
        keyValues << q.value(i + 1);
    q.finish();

    // Lexicographic "before" over the keys and the row key, NULL first, built from the last key out.
    QString before = kRowKey + QStringLiteral(" < ?");
    QVariantList bound{rowKey};
    for (int i = keys.size() - 1; i >= 0; --i) {
        const QString &kx = keys.at(i);
        if (keyValues.at(i).isNull()) {
            before = QStringLiteral("(%1 IS NULL AND (%2))").arg(kx, before);
        } else {
            before = QStringLiteral("(%1 IS NULL OR %1 < ? OR (%1 = ? AND (%2)))").arg(kx, before);
            bound.prepend(keyValues.at(i));
            bound.prepend(keyValues.at(i));
        }
    }
    QSqlQuery c = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(m_table.name(), before), bound)
                      .exec(m_db);
    return c.next() ? c.value(0).toInt() : -1;
}

int CListCopy::positionOfId(const QVariant &id)
{
    if (id.isNull() || id.toString().isEmpty() || !isBuilt())
        return -1;
    ensureIdIndex();
    return firstMatch(QStringLiteral("ID = ?"), {id.toLongLong()});
}

namespace {

// "begins with" of a field for a search text that passed its test.
struct Prefix {
    QString condition;
    QVariantList values;
};

Prefix prefixOf(const CSqlDialect &dialect, const QString &field, const WorkField *wf, SearchTest test, const QString &text)
{
    const bool textField = wf && wf->type == DbColumnType::Char;
    if (textField) {
        const QString key = CDbFunctions::slovakSortKey(text);
        const QString expr = dialect.slovakSortKey(field);
        // The range start lets an index on the key seek straight to the first candidate.
        return {QStringLiteral("%1 >= ? AND substr(%1, 1, %2) = ?").arg(expr).arg(key.size()), {key, key}};
    }
    QString value = text.trimmed();
    if (test == SearchTest::Date)
        value = CService::toDate(text).toString(QStringLiteral("yyyy-MM-dd"));
    return {QStringLiteral("substr(CAST(%1 AS TEXT), 1, %2) = ?").arg(field).arg(value.size()), {value}};
}

} // namespace

int CListCopy::locate(int searchColumnType, const QString &text)
{
    const ListSearch *s = m_def->search(searchColumnType);
    if (!s || text.isEmpty() || !passesSearchTest(s->test, text) || !isBuilt())
        return -1;
    const Prefix p = prefixOf(m_dialect, s->field, m_table.field(s->field), s->test, text);
    return firstMatch(p.condition, p.values);
}

int CListCopy::locateByPlace(const QString &cintorinCislo, const QString &hrobSekcia, const QString &hrobRad,
                             const QString &hrobCislo)
{
    bool okC = false, okH = false;
    const qint64 cintorin = cintorinCislo.trimmed().toLongLong(&okC);
    const qint64 hrob = hrobCislo.trimmed().toLongLong(&okH);
    if (!okC || !okH || !isBuilt() || !m_table.field(QStringLiteral("HrobSekcia")))
        return -1;
    QString condition = QStringLiteral("CintorinCislo = ? AND HrobCislo = ?");
    QVariantList values{cintorin, hrob};
    for (const auto &[field, text] : {std::pair{QStringLiteral("HrobSekcia"), hrobSekcia}, std::pair{QStringLiteral("HrobRad"), hrobRad}}) {
        if (text.isEmpty())
            continue;
        const Prefix p = prefixOf(m_dialect, field, m_table.field(field), SearchTest::Text, text);
        condition += QStringLiteral(" AND ") + p.condition;
        values += p.values;
    }
    return firstMatch(condition, values);
}
