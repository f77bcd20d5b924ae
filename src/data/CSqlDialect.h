#pragma once

#include <QSqlDatabase>
#include <QString>

enum class DbEngine { SQLite, PostgreSQL };

// The one place that answers "how does this engine say it". Code outside this class
// never asks which engine it runs on.
class CSqlDialect {
public:
    explicit CSqlDialect(DbEngine engine) : m_engine(engine) {}
    static CSqlDialect of(const QSqlDatabase &db);
    static DbEngine engineOf(const QSqlDatabase &db);

    DbEngine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == DbEngine::SQLite; }
    bool isPostgres() const { return m_engine == DbEngine::PostgreSQL; }

    // Qt driver name for the engine ("QSQLITE", "QPSQL").
    QString driverName() const;
    // Qualified name of a connection-private working table, e.g. temp.tmp_X / pg_temp.tmp_X.
    QString tempTable(const QString &name) const;
    // Identifiers are written unquoted everywhere (PostgreSQL folds them to lower case, SQLite ignores
    // case), so one SQL text serves both engines. Only report column aliases, whose case the templates
    // need, are quoted with this.
    static QString quoted(const QString &identifier);

private:
    DbEngine m_engine;
};
