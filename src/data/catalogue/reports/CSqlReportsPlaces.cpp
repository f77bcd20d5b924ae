// Grave places, ended contracts and the deceased.
#include "CSqlReportParts.h"
#include "CSqlReports.h"

using namespace Qt::StringLiterals;
using P = CSqlReportParts;

namespace {

// Occupied places: the same column names with and without a contract.
P::Cols obsadeneCols(bool unionForm)
{
    P::Cols cols = P::contractCols(unionForm) + P::placeCols();
    cols << P::Col{u"cn.Nazov"_s, u"Nazov"_s};
    cols += P::tenantIdentityCols() + P::tenantAddressCols(false, unionForm);
    cols += P::Cols{{u"th.Popis"_s, u"Popis"_s}, {P::hrobMiesto(), u"HrobMiesto"_s}};
    return cols;
}

SqlStatement obsadeneSoZmluvouFrom()
{
    return SqlStatement(u"FROM Zmluva zm, HroboveMiesta hm, Cintorin cn, TypHrobov th, Najomnik nm "
                        "WHERE zm.ID = hm.ZmluvaID AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp AND nm.ID = zm.NajomnikID "
                        "AND zm.ZmlDo IS NULL"_s);
}

SqlStatement obsadeneBezZmluvou()
{
    // The contract and tenant columns of a place without a contract are empty.
    P::Cols cols = obsadeneCols(false);
    for (P::Col &c : cols) {
        if (!c.expr.startsWith(u"hm."_s) && !c.expr.startsWith(u"cn."_s) && !c.expr.startsWith(u"th."_s)
            && c.alias != u"HrobMiesto"_s)
            c.expr = u"''"_s;
    }
    return P::selectDistinct(cols, SqlStatement(u"FROM HroboveMiesta hm, Cintorin cn, TypHrobov th WHERE hm.ZmluvaID IS NULL "
                                                "AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp"_s));
}

// Deceased reports: the place, the deceased and the natural-order keys.
P::Cols zosnulyCols(bool withContract, bool withTenant)
{
    P::Cols cols;
    if (withContract)
        cols << P::Col{u"zm.Cislo"_s, u"Cislo"_s};
    cols << P::Col{u"cn.Nazov"_s, u"Nazov"_s};
    cols += P::placeCols();
    cols += P::Cols{{u"thr.Popis"_s, u"Popis"_s},
                    {u"zs.Meno"_s, u"Meno"_s},
                    {u"zs.Priezvisko"_s, u"Priezvisko"_s},
                    {u"COALESCE(NULLIF(zs.NarodRok, ''), "_s + P::dateText(u"zs.DatumNarod"_s) + u')', u"Narod"_s},
                    {u"COALESCE(NULLIF(zs.UmrtRok, ''), "_s + P::dateText(u"zs.DatumUmrtia"_s) + u')', u"Umrt"_s},
                    {u"hm.ID"_s, u"ID"_s},
                    {P::hrobMiesto(), u"HrobMiesto"_s}};
    if (withTenant)
        cols << P::Col{u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s};
    cols += P::Cols{{u"OrderByAscii(hm.HrobSekcia)"_s, u"aHrobSekcia"_s}, {u"OrderByAscii(hm.HrobRad)"_s, u"aHrobRad"_s}};
    if (withContract)
        cols << P::Col{u"OrderByAscii(zm.Cislo)"_s, u"aCislo"_s};
    return cols;
}

// The deceased's places: with an open contract (and its tenant), or without a contract. From the places to
// their deceased, whose shown columns an index holds in the places' order: a place's contract and tenant
// are read while their pages are at hand, where a walk through the deceased in their own order would
// read them all over the file.
SqlStatement zosnulyFrom(bool withContract, bool withTenant)
{
    QStringList tables = {u"HroboveMiesta hm"_s};
    if (withContract)
        tables << u"Zmluva zm"_s;
    tables << u"Zosnuly zs"_s;
    if (withTenant)
        tables << u"Najomnik nm"_s;
    tables << u"Cintorin cn"_s << u"TypHrobov thr"_s;
    QString sql = P::from(tables) + u" WHERE zs.HroboveMiestoID = hm.ID"_s
                  + (withContract ? u" AND zm.ID = hm.ZmluvaID"_s : QString())
                  + u" AND cn.Cislo = hm.CintorinCislo AND thr.Typ = hm.HrobTyp"_s
                  + (withTenant ? u" AND nm.ID = zm.NajomnikID"_s : QString())
                  + (withContract ? u" AND zm.ZmlDo IS NULL"_s : u" AND hm.ZmluvaID IS NULL"_s);
    return SqlStatement(sql);
}

// The order columns by result name, so the same order serves plain, distinct and union selects.
QStringList zosnulyOrder(CSqlReports::ZosnulyOrderBy o, bool hasContract, bool hasTenant)
{
    using O = CSqlReports::ZosnulyOrderBy;
    const QStringList position = {u"aHrobSekcia"_s, u"aHrobRad"_s, u"HrobCislo"_s};
    switch (o) {
    case O::ZmluvaCislo: return hasContract ? QStringList{u"aCislo"_s} : position;
    case O::MenoZosnulych: return {u"Meno"_s, u"Priezvisko"_s};
    case O::TypHrobu: return {u"Popis"_s};
    case O::MenoNajomnika: return hasTenant ? QStringList{u"MenoPriezvisko"_s} : position;
    case O::Default:
    case O::HrobMiesto: return position;
    }
    return position;
}

// Rows of equal order keys in the lists that show each deceased once: by place, then by the deceased's
// name and dates (the order they were entered is no column of a distinct list).
QStringList zosnulyDistinctOrder(CSqlReports::ZosnulyOrderBy o, bool hasContract)
{
    QStringList order = zosnulyOrder(o, hasContract, false);
    for (const QString &tie : {u"ID"_s, u"Meno"_s, u"Priezvisko"_s, u"Narod"_s, u"Umrt"_s, u"Nazov"_s, u"Popis"_s}) {
        if (!order.contains(tie))
            order << tie;
    }
    return order;
}

} // namespace

CSqlReports::ZosnulyOrderBy CSqlReports::zosnulyOrderByFromText(const QString &text)
{
    static const QList<std::pair<QString, ZosnulyOrderBy>> texts = {
        {u"Zmluva číslo"_s, ZosnulyOrderBy::ZmluvaCislo},
        {u"Hrobové miesto"_s, ZosnulyOrderBy::HrobMiesto},
        {u"Meno zosnulých"_s, ZosnulyOrderBy::MenoZosnulych},
        {u"Typ hrobu"_s, ZosnulyOrderBy::TypHrobu},
        {u"Meno a priezvisko nájomníka"_s, ZosnulyOrderBy::MenoNajomnika}};
    for (const auto &[t, order] : texts) {
        if (t == text)
            return order;
    }
    return ZosnulyOrderBy::Default;
}

SqlStatement CSqlReports::ObsadeneHroboveMiestaSoZmluvou()
{
    // Places of one position follow their IDs, as the walk of the position index gives them.
    return P::select(obsadeneCols(false), obsadeneSoZmluvouFrom() + P::positionOrder() + u", hm.ID"_s);
}

SqlStatement CSqlReports::ObsadeneHroboveMiestaBezZmluvou()
{
    return obsadeneBezZmluvou();
}

SqlStatement CSqlReports::ObsadeneHroboveMiestaBezAZoZmluvou()
{
    // A free place's row never equals an occupied one's (its contract end is an empty text, an open
    // contract's is no date at all), so each part is made distinct on its own rather than the whole
    // union once more.
    return obsadeneBezZmluvou() + u" UNION ALL "_s + P::selectDistinct(obsadeneCols(true), obsadeneSoZmluvouFrom())
           + u" ORDER BY \"HrobSekcia\", \"HrobRad\", \"HrobCislo\""_s;
}

SqlStatement CSqlReports::UkonceneZmluvy()
{
    P::Cols cols = P::contractCols() + P::placeCols();
    cols << P::Col{u"th.Popis"_s, u"TypHrobu"_s} << P::Col{u"cn.Nazov"_s, u"Nazov"_s};
    cols += P::tenantIdentityCols() + P::tenantAddressCols(true);
    // From the few ended contracts to their places, then sorted, rather than through every place in
    // position order; places of one position keep the order of their IDs, as the walk gave them.
    return P::select(cols, SqlStatement(P::from({u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"Cintorin cn"_s, u"TypHrobov th"_s,
                                                 u"Najomnik nm"_s})
                                        + u" WHERE zm.ID = hm.ZmluvaID AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp "
                                          "AND nm.ID = zm.NajomnikID AND zm.ZmlDo IS NOT NULL"_s
                                        + P::positionOrder() + u", hm.ID"_s));
}

SqlStatement CSqlReports::ZosnulyByDate(const DateRange &range)
{
    const P::Cols cols = {{u"TRIM(COALESCE(zn.Meno, '') || ' ' || COALESCE(zn.Priezvisko, ''))"_s, u"meno"_s},
                          {u"zn.Roden"_s, u"Roden"_s},
                          {u"COALESCE(NULLIF(zn.UmrtRok, ''), "_s + P::dateText(u"zn.DatumUmrtia"_s) + u')', u"DatumUmrtia"_s},
                          {u"cn.Nazov"_s, u"Nazov"_s},
                          {P::hrobMiesto(), u"HrobMiesto"_s},
                          {u"th.Popis"_s, u"Popis"_s},
                          {u"hm.ID"_s, u"ID"_s}};
    // A deceased known only by the year of death is compared by year.
    const auto year = [](const QDate &d) { return u"%1"_s.arg(d.year(), 4, 10, QLatin1Char('0')); };
    const SqlStatement within(u"(zn.DatumUmrtia >= ? OR zn.UmrtRok >= ?) AND (zn.DatumUmrtia <= ? OR zn.UmrtRok <= ?)"_s,
                              {P::checkedDate(range.Datefrom, "od"), year(range.Datefrom),
                               P::checkedDate(range.DateTo, "do"), year(range.DateTo)});
    // The place's contract by an outer join rather than a test per row, so PostgreSQL can hash it.
    return P::selectDistinctThenOrdered(
        cols,
        P::from({u"Zosnuly zn"_s, u"HroboveMiesta hm LEFT JOIN Zmluva zm ON zm.ID = hm.ZmluvaID"_s, u"Cintorin cn"_s,
                 u"TypHrobov th"_s})
            + u" WHERE zn.HroboveMiestoID = hm.ID AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp "
              "AND (hm.ZmluvaID IS NULL OR (zm.ID IS NOT NULL AND zm.ZmlDo IS NULL)) AND "_s
            + within,
        P::position());
}

SqlStatement CSqlReports::Tlac_Zosnuly_SoZmlvou(ZosnulyOrderBy orderBy)
{
    // Deceased of equal order keys follow in the order they were entered.
    return P::select(zosnulyCols(true, true),
                     zosnulyFrom(true, true) + P::orderByAliases(zosnulyOrder(orderBy, true, true)) + u", zs.ID"_s);
}

SqlStatement CSqlReports::Tlac_Zosnuly_BezZmlvou(ZosnulyOrderBy orderBy)
{
    return P::selectDistinct(zosnulyCols(false, false),
                             zosnulyFrom(false, false) + P::orderByAliases(zosnulyDistinctOrder(orderBy, false)));
}

SqlStatement CSqlReports::Tlac_Zosnuly_SoABezZmlvou(ZosnulyOrderBy orderBy)
{
    P::Cols bezZmluvy = zosnulyCols(true, false);
    bezZmluvy.first().expr = u"''"_s;
    bezZmluvy.last().expr = u"OrderByAscii('')"_s;
    return P::selectDistinct(zosnulyCols(true, false), zosnulyFrom(true, false)) + u" UNION ALL "_s
           + P::selectDistinct(bezZmluvy, zosnulyFrom(false, false)) + P::orderByAliases(zosnulyDistinctOrder(orderBy, true));
}
