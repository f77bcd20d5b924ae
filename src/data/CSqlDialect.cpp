/*
 * Tells the engine from a connection's driver name and spells out what the engines write
 * differently. Any driver other than QPSQL counts as SQLite.
 */
#include "CSqlDialect.h"

#include <QSqlDriver>

DbEngine CSqlDialect::engineOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? DbEngine::PostgreSQL : DbEngine::SQLite;
}

CSqlDialect CSqlDialect::of(const QSqlDatabase &db)
{
    return CSqlDialect(engineOf(db));
}

QString CSqlDialect::driverName() const
{
    return isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString CSqlDialect::tempTable(const QString &name) const
{
    return (isPostgres() ? QStringLiteral("pg_temp.") : QStringLiteral("temp.")) + name;
}

QString CSqlDialect::quoted(const QString &identifier)
{
    QString s = identifier;
    // A quote inside the name is doubled so that it does not end the identifier.
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}
