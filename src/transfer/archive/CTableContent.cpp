/*
 * Renders a table as sorted text lines, so that two tables can be compared as plain lists.
 */
#include "CTableContent.h"

#include "CCSV.h"
#include "CDbSchema.h"
#include "SqlStatement.h"

#include <QSqlQuery>

QStringList CTableContent::rows(QSqlDatabase db, const DbTable &table)
{
    QList<DbColumn> columns;
    QStringList names;
    for (const DbColumn &c : table.columns)
        if (c.name != QLatin1String("ModifyDate")) {
            columns << c;
            names << c.name;
        }
    QStringList out;
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), table.name)).exec(db);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values << CCSV::textOf(q.value(i), columns.at(i).type);
        out << values.join(QLatin1Char('|'));
    }
    // The SELECT has no ORDER BY, so engines may return rows in different orders. Equal rows stay
    // separate lines, so their number counts too.
    out.sort();
    return out;
}
