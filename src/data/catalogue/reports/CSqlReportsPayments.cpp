// The fee overview and the payments overview: two families of five statements that differ only in
// the rows they start from and the range test.
#include "CSqlReportParts.h"
#include "CSqlReports.h"

using namespace Qt::StringLiterals;
using P = CSqlReportParts;

namespace {

const QString kPayments = u"PlatobneUdaje pu"_s;

// What sets a family apart: the tables the range test reads (visited first) and the test with its bounds.
struct RangeFamily {
    QStringList lead;
    SqlStatement range;
};

RangeFamily overview(const CSqlReports::PrehladPoplatkovRange &r)
{
    // Periods issued and due strictly inside the ranges.
    return {{u"Lehota lh"_s},
            SqlStatement(u"lh.Vystaveni > ? AND lh.Vystaveni < ? AND lh.Splatnost > ? AND lh.Splatnost < ?"_s,
                         {P::checkedDate(r.VystaveniDatfrom, "vystavenia od"), P::checkedDate(r.VystaveniDateTo, "vystavenia do"),
                          P::checkedDate(r.SplatnostDatfrom, "splatnosti od"), P::checkedDate(r.SplatnostDateTo, "splatnosti do")})};
}

RangeFamily payments(const CSqlReports::DateRange &r)
{
    // Payments dated within the range, both days included.
    return {{kPayments, u"Lehota lh"_s},
            SqlStatement(u"pu.DatumPlatby >= ? AND pu.DatumPlatby <= ?"_s,
                         {P::checkedDate(r.Datefrom, "od"), P::checkedDate(r.DateTo, "do")})};
}

// One statement of a family: its columns, the tables it reads beside the family's, their joins and
// its form (distinct or not, and the order).
struct Shape {
    P::Cols cols;
    QStringList tables;
    QStringList joins;
    enum class Form { Plain, Distinct, DistinctOrderedBy } form;
    QStringList order; // aliases (Distinct), expressions (DistinctOrderedBy), a plain ORDER BY list (Plain)
};

SqlStatement build(const RangeFamily &f, const Shape &s)
{
    QStringList tables = f.lead;
    for (const QString &t : s.tables) {
        if (!tables.contains(t))
            tables << t;
    }
    QStringList joins = s.joins;
    if (tables.contains(kPayments))
        joins << u"lh.ID = pu.LehotaID"_s;
    const SqlStatement rest = P::from(tables) + u" WHERE "_s + joins.join(u" AND "_s) + u" AND "_s + f.range;
    switch (s.form) {
    case Shape::Form::Plain:
        return P::select(s.cols, s.order.isEmpty() ? rest : rest + u" ORDER BY "_s + s.order.join(u", "_s));
    case Shape::Form::Distinct:
        return P::selectDistinct(s.cols, rest + P::orderByAliases(s.order));
    case Shape::Form::DistinctOrderedBy:
        return P::selectDistinctOrderedBy(s.cols, rest, s.order);
    }
    return {};
}

const QStringList kContractPlace = {u"zm.ID = hm.ZmluvaID"_s, u"zm.ID = lh.ZmluvaID"_s};

// Payments with their period, place and contract.
Shape mainShape(bool datumPlatbyAsText)
{
    P::Cols cols = {{u"pu.PlatbaEur"_s, u"PlatbaEur"_s},
                    {u"pu.PlatbaSkk"_s, u"PlatbaSkk"_s},
                    {datumPlatbyAsText ? P::dateText(u"pu.DatumPlatby"_s) : u"pu.DatumPlatby"_s, u"DatumPlatby"_s}};
    cols += P::periodCols();
    cols << P::Col{u"cn.Nazov"_s, u"Nazov"_s} << P::Col{u"hm.ID"_s, u"hmID"_s};
    cols += P::placeCols();
    cols += P::Cols{{u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s}, {u"th.Popis"_s, u"Popis"_s}, {u"lh.Predpis"_s, u"Predpis"_s}};
    return {cols,
            {u"Zmluva zm"_s, u"HroboveMiesta hm"_s, kPayments, u"Cintorin cn"_s, u"TypHrobov th"_s, u"Najomnik nm"_s},
            QStringList{u"cn.Cislo = hm.CintorinCislo"_s, u"th.Typ = hm.HrobTyp"_s, u"nm.ID = zm.NajomnikID"_s} + kContractPlace,
            Shape::Form::Plain,
            {}};
}

Shape masterShape()
{
    return {{{u"zm.ID"_s, u"zmID"_s},
             {u"cn.Nazov"_s, u"Nazov"_s},
             {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
             {u"CASE WHEN zm.ZmlDo IS NULL THEN '' ELSE '*' END"_s, u"ZmlDo"_s}},
            {u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"Cintorin cn"_s, u"Najomnik nm"_s},
            QStringList{u"cn.Cislo = hm.CintorinCislo"_s, u"nm.ID = zm.NajomnikID"_s} + kContractPlace,
            Shape::Form::Distinct,
            {u"zmID"_s}};
}

Shape placesShape()
{
    return {P::Cols{{u"zm.ID"_s, u"zmID"_s}} + P::placeCols() + P::Cols{{u"th.Popis"_s, u"Popis"_s}},
            {u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"TypHrobov th"_s},
            QStringList{u"th.Typ = hm.HrobTyp"_s} + kContractPlace,
            Shape::Form::DistinctOrderedBy,
            P::position()};
}

Shape periodsShape()
{
    return {P::periodCols()
                + P::Cols{{u"zm.ID"_s, u"zmID"_s},
                          {u"lh.Predpis"_s, u"Predpis"_s},
                          {u"PredpisVEUR(lh.Vystaveni, lh.Predpis)"_s, u"lhPredpisVEUR"_s}},
            {u"Zmluva zm"_s, u"HroboveMiesta hm"_s},
            kContractPlace,
            Shape::Form::Distinct,
            {u"zmID"_s}};
}

Shape paymentsShape()
{
    return {{{u"pu.PlatbaEur"_s, u"PlatbaEur"_s},
             {u"pu.PlatbaSkk"_s, u"PlatbaSkk"_s},
             {P::dateText(u"pu.DatumPlatby"_s), u"DatumPlatby"_s},
             {u"zm.ID"_s, u"zmID"_s},
             {u"lh.ID"_s, u"lhID"_s}},
            {kPayments, u"Zmluva zm"_s, u"HroboveMiesta hm"_s},
            kContractPlace,
            Shape::Form::DistinctOrderedBy,
            {u"pu.DatumPlatby"_s}};
}

} // namespace

SqlStatement CSqlReports::PrehladPoplatkov(const PrehladPoplatkovRange &range) { return build(overview(range), mainShape(false)); }
SqlStatement CSqlReports::PrehladPoplatkovMaster(const PrehladPoplatkovRange &range) { return build(overview(range), masterShape()); }
SqlStatement CSqlReports::PrehladPoplatkovDetailHrobMiest(const PrehladPoplatkovRange &range) { return build(overview(range), placesShape()); }
SqlStatement CSqlReports::PrehladPoplatkovDetailLehota(const PrehladPoplatkovRange &range) { return build(overview(range), periodsShape()); }
SqlStatement CSqlReports::PrehladPoplatkovDetailPlatby(const PrehladPoplatkovRange &range) { return build(overview(range), paymentsShape()); }

SqlStatement CSqlReports::PlatbyZadanomTerm(const DateRange &range)
{
    Shape shape = mainShape(true);
    shape.cols << P::Col{u"zm.ID"_s, u"zmID"_s};
    shape.order = QStringList{u"cn.Nazov"_s, u"zm.ID"_s, u"hm.ID"_s};
    return build(payments(range), shape);
}

SqlStatement CSqlReports::PlatbyZadanomTermMaster(const DateRange &range) { return build(payments(range), masterShape()); }
SqlStatement CSqlReports::PlatbyZadanomTermDetailHrobMiest(const DateRange &range) { return build(payments(range), placesShape()); }
SqlStatement CSqlReports::PlatbyZadanomTermMasterDetailLehota(const DateRange &range) { return build(payments(range), periodsShape()); }

SqlStatement CSqlReports::PlatbyZadanomTermMasterDetailPlatby(const DateRange &range)
{
    Shape shape = paymentsShape();
    shape.cols << P::Col{u"pu.ID"_s, u"ID"_s};
    return build(payments(range), shape);
}
