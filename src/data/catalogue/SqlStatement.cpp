/*
 * Composes SQL text with its bound values and runs it on a connection. prepare() and exec() first
 * compare the number of placeholders and values, then wait for a lent connection and require it to
 * be open, and only then hand the text to the driver. exec() goes through prepare() when there are
 * values and runs the text directly when there are none. execIn() reuses a kept statement where it
 * can and otherwise falls back on exec(). What the driver refuses is raised through
 * CStatementFailure, with the text but without the values.
 */
#include "SqlStatement.h"

#include "CConnectionOwner.h"
#include "CKeptStatement.h"
#include "CKolvaryException.h"
#include "CStatementFailure.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>
#include <utility>

// An empty list gives an empty statement. An empty part still gets its separators, so an empty
// condition has to be left out before the call. The separator adds no values and must not contain
// a placeholder.
SqlStatement SqlStatement::join(const QList<SqlStatement> &parts, const QString &separator)
{
    SqlStatement joined;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined.sql += separator;
        joined += parts.at(i);
    }
    return joined;
}

SqlStatement SqlStatement::sameText(const QString &column, const QString &text)
{
    if (text.isEmpty())
        return SqlStatement(QStringLiteral("(") + column + QStringLiteral(" IS NULL OR ") + column + QStringLiteral(" = '')"));
    return SqlStatement(column + QStringLiteral(" = ?"), {text});
}

qsizetype SqlStatement::placeholderCount(const QString &sql)
{
    static const QRegularExpression dollarTag(QStringLiteral("\\$[A-Za-z_]*\\$"));
    qsizetype count = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('?')) {
            ++count;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside is an escaped quote: the scan simply re-enters the literal.
            const qsizetype end = sql.indexOf(c, i + 1);
            // The loop's ++i then steps past the closing quote. In 'a''?' = ? the literal is
            // entered twice, its inner ? is skipped and the count is 1. An unclosed literal ends
            // the scan.
            i = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('$')) {
            // The match is anchored at i, so a $ that opens no tag here, as in $1, is passed over
            // like any other character.
            const QRegularExpressionMatch tag = dollarTag.match(sql, i, QRegularExpression::NormalMatch,
                                                                QRegularExpression::AnchorAtOffsetMatchOption);
            if (tag.hasMatch()) {
                const qsizetype end = sql.indexOf(tag.captured(), tag.capturedEnd());
                // Leaves i on the last $ of the closing tag, so that this $ is not read as the
                // start of a new one.
                i = end < 0 ? sql.size() : end + tag.capturedLength() - 1;
            }
        }
    }
    return count;
}

QString SqlStatement::toLogText() const
{
    if (values.isEmpty())
        return sql;
    QStringList parts;
    parts.reserve(values.size());
    for (const QVariant &v : values) {
        if (v.isNull())
            parts << QStringLiteral("NULL");
        else if (v.typeId() == QMetaType::QByteArray)
            parts << QStringLiteral("<blob %1 B>").arg(v.toByteArray().size());
        else
            parts << QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
    return sql + QStringLiteral(" -- [") + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

namespace {

void requireMatchingValues(const SqlStatement &st)
{
    const qsizetype placeholders = SqlStatement::placeholderCount(st.sql);
    // The SQL is filled in by the last arg(), so a %1 inside it, as in LIKE '%1%', is not taken
    // for a marker.
    if (placeholders != st.values.size())
        throw CKolvaryException(QStringLiteral("Príkaz má %1 parametrov a %2 hodnôt - %3")
                                    .arg(placeholders)
                                    .arg(st.values.size())
                                    .arg(st.sql));
}

// A connection closed by its driver (its server session broke) or not opened runs nothing; asked
// anyway, Qt's driver would also write a warning.
void requireOpen(const QSqlDatabase &db, const SqlStatement &st)
{
    // A connection lent to a worker for a moment is used once it is back.
    CConnectionOwner::awaitReturn(db);
    if (!db.isOpen())
        throw CKolvaryException(QStringLiteral("Databáza nie je pripojená. - ") + st.sql);
}

} // namespace

QSqlQuery SqlStatement::prepare(const QSqlDatabase &db, bool forwardOnly) const
{
    requireMatchingValues(*this);
    requireOpen(db, *this);
    CKeptStatement::freeWaiting(db);
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        CStatementFailure::raise(q.lastError(), sql, db);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q;
}

QSqlQuery SqlStatement::exec(const QSqlDatabase &db, bool forwardOnly) const
{
    if (values.isEmpty()) {
        requireMatchingValues(*this);
        requireOpen(db, *this);
        CKeptStatement::freeWaiting(db);
        QSqlQuery q(db);
        q.setForwardOnly(forwardOnly);
        if (!q.exec(sql))
            CStatementFailure::raise(q.lastError(), sql, db);
        return q;
    }
    QSqlQuery q = prepare(db, forwardOnly);
    if (!q.exec()) {
        // Read before the query is moved into the CKeptStatement below, after which q no longer
        // holds it.
        const QSqlError error = q.lastError();
        // A statement that failed with its session is not freed on the dead connection, nor one that
        // failed its transaction before that has ended.
        CKeptStatement(std::move(q), db).reset();
        CStatementFailure::raise(error, sql, db);
    }
    return q;
}

void SqlStatement::execIn(CKeptStatement &kept, const QSqlDatabase &db) const
{
    // The wait comes before the test below, which looks at the state of the connection and its
    // session.
    CConnectionOwner::awaitReturn(db);
    if (values.isEmpty() || kept.isNull() || !kept.isLive() || kept.query().lastQuery() != sql
        || kept.query().driver() != db.driver() || !db.isOpen()) {
        kept = CKeptStatement(exec(db), db);
        return;
    }
    QSqlQuery &q = kept.query();
    q.finish();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        // q refers into kept, so the error is copied before reset() empties it.
        const QSqlError error = q.lastError();
        kept.reset();
        CStatementFailure::raise(error, sql, db);
    }
}

QVariantList SqlStatement::rowValues(const QSqlQuery &q, int count)
{
    QVariantList row;
    row.reserve(count);
    for (int i = 0; i < count; ++i)
        row << q.value(i);
    return row;
}
