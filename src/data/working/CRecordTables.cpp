/*
 * Looks a table name up by a linear scan of one fixed array. canonical() and, through it,
 * checked() rest on number(), so the three accept the same names.
 */
#include "CRecordTables.h"

#include "CKolvaryException.h"

#include <array>

namespace {
// Position + 1 is the lock key of the table: append only, never reorder.
constexpr std::array<const char *, 16> kTables = {
    "Cintorin", "HroboveMiesta", "Lehota", "Najomnik", "PlatobneUdaje", "TypHrobov", "Vypoved", "Zmluva",
    "Zosnuly", "TypHrobovSadzby", "DodatokHrobMiesta", "HrobMiestaTlacZmluva", "tbUcetPrijemca",
    "tbOrganizacia", "tbEditedFormular", "tbUserAccount",
};
}

int CRecordTables::number(const QString &tableName)
{
    for (std::size_t i = 0; i < kTables.size(); ++i) {
        // The added 1 leaves 0 free for "not found": "zmluva" matches index 7 and gives 8.
        if (tableName.compare(QLatin1String(kTables[i]), Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    }
    return 0;
}

QString CRecordTables::canonical(const QString &tableName)
{
    const int n = number(tableName);
    return n > 0 ? QString::fromLatin1(kTables[std::size_t(n - 1)]) : QString();
}

QString CRecordTables::checked(const QString &tableName)
{
    // What is handed on is the array's own spelling, not the caller's text, so "ZMLUVA" comes back
    // as "Zmluva".
    const QString name = canonical(tableName);
    if (name.isEmpty())
        throw CKolvaryException(QStringLiteral("Neznáma tabuľka: ") + tableName);
    return name;
}

QStringList CRecordTables::all()
{
    QStringList list;
    for (const char *t : kTables)
        list << QString::fromLatin1(t);
    return list;
}
