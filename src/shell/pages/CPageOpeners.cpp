/*
 * Keeps the fixed table of how the list pages open and tests a page's preconditions against it. A
 * caller takes an entry with row() and hands it to check(), together with whether the list's copy
 * exists; check() stops at the first condition that fails.
 */
#include "CPageOpeners.h"

#include "CCodeListChecks.h"

#include <array>

namespace {
QStringList positionColumns()
{
    return {QStringLiteral("CintorinCislo"), QStringLiteral("HrobSekcia"), QStringLiteral("HrobRad"), QStringLiteral("HrobCislo")};
}

const std::array<CPageOpeners::Row, listPageCount> &rows()
{
    using C = CPageOpeners::CodeLists;
    // Entries must stand in ListPageId order, because row() indexes by the enum's value:
    // PlatobneUdaje is 3 and gets the fourth entry. The table is built once, on the first call, so
    // references to its rows stay valid afterwards.
    static const std::array<CPageOpeners::Row, listPageCount> table{{
        {ListPageId::Zmluva, QStringLiteral("Zmluva"), QStringLiteral("Zmluva"), QStringLiteral("TFKolvary.Zmluva"), true, C::All, true,
         {{QStringLiteral("Cislo")}, QStringLiteral("aCislo"), 1}, false, 100},
        {ListPageId::HrobMiesto, QStringLiteral("HrobMiesto"), QStringLiteral("Hrobové miesta"), QStringLiteral("TFKolvary.HroboveMiesta"),
         false, C::All, true, {positionColumns(), QString(), -1}, true, 500},
        {ListPageId::Zosnuly, QStringLiteral("Zosnuly"), QStringLiteral("Zosnulý"), QStringLiteral("TFKolvary.Zosnuly"), true, C::All, true,
         {positionColumns(), QStringLiteral("HroboveMiesto"), 1}, true, 500},
        {ListPageId::PlatobneUdaje, QStringLiteral("PlatobneUdaje"), QStringLiteral("Platobne údaje"), QStringLiteral("TFKolvary.PlatobneUdaje"),
         true, C::CemeteriesAndGraveTypes, false, {{QStringLiteral("Cislo")}, QStringLiteral("aCislo"), 2}, true, 500},
        {ListPageId::Najomnik, QStringLiteral("Najomnik"), QStringLiteral("Nájomníci"), QStringLiteral("TFKolvary.Najomnik"), false,
         C::CemeteriesAndGraveTypes, false, {{QStringLiteral("MenoPriezvisko")}, QStringLiteral("MenoPriezvisko"), 1}, true, 100},
    }};
    return table;
}
} // namespace

const CPageOpeners::Row &CPageOpeners::row(ListPageId page)
{
    return rows().at(static_cast<size_t>(page));
}

CPageOpeners::Refusal CPageOpeners::check(const Row &row, bool listExists, CCodeListChecks &checks, const QString &eoImportIniFile)
{
    // A missing copy ends the check before any code list is asked; HrobMiesto and Najomnik skip
    // this test.
    if (row.needsList && !listExists)
        return Refusal::NoList;
    const bool filled = row.codeLists == CodeLists::All ? checks.IsCiselnikyFilled() : checks.areCemeteriesAndGraveTypesFilled();
    if (!filled)
        return Refusal::CodeListsEmpty;
    // PlatobneUdaje and Najomnik have checksRegister false, so they can't be refused with
    // RegisterEmpty.
    if (row.checksRegister && !checks.IstbEOObyvatelia(eoImportIniFile))
        return Refusal::RegisterEmpty;
    return Refusal::None;
}
