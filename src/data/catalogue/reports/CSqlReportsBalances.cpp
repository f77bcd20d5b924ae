// Debts and balances: the debtors, the unpaid fees, the balance state and the accounting computation.
#include "CKolvaryException.h"
#include "CSqlReportParts.h"
#include "CSqlReports.h"

using namespace Qt::StringLiterals;
using P = CSqlReportParts;

namespace {

QString balanceTest(CSqlReports::StavPodmienka p)
{
    // One comparison per condition: the planner writes the balance out wherever it is named, so a test
    // of the form "below OR zero" would reckon it twice for every period.
    using S = CSqlReports::StavPodmienka;
    const auto test = [](const QString &comparison) { return P::balance() + u' ' + comparison; };
    switch (p) {
    case S::Preplatok: return test(u"> 0"_s);
    case S::Dlh: return test(u"< 0"_s);
    case S::Vyrovnane: return test(u"= 0"_s);
    case S::Vsetky: return test(u"IS NOT NULL"_s);
    case S::DlhAleboPreplatok: return test(u"<> 0"_s);
    case S::PreplatokAleboNula: return test(u">= 0"_s);
    case S::DlhAleboNula: return test(u"<= 0"_s);
    }
    throw CKolvaryException(u"Neznáma podmienka stavu %1"_s.arg(int(p)), u"CSQLCommand"_s);
}

// Unpaid fees and balance state share one select list, one row per place.
P::Cols nezaplateCols(const QString &dlhExpr)
{
    P::Cols cols = P::periodCols();
    cols << P::Col{u"cn.Nazov"_s, u"Nazov"_s} << P::Col{u"hm.ID"_s, u"hmID"_s};
    cols += P::placeCols();
    cols += P::Cols{{u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s}, {u"th.Popis"_s, u"Popis"_s},
                    {u"lh.Predpis"_s, u"Predpis"_s}, {dlhExpr, u"dlh"_s}};
    return cols;
}

// The current periods (lh, with their balance by debt) of open contracts (zm) with their tenants (nm),
// and further tables joined after them. SQLite visits the tables in this order: from the contracts'
// index of current periods to each period by its key, and only the periods that pass the balance test
// on to their contract and tenant.
SqlStatement openContractPeriods(const SqlStatement &debt, const QStringList &moreTables = {})
{
    const QStringList tables = QStringList{u"Zmluva zm"_s, u"Najomnik nm"_s} + moreTables;
    return u"FROM "_s + P::currentPeriods(debt) + u" CROSS JOIN "_s + tables.join(u" CROSS JOIN "_s)
           + u" WHERE zm.ZmlDo IS NULL AND zm.ID = lh.ZmluvaID AND nm.ID = zm.NajomnikID"_s;
}

// The places of open contracts with their current period's balance by the fee rule, and a balance test.
SqlStatement nezaplateFrom(const QString &isJednorazovyPop, const QString &test)
{
    return openContractPeriods(P::feeRuleDebt(isJednorazovyPop), {u"HroboveMiesta hm"_s, u"TypHrobov th"_s, u"Cintorin cn"_s})
           + u" AND zm.ID = hm.ZmluvaID AND th.Typ = hm.HrobTyp AND cn.Cislo = hm.CintorinCislo AND ("_s + test + u")"_s;
}

P::Cols masterCols()
{
    return P::Cols{{u"zm.ID"_s, u"zmlID"_s}} + P::periodCols()
           + P::Cols{{u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s},
            {u"lh.Predpis"_s, u"Predpis"_s},
            {P::balance(), u"dlh"_s},
            {u"zm.Cislo"_s, u"Cislo"_s}};
}

// The master and detail reports reckon the balance against the stored amount due.
SqlStatement masterFrom(const QString &test)
{
    return openContractPeriods(P::storedDebt()) + u" AND ("_s + test + u")"_s;
}

SqlStatement detailMiesta(const QString &test)
{
    P::Cols cols = P::Cols{{u"zm.ID"_s, u"zmlID"_s}, {u"hm.ID"_s, u"hmID"_s}} + P::placeCols();
    cols << P::Col{u"th.Popis"_s, u"Popis"_s};
    return P::selectGroupedInOrder(
        cols,
        // From the contracts to their own current period by its key, and only past the balance test to the
        // places: fewer lookups than walking every place.
        SqlStatement(u"FROM Zmluva zm CROSS JOIN (SELECT lh.ID, "_s + P::storedDebt()
                     + u" AS dlh FROM Lehota lh) lh CROSS JOIN HroboveMiesta hm CROSS JOIN TypHrobov th WHERE zm.ID = hm.ZmluvaID "
                       "AND zm.ZmlDo IS NULL AND th.Typ = hm.HrobTyp AND lh.ID = zm.LehotaID AND ("_s
                     + test + u')'),
        P::position());
}

} // namespace

SqlStatement CSqlReports::getDlznik(const QString &isJednorazovyPop)
{
    const P::Cols cols = P::Cols{{u"zm.ID"_s, u"zmlID"_s}, {u"zm.ZmlOd"_s, u"zmlOd"_s}, {u"zm.Cislo"_s, u"Cislo"_s}}
                         + P::sameNames(u"lh"_s, {u"UhradaSKK"_s, u"UhradaEur"_s, u"Predpis"_s})
                         + P::Cols{{P::balance(), u"dlh"_s}, {u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s}};
    return P::selectDistinct(cols, openContractPeriods(P::feeRuleDebt(isJednorazovyPop)) + u" AND "_s
                                       + balanceTest(StavPodmienka::Dlh));
}

SqlStatement CSqlReports::NezaplatPoplatky(const QString &isJednorazovyPop)
{
    return P::selectDistinctThenOrdered(nezaplateCols(P::balance()),
                                      nezaplateFrom(isJednorazovyPop, balanceTest(StavPodmienka::Dlh)), P::position());
}

SqlStatement CSqlReports::NezaplatPoplatkyMaster()
{
    return P::selectDistinct(masterCols(), masterFrom(balanceTest(StavPodmienka::Dlh)));
}

SqlStatement CSqlReports::NezaplatPoplatkyDetail()
{
    return detailMiesta(balanceTest(StavPodmienka::Dlh));
}

SqlStatement CSqlReports::stav(const QString &isJednorazovyPop)
{
    return P::selectDistinct(nezaplateCols(u"CAST("_s + P::balance() + u" AS VARCHAR(40))"_s),
                             nezaplateFrom(isJednorazovyPop, balanceTest(StavPodmienka::DlhAleboNula)));
}

SqlStatement CSqlReports::StavMaster(StavPodmienka parPodmienka)
{
    P::Cols cols = masterCols();
    cols << P::Col{u"PredpisVEUR(lh.Vystaveni, lh.Predpis)"_s, u"lhPredpisVEUR"_s};
    return P::selectDistinct(cols, masterFrom(balanceTest(parPodmienka)));
}

SqlStatement CSqlReports::StavDetail(StavPodmienka parPodmienka)
{
    return detailMiesta(balanceTest(parPodmienka));
}

SqlStatement CSqlReports::tlac_VypocetUhradyZaUctovanie(NamesiacRok mode, const QDate &dt, const QString &isJednorazovyPop)
{
    const P::Cols cols =
        P::Cols{{u"zm.Cislo"_s, u"Cislo"_s}, {P::dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s}}
        + P::sameNames(u"lh"_s, {u"PracovnaSadzb"_s, u"PoplatokNaRok"_s, u"Predpis"_s, u"UhradaSKK"_s, u"UhradaEur"_s})
        + P::Cols{{u"nm.MenoPriezvisko"_s, u"MenoPriezvisko"_s}, {u"'0'"_s, u"gr"_s}, {P::dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s}};
    const SqlStatement debt(u"dlh(?, lh.PrenajateOd, lh.PrenajateDo, lh.Vystaveni, lh.PracovnaSadzb, COALESCE(lh.UhradaSKK, 0), "
                            "COALESCE(lh.UhradaEur, 0), ?)"_s,
                            {P::checkedDate(dt, "výpočtu"), isJednorazovyPop});
    SqlStatement rest = openContractPeriods(debt) + u" AND "_s + P::balance() + u" >= 0"_s;
    if (mode != NamesiacRok::NaRok) {
        // Periods that start in the chosen month (of any year).
        rest += SqlStatement(u" AND SUBSTR("_s + P::dateText(u"lh.PrenajateOd"_s) + u", 4, 2) = ?"_s,
                             {u"%1"_s.arg(dt.month(), 2, 10, QLatin1Char('0'))});
    }
    return P::selectGroupedInOrder(cols, rest, {u"OrderByAscii(zm.Cislo)"_s});
}
