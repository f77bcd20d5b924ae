/*
 * Renders a statement for reading, with its values listed behind the text in binding order.
 */
#include "SqlStatement.h"

#include <QStringList>

QString SqlStatement::toLogText() const
{
    if (values.isEmpty())
        return sql;
    QStringList parts;
    parts.reserve(values.size());
    for (const QVariant &v : values) {
        // Nulls are tested first, since a typed null would otherwise print as an empty blob or
        // empty text.
        if (v.isNull())
            parts << QStringLiteral("NULL");
        else if (v.typeId() == QMetaType::QByteArray)
            parts << QStringLiteral("<blob %1 B>").arg(v.toByteArray().size());
        else
            parts << QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
    return sql + QStringLiteral(" -- [") + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
