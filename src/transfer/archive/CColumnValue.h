#pragma once

#include "CDbSchema.h"

#include <QVariant>

// A value read from one database or file, made ready to be bound into a column of the organisation's
// schema on either engine: typed values as they are, texts in the program's forms ("dd.MM.yyyy" or ISO
// dates, "True"/"False", "." decimals), a picture given as text read as Base64 (the CSV form). An empty
// value becomes NULL. A value the column cannot take raises CKolvaryException naming the column.
class CColumnValue {
public:
    static QVariant bindable(const QVariant &value, const DbColumn &column);
    // True for NULL and for the empty text (the one rule: readers treat NULL and "" alike).
    static bool isEmpty(const QVariant &value);
};
