#include "CMoneyRules.h"
#include "CService.h"
#include "CSqlReports.h"
#include "OrganisationDbTest.h"

#include <set>

using namespace Qt::StringLiterals;

namespace {

// One lease period, its payments and what every reader of it must say: the contract list's debtor
// test, the database's balance, the debtor reports and the accounting computation on both engines, and
// the whole-period test that decides whether a next period may be added.
struct Case {
    const char *what;
    QDate issued, od, to;
    double rate; // the period's rate sum
    double skk, eur;
    const char *oneOff; // the one-off-fee setting as stored
    double balance;
    bool paidWholePeriod;
};

const Case kCases[] = {
    {"crown period, euro part in whole crowns covers it", {2008, 6, 15}, {2008, 1, 1}, {2017, 12, 31}, 100, 700, 9.95, "", 0, true},
    {"crown period, euro part short by two crowns", {2008, 6, 15}, {2008, 1, 1}, {2017, 12, 31}, 100, 700, 9.90, "", -2, false},
    {"crown period paid in euros only", {2008, 12, 31}, {2008, 1, 1}, {2017, 12, 31}, 100, 0, 33.2, "", 0, true},
    {"euro period, crown part to the cent covers it", {2009, 3, 1}, {2009, 3, 1}, {2019, 2, 28}, 16.6, 100, 162.68, "", 0, true},
    {"euro period, crown part a cent short", {2009, 3, 1}, {2009, 3, 1}, {2019, 2, 28}, 16.6, 100, 162.67, "", -0.01, false},
    {"one-off fee paid", {2010, 5, 1}, {2010, 5, 1}, {2020, 4, 30}, 50, 0, 50, "True", 0, true},
    {"one-off fee paid in full, a single rate", {2015, 6, 1}, {2015, 6, 1}, {2025, 5, 31}, 12.5, 0, 12.5, "True", 0, true},
    {"one-off fee short by a cent", {2015, 6, 1}, {2015, 6, 1}, {2025, 5, 31}, 12.5, 0, 12.49, "True", -0.01, false},
    {"the same without the one-off setting", {2010, 5, 1}, {2010, 5, 1}, {2020, 4, 30}, 50, 0, 50, "", -450, false},
    // The balance takes the due amount to the cent; the whole-period test compares it unrounded.
    {"due with a fraction of a cent", {2020, 1, 2}, {2020, 1, 1}, {2029, 12, 31}, 10.0004, 0, 100, "", 0, false},
    {"overpaid", {2020, 1, 2}, {2020, 1, 1}, {2029, 12, 31}, 10, 0, 110, "", 10, true},
};

} // namespace

class MoneyRulesAgreement : public OrganisationDbTest {
protected:
    // One open contract per case, the case's period as its current one; contract and period share the
    // case's number.
    void addCase(int id, const Case &c)
    {
        const double due = CMoneyRules::ennyitKellKifizetni(c.rate, c.od, c.to, CMoneyRules::isJednorazovyPopl(QString::fromLatin1(c.oneOff)));
        run(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (?, ?)"_s, {id, u"Nájomca %1"_s.arg(id)});
        run(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (?, ?, ?, ?, ?)"_s,
            {id, u"%1/2000"_s.arg(id), id, id, c.od});
        run(u"INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, Predpis, UhradaSKK, UhradaEur, "
            "ZmluvaID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {id, c.od, c.to, c.issued, c.rate, due, c.skk, c.eur, id});
    }
    std::set<qint64> listed(const SqlStatement &st, const QString &column)
    {
        std::set<qint64> out;
        for (qint64 v : ids(st, column))
            out.insert(v);
        return out;
    }
};

TEST_P(MoneyRulesAgreement, ListDatabaseAndReportsGiveOneAnswer)
{
    for (const char *setting : {"", "True"}) {
        SCOPED_TRACE(setting);
        run(u"DELETE FROM Lehota"_s);
        run(u"DELETE FROM Zmluva"_s);
        run(u"DELETE FROM Najomnik"_s);
        int id = 0;
        std::set<qint64> debtors, paidUp;
        for (const Case &c : kCases) {
            ++id;
            if (QLatin1String(c.oneOff) != QLatin1String(setting))
                continue;
            SCOPED_TRACE(c.what);
            addCase(id, c);
            const bool oneOff = CMoneyRules::isJednorazovyPopl(QString::fromLatin1(c.oneOff));
            const double due = CService::ennyitKellKifizetni(c.rate, c.issued, c.od, c.to, oneOff);
            // The contract list.
            EXPECT_EQ(CService::IsDlzny(c.od, c.to, c.issued, c.rate, c.skk, c.eur, due), c.balance < 0);
            EXPECT_DOUBLE_EQ(CMoneyRules::zostatok(c.issued, c.skk, c.eur, due), c.balance);
            EXPECT_EQ(CService::vyplatilCeluDobu(c.od, c.to, c.issued, c.rate, c.skk, c.eur, oneOff), c.paidWholePeriod);
            // The database function over the stored columns, against the fee rule and the stored due.
            const QSqlRecord r = record(
                u"SELECT dlh2(Vystaveni, UhradaSKK, UhradaEur, kifizetendo(PrenajateDo, PrenajateOd, ?, Vystaveni, "
                "PracovnaSadzb)) AS rule, dlh2(Vystaveni, UhradaSKK, UhradaEur, Predpis) AS stored FROM Lehota WHERE ID = ?"_s,
                {QString::fromLatin1(setting), id});
            EXPECT_EQ(r.value(u"rule"_s).toDouble(), c.balance);
            EXPECT_EQ(r.value(u"stored"_s).toDouble(), c.balance);
            // The balance as at a day: the whole fee from the period's first day on, nothing before it.
            const QSqlRecord at = record(
                u"SELECT dlh(?, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, UhradaSKK, UhradaEur, ?) AS started, "
                "dlh(?, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, UhradaSKK, UhradaEur, ?) AS before "
                "FROM Lehota WHERE ID = ?"_s,
                {c.od, QString::fromLatin1(setting), c.od.addDays(-1), QString::fromLatin1(setting), id});
            EXPECT_EQ(at.value(u"started"_s).toDouble(), c.balance);
            EXPECT_EQ(at.value(u"before"_s).toDouble(), CMoneyRules::zostatok(c.issued, c.skk, c.eur, 0));
            if (c.balance < 0)
                debtors.insert(id);
            else
                paidUp.insert(id);
        }
        // The debtor reports: by the fee rule with the setting, and by the stored amount due.
        EXPECT_EQ(listed(CSqlReports::getDlznik(QString::fromLatin1(setting)), u"zmlID"_s), debtors);
        EXPECT_EQ(listed(CSqlReports::NezaplatPoplatkyMaster(), u"zmlID"_s), debtors);
        // The accounting computation keeps the periods paid up as at a day after every period began.
        std::set<QString> paidUpNumbers;
        for (qint64 v : paidUp)
            paidUpNumbers.insert(u"%1/2000"_s.arg(v));
        std::set<QString> accounted;
        for (const QVariant &v : column(CSqlReports::tlac_VypocetUhradyZaUctovanie(CSqlReports::NamesiacRok::NaRok,
                                                                                  QDate(2024, 12, 31),
                                                                                  QString::fromLatin1(setting)),
                                        u"Cislo"_s))
            accounted.insert(v.toString());
        EXPECT_EQ(accounted, paidUpNumbers);
    }
}

namespace {

// An amount due with half a cent, and the cents it counts for: halves go up, by adding half a cent and
// cutting off, on the double the amount is (so an amount whose double lies below its half goes down),
// and a negative amount's half goes up too, towards zero.
struct HalfCent {
    double due;
    double cents;
};

const HalfCent kHalfCents[] = {
    {0.005, 0.01},    {0.015, 0.02},        {0.025, 0.03},     {0.045, 0.05},   {1.125, 1.13},
    {2.675, 2.68},    {100.005, 100.01},    {1234.565, 1234.57},
    {1.005, 1.00}, // 1.00499999999999989...: below its half
    {-0.005, 0},      {-0.015, -0.01},      {-0.035, -0.03},   {-2.675, -2.67}, {-100.005, -100.00},
};

} // namespace

// An amount due with half a cent counts for the cent above it, in the program's balance and debtor test,
// the database's balance function and both debtor reports alike: a period paid to that cent is paid up,
// one paid a cent less is in debt.
TEST_P(MoneyRulesAgreement, HalfACentOfDueCountsForTheCentAbove)
{
    const QDate od(2020, 1, 1), to(2029, 12, 31), issued(2020, 1, 2);
    std::set<qint64> debtors;
    int id = 0;
    for (const HalfCent &c : kHalfCents) {
        SCOPED_TRACE(QString::number(c.due, 'g', 17).toStdString());
        EXPECT_EQ(CMoneyRules::dueToCents(c.due), c.cents);
        for (const double paid : {c.cents, c.cents - 0.01}) {
            const bool inDebt = paid < c.cents;
            SCOPED_TRACE(inDebt ? "paid a cent less" : "paid to the cent");
            const double balance = inDebt ? -0.01 : 0.0;
            EXPECT_EQ(CMoneyRules::zostatok(issued, 0, paid, c.due), balance);
            EXPECT_EQ(CService::IsDlzny(od, to, issued, c.due, 0, paid, c.due), inDebt);
            // A current period whose one-off fee is the amount, stored as its amount due.
            ++id;
            run(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (?, ?)"_s, {id, u"Nájomca %1"_s.arg(id)});
            run(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (?, ?, ?, ?, ?)"_s, {id, u"%1/2000"_s.arg(id), id, id, od});
            run(u"INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, Predpis, UhradaSKK, UhradaEur, "
                "ZmluvaID) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)"_s,
                {id, od, to, issued, c.due, c.due, paid, id});
            EXPECT_EQ(scalar(u"SELECT dlh2(Vystaveni, UhradaSKK, UhradaEur, Predpis) FROM Lehota WHERE ID = ?"_s, {id}).toDouble(), balance);
            if (inDebt)
                debtors.insert(id);
        }
    }
    EXPECT_EQ(listed(CSqlReports::getDlznik(u"True"_s), u"zmlID"_s), debtors);
    EXPECT_EQ(listed(CSqlReports::NezaplatPoplatkyMaster(), u"zmlID"_s), debtors);
}

KOLVARY_BOTH_ENGINES(MoneyRulesAgreement);
