/*
 * Readies one value for binding into a schema column, trying the cheap cases before the general
 * conversion. ISO date text passes through unchanged, Base64 text for a blob column is decoded
 * here, and whatever remains goes to CWorkingTable::toBound.
 */
#include "CColumnValue.h"

#include "CWorkingTable.h"

#include <QByteArray>
#include <QDate>
#include <QTime>

namespace {

// An ISO date ("yyyy-MM-dd") or stamp ("yyyy-MM-dd HH:mm:ss") as the databases store them: taken as it
// is, without the slower general parse (a restore reads hundreds of thousands of them).
bool isIsoForm(const QString &t, bool stamp)
{
    if (t.size() != (stamp ? 19 : 10))
        return false;
    static const QString shape = QStringLiteral("0000-00-00 00:00:00");
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // isDigit() also accepts digits of other scripts; the comparison with '9' leaves only
        // ASCII 0 to 9.
        if (shape.at(i) == QLatin1Char('0') ? !c.isDigit() || c.unicode() > '9' : c != shape.at(i))
            return false;
    }
    // The shape alone would admit "2023-02-30"; QDate rejects it, and the text then goes to
    // toBound instead.
    const QDate d(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
    return d.isValid() && (!stamp || QTime(t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt()).isValid());
}

} // namespace

QVariant CColumnValue::bindable(const QVariant &value, const DbColumn &column)
{
    if ((column.type == DbColumnType::Date || column.type == DbColumnType::Timestamp)
        && value.typeId() == QMetaType::QString && isIsoForm(value.toString(), column.type == DbColumnType::Timestamp))
        return value;
    // Empty text becomes a typed null, so the column gets NULL and not a blob of length zero.
    if (column.type == DbColumnType::Blob && value.typeId() == QMetaType::QString)
        return value.toString().isEmpty() ? QVariant(QMetaType::fromType<QByteArray>())
                                          : QVariant(QByteArray::fromBase64(value.toString().toLatin1()));
    WorkField field{column.name, column.type, column.size, true};
    return CWorkingTable::toBound(value, field);
}

bool CColumnValue::isEmpty(const QVariant &value)
{
    return value.isNull() || !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}
