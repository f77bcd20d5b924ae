/*
 * Runs one prepared statement directly on SQLite's C interface, either in one go or row by row.
 * exec() and start() both reset the statement and hand the values to bind(); exec() then steps to
 * the end itself, while start() leaves the stepping to next(), whose current row the column
 * readers look at. Both ways finish with a reset and cleared bindings, so the statement can run
 * again.
 */
#include "CSqliteStatement.h"

#include "CKolvaryException.h"
#include "CStatementFailure.h"
#include "SqlStatement.h"

#include <QLocale>
#include <QSqlDriver>
#include <sqlite3.h>

sqlite3 *CSqliteStatement::handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The variant holds a pointer, so constData() is the address of that pointer; the type name is
    // checked first because the cast itself checks nothing.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}

QStringList CSqliteStatement::readingStatements(const QSqlDatabase &db)
{
    QStringList reading;
    if (sqlite3 *h = handleOf(db)) {
        // The walk covers every statement prepared on the handle, those of Qt's driver included;
        // nullptr asks for the first.
        for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st)) {
            if (sqlite3_stmt_busy(st))
                reading << QString::fromUtf8(sqlite3_sql(st));
        }
    }
    return reading;
}

namespace {

// Qt's driver binds these as NULL: a null variant, a null text or byte array, an invalid date or time.
bool isNullValue(const QVariant &v)
{
    if (v.isNull())
        return true;
    // In Qt 6 a variant made from QString() is not null itself, so the text or byte array inside
    // must be asked; an empty but non-null text stays an empty text.
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    default:
        return false;
    }
}

} // namespace

bool CSqliteStatement::bindable(const QVariantList &values)
{
    for (const QVariant &v : values) {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Double:
            break;
        default:
            // A null variant of another type, such as a date, passes, since NULL is bound without
            // looking at the type.
            if (!v.isNull())
                return false;
        }
    }
    return true;
}

CSqliteStatement::CSqliteStatement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    const int rc = sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * sizeof(QChar)), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run when the constructor throws.
        sqlite3_finalize(m_stmt);
        throw CKolvaryException(QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" - ") + m_sql);
    }
}

CSqliteStatement::~CSqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void CSqliteStatement::bind(const QVariantList &values, bool copyTexts)
{
    // SQLITE_STATIC leaves SQLite reading the caller's memory until the bindings are cleared;
    // SQLITE_TRANSIENT makes it copy at once.
    const sqlite3_destructor_type keep = copyTexts ? SQLITE_TRANSIENT : SQLITE_STATIC;
    if (values.size() != sqlite3_bind_parameter_count(m_stmt))
        throw CKolvaryException(QStringLiteral("Počet hodnôt nesedí s príkazom - ") + m_sql);
    int rc = SQLITE_OK;
    for (int i = 0; i < values.size() && rc == SQLITE_OK; ++i) {
        const QVariant &v = values.at(i);
        if (isNullValue(v)) {
            rc = sqlite3_bind_null(m_stmt, i + 1);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::QString: {
            // exec() runs while the caller's list lives; a read outlives it and takes copies.
            const QString *s = static_cast<const QString *>(v.constData());
            // SQLite counts parameters from 1 and lengths in bytes: the first value goes to
            // parameter 1, and a text of 3 UTF-16 units is passed as 6 bytes.
            rc = sqlite3_bind_text16(m_stmt, i + 1, s->utf16(), int(s->size() * sizeof(QChar)), keep);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray *b = static_cast<const QByteArray *>(v.constData());
            rc = sqlite3_bind_blob(m_stmt, i + 1, b->constData(), int(b->size()), keep);
            break;
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, i + 1, v.toInt());
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
            break;
        default:
            throw CKolvaryException(QStringLiteral("Hodnotu typu %1 nemožno zapísať - ").arg(QLatin1String(v.typeName()))
                                    + m_sql);
        }
    }
    if (rc != SQLITE_OK) {
        // Copied first, as a later SQLite call may overwrite the message.
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_clear_bindings(m_stmt);
        throw CKolvaryException(message + QStringLiteral(" - ") + m_sql);
    }
}

int CSqliteStatement::exec(const QVariantList &values)
{
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(m_stmt);
    bind(values, false);
    int rc = sqlite3_step(m_stmt);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(m_stmt);
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_OK;
    const QString message = ok ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    const int changes = sqlite3_changes(m_db);
    // Reset at once: a statement left pending would hold its read of the database, and the texts bound
    // in place belong to the caller.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    // The low byte of an extended code is its primary code: 778 gives 10, not SQLITE_FULL (13), so
    // the full code and the system error are asked next.
    if (!ok)
        CStatementFailure::raise(message, m_sql, (rc & 0xff) == SQLITE_FULL || CStatementFailure::isSqliteOutOfRoom(rc, sqlite3_system_errno(m_db)));
    return changes;
}

void CSqliteStatement::start(const QVariantList &values)
{
    sqlite3_reset(m_stmt);
    bind(values, true);
}

bool CSqliteStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    const QString message = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    // The reset ends the read as soon as the rows run out. Another next() would start over with
    // NULL parameters, so start() must come first.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (rc != SQLITE_DONE)
        CStatementFailure::raise(message, m_sql, (rc & 0xff) == SQLITE_FULL || CStatementFailure::isSqliteOutOfRoom(rc, sqlite3_system_errno(m_db)));
    return false;
}

QString CSqliteStatement::text(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        // The fewest digits that read back as the same number: 0.1 gives "0.1".
        return QString::number(sqlite3_column_double(m_stmt, column), 'g', QLocale::FloatingPointShortest);
    default: {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, column));
    }
    }
}

qint64 CSqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArrayView CSqliteStatement::utf8(int column) const
{
    // The text first, then its length: the order SQLite asks for when a value is converted.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(t, t ? sqlite3_column_bytes(m_stmt, column) : 0);
}

int CSqliteStatement::columnIndex(const QString &name) const
{
    // Of two columns with the same name the first one wins.
    for (int i = 0; i < sqlite3_column_count(m_stmt); ++i)
        if (name.compare(QString::fromUtf8(sqlite3_column_name(m_stmt, i)), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
