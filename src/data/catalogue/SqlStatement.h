#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>

// One SQL statement, or a fragment of one, with its positional ("?") bound values. Values never go into
// the text. Fragments are composed only by appending (+, +=, join): the text and the values grow in the
// same order, so a fragment's values always stay with its own placeholders. A statement whose
// placeholders and values differ in number is refused before it reaches the database.
class CKeptStatement;

struct SqlStatement {
    QString sql;
    QVariantList values;

    SqlStatement() = default;
    SqlStatement(QString text, QVariantList bound = {}) : sql(std::move(text)), values(std::move(bound)) {}

    bool isEmpty() const { return sql.isEmpty(); }

    SqlStatement &operator+=(const SqlStatement &other)
    {
        sql += other.sql;
        values += other.values;
        return *this;
    }
    SqlStatement &operator+=(const QString &text)
    {
        sql += text;
        return *this;
    }
    friend SqlStatement operator+(SqlStatement a, const SqlStatement &b) { return a += b; }
    friend SqlStatement operator+(SqlStatement a, const QString &b) { return a += b; }
    friend SqlStatement operator+(const QString &a, const SqlStatement &b) { return SqlStatement(a) += b; }
    // The parts with separator between them, their values in the same order.
    static SqlStatement join(const QList<SqlStatement> &parts, const QString &separator);
    // "column holds text", where an empty text matches only an empty value (NULL and "" alike); written
    // so that an index on the column serves a text that is not empty. column comes from code.
    static SqlStatement sameText(const QString &column, const QString &text);

    // The "?" placeholders of a text, leaving out those inside quoted literals, quoted identifiers and
    // PostgreSQL's dollar-quoted bodies.
    static qsizetype placeholderCount(const QString &sql);
    // The first count values of the query's current row.
    static QVariantList rowValues(const QSqlQuery &q, int count);
    // Readable form for the script log: the text followed by its values.
    QString toLogText() const;
    // Prepares the statement on db and binds its values; throws CKolvaryException when it cannot.
    QSqlQuery prepare(const QSqlDatabase &db, bool forwardOnly = true) const;
    // Prepares, binds and executes it; throws CKolvaryException on failure. A statement without values
    // runs unprepared, as PostgreSQL cannot prepare BEGIN, LOCK, REINDEX or DDL. On PostgreSQL a
    // forward-only result is streamed: read it to the end before the next statement on the connection,
    // or ask for a scrollable one.
    QSqlQuery exec(const QSqlDatabase &db, bool forwardOnly = true) const;
    // The same through a statement kept for it: one that ran this very text on db's live session before
    // is run again with these values, without being prepared anew (a statement run for each of many
    // rows); any other is replaced by exec()'s, and so is one of a session that has ended (a connection
    // lost, or opened again on a new session while events were handled between the runs), which is never
    // run again. Failures are thrown as by exec(); one of the kept statement leaves it empty.
    void execIn(CKeptStatement &kept, const QSqlDatabase &db) const;
};

// A script: statements that run together in one transaction.
using SqlScript = QList<SqlStatement>;
