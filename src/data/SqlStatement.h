#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QList>

// One SQL statement with its positional ("?") bound values. Values never go into the text.
struct SqlStatement {
    QString sql;
    QVariantList values;

    SqlStatement() = default;
    SqlStatement(QString text, QVariantList bound = {}) : sql(std::move(text)), values(std::move(bound)) {}

    bool isEmpty() const { return sql.isEmpty(); }
    // Readable form for the script log: the text followed by its values.
    QString toLogText() const;
};

// A script: statements that run together in one transaction.
using SqlScript = QList<SqlStatement>;
