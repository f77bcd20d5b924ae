/*
 * Builds, fills, reads and drops temporary tables on one connection, with SQLite or PostgreSQL
 * behind it. Values from a caller pass through boundValues (type, then length) and fieldValues
 * (the fields' own spelling, row key left out) before run executes the text through the kept
 * statements. The row methods check the connection's owner first and tell CWorkingCopies of a
 * write only after its SQL has run, so the two stay in step. Copies of a table share one statement
 * store, so a read must be finished before the same text runs again.
 */
#include "CWorkingTable.h"

#include "CConnectionOwner.h"
#include "CKeptStatements.h"
#include "CFieldValidators.h"
#include "CKolvaryException.h"
#include "CWorkingCopies.h"
#include "CSqlCatalogueBase.h"
#include "CSqliteStatement.h"
#include "SqlStatement.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// The null still carries a Qt type, so a binding can tell an empty number from an empty text.
// Char, Memo, Date and Timestamp take the default branch and give a null text.
QVariant nullOf(DbColumnType type)
{
    switch (type) {
    case DbColumnType::Integer: return QVariant(QMetaType::fromType<qint64>());
    case DbColumnType::Double:
    case DbColumnType::Numeric: return QVariant(QMetaType::fromType<double>());
    case DbColumnType::Logical: return QVariant(QMetaType::fromType<bool>());
    case DbColumnType::Blob: return QVariant(QMetaType::fromType<QByteArray>());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}

// Only a text of no characters is empty, not one of blanks: "" becomes NULL, while "  " goes on
// through toBound, where a Char field keeps it and an Integer field refuses it.
bool isEmptyValue(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    if (v.typeId() == QMetaType::QByteArray)
        return false; // an empty picture is still a picture value
    return false;
}

// Being noreturn, it lets the Logical case of toBound end in this call without running on into
// Blob. checkValue catches the exception and turns it into message 20.
[[noreturn]] void notOfType(const WorkField &f, const QVariant &v)
{
    throw CKolvaryException(QStringLiteral("Hodnota '%1' nie je pre pole %2 platná.").arg(v.toString(), f.name));
}

} // namespace

// Nothing is created in the database here; create and createOrEmpty do that. The owner is read
// from m_db, not from the moved-from parameter, which works because m_db is declared before
// m_owner.
CWorkingTable::CWorkingTable(QSqlDatabase db, QString name, QList<WorkField> fields, LongText longText)
    : m_db(std::move(db)), m_name(std::move(name)), m_fields(std::move(fields)), m_longText(longText),
      // Texts differ only by the fields a write names: a table keeps a few.
      m_owner(CConnectionOwner::ownerOf(m_db)), m_statements(std::make_shared<CKeptStatements>(32))
{
}

// The query belongs to the statement store, not to the caller, so a reader copies what it needs
// and finishes it. A default-constructed table has no store and raises here.
QSqlQuery &CWorkingTable::run(const QString &sql, const QVariantList &values) const
{
    if (!m_statements)
        throw CKolvaryException(QStringLiteral("Pracovná tabuľka nie je vytvorená: ") + sql);
    return m_statements->exec(m_db, SqlStatement(sql, values));
}

// The store is emptied but the pointer stays set, so run does not take the table for one that was
// never created.
void CWorkingTable::releaseStatements() const
{
    if (m_statements)
        m_statements->clear();
}

// Uses the owner remembered at construction and a text such as "CWorkingTable.row tmp_list", which
// names both the operation and the table. It comes before any SQL, so a call from the wrong thread
// changes nothing.
void CWorkingTable::requireOwner(const char *operation) const
{
    CConnectionOwner::require(m_owner, m_db.connectionName(),
                              QStringLiteral("CWorkingTable.") + QLatin1String(operation) + QLatin1Char(' ') + m_name);
}

// A table name cannot be bound as a parameter and is joined into the SQL text, hence the narrow
// pattern. Up to 56 characters after "tmp_" make 60, under the 63 bytes at which PostgreSQL cuts a
// name.
QString CWorkingTable::checkedName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^tmp_[A-Za-z0-9_]{1,56}$"));
    if (!re.match(name).hasMatch())
        throw CKolvaryException(QStringLiteral("Neplatný názov pracovnej tabuľky: ") + name);
    return name;
}

// One wide Integer field ID gives "WorkRowID integer PRIMARY KEY, ID bigint". createOrEmpty
// compares this text with the one SQLite stored, so equal fields must give equal text: order,
// spacing and type words all count.
QString CWorkingTable::columnsOf(const CSqlDialect &dialect, const QList<WorkField> &fields)
{
    // Keys are given by whoever adds the row, so one plain integer key serves both engines.
    QStringList columns{rowKeyName() + QStringLiteral(" integer PRIMARY KEY")};
    for (const WorkField &f : fields) {
        const QString type = f.wide && f.type == DbColumnType::Integer ? QStringLiteral("bigint")
                                                                          : dialect.columnType(f.type, f.size);
        columns << f.name + QLatin1Char(' ') + type;
    }
    return columns.join(QStringLiteral(", "));
}

CWorkingTable CWorkingTable::create(QSqlDatabase db, const QString &name, const QList<WorkField> &fields,
                                    LongText longText)
{
    CConnectionOwner::require(db, QStringLiteral("CWorkingTable.create ") + name);
    SqlStatement(QStringLiteral("CREATE TEMP TABLE ") + checkedName(name) + QStringLiteral(" (")
                 + columnsOf(CSqlDialect::of(db), fields) + QLatin1Char(')'))
        .exec(db);
    // Told only after the CREATE has run: a name already taken raises above and records no layout.
    CWorkingCopies::created(db, name, fields, longText);
    return CWorkingTable(db, name, fields, longText);
}

CWorkingTable CWorkingTable::createOrEmpty(QSqlDatabase db, const QString &name, const QList<WorkField> &fields,
                                           LongText longText)
{
    CConnectionOwner::require(db, QStringLiteral("CWorkingTable.createOrEmpty ") + name);
    const CSqlDialect dialect = CSqlDialect::of(db);
    bool same = false;
    if (dialect.isPostgres()) {
        // A PostgreSQL connection keeps the layout of each table it holds (restored with the session).
        same = CWorkingCopies::holds(db, name, fields, longText);
    } else {
        // The query lives in this block alone, so it is closed before drop below; SQLite refuses a
        // drop while a statement is still reading.
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT sql FROM sqlite_temp_master WHERE type = 'table' AND name = ?"),
                                   {checkedName(name)})
                          .exec(db);
        // SQLite stores the text of a temporary table without the word TEMP, so the comparison
        // starts with "CREATE TABLE" although create writes "CREATE TEMP TABLE".
        same = q.next()
               && q.value(0).toString() == QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (") + columnsOf(dialect, fields)
                                                   + QLatin1Char(')');
    }
    // Also taken when no table of that name was found; drop then does nothing, thanks to IF
    // EXISTS.
    if (!same) {
        drop(db, name);
        return create(db, name, fields, longText);
    }
    // Once emptied, the table numbers its rows from 1 again, as a new one would, because appendRow
    // counts from the largest key present.
    CWorkingTable t(db, name, fields, longText);
    t.clear();
    return t;
}

bool CWorkingTable::exists(QSqlDatabase db, const QString &name)
{
    CConnectionOwner::require(db, QStringLiteral("CWorkingTable.exists ") + name);
    const CSqlDialect dialect = CSqlDialect::of(db);
    // to_regclass gives NULL for a name it does not find instead of raising an error, and the
    // count on SQLite is 0 or 1, so either result reads as a bool.
    QSqlQuery q = SqlStatement(dialect.isPostgres() ? QStringLiteral("SELECT to_regclass(?) IS NOT NULL")
                                                    : QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table' AND name = ?"),
                               {dialect.isPostgres() ? dialect.tempTable(checkedName(name)) : checkedName(name)})
                      .exec(db);
    return q.next() && q.value(0).toBool();
}

void CWorkingTable::sample(QSqlDatabase db, const QString &name)
{
    if (!CSqlDialect::of(db).isPostgres())
        return;
    CConnectionOwner::require(db, QStringLiteral("CWorkingTable.sample ") + name);
    // ANALYZE reads the target when it runs, so it has to be lowered first. PostgreSQL samples 300
    // rows for each unit of the target: 10 makes about 3000 rows.
    SqlStatement(QStringLiteral("SET default_statistics_target = 10")).exec(db);
    SqlStatement(QStringLiteral("ANALYZE ") + CSqlDialect::of(db).tempTable(checkedName(name))).exec(db);
    SqlStatement(QStringLiteral("RESET default_statistics_target")).exec(db);
}

void CWorkingTable::drop(QSqlDatabase db, const QString &name)
{
    CConnectionOwner::require(db, QStringLiteral("CWorkingTable.drop ") + name);
    try {
        SqlStatement(QStringLiteral("DROP TABLE IF EXISTS ") + CSqlDialect::of(db).tempTable(checkedName(name))).exec(db);
    } catch (const CKolvaryException &e) {
        // SQLite refuses the drop while any statement of the connection is still reading: the log then
        // names the read that was left open.
        const QStringList reading = CSqliteStatement::readingStatements(db);
        // With no open read the failure has another cause, and the first exception goes on
        // unchanged. Otherwise the new one keeps its class name and adds the texts of the reading
        // statements.
        if (reading.isEmpty())
            throw;
        throw CKolvaryException(e.message() + QStringLiteral(" (stále číta: ") + reading.join(QStringLiteral("; "))
                                    + QLatin1Char(')'),
                                e.className());
    }
    // Reached only after a successful drop: when it fails the table still exists, and so must its
    // record.
    CWorkingCopies::forget(db, name);
}

QSqlDatabase CWorkingTable::database() const
{
    requireOwner("database");
    return m_db;
}

QStringList CWorkingTable::fieldNames() const
{
    QStringList names;
    for (const WorkField &f : m_fields)
        names << f.name;
    return names;
}

// The pointer leads into m_fields, so it is good only as long as this table object lives and is
// not assigned to.
const WorkField *CWorkingTable::field(const QString &name) const
{
    for (const WorkField &f : m_fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

int CWorkingTable::rowCount() const
{
    requireOwner("rowCount");
    QSqlQuery &q = run(QStringLiteral("SELECT COUNT(*) FROM ") + m_name);
    const int count = q.next() ? q.value(0).toInt() : 0;
    // Finishing ends the read but keeps the statement prepared: the text can run again at once,
    // and no open read stops SQLite from dropping a table.
    q.finish();
    return count;
}

// Sorting by row key gives the order of adding, because appendRow hands out growing keys. The
// records are copied out before the statement is finished.
QList<QSqlRecord> CWorkingTable::rows() const
{
    requireOwner("rows");
    QSqlQuery &q = run(QStringLiteral("SELECT * FROM ") + m_name + QStringLiteral(" ORDER BY ") + rowKeyName());
    QList<QSqlRecord> out;
    while (q.next())
        out << q.record();
    q.finish();
    return out;
}

QSqlRecord CWorkingTable::row(qint64 rowKey) const
{
    requireOwner("row");
    QSqlQuery &q = run(QStringLiteral("SELECT * FROM ") + m_name + QStringLiteral(" WHERE ") + rowKeyName() + QStringLiteral(" = ?"),
                       {rowKey});
    // The record is copied and the statement finished before the throw, so asking for a missing
    // row leaves no read open.
    const bool found = q.next();
    const QSqlRecord r = found ? q.record() : QSqlRecord();
    q.finish();
    if (!found)
        throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nemá riadok %2.").arg(m_name).arg(rowKey));
    return r;
}

QList<qint64> CWorkingTable::rowKeys() const
{
    requireOwner("rowKeys");
    QSqlQuery &q = run(QStringLiteral("SELECT ") + rowKeyName() + QStringLiteral(" FROM ") + m_name + QStringLiteral(" ORDER BY ")
                       + rowKeyName());
    QList<qint64> keys;
    while (q.next())
        keys << q.value(0).toLongLong();
    q.finish();
    return keys;
}

qint64 CWorkingTable::rowKeyOfId(const QVariant &id) const
{
    requireOwner("rowKeyOfId");
    const WorkField *f = field(QStringLiteral("ID"));
    if (!f)
        return -1;
    // Conversion comes first so that the text "12" finds the integer 12. An empty id gives -1,
    // since "ID = NULL" matches no row; an id of the wrong type raises instead.
    const QVariant bound = toBound(id, *f);
    if (bound.isNull())
        return -1;
    QSqlQuery &q = run(QStringLiteral("SELECT MIN(") + rowKeyName() + QStringLiteral(") FROM ") + m_name
                           + QStringLiteral(" WHERE ID = ?"),
                       {bound});
    // MIN over no rows still returns one row, holding NULL, so it is the null test that tells
    // nothing was found.
    const qint64 key = q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() : -1;
    q.finish();
    return key;
}

// Every value is converted and fitted before the caller runs any SQL, so one bad value writes
// nothing. Keys differing only in case fall together under the field's own name and the later one
// wins: the map is sorted with capitals first, so "id" replaces "ID". A row key raises here unless
// it is a declared field, whereas fieldValues passes over it.
QVariantMap CWorkingTable::boundValues(const QVariantMap &values) const
{
    QVariantMap bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const WorkField *f = field(it.key());
        if (!f)
            throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nemá pole %2.").arg(m_name, it.key()));
        bound.insert(f->name, fitted(toBound(it.value(), *f), *f));
    }
    return bound;
}

qint64 CWorkingTable::appendRow(const QVariantMap &values)
{
    requireOwner("appendRow");
    const QVariantMap kept = fieldValues(boundValues(values));
    // The largest key plus one, taken by the insert itself: keys grow in the order rows are added, on
    // both engines.
    QStringList names{rowKeyName()};
    // With keys 1, 2 and 5 the new row gets 6; in an empty table COALESCE turns the NULL into 0
    // and the key is 1. If row 5 is removed first, the next key is 3, so a removed key can come
    // back.
    QStringList marks{QStringLiteral("(SELECT COALESCE(MAX(") + rowKeyName() + QStringLiteral("), 0) + 1 FROM ") + m_name
                      + QLatin1Char(')')};
    // keys() and values() of a map run in the same order, so each mark meets its own value. The
    // row key takes no mark, as the subquery supplies it.
    for (const QString &name : kept.keys()) {
        names << name;
        marks << QStringLiteral("?");
    }
    QSqlQuery &q = run(QStringLiteral("INSERT INTO ") + m_name + QStringLiteral(" (") + names.join(QStringLiteral(", "))
                           + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(") RETURNING ")
                           + rowKeyName(),
                       kept.values());
    const qint64 key = q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    // The -1 set above stands for an insert that returned no row; raising here keeps such a key
    // from reaching CWorkingCopies.
    if (key < 0)
        throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nevrátila kľúč nového riadku.").arg(m_name));
    CWorkingCopies::inserted(m_db, m_name, key, kept);
    return key;
}

// Only the names are checked and respelled; the values must already be bound. The row key is
// tested before field(), which knows just the declared fields and would make the call raise.
QVariantMap CWorkingTable::fieldValues(const QVariantMap &bound) const
{
    QVariantMap out;
    for (auto it = bound.cbegin(); it != bound.cend(); ++it) {
        if (it.key().compare(rowKeyName(), Qt::CaseInsensitive) == 0)
            continue;
        const WorkField *f = field(it.key());
        if (!f)
            throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nemá pole %2.").arg(m_name, it.key()));
        out.insert(f->name, it.value());
    }
    return out;
}

void CWorkingTable::insertBound(qint64 rowKey, const QVariantMap &bound)
{
    requireOwner("insertBound");
    const QVariantMap kept = fieldValues(bound);
    // The key comes first in the names and in the values, so the two lists line up: fields ID and
    // NAME make three names, three marks and three values. A key already in the table is refused
    // by the primary key.
    const QStringList names = QStringList{rowKeyName()} + kept.keys();
    QVariantList values{rowKey};
    values += kept.values();
    run(QStringLiteral("INSERT INTO ") + m_name + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')'),
        values);
    CWorkingCopies::inserted(m_db, m_name, rowKey, kept);
}

void CWorkingTable::updateRow(qint64 rowKey, const QVariantMap &values)
{
    requireOwner("updateRow");
    updateBound(rowKey, boundValues(values));
}

void CWorkingTable::updateBound(qint64 rowKey, const QVariantMap &bound)
{
    requireOwner("updateBound");
    const QVariantMap kept = fieldValues(bound);
    QStringList sets;
    for (const QString &name : kept.keys())
        sets << name + QStringLiteral(" = ?");
    QVariantList values = kept.values();
    // An empty map, or one holding just a row key, leaves nothing to set, and an UPDATE without
    // assignments is not valid SQL. This returns before the row is looked for, so a missing row
    // goes unnoticed here.
    if (sets.isEmpty())
        return;
    // The key is added last because its mark stands in the WHERE, after those of the SET.
    values << rowKey;
    const QSqlQuery &q = run(QStringLiteral("UPDATE ") + m_name + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE ") + rowKeyName() + QStringLiteral(" = ?"),
                             values);
    // The key is unique, so the count is 1 or 0. Both engines count the rows matched, not those
    // whose values differ, so writing the same values again does not raise.
    if (q.numRowsAffected() != 1)
        throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nemá riadok %2.").arg(m_name).arg(rowKey));
    CWorkingCopies::updated(m_db, m_name, rowKey, kept);
}

// A key without a row raises nothing here, unlike in updateBound.
void CWorkingTable::removeRow(qint64 rowKey)
{
    requireOwner("removeRow");
    run(QStringLiteral("DELETE FROM ") + m_name + QStringLiteral(" WHERE ") + rowKeyName() + QStringLiteral(" = ?"), {rowKey});
    CWorkingCopies::removed(m_db, m_name, {rowKey});
}

void CWorkingTable::removeRowsOfId(const QVariant &id)
{
    requireOwner("removeRowsOfId");
    const WorkField *f = field(QStringLiteral("ID"));
    if (!f)
        throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nemá pole ID.").arg(m_name));
    // The keys are gathered in a block of their own, so the read is closed before the first
    // DELETE. Each row then goes through removeRow, which reports it by key. An empty id removes
    // nothing, not even the rows whose ID is NULL, as NULL equals nothing in SQL.
    QList<qint64> keys;
    {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT ") + rowKeyName() + QStringLiteral(" FROM ") + m_name
                                       + QStringLiteral(" WHERE ID = ?"),
                                   {toBound(id, *f)})
                          .exec(m_db);
        while (q.next())
            keys << q.value(0).toLongLong();
    }
    for (const qint64 k : std::as_const(keys))
        removeRow(k);
}

void CWorkingTable::clear()
{
    requireOwner("clear");
    // The server keeps every row a DELETE removes until a vacuum, which never comes to a temporary table:
    // each later read of the table would read them all again, for the rest of the session. TRUNCATE
    // gives them back at once (the table stays the same object, its statements valid).
    const bool server = CSqlDialect::of(m_db).isPostgres();
    SqlStatement((server ? QStringLiteral("TRUNCATE ") : QStringLiteral("DELETE FROM ")) + m_name).exec(m_db);
    CWorkingCopies::cleared(m_db, m_name);
}

// Length is not looked at, so a Char value may come back longer than its field; fitted deals with
// that. Blanks around numbers, dates and logical values are trimmed, those in Char and Memo are
// kept.
QVariant CWorkingTable::toBound(const QVariant &value, const WorkField &f)
{
    if (isEmptyValue(value))
        return nullOf(f.type);
    switch (f.type) {
    case DbColumnType::Integer: {
        bool ok = false;
        qlonglong n = 0;
        // A double goes in only when it is whole: 12.0 gives 12, while 12.5 is cut to 12, differs
        // when turned back and is refused.
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            n = qlonglong(d);
            ok = double(n) == d;
        } else {
            // Other types are read through their text: " 42 " gives 42, but "12.0" and a bool,
            // whose text is "true", are refused.
            n = value.toString().trimmed().toLongLong(&ok);
        }
        // Without wide the range is that of 32 bits: 2147483647 goes in and 2147483648 is refused.
        // A wide field takes it, and columnsOf gives that field a bigint column.
        if (!ok || (!f.wide && (n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())))
            notOfType(f, value);
        return QVariant(qint64(n));
    }
    case DbColumnType::Double:
    case DbColumnType::Numeric: {
        bool ok = false;
        // The decimal sign of a text is a point whatever the locale: "1.5" is read, "1,5" is
        // refused.
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                               : value.toDouble(&ok);
        if (!ok)
            notOfType(f, value);
        return QVariant(d);
    }
    case DbColumnType::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else {
            // A date as it is written ("yyyy-MM-dd") is read without a stamp in local time.
            const QString t = value.toString().trimmed();
            // "2024-03-05" has ten characters and is read directly. A text of another length, or
            // ten characters that are no date, goes to parseStamp, and any time of day is dropped.
            d = t.size() == 10 ? QDate::fromString(t, Qt::ISODate) : QDate();
            if (!d.isValid())
                d = CSqlCatalogueBase::parseStamp(t).date();
        }
        if (!d.isValid())
            notOfType(f, value);
        return CSqlCatalogueBase::date(d);
    }
    case DbColumnType::Timestamp: {
        // A bare date becomes the start of its day, and a text that is already a stamp is bound
        // unchanged apart from trimming. The t declared in the else-if condition is still in scope
        // in the last branch.
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        else if (const QString t = value.toString().trimmed(); CSqlCatalogueBase::isStamp(t))
            return QVariant(t); // already as it is written
        else
            dt = CSqlCatalogueBase::parseStamp(t);
        if (!dt.isValid())
            notOfType(f, value);
        return CSqlCatalogueBase::timestamp(dt);
    }
    case DbColumnType::Logical: {
        if (value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool());
        // Numbers are judged by their text too: 1 is true, 0 is false and 2 is refused.
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1"))
            return QVariant(true);
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0"))
            return QVariant(false);
        notOfType(f, value);
    }
    case DbColumnType::Blob:
        return QVariant(value.toByteArray());
    case DbColumnType::Char:
    case DbColumnType::Memo:
        return QVariant(value.toString());
    }
    return value;
}

// Expects a value that toBound has converted. With a size of 5, "abcdefg" becomes "abcde" under
// Cut and raises under Refuse; a size of 0 sets no limit.
QVariant CWorkingTable::fitted(const QVariant &bound, const WorkField &f) const
{
    if (f.type != DbColumnType::Char || f.size <= 0 || bound.isNull())
        return bound;
    const QString s = bound.toString();
    if (s.size() <= f.size)
        return bound;
    if (m_longText == LongText::Cut)
        return QVariant(s.left(f.size));
    // The text is known to be too long here, so checkValue fails with message 31, and the
    // exception reads the same as the refusal an editor shows.
    throw CKolvaryException(checkValue(bound, f).text());
}

// Reports what toBound and fitted would raise, without throwing it. Under Cut a long text passes,
// since fitted will shorten it.
CFieldCheck CWorkingTable::checkValue(const QVariant &value, const WorkField &f) const
{
    QVariant bound;
    try {
        bound = toBound(value, f);
    } catch (const CKolvaryException &) {
        return CFieldCheck::fail(20, f.name + QLatin1Char(' '), QStringLiteral("20"));
    }
    if (m_longText == LongText::Refuse && f.type == DbColumnType::Char && f.size > 0 && !bound.isNull()
        && bound.toString().size() > f.size)
        return CFieldCheck::fail(31, {}, QStringLiteral("31"),
                                 QStringLiteral(": %1 (najviac %2 znakov)").arg(f.name).arg(f.size));
    return CFieldCheck::ok();
}
