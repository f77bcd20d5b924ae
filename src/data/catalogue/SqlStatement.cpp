#include "SqlStatement.h"

#include "CKolvaryException.h"

#include <QSqlError>
#include <QStringList>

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

QSqlQuery SqlStatement::prepare(const QSqlDatabase &db, bool forwardOnly) const
{
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q;
}

QSqlQuery SqlStatement::exec(const QSqlDatabase &db, bool forwardOnly) const
{
    if (values.isEmpty()) {
        QSqlQuery q(db);
        q.setForwardOnly(forwardOnly);
        if (!q.exec(sql))
            throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + sql);
        return q;
    }
    QSqlQuery q = prepare(db, forwardOnly);
    if (!q.exec())
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + toLogText());
    return q;
}
