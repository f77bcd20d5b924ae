// The fee overview and the payments overview: two families of five statements that differ only in
// the periods they cover and the payments they list.
//
// Only the full list joins everything at once. The master and detail statements ask for contracts,
// places or periods "that have" a period or payment in the range: they test that with IN and EXISTS,
// so a contract with many payments is visited once instead of once per payment and then made
// distinct again.
#include "CSqlDialect.h"
#include "CSqlReportParts.h"
#include "CSqlReports.h"

using namespace Qt::StringLiterals;
using P = CSqlReportParts;

namespace {

const QString kPayments = u"PlatobneUdaje pu"_s;

struct RangeFamily {
    // A test on lh: the periods the report covers.
    SqlStatement periods;
    // A test on pu: the payments of those periods it lists (empty: all of them).
    SqlStatement listed;
};

RangeFamily overview(const CSqlReports::PrehladPoplatkovRange &r)
{
    // Periods issued and due strictly inside the ranges.
    return {SqlStatement(u"lh.Vystaveni > ? AND lh.Vystaveni < ? AND lh.Splatnost > ? AND lh.Splatnost < ?"_s,
                         {P::checkedDate(r.VystaveniDatfrom, "vystavenia od"), P::checkedDate(r.VystaveniDateTo, "vystavenia do"),
                          P::checkedDate(r.SplatnostDatfrom, "splatnosti od"), P::checkedDate(r.SplatnostDateTo, "splatnosti do")}),
            {}};
}

RangeFamily payments(const CSqlReports::DateRange &r)
{
    // Payments dated within the range, both days included, and the periods they pay. The periods come
    // from the index of payment dates alone; their payments are then read period by period, close
    // together on disk, instead of in date order from all over the table.
    auto range = [&](const QString &alias) {
        return SqlStatement(alias + u".DatumPlatby >= ? AND "_s + alias + u".DatumPlatby <= ?"_s,
                            {P::checkedDate(r.Datefrom, "od"), P::checkedDate(r.DateTo, "do")});
    };
    return {u"lh.ID IN (SELECT pd.LehotaID FROM PlatobneUdaje pd WHERE "_s + range(u"pd"_s) + u")"_s, range(u"pu"_s)};
}

// The payments of the covered periods that the report lists, with their period and contract.
SqlStatement paymentsOfPeriods(const RangeFamily &f)
{
    SqlStatement test = f.periods + u" AND pu.LehotaID = lh.ID AND zm.ID = lh.ZmluvaID"_s;
    if (!f.listed.sql.isEmpty())
        test += u" AND "_s + f.listed;
    return test;
}

// Contracts with a covered period; a contract is shown only with a place, as the full list shows it.
SqlStatement coveredContracts(const RangeFamily &f)
{
    return u"zm.ID IN (SELECT lh.ZmluvaID FROM Lehota lh WHERE "_s + f.periods + u")"_s;
}

const QString kHasPlace = u"EXISTS (SELECT 1 FROM HroboveMiesta hm WHERE hm.ZmluvaID = zm.ID)"_s;

// Selected columns by their numbers, as further order keys that break ties, so both engines give
// one order.
QString columnNumbers(std::initializer_list<int> numbers)
{
    QStringList keys;
    for (int n : numbers)
        keys << QString::number(n);
    return keys.join(u", "_s);
}

// Payments with their period, place and contract.
P::Cols mainCols(bool datumPlatbyAsText)
{
    P::Cols cols = {{u"pu.PlatbaEur"_s, u"PlatbaEur"_s},
                    {u"pu.PlatbaSkk"_s, u"PlatbaSkk"_s},
                    {datumPlatbyAsText ? P::dateText(u"pu.DatumPlatby"_s) : u"pu.DatumPlatby"_s, u"DatumPlatby"_s}};
    cols += P::periodCols();
    cols << P::Col{u"cn.Nazov"_s, u"Nazov"_s} << P::Col{u"hm.ID"_s, u"hmID"_s};
    cols += P::placeCols();
    cols += P::Cols{{u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s}, {u"th.Popis"_s, u"Popis"_s}, {u"lh.Predpis"_s, u"Predpis"_s}};
    return cols;
}

// FROM and WHERE of the full lists: the listed payments with their period, contract, place, cemetery
// (cemeteries is a table or subquery named cn), type and tenant.
SqlStatement mainListRest(const RangeFamily &f, const QString &cemeteries)
{
    return P::from({u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s, kPayments, cemeteries, u"TypHrobov th"_s,
                    u"Najomnik nm"_s})
           + u" WHERE "_s + paymentsOfPeriods(f)
           + u" AND zm.ID = hm.ZmluvaID AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp AND nm.ID = zm.NajomnikID"_s;
}

// The rows of cols sorted by keys, with the keys as the first columns of the rows being sorted and the
// columns then picked from them in their own order. PostgreSQL reaches a later sort key by walking
// each row from its first column, at every comparison; the sorted subquery is not merged into the outer
// one, which finds its rows in order already (SQLite merges the two and sorts once).
SqlStatement sortedByLeadingKeys(const P::Cols &cols, const SqlStatement &rest, const QStringList &keys)
{
    P::Cols inner;
    QStringList numbers, outerKeys;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString alias = u"k"_s + QString::number(i + 1);
        inner << P::Col{keys.at(i), alias};
        numbers << QString::number(i + 1);
        outerKeys << u"q."_s + alias;
    }
    P::Cols outer;
    for (const P::Col &c : cols)
        outer << P::Col{u"q."_s + CSqlDialect::quoted(c.alias), c.alias};
    return P::select(outer, u"FROM ("_s + P::select(inner + cols, rest + u" ORDER BY "_s + numbers.join(u", "_s))
                                + u") q ORDER BY "_s + outerKeys.join(u", "_s));
}

// One row per contract and the cemetery of each of its places. The tenant and the end mark follow from
// the contract, so the contract and the cemetery's name order the rows fully.
SqlStatement master(const RangeFamily &f)
{
    return P::selectDistinct({{u"zm.ID"_s, u"zmID"_s},
                              {u"cn.Nazov"_s, u"Nazov"_s},
                              {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
                              {u"CASE WHEN zm.ZmlDo IS NULL THEN '' ELSE '*' END"_s, u"ZmlDo"_s}},
                             P::from({u"Zmluva zm"_s, u"Najomnik nm"_s, u"HroboveMiesta hm"_s, u"Cintorin cn"_s}) + u" WHERE "_s
                                 + coveredContracts(f)
                                 + u" AND nm.ID = zm.NajomnikID AND hm.ZmluvaID = zm.ID AND cn.Cislo = hm.CintorinCislo"_s
                                 + P::orderByAliases({u"zmID"_s, u"Nazov"_s}));
}

// The places of those contracts, by position. A contract's places at one position with one type are
// one row, placed by the lowest cemetery number among them; the other keys of the position are the
// row's own columns.
SqlStatement places(const RangeFamily &f)
{
    const P::Cols cols = P::Cols{{u"zm.ID"_s, u"zmID"_s}} + P::placeCols() + P::Cols{{u"th.Popis"_s, u"Popis"_s}};
    return P::select(cols, P::from({u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"TypHrobov th"_s}) + u" WHERE "_s + coveredContracts(f)
                               + u" AND hm.ZmluvaID = zm.ID AND th.Typ = hm.HrobTyp GROUP BY "_s + columnNumbers({1, 2, 3, 4, 5})
                               + u" ORDER BY MIN(hm.CintorinCislo), "_s + columnNumbers({2, 3, 4, 1, 5}));
}

// The covered periods, each once.
SqlStatement periods(const RangeFamily &f)
{
    const P::Cols cols = P::periodCols()
                         + P::Cols{{u"zm.ID"_s, u"zmID"_s},
                                   {u"lh.Predpis"_s, u"Predpis"_s},
                                   {u"PredpisVEUR(lh.Vystaveni, lh.Predpis)"_s, u"lhPredpisVEUR"_s}};
    return P::select(cols, P::from({u"Lehota lh"_s, u"Zmluva zm"_s}) + u" WHERE "_s + f.periods + u" AND zm.ID = lh.ZmluvaID AND "_s
                               + kHasPlace + P::orderByAliases({u"zmID"_s, u"lhID"_s}));
}

// The listed payments of the covered periods by date; equal payments of one period on one day are
// one row unless withId. They are grouped and ordered by the stored date, whose text is the same
// for the same day, so the text is made once per row shown rather than compared row by row.
SqlStatement paymentRows(const RangeFamily &f, bool withId)
{
    P::Cols cols = {{u"pu.PlatbaEur"_s, u"PlatbaEur"_s},
                    {u"pu.PlatbaSkk"_s, u"PlatbaSkk"_s},
                    {P::dateText(u"pu.DatumPlatby"_s), u"DatumPlatby"_s},
                    {u"zm.ID"_s, u"zmID"_s},
                    {u"lh.ID"_s, u"lhID"_s}};
    if (withId)
        cols << P::Col{u"pu.ID"_s, u"ID"_s};
    const SqlStatement rest = P::from({u"Lehota lh"_s, u"Zmluva zm"_s, kPayments}) + u" WHERE "_s + paymentsOfPeriods(f) + u" AND "_s + kHasPlace;
    // With its ID every payment is a row of its own already: one period, one contract.
    if (withId)
        return P::select(cols, rest + u" ORDER BY pu.DatumPlatby, "_s + columnNumbers({1, 2, 4, 5, 6}));
    return P::select(cols, rest + u" GROUP BY pu.DatumPlatby, "_s + columnNumbers({1, 2, 4, 5}) + u" ORDER BY pu.DatumPlatby, "_s
                               + columnNumbers({1, 2, 4, 5}));
}

} // namespace

SqlStatement CSqlReports::PrehladPoplatkov(const PrehladPoplatkovRange &range)
{
    return P::select(mainCols(false), mainListRest(overview(range), u"Cintorin cn"_s));
}
SqlStatement CSqlReports::PrehladPoplatkovMaster(const PrehladPoplatkovRange &range) { return master(overview(range)); }
SqlStatement CSqlReports::PrehladPoplatkovDetailHrobMiest(const PrehladPoplatkovRange &range) { return places(overview(range)); }
SqlStatement CSqlReports::PrehladPoplatkovDetailLehota(const PrehladPoplatkovRange &range) { return periods(overview(range)); }
SqlStatement CSqlReports::PrehladPoplatkovDetailPlatby(const PrehladPoplatkovRange &range) { return paymentRows(overview(range), false); }

// By cemetery name, contract, place and payment. The name is sorted as its rank among the cemeteries'
// names (equal names share a rank), so the many rows of one cemetery compare as integers.
SqlStatement CSqlReports::PlatbyZadanomTerm(const DateRange &range)
{
    const QString cemeteries = u"(SELECT Cislo, Nazov, RANK() OVER (ORDER BY Nazov) AS poradie FROM Cintorin) cn"_s;
    return sortedByLeadingKeys(mainCols(true) + P::Cols{{u"zm.ID"_s, u"zmID"_s}}, mainListRest(payments(range), cemeteries),
                               {u"cn.poradie"_s, u"zm.ID"_s, u"hm.ID"_s, u"pu.ID"_s});
}

SqlStatement CSqlReports::PlatbyZadanomTermMaster(const DateRange &range) { return master(payments(range)); }
SqlStatement CSqlReports::PlatbyZadanomTermDetailHrobMiest(const DateRange &range) { return places(payments(range)); }
SqlStatement CSqlReports::PlatbyZadanomTermMasterDetailLehota(const DateRange &range) { return periods(payments(range)); }
SqlStatement CSqlReports::PlatbyZadanomTermMasterDetailPlatby(const DateRange &range) { return paymentRows(payments(range), true); }
