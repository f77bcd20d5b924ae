/*
 * Runs a statement directly on the libpq connection beneath a Qt database and holds the whole
 * result until destruction. The accessors read cells out of that result and do no range checks of
 * their own, so callers stay below count() and within the selected columns.
 */
#include "CPgRows.h"

#include "CConnectionOwner.h"
#include "CKolvaryException.h"
#include "CStatementFailure.h"

#include <QSqlDriver>
#include <charconv>
#include <libpq-fe.h>

pg_conn *CPgRows::handleOf(const QSqlDriver *driver)
{
    // Qt names the handle's type after the client library's struct.
    const QVariant handle = driver ? driver->handle() : QVariant();
    const char *name = handle.typeName();
    if (!name || (qstrcmp(name, "PGconn*") != 0 && qstrcmp(name, "pg_conn*") != 0))
        return nullptr;
    // The variant holds the pointer itself, so its data is the address of a PGconn pointer.
    return *static_cast<PGconn *const *>(handle.data());
}

pg_conn *CPgRows::handleOf(const QSqlDatabase &db)
{
    return handleOf(db.driver());
}

CPgRows::CPgRows(const QSqlDatabase &db, const QString &sql)
{
    CConnectionOwner::require(db, QStringLiteral("CPgRows ") + sql);
    PGconn *conn = handleOf(db);
    if (!conn || !db.isOpen())
        throw CKolvaryException(QStringLiteral("Spojenie s databázovým serverom nie je otvorené. - ") + sql);
    // The client library first reads away whatever an earlier statement left unread.
    m_result = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(m_result) != PGRES_TUPLES_OK) {
        const QString message = QString::fromUtf8(m_result ? PQresultErrorMessage(m_result) : PQerrorMessage(conn)).trimmed();
        // A constructor that throws never reaches the destructor, so the result is freed here,
        // after its message was copied.
        PQclear(m_result);
        m_result = nullptr;
        throw CKolvaryException(CStatementFailure::withoutValues(message) + QStringLiteral(" - ") + sql);
    }
    m_count = PQntuples(m_result);
}

CPgRows::~CPgRows()
{
    PQclear(m_result);
}

qint64 CPgRows::integer(int row, int column) const
{
    const char *text = PQgetvalue(m_result, row, column);
    qint64 n = 0;
    // Without leading digits n keeps its 0, which covers NULL, delivered as an empty text; "12.7"
    // would give 12.
    std::from_chars(text, text + PQgetlength(m_result, row, column), n);
    return n;
}

QByteArrayView CPgRows::utf8(int row, int column) const
{
    return QByteArrayView(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}
