#pragma once

#include "CSqlCatalogueBase.h"
#include "SqlStatement.h"

#include <functional>

class TDMDefault;

// The write of a code-list entry: the script for its ID runs as one transaction. A new entry's ID
// is reserved first (the allocator's ID-only row); when the script then fails, that reserved row is
// removed again, so a failed save leaves nothing behind.
class CCodeListSave {
public:
    static qint64 write(TDMDefault &dm, const QString &table, const OptId &id,
                        const std::function<SqlScript(qint64)> &script);
};
