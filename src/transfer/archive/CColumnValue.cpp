#include "CColumnValue.h"

#include "CWorkingTable.h"

#include <QByteArray>

QVariant CColumnValue::bindable(const QVariant &value, const DbColumn &column)
{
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
