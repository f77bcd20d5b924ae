// The contract prints: contract, termination and tenant data, and the tenant picker.
#include "CSqlReportParts.h"
#include "CSqlReports.h"

#include <optional>

using namespace Qt::StringLiterals;
using P = CSqlReportParts;

namespace {

// Contract data of the prints: contract, grave place, first lease period and tenant.
P::Cols zmluvaCols(bool withPlace, bool withDatumNarod)
{
    P::Cols cols = {{u"zm.Cislo"_s, u"Cislo"_s}, {P::dateText(u"zm.ZmlOd"_s), u"ZmlOd"_s}};
    if (withPlace)
        cols += P::placeCols(true) << P::Col{u"tph.Popis"_s, u"TypHrobu"_s};
    cols += P::Cols{{u"lh.PoplatokNaRok"_s, u"PoplatokNaRok"_s},
                    {u"lh.Predpis"_s, u"Predpis"_s},
                    {P::dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
                    {P::dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s}};
    cols += P::tenantIdentityCols() + P::tenantAddressCols(true);
    if (withDatumNarod)
        cols << P::Col{u"nm.DatumNarod"_s, u"DatumNarod"_s};
    return cols;
}

// The contract's tables and joins, for one contract (id) or all of them.
SqlStatement zmluvaFrom(bool withPlaceType, std::optional<qint64> id)
{
    SqlStatement rest(u"FROM Zmluva zm, HroboveMiesta hm, Lehota lh, Najomnik nm"_s
                      + (withPlaceType ? u", TypHrobov tph"_s : QString()) + u" WHERE "_s);
    if (id)
        rest += SqlStatement(u"zm.ID = ? AND "_s, {*id});
    rest += u"zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID AND "_s;
    if (withPlaceType)
        rest += u"tph.Typ = hm.HrobTyp AND "_s;
    // Every place of the contract with its first lease period (the one starting earliest).
    return rest + u"lh.PrenajateOd = (SELECT MIN(lhh.PrenajateOd) FROM Lehota lhh WHERE lhh.ZmluvaID = zm.ID)"_s;
}

// Places of one contract (zmluva: the test that picks it), for the contract and amendment texts.
SqlStatement miestaZmluvy(const SqlStatement &zmluva, const QString &moreCols, const QString &deceasedTable,
                          const QString &condition)
{
    return SqlStatement(u"SELECT crn.Nazov AS \"Nazov\", hm.HrobSekcia AS \"HrobSekcia\", hm.HrobRad AS \"HrobRad\", "
                        "hm.HrobCislo AS \"HrobCislo\", tph.Popis AS \"TypHrobu\", "_s
                        + moreCols + u" FROM "_s + deceasedTable
                        + u"Zmluva zm, HroboveMiesta hm, TypHrobov tph, Cintorin crn WHERE "_s)
           + zmluva + u" AND zm.ID = hm.ZmluvaID AND tph.Typ = hm.HrobTyp AND crn.Cislo = hm.CintorinCislo"_s + condition;
}

SqlStatement miestaBezZosnulych(const SqlStatement &zmluva)
{
    return u"SELECT DISTINCT hr.* FROM ("_s + miestaZmluvy(zmluva, u"hm.ID AS \"ID\", '' AS \"zosnName\""_s, {}, {}) + u") hr ORDER BY hr.\"ID\""_s;
}

SqlStatement miestaSoZosnulymi(const SqlStatement &zmluva)
{
    // Places with nobody buried are found with NOT EXISTS: a deceased row without a place would make
    // NOT IN unknown for every place.
    return u"SELECT DISTINCT hr.* FROM ("_s
           + miestaZmluvy(zmluva,
                          u"TRIM(COALESCE(zs.Priezvisko, '') || ' ' || COALESCE(zs.Meno, '')) AS \"zosnName\", hm.ID AS \"ID\""_s,
                          u"Zosnuly zs, "_s,
                          u" AND zs.HroboveMiestoID = hm.ID"_s)
           + u" UNION ALL "_s
           + miestaZmluvy(zmluva, u"'' AS \"zosnName\", hm.ID AS \"ID\""_s, {}, u" AND NOT EXISTS (SELECT 1 FROM Zosnuly zs WHERE zs.HroboveMiestoID = hm.ID)"_s)
           + u") hr ORDER BY hr.\"ID\""_s;
}

SqlStatement podlaCisla(const QString &cislo)
{
    return SqlStatement(u"zm.Cislo = ?"_s, {cislo});
}

SqlStatement podlaID(qint64 id)
{
    return SqlStatement(u"zm.ID = ?"_s, {id});
}

} // namespace

SqlStatement CSqlReports::NajomnaZmluvaUdajeByZmlID(qint64 id)
{
    return P::select(zmluvaCols(true, true), zmluvaFrom(true, id));
}

SqlStatement CSqlReports::HromadnaNajomnaZmluvaUdaje()
{
    // Each contract with its own first period (not only the periods starting on the earliest day of all).
    return P::select(zmluvaCols(true, false), zmluvaFrom(true, std::nullopt));
}

SqlStatement CSqlReports::SelectNajomnikOrganizaciaZmluvaByZmluvaID(qint64 id)
{
    return P::select(zmluvaCols(false, false), zmluvaFrom(false, id));
}

SqlStatement CSqlReports::NajomnaZmluvaUdajeByZmlCislo2(const QString &cislo)
{
    return miestaBezZosnulych(podlaCisla(cislo));
}

SqlStatement CSqlReports::NajomnaZmluvaUdajeByZmlCisloZosnuly(const QString &cislo)
{
    return miestaSoZosnulymi(podlaCisla(cislo));
}

SqlStatement CSqlReports::NajomnaZmluvaUdajeByZmlID2(qint64 id)
{
    return miestaBezZosnulych(podlaID(id));
}

SqlStatement CSqlReports::NajomnaZmluvaUdajeByZmlIDZosnuly(qint64 id)
{
    return miestaSoZosnulymi(podlaID(id));
}

SqlStatement CSqlReports::VypovedUdajeByZmlID(qint64 id)
{
    P::Cols cols = P::Cols{{u"vp.Dovod"_s, u"Dovod"_s}} + P::contractCols() + P::placeCols(true);
    cols << P::Col{u"tph.Popis"_s, u"TypHrobu"_s};
    cols += P::tenantIdentityCols() + P::tenantAddressCols(true);
    return P::select(cols, SqlStatement(u"FROM Zmluva zm, HroboveMiesta hm, Najomnik nm, TypHrobov tph, Vypoved vp WHERE zm.ID = ? "
                                        "AND zm.ID = hm.ZmluvaID AND nm.ID = zm.NajomnikID AND tph.Typ = hm.HrobTyp AND vp.ZmlID = zm.ID"_s,
                                        {id}));
}

namespace {
// The columns of the picker's source: a tenant's own, or a resident's in the tenants' columns.
P::Cols najomnikPelmoCols(bool residents)
{
    P::Cols cols = {{u"ID"_s, u"ID"_s}, {u"'NJ'"_s, u"oznac"_s}};
    for (const QString &c : {u"RodCislo1"_s, u"RodCislo2"_s, u"MenoPriezvisko"_s, u"Titul"_s, u"CisloOP"_s, u"Ulica"_s,
                             u"SupisneCislo"_s, u"OrientacCislo"_s, u"PSC"_s, u"Obec"_s, u"ICO"_s, u"DIC_ICDPH"_s})
        cols << P::Col{c, c};
    cols += P::Cols{{u"''"_s, u"Rodeny"_s},
                    {u"''"_s, u"MiestoNarod"_s},
                    {u"''"_s, u"DatumNarod"_s},
                    {u"GetPriezvisko(MenoPriezvisko)"_s, u"Priezvisko"_s},
                    {u"GetMeno(MenoPriezvisko)"_s, u"Meno"_s}};
    if (residents) {
        cols[0].expr = u"-2"_s;
        cols[1].expr = u"'OB'"_s;
        cols[4].expr = u"TRIM(COALESCE(Meno, '') || ' ' || COALESCE(Priezvisko, ''))"_s;
        cols[14].expr = u"Rodeny"_s;
        cols[15].expr = u"MiestoNarod"_s;
        cols[16].expr = P::dateText(u"DatumNarod"_s);
        cols[17].expr = u"Meno"_s;
        cols[18].expr = u"Priezvisko"_s;
    }
    return cols;
}

SqlStatement fromWhere(const char *table, const SqlStatement &where)
{
    SqlStatement from(u"FROM "_s + QLatin1String(table));
    if (!where.sql.isEmpty())
        from += u" WHERE "_s + where;
    return from;
}
} // namespace

SqlStatement CSqlReports::getNajomnikPelmoTenants(const SqlStatement &where)
{
    return P::select(najomnikPelmoCols(false), fromWhere("Najomnik", where));
}

SqlStatement CSqlReports::getNajomnikPelmoResidents(const SqlStatement &where)
{
    return P::select(najomnikPelmoCols(true), fromWhere("tbEOObyvatelia", where));
}

SqlStatement CSqlReports::getNajomnikPelmo()
{
    // The residents of the register are offered in the tenants' columns.
    return getNajomnikPelmoTenants() + u" UNION ALL "_s + getNajomnikPelmoResidents();
}
