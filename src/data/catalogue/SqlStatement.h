#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>

// One SQL statement with its positional ("?") bound values. Values never go into the text.
struct SqlStatement {
    QString sql;
    QVariantList values;

    SqlStatement() = default;
    SqlStatement(QString text, QVariantList bound = {}) : sql(std::move(text)), values(std::move(bound)) {}

    bool isEmpty() const { return sql.isEmpty(); }
    // Readable form for the script log: the text followed by its values.
    QString toLogText() const;
    // Prepares the statement on db and binds its values; throws CKolvaryException when it cannot.
    QSqlQuery prepare(const QSqlDatabase &db, bool forwardOnly = true) const;
    // Prepares, binds and executes it; throws CKolvaryException on failure. A statement without values
    // runs unprepared, as PostgreSQL cannot prepare BEGIN, LOCK, REINDEX or DDL. On PostgreSQL a
    // forward-only result is streamed: read it to the end before the next statement on the connection,
    // or ask for a scrollable one.
    QSqlQuery exec(const QSqlDatabase &db, bool forwardOnly = true) const;
};

// A script: statements that run together in one transaction.
using SqlScript = QList<SqlStatement>;
