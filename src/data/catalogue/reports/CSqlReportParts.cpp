/*
 * Builds the text of the report statements from column lists, table lists and shared fragments.
 * The column blocks refer to fixed table aliases (zm, hm, lh, nm), so the FROM part a caller
 * supplies has to use the same ones. The select functions put a column list before the caller's
 * rest and, in the ordered variants, append grouping and sorting after it. Values travel only in
 * SqlStatement arguments; column expressions, order keys and table names are plain text and must
 * not contain a placeholder.
 */
#include "CSqlReportParts.h"

#include "CKolvaryException.h"
#include "CSqlCatalogueBase.h"
#include "CSqlDialect.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString selectList(const CSqlReportParts::Cols &cols)
{
    QStringList parts;
    parts.reserve(cols.size());
    for (const CSqlReportParts::Col &c : cols)
        parts << c.expr + u" AS "_s + CSqlDialect::quoted(c.alias);
    return parts.join(u", "_s);
}

} // namespace

// rest begins with FROM. The ordered variants append their GROUP BY or ORDER BY straight after it,
// so what they are given must end before those clauses.
SqlStatement CSqlReportParts::select(const Cols &cols, const SqlStatement &rest)
{
    return u"SELECT "_s + selectList(cols) + u' ' + rest;
}

SqlStatement CSqlReportParts::selectDistinct(const Cols &cols, const SqlStatement &rest)
{
    return u"SELECT DISTINCT "_s + selectList(cols) + u' ' + rest;
}

SqlStatement CSqlReportParts::selectDistinctOrderedBy(const Cols &cols, const SqlStatement &rest, const QStringList &keys,
                                                      const QStringList &order)
{
    // With order hm.HrobRad and key zm.ID the end reads GROUP BY zm.ID ORDER BY MIN(hm.HrobRad),
    // zm.ID. MIN is needed because an order column may have several values within a group. keys
    // must not be empty, or GROUP BY would have nothing to list.
    QStringList least;
    for (const QString &o : order)
        least << u"MIN("_s + o + u')';
    return select(cols, rest) + u" GROUP BY "_s + keys.join(u", "_s) + u" ORDER BY "_s + (least + keys).join(u", "_s);
}

SqlStatement CSqlReportParts::selectGroupedInOrder(const Cols &cols, const SqlStatement &rest, const QStringList &order)
{
    QStringList keys = order;
    // The numbers stand for positions in the select list, which SQL counts from 1. With order a, b
    // and two columns both clauses read a, b, 1, 2, so each selected column is a grouping key and
    // none may be an aggregate.
    for (qsizetype i = 1; i <= cols.size(); ++i)
        keys << QString::number(i);
    const QString list = keys.join(u", "_s);
    return select(cols, rest) + u" GROUP BY "_s + list + u" ORDER BY "_s + list;
}

SqlStatement CSqlReportParts::selectDistinctThenOrdered(const Cols &cols, const SqlStatement &rest, const QStringList &order)
{
    // The hidden order keys lead the distinct list, as they lead the order: PostgreSQL then sorts the rows
    // once, for the distinct and for the order together.
    Cols inner;
    // Ordering by hm.HrobRad and zm.Cislo, with only zm.Cislo selected as Cislo, adds the hidden
    // column ord1 and sorts by ord1, Cislo and then the select positions. A hidden key must be
    // determined by the selected columns; otherwise a row would come once for each of its values.
    QStringList outer, keys;
    for (qsizetype i = 0; i < order.size(); ++i) {
        // A key that is one of the selected columns is sorted by that column, not carried twice.
        const auto same = std::find_if(cols.begin(), cols.end(), [&](const Col &c) { return c.expr == order.at(i); });
        const QString alias = same != cols.end() ? same->alias : u"ord%1"_s.arg(i + 1);
        if (same == cols.end())
            inner << Col{order.at(i), alias};
        keys << u"q."_s + CSqlDialect::quoted(alias);
    }
    // Only the selected columns are listed outside, which drops the ordN columns from the result.
    // The position numbers added to the keys below count in this outer list.
    for (const Col &c : cols)
        outer << u"q."_s + CSqlDialect::quoted(c.alias) + u" AS "_s + CSqlDialect::quoted(c.alias);
    for (qsizetype i = 1; i <= cols.size(); ++i)
        keys << QString::number(i);
    return u"SELECT "_s + outer.join(u", "_s) + u" FROM ("_s + selectDistinct(inner + cols, rest) + u") q ORDER BY "_s
           + keys.join(u", "_s);
}

QString CSqlReportParts::orderByAliases(const QStringList &aliases)
{
    QStringList keys;
    for (const QString &a : aliases)
        keys << CSqlDialect::quoted(a);
    return u" ORDER BY "_s + keys.join(u", "_s);
}

QString CSqlReportParts::from(const QStringList &tables)
{
    return u"FROM "_s + tables.join(u" CROSS JOIN "_s);
}

QString CSqlReportParts::dateText(const QString &column)
{
    return u"GetDateInCHAR("_s + column + u')';
}

// The column name is written unquoted in the expression; only the alias is quoted later, by
// selectList().
CSqlReportParts::Cols CSqlReportParts::sameNames(const QString &tableAlias, const QStringList &columns)
{
    Cols cols;
    for (const QString &c : columns)
        cols << Col{tableAlias + u'.' + c, c};
    return cols;
}

CSqlReportParts::Cols CSqlReportParts::contractCols(bool cisloAsText)
{
    return {{cisloAsText ? u"CAST(zm.Cislo AS VARCHAR(50))"_s : u"zm.Cislo"_s, u"Cislo"_s},
            {dateText(u"zm.ZmlOd"_s), u"ZmlOd"_s},
            {dateText(u"zm.ZmlDo"_s), u"ZmlDo"_s}};
}

CSqlReportParts::Cols CSqlReportParts::placeCols(bool withCintorinCislo)
{
    Cols cols;
    if (withCintorinCislo)
        cols << Col{u"hm.CintorinCislo"_s, u"CintorinCislo"_s};
    return cols + sameNames(u"hm"_s, {u"HrobSekcia"_s, u"HrobRad"_s, u"HrobCislo"_s});
}

CSqlReportParts::Cols CSqlReportParts::periodCols()
{
    Cols cols = {{u"lh.ID"_s, u"lhID"_s}};
    for (const QString &c : {u"PrenajateOd"_s, u"PrenajateDo"_s, u"Vystaveni"_s, u"Splatnost"_s})
        cols << Col{dateText(u"lh."_s + c), c};
    cols << Col{u"lh.UhradaSKK"_s, u"UhradaSKK"_s} << Col{u"lh.UhradaEur"_s, u"UhradaEur"_s};
    return cols;
}

// Empty texts count as missing, as everywhere in the system.
CSqlReportParts::Cols CSqlReportParts::tenantIdentityCols()
{
    // Joining NULL with || gives NULL, so a missing title takes its space with it: 'Ing.' leads to
    // 'Ing. ' before the name, an empty title to nothing. The other two columns both switch on an
    // empty ICO and so describe the same kind of tenant.
    return {{u"COALESCE(NULLIF(nm.Titul, '') || ' ', '') || nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
            {u"COALESCE(NULLIF(nm.ICO, ''), nm.CisloOP)"_s, u"ico_cisloop"_s},
            {u"CASE WHEN NULLIF(nm.ICO, '') IS NULL THEN nm.RodCislo1 || '/' || nm.RodCislo2 ELSE nm.DIC_ICDPH END"_s,
             u"dic_rodcislo"_s}};
}

CSqlReportParts::Cols CSqlReportParts::tenantAddressCols(bool withOrientacCislo, bool supisneCisloAsText)
{
    // The flags change the number and type of the columns, so the branches of a union need
    // matching ones.
    Cols cols = {{u"nm.Obec"_s, u"Obec"_s}, {u"nm.Ulica"_s, u"Ulica"_s}};
    if (withOrientacCislo)
        cols << Col{u"nm.OrientacCislo"_s, u"OrientacCislo"_s};
    cols << Col{supisneCisloAsText ? u"CAST(nm.SupisneCislo AS VARCHAR(20))"_s : u"nm.SupisneCislo"_s, u"SupisneCislo"_s}
         << Col{u"nm.PSC"_s, u"PSC"_s};
    return cols;
}

QString CSqlReportParts::hrobMiesto()
{
    // Section A, row 3 and number 12 give A/3/12; if one of the parts is NULL, the whole text is
    // NULL.
    return u"hm.HrobSekcia || '/' || hm.HrobRad || '/' || CAST(hm.HrobCislo AS VARCHAR(20))"_s;
}

const QStringList &CSqlReportParts::position()
{
    static const QStringList value = {u"hm.CintorinCislo"_s, u"hm.HrobSekcia"_s, u"hm.HrobRad"_s, u"hm.HrobCislo"_s};
    return value;
}

QString CSqlReportParts::positionOrder()
{
    return u" ORDER BY "_s + position().join(u", "_s);
}

QVariant CSqlReportParts::checkedDate(const QDate &d, const char *what)
{
    // what completes the message shown for the missing date and is read as UTF-8.
    if (!d.isValid())
        throw CKolvaryException(u"Chýba dátum "_s + QString::fromUtf8(what), u"CSQLCommand"_s);
    return CSqlCatalogueBase::date(d);
}

QString CSqlReportParts::balance()
{
    return u"lh.dlh"_s;
}

SqlStatement CSqlReportParts::currentPeriods(const SqlStatement &debt)
{
    // debt is evaluated inside the subselect, where lh is the table Lehota itself; outside, lh
    // names the result, so balance() finds dlh there. The values of debt stand where this fragment
    // is placed, ahead of those of a later WHERE.
    return u"(SELECT lh.*, "_s + debt
           + u" AS dlh FROM Zmluva zml CROSS JOIN Lehota lh WHERE lh.ID = zml.LehotaID) lh"_s;
}

SqlStatement CSqlReportParts::feeRuleDebt(const QString &isJednorazovyPop)
{
    // The single placeholder is the third argument of kifizetendo. Missing payments count as 0.
    return {u"dlh2(lh.Vystaveni, COALESCE(lh.UhradaSKK, 0), COALESCE(lh.UhradaEur, 0), "
            "kifizetendo(lh.PrenajateDo, lh.PrenajateOd, ?, lh.Vystaveni, lh.PracovnaSadzb))"_s,
            {isJednorazovyPop}};
}

QString CSqlReportParts::storedDebt()
{
    // Differs from feeRuleDebt() only in the last argument, the stored lh.Predpis, and so needs no
    // value.
    return u"dlh2(lh.Vystaveni, COALESCE(lh.UhradaSKK, 0), COALESCE(lh.UhradaEur, 0), lh.Predpis)"_s;
}
