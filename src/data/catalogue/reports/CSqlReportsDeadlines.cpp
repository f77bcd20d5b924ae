// Lease deadlines: notices of ended periods, reminders of ending ones, leases ending within a range.
#include "CKolvaryException.h"
#include "CSqlReportParts.h"
#include "CSqlReports.h"

using namespace Qt::StringLiterals;
using P = CSqlReportParts;

namespace {

// Notices and reminders of the current period of open contracts.
P::Cols noticeCols()
{
    P::Cols cols = {{u"zm.ID"_s, u"ID"_s}, {u"cn.Nazov"_s, u"Nazov"_s}};
    cols += P::tenantIdentityCols();
    // The notice template reads the address in its own order, the house number twice.
    cols += P::Cols{{u"nm.Ulica"_s, u"Ulica"_s},
                    {u"nm.SupisneCislo"_s, u"SupisneCislo"_s},
                    {u"nm.OrientacCislo"_s, u"OrientacCislo"_s},
                    {u"nm.OrientacCislo"_s, u"OrientacCislo"_s},
                    {u"nm.PSC"_s, u"PSC"_s},
                    {u"nm.Obec"_s, u"Obec"_s}};
    cols += P::contractCols();
    cols += P::Cols{{u"th.Popis"_s, u"Popis"_s},
                    {P::dateText(u"lh.PrenajateOd"_s), u"PrenajateOd"_s},
                    {P::dateText(u"lh.PrenajateDo"_s), u"PrenajateDo"_s}};
    return cols;
}

// A notice line is one contract's places of one cemetery name and one grave type: the contract
// determines its tenant and current period, so these keys determine every notice column.
const QStringList &noticeKeys()
{
    static const QStringList keys = {u"zm.ID"_s, u"nm.ID"_s, u"lh.ID"_s, u"cn.Nazov"_s, u"th.Popis"_s};
    return keys;
}

// The places of open contracts with their current period, whose end passes the test. SQLite starts
// from the periods when the test keeps a few of them (read through the index on their end), and from
// the contracts when it keeps most: walking most of that index and reading each period by its key
// costs more than reading the contracts in turn.
// The current period is the contract's LehotaID and names the contract back. The test that does not
// lead from the first table to the second is wrapped, so that PostgreSQL's planner does not count the
// two as independent conditions: it would expect one row where there are thousands and plan for one.
SqlStatement currentPeriodWhere(const SqlStatement &endTest, bool fewPeriods)
{
    const QStringList firstTwo = fewPeriods ? QStringList{u"Lehota lh"_s, u"Zmluva zm"_s} : QStringList{u"Zmluva zm"_s, u"Lehota lh"_s};
    const QString toPeriod = u"zm.LehotaID = lh.ID"_s;
    const QString toContract = u"zm.ID = lh.ZmluvaID"_s;
    const QString lead = fewPeriods ? toContract : toPeriod;
    const QString check = u"COALESCE("_s + (fewPeriods ? toPeriod : toContract) + u", FALSE)"_s;
    return P::from(firstTwo + QStringList{u"HroboveMiesta hm"_s, u"Cintorin cn"_s, u"TypHrobov th"_s, u"Najomnik nm"_s})
           + u" WHERE zm.ID = hm.ZmluvaID AND "_s + lead + u" AND "_s + check
           + u" AND nm.ID = zm.NajomnikID AND cn.Cislo = hm.CintorinCislo AND th.Typ = hm.HrobTyp AND zm.ZmlDo IS NULL AND "_s
           + endTest;
}

} // namespace

CSqlReports::LeaseDeadlines CSqlReports::leaseDeadlines(const QDateTime &clock, int leadMonths)
{
    if (!clock.isValid())
        throw CKolvaryException(u"Neplatný čas programu"_s, u"CSQLCommand"_s);
    // PrenajateDo carries midnight: it is "before" a moment of its own day unless that moment is midnight.
    const bool pastMidnight = clock.time() > QTime(0, 0);
    const QDate today = clock.date();
    const QDate leadDay = today.addMonths(leadMonths);
    return {pastMidnight ? today : today.addDays(-1), pastMidnight ? leadDay : leadDay.addDays(-1)};
}

SqlStatement CSqlReports::getAllOznamenieSkoncPlat(const QDateTime &clock)
{
    const LeaseDeadlines d = leaseDeadlines(clock, 0);
    return P::selectDistinctOrderedBy(noticeCols(),
                                      currentPeriodWhere(SqlStatement(u"lh.PrenajateDo <= ?"_s, {date(d.lastEnded)}), false),
                                      noticeKeys(), P::position());
}

SqlStatement CSqlReports::getAllUpozornenieUplynutieLehoty(int LehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia,
                                                           const QDateTime &clock)
{
    const LeaseDeadlines d = leaseDeadlines(clock, LehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia);
    return P::selectDistinctOrderedBy(
        noticeCols(),
        currentPeriodWhere(SqlStatement(u"lh.PrenajateDo > ? AND lh.PrenajateDo <= ?"_s, {date(d.lastEnded), date(d.lastEnding)}),
                           true),
        noticeKeys(), P::position());
}

SqlStatement CSqlReports::KoniecPlatnostouPrenajmu(const DateRange &range)
{
    P::Cols cols = P::Cols{{u"cn.Nazov"_s, u"Nazov"_s}} + P::contractCols() + P::placeCols();
    cols << P::Col{u"th.Popis"_s, u"Popis"_s};
    cols += P::tenantIdentityCols() + P::tenantAddressCols(false);
    const SqlStatement within(u"lh.PrenajateDo >= ? AND lh.PrenajateDo <= ?"_s,
                              {P::checkedDate(range.Datefrom, "od"), P::checkedDate(range.DateTo, "do")});
    // Places of one position follow their periods and then their own IDs, whichever way the periods
    // are found.
    return P::select(cols, currentPeriodWhere(within, true) + P::positionOrder() + u", lh.ID, hm.ID"_s);
}
