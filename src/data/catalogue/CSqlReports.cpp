/*
 * Builds the SQL text and bound values of the cemetery's reports and prints; nothing here runs a
 * query. Small helpers and shared fragments (column lists, joins, range tests, the balance of a
 * period) are glued together by the public methods, which return the text with its values in a
 * SqlStatement. Values are bound by position, so their order must follow the question marks
 * through the finished text, including those inside a shared fragment. The fragments also rely on
 * fixed table aliases such as zm, lh, hm and vp. Reports split into master and detail queries are
 * tied together by the contract ID they both select.
 */
#include "CSqlReports.h"

#include "CKolvaryException.h"
#include "CSqlDialect.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// One output column: expr goes into the statement exactly as written, so it may be a column, a
// function call or a literal, and alias is the name the result is read by.
struct Col {
    QString expr;
    QString alias;
};
using Cols = QList<Col>;

// The alias is quoted because PostgreSQL folds unquoted names to lower case; quoted, a name such
// as MenoPriezvisko keeps its case on both engines. Where two selects are joined by a union, the
// order of this list decides which columns meet.
QString selectList(const Cols &cols)
{
    QStringList parts;
    parts.reserve(cols.size());
    for (const Col &c : cols)
        parts << c.expr + u" AS "_s + CSqlDialect::quoted(c.alias);
    return parts.join(u", "_s);
}

QString select(const Cols &cols, const QString &rest)
{
    return u"SELECT "_s + selectList(cols) + u' ' + rest;
}

// The rows may be ordered afterwards only by selected columns, as orderByAliases() does; for an
// order by other columns there is selectDistinctOrderedBy().
QString selectDistinct(const Cols &cols, const QString &rest)
{
    return u"SELECT DISTINCT "_s + selectList(cols) + u' ' + rest;
}

// A distinct select ordered by columns that are not selected. PostgreSQL refuses ORDER BY outside the
// list of a SELECT DISTINCT, so the rows are grouped by every selected column instead (the same rows)
// and each group is placed by the least value of each order column.
QString selectDistinctOrderedBy(const Cols &cols, const QString &rest, const QStringList &order)
{
    // GROUP BY takes positions in the select list, counted from 1, so three columns give GROUP BY
    // 1, 2, 3 and long expressions need not be repeated.
    QStringList groups;
    for (qsizetype i = 1; i <= cols.size(); ++i)
        groups << QString::number(i);
    // The clauses are added straight after rest, so rest has to end with its WHERE conditions and
    // must not bring its own GROUP BY or ORDER BY. When the selected columns fix the ordered
    // value, the group holds one value and MIN returns it unchanged.
    QStringList keys;
    for (const QString &o : order)
        keys << u"MIN("_s + o + u')';
    return select(cols, rest) + u" GROUP BY "_s + groups.join(u", "_s) + u" ORDER BY "_s + keys.join(u", "_s);
}

// Orders by result names, not table columns. That is the form a union accepts, and it stays valid
// after DISTINCT as long as the names are in the select list.
QString orderByAliases(const QStringList &aliases)
{
    QStringList keys;
    for (const QString &a : aliases)
        keys << CSqlDialect::quoted(a);
    return u" ORDER BY "_s + keys.join(u", "_s);
}

// The tables in the order SQLite should visit them. CROSS JOIN keeps SQLite to that order (PostgreSQL
// plans it freely): a report filtered by a range of an unindexed date starts from the table of that
// date instead of walking every grave place first.
QString from(const QStringList &tables)
{
    // CROSS JOIN carries no condition, so the WHERE that follows must link each listed table; a
    // forgotten link multiplies the rows. The first table should be the one holding the filtered
    // date.
    return u"FROM "_s + tables.join(u" CROSS JOIN "_s);
}

// Formats a date in the database, so the report receives text. The month stands at characters 4
// and 5 of that text, which tlac_VypocetUhradyZaUctovanie() relies on; such text does not sort by
// time, so date orders use the raw column.
QString dateText(const QString &column)
{
    return u"GetDateInCHAR("_s + column + u')';
}

// Empty texts count as missing, as everywhere in the system.
const QString &kMenoPriezviskoTitul()
{
    // A NULL title makes the joined title and space NULL too, and COALESCE then drops both, so no
    // stray space precedes the name. A title 'Ing.' puts 'Ing. ' before it. This and the other
    // fragments are function-local statics, built on first use, so fragments that include one
    // another do not depend on initialisation order.
    static const QString value = u"COALESCE(NULLIF(nm.Titul, '') || ' ', '') || nm.MenoPriezvisko"_s;
    return value;
}
const QString &kIcoCisloOp()
{
    // An organisation is identified by its ICO; a tenant without one falls back to CisloOP.
    static const QString value = u"COALESCE(NULLIF(nm.ICO, ''), nm.CisloOP)"_s;
    return value;
}
const QString &kDicRodCislo()
{
    // Uses the same test as kIcoCisloOp(), so the two columns agree on the kind of tenant: with an
    // ICO this is DIC_ICDPH, without it the two parts of RodCislo joined by a slash.
    static const QString value = u"CASE WHEN NULLIF(nm.ICO, '') IS NULL THEN nm.RodCislo1 || '/' || nm.RodCislo2 ELSE nm.DIC_ICDPH END"_s;
    return value;
}
const QString &kHrobMiesto()
{
    // Section A, row 3, place 12 reads A/3/12. The cemetery is not part of the text, so reports
    // that show it also select the cemetery's name.
    static const QString value = u"hm.HrobSekcia || '/' || hm.HrobRad || '/' || CAST(hm.HrobCislo AS VARCHAR(20))"_s;
    return value;
}

const QStringList &kPosition()
{
    // The same four columns as kPositionOrder(), kept apart as a list because
    // selectDistinctOrderedBy() wraps each one in MIN.
    static const QStringList value = {u"hm.CintorinCislo"_s, u"hm.HrobSekcia"_s, u"hm.HrobRad"_s, u"hm.HrobCislo"_s};
    return value;
}
const QString &kPositionOrder()
{
    // For plain selects only: with DISTINCT, PostgreSQL would refuse these columns unless they
    // were selected under the same expressions.
    static const QString value = u" ORDER BY hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo"_s;
    return value;
}

// The balance of a period rounded to the cent, so a remainder below half a cent is neither a debt nor an
// overpayment: the reports then agree with the debtor colour of the contract list.
const QString &kBalance()
{
    // Below zero is a debt, above zero an overpayment: -0.004 rounds to 0 and counts as settled,
    // -0.006 rounds to -0.01 and counts as a debt. The cast is needed because PostgreSQL rounds to
    // a number of decimals only for NUMERIC. The statement must contain one of the derived tables
    // named vp.
    static const QString value = u"ROUND(CAST(vp.dlh AS NUMERIC), 2)"_s;
    return value;
}

// Balance of every contract's current period: paid sums against the fee rule (one bound value, the
// one-off-fee setting).
const QString &kVpFeeRule()
{
    // The join on zml.LehotaID takes the one period a contract names as its current one, and an
    // outer lh.ID = vp.ID then narrows the statement to those periods. Missing payments count as
    // 0, since a NULL would make the balance unknown. The placeholder stands in the FROM clause,
    // so its value must be bound before any value of the WHERE clause.
    static const QString value = u"(SELECT lh.ID AS ID, dlh2(lh.Vystaveni, COALESCE(lh.UhradaSKK, 0), COALESCE(lh.UhradaEur, 0), "
        "kifizetendo(lh.PrenajateDo, lh.PrenajateOd, ?, lh.Vystaveni, lh.PracovnaSadzb)) AS dlh "
        "FROM Zmluva zml, Lehota lh WHERE zml.LehotaID = lh.ID) vp"_s;
    return value;
}

// The same against the stored amount due.
const QString &kVpStored()
{
    // Reads the due amount from lh.Predpis instead of computing it, so it has no placeholder and
    // statements built on it bind nothing for the balance.
    static const QString value = u"(SELECT lh.ID AS ID, dlh2(lh.Vystaveni, COALESCE(lh.UhradaSKK, 0), COALESCE(lh.UhradaEur, 0), lh.Predpis) AS dlh "
        "FROM Zmluva zml, Lehota lh WHERE zml.LehotaID = lh.ID) vp"_s;
    return value;
}
const QString &kVpStoredWithZmluva()
{
    // Also hands out the contract ID, so the place details can join the balance by contract
    // without bringing in Lehota a second time.
    static const QString value = u"(SELECT lh.ID AS ID, zml.ID AS zmlID, dlh2(lh.Vystaveni, COALESCE(lh.UhradaSKK, 0), COALESCE(lh.UhradaEur, 0), "
        "lh.Predpis) AS dlh FROM Zmluva zml, Lehota lh WHERE zml.LehotaID = lh.ID) vp"_s;
    return value;
}

// Stops an invalid or unset date before a statement exists, instead of binding it and getting a
// report that is silently wrong. The word in what completes the message, so the user learns which
// date is missing.
QVariant checkedDate(const QDate &d, const char *what)
{
    if (!d.isValid())
        throw CKolvaryException(u"Chýba dátum "_s + QString::fromUtf8(what), u"CSQLCommand"_s);
    return CSqlCatalogueBase::date(d);
}

// Start first, then end, as the two-sided range tests expect. The order of the two dates is not
// checked: a start later than the end matches no payment.
QVariantList boundRange(const CSqlReports::DateRange &r)
{
    return {checkedDate(r.Datefrom, "od"), checkedDate(r.DateTo, "do")};
}

// Four values in the order of kPrehladRangeTest(): issue from, issue to, due from, due to. A
// change in one of the two has to be made in the other.
QVariantList boundRange(const CSqlReports::PrehladPoplatkovRange &r)
{
    return {checkedDate(r.VystaveniDatfrom, "vystavenia od"), checkedDate(r.VystaveniDateTo, "vystavenia do"),
            checkedDate(r.SplatnostDatfrom, "splatnosti od"), checkedDate(r.SplatnostDateTo, "splatnosti do")};
}

const QString &kPrehladRangeTest()
{
    // All four bounds are exclusive, unlike in kPlatbyRangeTest(): a period issued exactly at the
    // lower bound does not match. Both pairs must hold together, so a period issued within its
    // range but due outside the other is left out.
    static const QString value = u"lh.Vystaveni > ? AND lh.Vystaveni < ? AND lh.Splatnost > ? AND lh.Splatnost < ?"_s;
    return value;
}
const QString &kPlatbyRangeTest()
{
    // Both bounds are inclusive, so a payment dated on the first or the last day of the range is
    // reported.
    static const QString value = u"pu.DatumPlatby >= ? AND pu.DatumPlatby <= ?"_s;
    return value;
}

// Turns the chosen state into a condition on the rounded balance. Several results are bare OR
// chains, so the caller must put them in parentheses before joining them to other conditions with
// AND.
QString stavTest(CSqlReports::StavPodmienka p)
{
    using P = CSqlReports::StavPodmienka;
    const QString above = kBalance() + u" > 0"_s;
    const QString below = kBalance() + u" < 0"_s;
    const QString zero = kBalance() + u" = 0"_s;
    switch (p) {
    case P::Preplatok: return above;
    case P::Dlh: return below;
    case P::Vyrovnane: return zero;
    // The three tests together cover every known balance; what they still drop is a period whose
    // balance is NULL.
    case P::Vsetky: return below + u" OR "_s + above + u" OR "_s + zero;
    case P::DlhAleboPreplatok: return below + u" OR "_s + above;
    case P::PreplatokAleboNula: return above + u" OR "_s + zero;
    case P::DlhAleboNula: return below + u" OR "_s + zero;
    }
    // Reached only by a number that is none of the listed states, for instance one cast from a
    // setting. The switch has no default, so a compiler can warn when a new state is not handled.
    throw CKolvaryException(u"Neznáma podmienka stavu %1"_s.arg(int(p)), u"CSQLCommand"_s);
}

// Contract data of the prints: contract, grave place, first lease period and tenant.
Cols zmluvaCols(bool withPlace, bool withDatumNarod)
{
    Cols cols = {{u"zm.Cislo"_s, u"Cislo"_s}, {dateText(u"zm.ZmlOd"_s), u"ZmlOd"_s}};
    if (withPlace)
        cols += Cols{{u"hm.CintorinCislo"_s, u"CintorinCislo"_s},
                     {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
                     {u"hm.HrobRad"_s, u"HrobRad"_s},
                     {u"hm.HrobCislo"_s, u"HrobCislo"_s},
                     {u"tph.Popis"_s, u"TypHrobu"_s}};
    cols += Cols{{u"lh.PoplatokNaRok"_s, u"PoplatokNaRok"_s},
                 {u"lh.Predpis"_s, u"Predpis"_s},
                 {dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
                 {dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s},
                 {kMenoPriezviskoTitul(), u"MenoPriezvisko"_s},
                 {kIcoCisloOp(), u"ico_cisloop"_s},
                 {kDicRodCislo(), u"dic_rodcislo"_s},
                 {u"nm.Obec"_s, u"Obec"_s},
                 {u"nm.Ulica"_s, u"Ulica"_s},
                 {u"nm.OrientacCislo"_s, u"OrientacCislo"_s},
                 {u"nm.SupisneCislo"_s, u"SupisneCislo"_s},
                 {u"nm.PSC"_s, u"PSC"_s}};
    if (withDatumNarod)
        cols << Col{u"nm.DatumNarod"_s, u"DatumNarod"_s};
    return cols;
}

// Every place of the contract with its first lease period (the one starting earliest).
const QString &kPrvaLehota()
{
    // Depends on the alias zm of the outer statement and is worked out per contract: with periods
    // starting in 2010 and 2020, the one of 2010 remains. A contract without a period finds no
    // match and disappears from the print.
    static const QString value = u"lh.PrenajateOd = (SELECT MIN(lhh.PrenajateOd) FROM Lehota lhh WHERE lhh.ZmluvaID = zm.ID)"_s;
    return value;
}

// Places of the contract numbered ?, for the contract and amendment texts.
const QString &kMiestaZmluvyCols()
{
    // Written with its aliases already quoted, because the users of this text join it by hand
    // instead of going through selectList(). The outer selects refer to those quoted names.
    static const QString value = u"crn.Nazov AS \"Nazov\", hm.HrobSekcia AS \"HrobSekcia\", hm.HrobRad AS \"HrobRad\", "
        "hm.HrobCislo AS \"HrobCislo\", tph.Popis AS \"TypHrobu\""_s;
    return value;
}
const QString &kMiestaZmluvyTables()
{
    static const QString value = u"Zmluva zm, HroboveMiesta hm, TypHrobov tph, Cintorin crn"_s;
    return value;
}
const QString &kMiestaZmluvyWhere()
{
    // Begins with a space and holds one placeholder, so a statement using it twice must bind the
    // contract number twice. The joins are inner: a place whose type or cemetery is not in its
    // table is not listed.
    static const QString value = u" WHERE zm.Cislo = ? AND zm.ID = hm.ZmluvaID AND tph.Typ = hm.HrobTyp AND crn.Cislo = hm.CintorinCislo"_s;
    return value;
}

// Unpaid fees and balance state share one select list, one row per place.
Cols nezaplateCols(const QString &dlhExpr)
{
    return {{u"lh.ID"_s, u"lhID"_s},
            {dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
            {dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s},
            {dateText(u"lh.Vystaveni"_s), u"Vystaveni"_s},
            {dateText(u"lh.Splatnost"_s), u"Splatnost"_s},
            {u"lh.UhradaSKK"_s, u"UhradaSKK"_s},
            {u"lh.UhradaEur"_s, u"UhradaEur"_s},
            {u"cn.Nazov"_s, u"Nazov"_s},
            {u"hm.ID"_s, u"hmID"_s},
            {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
            {u"hm.HrobRad"_s, u"HrobRad"_s},
            {u"hm.HrobCislo"_s, u"HrobCislo"_s},
            {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
            {u"th.Popis"_s, u"Popis"_s},
            {u"lh.Predpis"_s, u"Predpis"_s},
            {dlhExpr, u"dlh"_s}};
}
const QString &kNezaplateFrom()
{
    // Already contains the WHERE clause, so further conditions are appended with AND. It carries
    // the placeholder of kVpFeeRule(). A contract of three places gives three rows that repeat the
    // same balance, so adding up that column would count the contract three times.
    static const QString value = u"FROM Cintorin cn, TypHrobov th, Najomnik nm, Lehota lh, HroboveMiesta hm, Zmluva zm, "_s + kVpFeeRule()
        + u" WHERE cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp AND nm.ID = zm.NajomnikID AND zm.ID = lh.ZmluvaID"
        " AND zm.ID = hm.ZmluvaID AND zm.ZmlDo IS NULL AND lh.ID = vp.ID"_s;
    return value;
}

// Selects zmlID, which links a master row to the rows of kDetailMiestaCols().
Cols nezaplateMasterCols()
{
    return {{u"zm.ID"_s, u"zmlID"_s},
            {u"lh.ID"_s, u"lhID"_s},
            {dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
            {dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s},
            {dateText(u"lh.Vystaveni"_s), u"Vystaveni"_s},
            {dateText(u"lh.Splatnost"_s), u"Splatnost"_s},
            {u"lh.UhradaSKK"_s, u"UhradaSKK"_s},
            {u"lh.UhradaEur"_s, u"UhradaEur"_s},
            {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
            {u"lh.Predpis"_s, u"Predpis"_s},
            {u"vp.dlh"_s, u"dlh"_s},
            {u"zm.Cislo"_s, u"Cislo"_s}};
}
const QString &kMasterFrom()
{
    // Joins no grave places, so a contract with several of them is not repeated here and its
    // amounts can be added up. Ended contracts are excluded, and the text is left open for a
    // further AND.
    static const QString value = u"FROM Najomnik nm, Lehota lh, Zmluva zm, "_s + kVpStored()
        + u" WHERE zm.ZmlDo IS NULL AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID AND lh.ID = vp.ID"_s;
    return value;
}

const Cols &kDetailMiestaCols()
{
    // With hm.ID among the columns two places can never fall into one group, so ordering by the
    // least position value gives exactly the position of each place.
    static const Cols value = {{u"zm.ID"_s, u"zmlID"_s},
                                {u"hm.ID"_s, u"hmID"_s},
                                {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
                                {u"hm.HrobRad"_s, u"HrobRad"_s},
                                {u"hm.HrobCislo"_s, u"HrobCislo"_s},
                                {u"th.Popis"_s, u"Popis"_s}};
    return value;
}
const QString &kDetailMiestaFrom()
{
    // Uses the same stored balance and the same open-contract test as kMasterFrom(). The two must
    // stay alike, or master rows would lose their details or details would have no master.
    static const QString value = u"FROM TypHrobov th, HroboveMiesta hm, Zmluva zm, "_s + kVpStoredWithZmluva()
        + u" WHERE zm.ID = hm.ZmluvaID AND zm.ZmlDo IS NULL AND th.Typ = hm.HrobTyp AND vp.zmlID = zm.ID"_s;
    return value;
}

// Fee overview and payments overview: payments with their period, place and contract.
Cols platbyCols(bool datumPlatbyAsText)
{
    return {{u"pu.PlatbaEur"_s, u"PlatbaEur"_s},
            {u"pu.PlatbaSkk"_s, u"PlatbaSkk"_s},
            {datumPlatbyAsText ? dateText(u"pu.DatumPlatby"_s) : u"pu.DatumPlatby"_s, u"DatumPlatby"_s},
            {u"lh.ID"_s, u"lhID"_s},
            {dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
            {dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s},
            {dateText(u"lh.Vystaveni"_s), u"Vystaveni"_s},
            {dateText(u"lh.Splatnost"_s), u"Splatnost"_s},
            {u"lh.UhradaSKK"_s, u"UhradaSKK"_s},
            {u"lh.UhradaEur"_s, u"UhradaEur"_s},
            {u"cn.Nazov"_s, u"Nazov"_s},
            {u"hm.ID"_s, u"hmID"_s},
            {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
            {u"hm.HrobRad"_s, u"HrobRad"_s},
            {u"hm.HrobCislo"_s, u"HrobCislo"_s},
            {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
            {u"th.Popis"_s, u"Popis"_s},
            {u"lh.Predpis"_s, u"Predpis"_s}};
}
const QString &kPlatbyFrom()
{
    // Holds the WHERE clause alone, in spite of its name, and ends with an open AND. The caller
    // puts from() with pu, lh, zm, hm, cn, th and nm in front and a range test behind it.
    static const QString value = u" WHERE cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp AND nm.ID = zm.NajomnikID AND zm.ID = lh.ZmluvaID "
        "AND lh.ID = pu.LehotaID AND zm.ID = hm.ZmluvaID AND "_s;
    return value;
}

const Cols &kPrehladMasterCols()
{
    // ZmlDo is a mark here, not a date: '*' for an ended contract, since these overviews do not
    // filter ended contracts out. The cemetery's name is selected too, so a contract with places
    // in two cemeteries gives two rows.
    static const Cols value = {{u"zm.ID"_s, u"zmID"_s},
                                 {u"cn.Nazov"_s, u"Nazov"_s},
                                 {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
                                 {u"CASE WHEN zm.ZmlDo IS NULL THEN '' ELSE '*' END"_s, u"ZmlDo"_s}};
    return value;
}
const Cols &kPrehladMiestaCols()
{
    // zmID ties the places to their contract row in the master query.
    static const Cols value = {{u"zm.ID"_s, u"zmID"_s},
                                 {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
                                 {u"hm.HrobRad"_s, u"HrobRad"_s},
                                 {u"hm.HrobCislo"_s, u"HrobCislo"_s},
                                 {u"th.Popis"_s, u"Popis"_s}};
    return value;
}
const Cols &kPrehladLehotaCols()
{
    // Carries both keys: zmID leads up to the contract and lhID down to the payments. The last
    // column is computed in the database from the stored amount and the issue date.
    static const Cols value = {{u"lh.ID"_s, u"lhID"_s},
                                 {dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
                                 {dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s},
                                 {dateText(u"lh.Vystaveni"_s), u"Vystaveni"_s},
                                 {dateText(u"lh.Splatnost"_s), u"Splatnost"_s},
                                 {u"lh.UhradaSKK"_s, u"UhradaSKK"_s},
                                 {u"lh.UhradaEur"_s, u"UhradaEur"_s},
                                 {u"zm.ID"_s, u"zmID"_s},
                                 {u"lh.Predpis"_s, u"Predpis"_s},
                                 {u"PredpisVEUR(lh.Vystaveni, lh.Predpis)"_s, u"lhPredpisVEUR"_s}};
    return value;
}
const Cols &kPrehladPlatbyCols()
{
    // lhID links a payment to its period and zmID to the contract, so both levels of the report
    // can pick their payments.
    static const Cols value = {{u"pu.PlatbaEur"_s, u"PlatbaEur"_s},
                                 {u"pu.PlatbaSkk"_s, u"PlatbaSkk"_s},
                                 {dateText(u"pu.DatumPlatby"_s), u"DatumPlatby"_s},
                                 {u"zm.ID"_s, u"zmID"_s},
                                 {u"lh.ID"_s, u"lhID"_s}};
    return value;
}

// Notices and reminders of the current period of open contracts.
const Cols &kLehotaNoticeCols()
{
    // Needs the joins of kCurrentPeriodFrom(). A contract with several places gives a row for each
    // differing cemetery or grave type; places equal in all selected columns share one row,
    // because the notices are grouped.
    static const Cols value = {{u"zm.ID"_s, u"ID"_s},
                                {u"cn.Nazov"_s, u"Nazov"_s},
                                {kMenoPriezviskoTitul(), u"MenoPriezvisko"_s},
                                {kIcoCisloOp(), u"ico_cisloop"_s},
                                {kDicRodCislo(), u"dic_rodcislo"_s},
                                {u"nm.Ulica"_s, u"Ulica"_s},
                                {u"nm.SupisneCislo"_s, u"SupisneCislo"_s},
                                {u"nm.OrientacCislo"_s, u"OrientacCislo"_s},
                                {u"nm.OrientacCislo"_s, u"OrientacCislo"_s},
                                {u"nm.PSC"_s, u"PSC"_s},
                                {u"nm.Obec"_s, u"Obec"_s},
                                {u"zm.Cislo"_s, u"Cislo"_s},
                                {dateText(u"zm.ZmlOd"_s), u"ZmlOd"_s},
                                {dateText(u"zm.ZmlDo"_s), u"ZmlDo"_s},
                                {u"th.Popis"_s, u"Popis"_s},
                                {dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
                                {dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s}};
    return value;
}
const QString &kCurrentPeriodFrom()
{
    // Lehota comes first because the users of this text filter by lh.PrenajateDo. The test
    // zm.LehotaID = lh.ID keeps the current period only, so an older period that ended long ago
    // raises no notice. The text ends with an open AND and must be completed.
    static const QString value =
        from({u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"Cintorin cn"_s, u"TypHrobov th"_s, u"Najomnik nm"_s})
        + u" WHERE zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID AND cn.Cislo = hm.CintorinCislo "
    "AND th.Typ = hm.HrobTyp AND zm.ZmlDo IS NULL AND zm.LehotaID = lh.ID AND "_s;
    return value;
}

// Occupied places: the same column names with and without a contract.
Cols obsadeneCols(bool unionForm)
{
    return {{unionForm ? u"CAST(zm.Cislo AS VARCHAR(50))"_s : u"zm.Cislo"_s, u"Cislo"_s},
            {dateText(u"zm.ZmlOd"_s), u"ZmlOd"_s},
            {dateText(u"zm.ZmlDo"_s), u"ZmlDo"_s},
            {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
            {u"hm.HrobRad"_s, u"HrobRad"_s},
            {u"hm.HrobCislo"_s, u"HrobCislo"_s},
            {u"cn.Nazov"_s, u"Nazov"_s},
            {kMenoPriezviskoTitul(), u"MenoPriezvisko"_s},
            {kIcoCisloOp(), u"ico_cisloop"_s},
            {kDicRodCislo(), u"dic_rodcislo"_s},
            {u"nm.Obec"_s, u"Obec"_s},
            {u"nm.Ulica"_s, u"Ulica"_s},
            {unionForm ? u"CAST(nm.SupisneCislo AS VARCHAR(20))"_s : u"nm.SupisneCislo"_s, u"SupisneCislo"_s},
            {u"nm.PSC"_s, u"PSC"_s},
            {u"th.Popis"_s, u"Popis"_s},
            {kHrobMiesto(), u"HrobMiesto"_s}};
}
const QString &kObsadeneSoZmluvouFrom()
{
    static const QString value = u"FROM Zmluva zm, HroboveMiesta hm, Cintorin cn, TypHrobov th, Najomnik nm "
        "WHERE zm.ID = hm.ZmluvaID AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp AND nm.ID = zm.NajomnikID "
        "AND zm.ZmlDo IS NULL"_s;
    return value;
}

// Lists the places without a contract. A union matches columns by position, so the 16 columns here
// must stay in the same order as in obsadeneCols(); those of the contract and the tenant are
// filled with a constant.
QString obsadeneBezZmluvou()
{
    const QString empty = u"''"_s;
    const Cols cols = {{empty, u"Cislo"_s},
                       {empty, u"ZmlOd"_s},
                       {empty, u"ZmlDo"_s},
                       {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
                       {u"hm.HrobRad"_s, u"HrobRad"_s},
                       {u"hm.HrobCislo"_s, u"HrobCislo"_s},
                       {u"cn.Nazov"_s, u"Nazov"_s},
                       {empty, u"MenoPriezvisko"_s},
                       {empty, u"ico_cisloop"_s},
                       {empty, u"dic_rodcislo"_s},
                       {empty, u"Obec"_s},
                       {empty, u"Ulica"_s},
                       {empty, u"SupisneCislo"_s},
                       {empty, u"PSC"_s},
                       {u"th.Popis"_s, u"Popis"_s},
                       {kHrobMiesto(), u"HrobMiesto"_s}};
    return selectDistinct(cols, u"FROM HroboveMiesta hm, Cintorin cn, TypHrobov th WHERE hm.ZmluvaID IS NULL "
                                "AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp"_s);
}

// Deceased reports: the place, the deceased and the natural-order keys.
Cols zosnulyCols(bool withContract, bool withTenant)
{
    Cols cols;
    if (withContract)
        cols << Col{u"zm.Cislo"_s, u"Cislo"_s};
    cols += Cols{{u"cn.Nazov"_s, u"Nazov"_s},
                 {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
                 {u"hm.HrobRad"_s, u"HrobRad"_s},
                 {u"hm.HrobCislo"_s, u"HrobCislo"_s},
                 {u"thr.Popis"_s, u"Popis"_s},
                 {u"zs.Meno"_s, u"Meno"_s},
                 {u"zs.Priezvisko"_s, u"Priezvisko"_s},
                 {u"COALESCE(NULLIF(zs.NarodRok, ''), "_s + dateText(u"zs.DatumNarod"_s) + u')', u"Narod"_s},
                 {u"COALESCE(NULLIF(zs.UmrtRok, ''), "_s + dateText(u"zs.DatumUmrtia"_s) + u')', u"Umrt"_s},
                 {u"hm.ID"_s, u"ID"_s},
                 {kHrobMiesto(), u"HrobMiesto"_s}};
    if (withTenant)
        cols << Col{u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s};
    // The sort keys are ordinary output columns because the selects are also used with DISTINCT
    // and in a union, where the order may name only what is selected.
    cols += Cols{{u"OrderByAscii(hm.HrobSekcia)"_s, u"aHrobSekcia"_s}, {u"OrderByAscii(hm.HrobRad)"_s, u"aHrobRad"_s}};
    if (withContract)
        cols << Col{u"OrderByAscii(zm.Cislo)"_s, u"aCislo"_s};
    return cols;
}
const QString &kZosnulySoZmluvouFrom()
{
    // Takes the deceased in places of open contracts. The tenant is not joined, so this goes with
    // the column list without MenoPriezvisko.
    static const QString value = u"FROM Zosnuly zs, HroboveMiesta hm, Zmluva zm, Cintorin cn, TypHrobov thr "
        "WHERE zs.HroboveMiestoID = hm.ID AND zm.ID = hm.ZmluvaID AND cn.Cislo = hm.CintorinCislo "
        "AND thr.Typ = hm.HrobTyp AND zm.ZmlDo IS NULL"_s;
    return value;
}
const QString &kZosnulySoZmluvouANajomnikomFrom()
{
    static const QString value = u"FROM Zosnuly zs, HroboveMiesta hm, Zmluva zm, Cintorin cn, TypHrobov thr, Najomnik nm "
        "WHERE zs.HroboveMiestoID = hm.ID AND zm.ID = hm.ZmluvaID AND cn.Cislo = hm.CintorinCislo "
        "AND thr.Typ = hm.HrobTyp AND nm.ID = zm.NajomnikID AND zm.ZmlDo IS NULL"_s;
    return value;
}
const QString &kZosnulyBezZmluvyFrom()
{
    // Together with the open contracts this leaves out places still assigned to an ended contract:
    // they are neither free nor under an open one.
    static const QString value = u"FROM Zosnuly zs, HroboveMiesta hm, Cintorin cn, TypHrobov thr "
        "WHERE zs.HroboveMiestoID = hm.ID AND cn.Cislo = hm.CintorinCislo AND thr.Typ = hm.HrobTyp "
        "AND hm.ZmluvaID IS NULL"_s;
    return value;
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
    // Gives a value outside the enumeration the position order too, so printing still works.
    return position;
}

} // namespace

// Compares with the Slovak texts exactly, including case and diacritics, so a caption changed
// elsewhere has to be changed here as well. Unknown text is no error: it gives Default, which
// zosnulyOrder() treats like the grave position.
CSqlReports::ZosnulyOrderBy CSqlReports::zosnulyOrderByFromText(const QString &text)
{
    if (text == u"Zmluva číslo"_s)
        return ZosnulyOrderBy::ZmluvaCislo;
    if (text == u"Hrobové miesto"_s)
        return ZosnulyOrderBy::HrobMiesto;
    if (text == u"Meno zosnulých"_s)
        return ZosnulyOrderBy::MenoZosnulych;
    if (text == u"Typ hrobu"_s)
        return ZosnulyOrderBy::TypHrobu;
    if (text == u"Meno a priezvisko nájomníka"_s)
        return ZosnulyOrderBy::MenoNajomnika;
    return ZosnulyOrderBy::Default;
}

// Computes the last end day that counts as over and the last one within the warning time. At 10:30
// on 15 March with two months' lead these are 15 March and 15 May; at exactly midnight they are 14
// March and 14 May. An invalid clock throws, because the deadlines would otherwise be meaningless.
CSqlReports::LeaseDeadlines CSqlReports::leaseDeadlines(const QDateTime &clock, int leadMonths)
{
    if (!clock.isValid())
        throw CKolvaryException(u"Neplatný čas programu"_s, u"CSQLCommand"_s);
    // PrenajateDo carries midnight: it is "before" a moment of its own day unless that moment is midnight.
    const bool pastMidnight = clock.time() > QTime(0, 0);
    const QDate today = clock.date();
    // addMonths() stays within the target month: 31 January plus one month gives the last day of
    // February.
    const QDate leadDay = today.addMonths(leadMonths);
    return {pastMidnight ? today : today.addDays(-1), pastMidnight ? leadDay : leadDay.addDays(-1)};
}

// Returns one row per place of the contract, with the contract, period and tenant data repeated.
// The joins are inner, so a contract without a place, tenant or period gives no row.
SqlStatement CSqlReports::NajomnaZmluvaUdajeByZmlID(qint64 id)
{
    return {select(zmluvaCols(true, true),
                   u"FROM Zmluva zm, HroboveMiesta hm, Lehota lh, Najomnik nm, TypHrobov tph WHERE zm.ID = ? "
                   "AND zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID AND tph.Typ = hm.HrobTyp AND "_s
                       + kPrvaLehota()),
            {id}};
}

SqlStatement CSqlReports::HromadnaNajomnaZmluvaUdaje()
{
    // Each contract with its own first period (not only the periods starting on the earliest day of all).
    return {select(zmluvaCols(true, false),
                   u"FROM Zmluva zm, HroboveMiesta hm, Lehota lh, Najomnik nm, TypHrobov tph "
                   "WHERE zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID AND tph.Typ = hm.HrobTyp AND "_s
                       + kPrvaLehota())};
}

// Selects no place columns but still joins the places: a contract without one gives no row, and
// one with several gives the same row for each place.
SqlStatement CSqlReports::SelectNajomnikOrganizaciaZmluvaByZmluvaID(qint64 id)
{
    return {select(zmluvaCols(false, false),
                   u"FROM Zmluva zm, HroboveMiesta hm, Lehota lh, Najomnik nm WHERE zm.ID = ? "
                   "AND zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID AND "_s
                       + kPrvaLehota()),
            {id}};
}

// The outer select lets DISTINCT and the order work on result names. The ID and zosnName columns
// stand in the opposite order to NajomnaZmluvaUdajeByZmlCisloZosnuly(), so a reader of both must
// go by name.
SqlStatement CSqlReports::NajomnaZmluvaUdajeByZmlCislo2(const QString &cislo)
{
    return {u"SELECT DISTINCT hr.* FROM (SELECT "_s + kMiestaZmluvyCols()
                + u", hm.ID AS \"ID\", '' AS \"zosnName\" FROM "_s + kMiestaZmluvyTables() + kMiestaZmluvyWhere()
                + u") hr ORDER BY hr.\"ID\""_s,
            {cislo}};
}

// The first half gives a row for a buried person with their name, the second a row for a place
// where nobody lies. No place can be in both, so UNION ALL needs no comparison between them. Each
// half has its own placeholder, hence the contract number is bound twice.
SqlStatement CSqlReports::NajomnaZmluvaUdajeByZmlCisloZosnuly(const QString &cislo)
{
    // Places with nobody buried are found with NOT EXISTS: a deceased row without a place would make
    // NOT IN unknown for every place.
    return {u"SELECT DISTINCT hr.* FROM (SELECT "_s + kMiestaZmluvyCols()
                + u", TRIM(COALESCE(zs.Priezvisko, '') || ' ' || COALESCE(zs.Meno, '')) AS \"zosnName\", hm.ID AS \"ID\" "
                  "FROM Zosnuly zs, "_s
                + kMiestaZmluvyTables() + kMiestaZmluvyWhere() + u" AND zs.HroboveMiestoID = hm.ID UNION ALL SELECT "_s
                + kMiestaZmluvyCols() + u", '' AS \"zosnName\", hm.ID AS \"ID\" FROM "_s + kMiestaZmluvyTables()
                + kMiestaZmluvyWhere()
                + u" AND NOT EXISTS (SELECT 1 FROM Zosnuly zs WHERE zs.HroboveMiestoID = hm.ID)) hr ORDER BY hr.\"ID\""_s,
            {cislo, cislo}};
}

// Here vp is the termination notice, not the balance table of the same alias, so kBalance() must
// not be used in this statement. A contract without a notice gives no row.
SqlStatement CSqlReports::VypovedUdajeByZmlID(qint64 id)
{
    const Cols cols = {{u"vp.Dovod"_s, u"Dovod"_s},
                       {u"zm.Cislo"_s, u"Cislo"_s},
                       {dateText(u"zm.ZmlOd"_s), u"ZmlOd"_s},
                       {dateText(u"zm.ZmlDo"_s), u"ZmlDo"_s},
                       {u"hm.CintorinCislo"_s, u"CintorinCislo"_s},
                       {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
                       {u"hm.HrobRad"_s, u"HrobRad"_s},
                       {u"hm.HrobCislo"_s, u"HrobCislo"_s},
                       {u"tph.Popis"_s, u"TypHrobu"_s},
                       {kMenoPriezviskoTitul(), u"MenoPriezvisko"_s},
                       {kIcoCisloOp(), u"ico_cisloop"_s},
                       {kDicRodCislo(), u"dic_rodcislo"_s},
                       {u"nm.Obec"_s, u"Obec"_s},
                       {u"nm.Ulica"_s, u"Ulica"_s},
                       {u"nm.OrientacCislo"_s, u"OrientacCislo"_s},
                       {u"nm.SupisneCislo"_s, u"SupisneCislo"_s},
                       {u"nm.PSC"_s, u"PSC"_s}};
    return {select(cols, u"FROM Zmluva zm, HroboveMiesta hm, Najomnik nm, TypHrobov tph, Vypoved vp WHERE zm.ID = ? "
                         "AND zm.ID = hm.ZmluvaID AND nm.ID = zm.NajomnikID AND tph.Typ = hm.HrobTyp AND vp.ZmlID = zm.ID"_s),
            {id}};
}

// Joins tenants and residents into one list. The column oznac tells them apart, 'NJ' for a tenant
// and 'OB' for a resident.
SqlStatement CSqlReports::getNajomnikPelmo()
{
    const Cols tenants = {{u"ID"_s, u"ID"_s},
                          {u"'NJ'"_s, u"oznac"_s},
                          {u"RodCislo1"_s, u"RodCislo1"_s},
                          {u"RodCislo2"_s, u"RodCislo2"_s},
                          {u"MenoPriezvisko"_s, u"MenoPriezvisko"_s},
                          {u"Titul"_s, u"Titul"_s},
                          {u"CisloOP"_s, u"CisloOP"_s},
                          {u"Ulica"_s, u"Ulica"_s},
                          {u"SupisneCislo"_s, u"SupisneCislo"_s},
                          {u"OrientacCislo"_s, u"OrientacCislo"_s},
                          {u"PSC"_s, u"PSC"_s},
                          {u"Obec"_s, u"Obec"_s},
                          {u"ICO"_s, u"ICO"_s},
                          {u"DIC_ICDPH"_s, u"DIC_ICDPH"_s},
                          {u"''"_s, u"Rodeny"_s},
                          {u"''"_s, u"MiestoNarod"_s},
                          {u"''"_s, u"DatumNarod"_s},
                          {u"GetPriezvisko(MenoPriezvisko)"_s, u"Priezvisko"_s},
                          {u"GetMeno(MenoPriezvisko)"_s, u"Meno"_s}};
    // Copying the tenant columns keeps number, order and names equal, as the union requires. The
    // replacements below go by index, so a column inserted in the list above shifts them: 4 is
    // MenoPriezvisko and 14 is Rodeny.
    Cols residents = tenants;
    // Residents all get the ID -2, so that column cannot be used to find one of them again.
    residents[0].expr = u"-2"_s;
    residents[1].expr = u"'OB'"_s;
    residents[4].expr = u"TRIM(COALESCE(Meno, '') || ' ' || COALESCE(Priezvisko, ''))"_s;
    residents[14].expr = u"Rodeny"_s;
    residents[15].expr = u"MiestoNarod"_s;
    // The tenants' half has a text literal in this place, so the date has to be text as well for
    // the two halves to match.
    residents[16].expr = dateText(u"DatumNarod"_s);
    residents[17].expr = u"Meno"_s;
    residents[18].expr = u"Priezvisko"_s;
    return {select(tenants, u"FROM Najomnik UNION ALL "_s) + select(residents, u"FROM tbEOObyvatelia"_s)};
}

// Lists open contracts whose current period is in debt by the computed fee. Places are not joined,
// so a contract is not repeated for them. The one bound value goes to the placeholder inside
// kVpFeeRule().
SqlStatement CSqlReports::getDlznik(const QString &isJednorazovyPop)
{
    const Cols cols = {{u"zm.ID"_s, u"zmlID"_s},
                       {u"zm.ZmlOd"_s, u"zmlOd"_s},
                       {u"zm.Cislo"_s, u"Cislo"_s},
                       {u"lh.UhradaSKK"_s, u"UhradaSKK"_s},
                       {u"lh.UhradaEur"_s, u"UhradaEur"_s},
                       {u"lh.Predpis"_s, u"Predpis"_s},
                       {u"vp.dlh"_s, u"dlh"_s},
                       {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s}};
    return {selectDistinct(cols, u"FROM Najomnik nm, Lehota lh, Zmluva zm, "_s + kVpFeeRule()
                                     + u" WHERE zm.ZmlDo IS NULL AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID "
                                       "AND lh.ID = vp.ID AND "_s
                                     + kBalance() + u" < 0"_s),
            {isJednorazovyPop}};
}

// The same debt test as getDlznik(), but with a row for each place. The position columns are not
// all selected, which is why the order has to go through selectDistinctOrderedBy().
SqlStatement CSqlReports::NezaplatPoplatky(const QString &isJednorazovyPop)
{
    return {selectDistinctOrderedBy(nezaplateCols(u"vp.dlh"_s), kNezaplateFrom() + u" AND "_s + kBalance() + u" < 0"_s,
                                    kPosition()),
            {isJednorazovyPop}};
}

// Works with the stored amount due and therefore takes no parameter, unlike NezaplatPoplatky().
// Its zmlID leads to the rows of NezaplatPoplatkyDetail(), which applies the same balance test.
SqlStatement CSqlReports::NezaplatPoplatkyMaster()
{
    return {selectDistinct(nezaplateMasterCols(), kMasterFrom() + u" AND "_s + kBalance() + u" < 0"_s)};
}

SqlStatement CSqlReports::NezaplatPoplatkyDetail()
{
    return {selectDistinctOrderedBy(kDetailMiestaCols(), kDetailMiestaFrom() + u" AND "_s + kBalance() + u" < 0"_s, kPosition())};
}

// Takes debts and settled periods; an overpaid period is left out. The balance is cast to text for
// the output only, while the test still compares the number.
SqlStatement CSqlReports::stav(const QString &isJednorazovyPop)
{
    return {selectDistinct(nezaplateCols(u"CAST(vp.dlh AS VARCHAR(40))"_s),
                           kNezaplateFrom() + u" AND "_s + kBalance() + u" <= 0"_s),
            {isJednorazovyPop}};
}

// The parentheses around the state test are essential. With DlhAleboNula the text would otherwise
// end in AND debt OR zero, and the part after OR would escape all the joins.
SqlStatement CSqlReports::StavMaster(StavPodmienka parPodmienka)
{
    Cols cols = nezaplateMasterCols();
    cols << Col{u"PredpisVEUR(lh.Vystaveni, lh.Predpis)"_s, u"lhPredpisVEUR"_s};
    return {selectDistinct(cols, kMasterFrom() + u" AND ("_s + stavTest(parPodmienka) + u')')};
}

// Must be called with the same state as StavMaster(), so that the places belong to the contracts
// listed there.
SqlStatement CSqlReports::StavDetail(StavPodmienka parPodmienka)
{
    return {selectDistinctOrderedBy(kDetailMiestaCols(), kDetailMiestaFrom() + u" AND ("_s + stavTest(parPodmienka) + u')',
                                    kPosition())};
}

// The flat form of the overview: a row for each pair of payment and place, so a payment for a
// contract with two places appears twice. A period without a payment does not appear here, though
// it does in PrehladPoplatkovMaster(), which does not join payments.
SqlStatement CSqlReports::PrehladPoplatkov(const PrehladPoplatkovRange &range)
{
    return {select(platbyCols(false), from({u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"PlatobneUdaje pu"_s,
                                            u"Cintorin cn"_s, u"TypHrobov th"_s, u"Najomnik nm"_s})
                                          + kPlatbyFrom() + kPrehladRangeTest()),
            boundRange(range)};
}

// Top level of the fee overview. The three detail queries below take the same range and return
// zmID, by which their rows are matched to these. DISTINCT removes the repeats caused by several
// periods or places.
SqlStatement CSqlReports::PrehladPoplatkovMaster(const PrehladPoplatkovRange &range)
{
    return {selectDistinct(kPrehladMasterCols(),
                           from({u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"Cintorin cn"_s, u"Najomnik nm"_s})
                               + u" WHERE cn.Cislo = hm.CintorinCislo AND zm.ID = hm.ZmluvaID AND nm.ID = zm.NajomnikID "
                           "AND zm.ID = lh.ZmluvaID AND "_s
                               + kPrehladRangeTest() + orderByAliases({u"zmID"_s})),
            boundRange(range)};
}

SqlStatement CSqlReports::PrehladPoplatkovDetailHrobMiest(const PrehladPoplatkovRange &range)
{
    return {selectDistinctOrderedBy(kPrehladMiestaCols(),
                                    from({u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"TypHrobov th"_s})
                                        + u" WHERE th.Typ = hm.HrobTyp "
                                    "AND zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID AND "_s
                                        + kPrehladRangeTest(),
                                    kPosition()),
            boundRange(range)};
}

// The places are joined though none of their columns is selected: this keeps out the periods of
// contracts without a place, which the master does not list either. DISTINCT then removes the
// repeats by place.
SqlStatement CSqlReports::PrehladPoplatkovDetailLehota(const PrehladPoplatkovRange &range)
{
    return {selectDistinct(kPrehladLehotaCols(),
                           from({u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s}) + u" WHERE zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID AND "_s
                               + kPrehladRangeTest() + orderByAliases({u"zmID"_s})),
            boundRange(range)};
}

// The range limits the issue and due dates of the period, not the day of payment, so a payment
// made much later still belongs here. The rows are ordered by the raw payment date, as its text
// form would not sort by time.
SqlStatement CSqlReports::PrehladPoplatkovDetailPlatby(const PrehladPoplatkovRange &range)
{
    return {selectDistinctOrderedBy(kPrehladPlatbyCols(),
                                    from({u"Lehota lh"_s, u"PlatobneUdaje pu"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s})
                                        + u" WHERE lh.ID = pu.LehotaID "
                                    "AND zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID AND "_s
                                        + kPrehladRangeTest(),
                                    {u"pu.DatumPlatby"_s}),
            boundRange(range)};
}

// Starts from the payments, because here their date is what is limited. Without DISTINCT the
// statement may be ordered by the cemetery's name, the contract and the place directly.
SqlStatement CSqlReports::PlatbyZadanomTerm(const DateRange &range)
{
    Cols cols = platbyCols(true);
    cols << Col{u"zm.ID"_s, u"zmID"_s};
    return {select(cols, from({u"PlatobneUdaje pu"_s, u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"Cintorin cn"_s,
                               u"TypHrobov th"_s, u"Najomnik nm"_s})
                             + kPlatbyFrom() + kPlatbyRangeTest() + u" ORDER BY cn.Nazov, zm.ID, hm.ID"_s),
            boundRange(range)};
}

// Top level of the payments overview; the three queries below follow it with the same range. A
// contract paid several times within the range still gives one row per cemetery.
SqlStatement CSqlReports::PlatbyZadanomTermMaster(const DateRange &range)
{
    return {selectDistinct(kPrehladMasterCols(),
                           from({u"PlatobneUdaje pu"_s, u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s, u"Cintorin cn"_s,
                                 u"Najomnik nm"_s})
                               + u" WHERE cn.Cislo = hm.CintorinCislo AND zm.ID = hm.ZmluvaID AND nm.ID = zm.NajomnikID "
                           "AND zm.ID = lh.ZmluvaID AND lh.ID = pu.LehotaID AND "_s
                               + kPlatbyRangeTest() + orderByAliases({u"zmID"_s})),
            boundRange(range)};
}

SqlStatement CSqlReports::PlatbyZadanomTermDetailHrobMiest(const DateRange &range)
{
    return {selectDistinctOrderedBy(kPrehladMiestaCols(),
                                    from({u"PlatobneUdaje pu"_s, u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s,
                                          u"TypHrobov th"_s})
                                        + u" WHERE th.Typ = hm.HrobTyp AND zm.ID = hm.ZmluvaID AND zm.ID = lh.ZmluvaID "
                                    "AND lh.ID = pu.LehotaID AND "_s
                                        + kPlatbyRangeTest(),
                                    kPosition()),
            boundRange(range)};
}

// Returns the periods that received a payment within the range, whatever their own dates are.
// Several payments of one period collapse into one row, as no payment column is selected.
SqlStatement CSqlReports::PlatbyZadanomTermMasterDetailLehota(const DateRange &range)
{
    return {selectDistinct(kPrehladLehotaCols(),
                           from({u"PlatobneUdaje pu"_s, u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s})
                               + u" WHERE zm.ID = hm.ZmluvaID "
                           "AND zm.ID = lh.ZmluvaID AND lh.ID = pu.LehotaID AND "_s
                               + kPlatbyRangeTest() + orderByAliases({u"zmID"_s})),
            boundRange(range)};
}

SqlStatement CSqlReports::PlatbyZadanomTermMasterDetailPlatby(const DateRange &range)
{
    // The payment's own ID keeps two payments of the same amount on the same day for one period as
    // separate rows; grouped by the other columns alone, they would become one. The repeats by
    // place still disappear.
    Cols cols = kPrehladPlatbyCols();
    cols << Col{u"pu.ID"_s, u"ID"_s};
    return {selectDistinctOrderedBy(cols,
                                    from({u"PlatobneUdaje pu"_s, u"Lehota lh"_s, u"Zmluva zm"_s, u"HroboveMiesta hm"_s})
                               + u" WHERE zm.ID = hm.ZmluvaID "
                                    "AND zm.ID = lh.ZmluvaID AND lh.ID = pu.LehotaID AND "_s
                                        + kPlatbyRangeTest(),
                                    {u"pu.DatumPlatby"_s}),
            boundRange(range)};
}

// Without a lead both deadlines are equal, and the notice takes the open contracts whose current
// period ends on or before that day.
SqlStatement CSqlReports::getAllOznamenieSkoncPlat(const QDateTime &clock)
{
    const LeaseDeadlines d = leaseDeadlines(clock, 0);
    return {selectDistinctOrderedBy(kLehotaNoticeCols(), kCurrentPeriodFrom() + u"lh.PrenajateDo <= ?"_s, kPosition()),
            {date(d.lastEnded)}};
}

SqlStatement CSqlReports::getAllUpozornenieUplynutieLehoty(int LehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia,
                                                           const QDateTime &clock)
{
    const LeaseDeadlines d = leaseDeadlines(clock, LehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia);
    // The lower bound is the same day up to which getAllOznamenieSkoncPlat() reports, but
    // exclusive, so at one clock value a period gets either the notice or the reminder. At 10:30
    // on 15 March with two months' lead, the ends from 16 March to 15 May match; a lead of 0
    // matches nothing.
    return {selectDistinctOrderedBy(kLehotaNoticeCols(),
                                    kCurrentPeriodFrom() + u"lh.PrenajateDo > ? AND lh.PrenajateDo <= ?"_s, kPosition()),
            {date(d.lastEnded), date(d.lastEnding)}};
}

SqlStatement CSqlReports::KoniecPlatnostouPrenajmu(const DateRange &range)
{
    const Cols cols = {{u"cn.Nazov"_s, u"Nazov"_s},
                       {u"zm.Cislo"_s, u"Cislo"_s},
                       {dateText(u"zm.ZmlOd"_s), u"ZmlOd"_s},
                       {dateText(u"zm.ZmlDo"_s), u"ZmlDo"_s},
                       {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
                       {u"hm.HrobRad"_s, u"HrobRad"_s},
                       {u"hm.HrobCislo"_s, u"HrobCislo"_s},
                       {u"th.Popis"_s, u"Popis"_s},
                       {kMenoPriezviskoTitul(), u"MenoPriezvisko"_s},
                       {kIcoCisloOp(), u"ico_cisloop"_s},
                       {kDicRodCislo(), u"dic_rodcislo"_s},
                       {u"nm.Obec"_s, u"Obec"_s},
                       {u"nm.Ulica"_s, u"Ulica"_s},
                       {u"nm.SupisneCislo"_s, u"SupisneCislo"_s},
                       {u"nm.PSC"_s, u"PSC"_s}};
    // Both ends of the range are included. It is a plain select, so it may use kPositionOrder()
    // although the cemetery's number is not selected.
    return {select(cols, kCurrentPeriodFrom() + u"lh.PrenajateDo >= ? AND lh.PrenajateDo <= ?"_s + kPositionOrder()),
            boundRange(range)};
}

// Lists the places of open contracts with their tenants; a place assigned to an ended contract is
// left out.
SqlStatement CSqlReports::ObsadeneHroboveMiestaSoZmluvou()
{
    return {select(obsadeneCols(false), kObsadeneSoZmluvouFrom() + kPositionOrder())};
}

SqlStatement CSqlReports::ObsadeneHroboveMiestaBezZmluvou()
{
    return {obsadeneBezZmluvou()};
}

SqlStatement CSqlReports::ObsadeneHroboveMiestaBezAZoZmluvou()
{
    // The half with contracts uses the union form of its columns, without which the types would
    // not match. The order names the columns of the outer select, because the aliases hm and zm
    // are not visible outside the halves.
    return {u"SELECT DISTINCT hrm.* FROM ("_s + obsadeneBezZmluvou() + u" UNION ALL "_s
            + select(obsadeneCols(true), kObsadeneSoZmluvouFrom())
            + u") hrm ORDER BY hrm.\"HrobSekcia\", hrm.\"HrobRad\", hrm.\"HrobCislo\""_s};
}

// A place stores a single contract ID, so an ended contract is listed only as long as its places
// still point to it.
SqlStatement CSqlReports::UkonceneZmluvy()
{
    const Cols cols = {{u"zm.Cislo"_s, u"Cislo"_s},
                       {dateText(u"zm.ZmlOd"_s), u"ZmlOd"_s},
                       {dateText(u"zm.ZmlDo"_s), u"ZmlDo"_s},
                       {u"hm.HrobSekcia"_s, u"HrobSekcia"_s},
                       {u"hm.HrobRad"_s, u"HrobRad"_s},
                       {u"hm.HrobCislo"_s, u"HrobCislo"_s},
                       {u"th.Popis"_s, u"TypHrobu"_s},
                       {u"cn.Nazov"_s, u"Nazov"_s},
                       {kMenoPriezviskoTitul(), u"MenoPriezvisko"_s},
                       {kIcoCisloOp(), u"ico_cisloop"_s},
                       {kDicRodCislo(), u"dic_rodcislo"_s},
                       {u"nm.Obec"_s, u"Obec"_s},
                       {u"nm.Ulica"_s, u"Ulica"_s},
                       {u"nm.OrientacCislo"_s, u"OrientacCislo"_s},
                       {u"nm.SupisneCislo"_s, u"SupisneCislo"_s},
                       {u"nm.PSC"_s, u"PSC"_s}};
    return {select(cols, u"FROM Zmluva zm, HroboveMiesta hm, Cintorin cn, TypHrobov th, Najomnik nm "
                         "WHERE zm.ID = hm.ZmluvaID AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp "
                         "AND nm.ID = zm.NajomnikID AND zm.ZmlDo IS NOT NULL"_s
                             + kPositionOrder())};
}

SqlStatement CSqlReports::ZosnulyByDate(const DateRange &range)
{
    const Cols cols = {{u"TRIM(COALESCE(zn.Meno, '') || ' ' || COALESCE(zn.Priezvisko, ''))"_s, u"meno"_s},
                       {u"zn.Roden"_s, u"Roden"_s},
                       {u"COALESCE(NULLIF(zn.UmrtRok, ''), "_s + dateText(u"zn.DatumUmrtia"_s) + u')', u"DatumUmrtia"_s},
                       {u"cn.Nazov"_s, u"Nazov"_s},
                       {kHrobMiesto(), u"HrobMiesto"_s},
                       {u"th.Popis"_s, u"Popis"_s},
                       {u"hm.ID"_s, u"ID"_s}};
    // Checks both dates first, so the year is never taken from an invalid date below.
    const QVariantList bounds = boundRange(range);
    // A deceased known only by the year of death is compared by year.
    const auto year = [](const QDate &d) { return u"%1"_s.arg(d.year(), 4, 10, QLatin1Char('0')); };
    // A place counts when it is free or its contract is open; EXISTS tests this without a join
    // that would lose the free places. For a range from 1 June 2020 to 31 December 2021 the years
    // bound are 2020 and 2021, so a person known only by the year 2020 is included.
    return {selectDistinctOrderedBy(
                cols,
                from({u"Zosnuly zn"_s, u"HroboveMiesta hm"_s, u"Cintorin cn"_s, u"TypHrobov th"_s})
                    + u" WHERE zn.HroboveMiestoID = hm.ID "
                "AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp AND (hm.ZmluvaID IS NULL OR EXISTS "
                "(SELECT 1 FROM Zmluva zm WHERE zm.ID = hm.ZmluvaID AND zm.ZmlDo IS NULL)) "
                "AND (zn.DatumUmrtia >= ? OR zn.UmrtRok >= ?) AND (zn.DatumUmrtia <= ? OR zn.UmrtRok <= ?)"_s,
                kPosition()),
            {bounds[0], year(range.Datefrom), bounds[1], year(range.DateTo)}};
}

// The only one of the three prints that selects the tenant, so here an order by the tenant's name
// takes effect.
SqlStatement CSqlReports::Tlac_Zosnuly_SoZmlvou(ZosnulyOrderBy orderBy)
{
    return {select(zosnulyCols(true, true),
                   kZosnulySoZmluvouANajomnikomFrom() + orderByAliases(zosnulyOrder(orderBy, true, true)))};
}

SqlStatement CSqlReports::Tlac_Zosnuly_BezZmlvou(ZosnulyOrderBy orderBy)
{
    return {selectDistinct(zosnulyCols(false, false),
                           kZosnulyBezZmluvyFrom() + orderByAliases(zosnulyOrder(orderBy, false, false)))};
}

// The tenant is left out because the places without a contract have none, so an order by tenant
// becomes the order by position. The final ORDER BY sorts both halves together, not just the
// second.
SqlStatement CSqlReports::Tlac_Zosnuly_SoABezZmlvou(ZosnulyOrderBy orderBy)
{
    Cols bezZmluvy = zosnulyCols(true, false);
    // The half without contracts has no table zm, so the two columns that read it are replaced by
    // constants. The key still goes through OrderByAscii, which gives it the same type as in the
    // other half.
    bezZmluvy.first().expr = u"''"_s;
    bezZmluvy.last().expr = u"OrderByAscii('')"_s;
    return {selectDistinct(zosnulyCols(true, false), kZosnulySoZmluvouFrom()) + u" UNION ALL "_s
            + selectDistinct(bezZmluvy, kZosnulyBezZmluvyFrom()) + orderByAliases(zosnulyOrder(orderBy, true, false))};
}

// Lists current periods of open contracts that are settled or overpaid as of dt. The date is
// needed in both modes, since the balance is computed for that day, and it is checked before its
// month is used.
SqlStatement CSqlReports::tlac_VypocetUhradyZaUctovanie(NamesiacRok mode, const QDate &dt)
{
    const Cols cols = {{u"zm.Cislo"_s, u"Cislo"_s},
                       {dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
                       {u"lh.PracovnaSadzb"_s, u"PracovnaSadzb"_s},
                       {u"lh.PoplatokNaRok"_s, u"PoplatokNaRok"_s},
                       {u"lh.Predpis"_s, u"Predpis"_s},
                       {u"lh.UhradaSKK"_s, u"UhradaSKK"_s},
                       {u"lh.UhradaEur"_s, u"UhradaEur"_s},
                       {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
                       {u"'0'"_s, u"gr"_s},
                       {dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s}};
    QString rest = u"FROM Najomnik nm, Lehota lh, Zmluva zm, (SELECT lh.ID AS ID, dlh(?, lh.PrenajateOd, lh.PrenajateDo, "
                   "lh.Vystaveni, lh.PracovnaSadzb, COALESCE(lh.UhradaSKK, 0), COALESCE(lh.UhradaEur, 0)) AS dlh "
                   "FROM Zmluva zml, Lehota lh WHERE zml.LehotaID = lh.ID) vp "
                   "WHERE zm.ZmlDo IS NULL AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID AND lh.ID = vp.ID AND "_s
        + kBalance() + u" >= 0"_s;
    // The date belongs to the placeholder inside the derived table and the month to the one added
    // at the end, so the date must stay first.
    QVariantList values = {checkedDate(dt, "výpočtu")};
    if (mode != NamesiacRok::NaRok) {
        // Periods that start in the chosen month (of any year).
        rest += u" AND SUBSTR("_s + dateText(u"lh.PrenajateOd"_s) + u", 4, 2) = ?"_s;
        // Two digits are needed to match the cut text: March is bound as 03, and a bare 3 would
        // match nothing.
        values << u"%1"_s.arg(dt.month(), 2, 10, QLatin1Char('0'));
    }
    // Contract numbers are sorted by their key, which is not selected, so the grouped form is
    // needed here too.
    return {selectDistinctOrderedBy(cols, rest, {u"OrderByAscii(zm.Cislo)"_s}), values};
}
