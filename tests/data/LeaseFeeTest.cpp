#include "CControlFields.h"
#include "CKolvaryException.h"
#include "CLeaseFee.h"
#include "CMoneyRules.h"
#include "CSqlCodeLists.h"
#include "OrganisationDbTest.h"

using namespace Qt::StringLiterals;

namespace {

// Settings TleciaDoba 10, LehotaSplatnost 30, JednoRazPopl empty. Type A: 01.01.2000 SKK 500 / EUR 16.597
// and 01.07.2008 SKK 600 / EUR 19.92; type B one rate 01.01.2010 EUR 15.00.
struct FeeCase {
    const char *what;
    QStringList places;
    QDate od, issued;
    const char *length;
    bool oneOff;
    const char *currency;
    double rate, due;
    QDate end, dueDate;
};

const FeeCase kFees[] = {
    {"crown period from the rate valid on the start", {"A"}, {2008, 1, 1}, {2008, 6, 15}, "10", false, "SKK", 500, 5000,
     {2017, 12, 31}, {2008, 7, 15}},
    {"euro period; B's only rate is later than the start, so its oldest", {"A", "B"}, {2008, 7, 1}, {2009, 1, 10}, "10",
     false, "EUR", 34.92, 349.2, {2018, 6, 30}, {2009, 2, 9}},
    {"a day before A's second rate", {"A"}, {2008, 6, 30}, {2009, 1, 10}, "10", false, "EUR", 16.597, 165.97,
     {2018, 6, 29}, {2009, 2, 9}},
    {"leap day start, one year", {"A"}, {2012, 2, 29}, {2012, 3, 1}, "1", false, "EUR", 19.92, 19.92, {2013, 2, 27},
     {2012, 3, 31}},
    {"one-off fee", {"A", "A", "A"}, {2010, 1, 1}, {2010, 1, 1}, "10", true, "EUR", 59.76, 59.76, {2019, 12, 31},
     {2010, 1, 31}},
    {"length that is no whole number", {"A"}, {2010, 1, 1}, {2010, 1, 1}, "x", false, "EUR", 19.92, 0, {2009, 12, 31},
     {2010, 1, 31}},
};

} // namespace

class LeaseFee : public OrganisationDbTest {
protected:
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(CSqlCodeLists::getInsertIntoTypHrobovSadzby({u"A"_s, {2000, 1, 1}, Eur(u"16.597"_s), Skk(u"500"_s)}));
        run(CSqlCodeLists::getInsertIntoTypHrobovSadzby({u"A"_s, {2008, 7, 1}, Eur(u"19.92"_s), Skk(u"600"_s)}));
        run(CSqlCodeLists::getInsertIntoTypHrobovSadzby({u"B"_s, {2010, 1, 1}, Eur(u"15.00"_s), Skk()}));
    }
};

// The fee of a period as the period editor fills it, and the database's own fee and balance of the
// period so filled.
TEST_P(LeaseFee, FillsAPeriodFromTheRatesOfItsPlaces)
{
    for (const FeeCase &c : kFees) {
        SCOPED_TRACE(c.what);
        const double rate = CLeaseFee::pracovnaSadzba(db, c.places, c.od, c.issued);
        EXPECT_NEAR(rate, c.rate, 1e-9);
        EXPECT_EQ(CMoneyRules::menaText(c.issued), QLatin1String(c.currency));
        const double due = CMoneyRules::predpis(rate, QString::fromLatin1(c.length), c.oneOff);
        EXPECT_NEAR(due, c.due, 1e-9);
        const QDate end = CMoneyRules::prenajateDo(c.od, QString::fromLatin1(c.length));
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(CMoneyRules::splatnost(c.issued, u"30"_s), c.dueDate);
        if (CMoneyRules::celeCislo(QString::fromLatin1(c.length)) == 0)
            continue; // the database reckons years from the dates, which a length of 0 does not give
        // The database function reckons the same amount from the dates the rule derived.
        const QString flag = c.oneOff ? u"True"_s : QString();
        const QVariant fee = scalar(u"SELECT kifizetendo(?, ?, ?, ?, ?)"_s, {end, c.od, flag, c.issued, rate});
        EXPECT_NEAR(fee.toDouble(), due, 1e-9);
        // Paid exactly the due amount in the period's currency: settled for the list, the database and
        // the whole-period test alike.
        const bool skk = CMoneyRules::isSkkPeriod(c.issued);
        const double paidSkk = skk ? due : 0, paidEur = skk ? 0 : due;
        EXPECT_EQ(scalar(u"SELECT dlh2(?, ?, ?, kifizetendo(?, ?, ?, ?, ?))"_s,
                         {c.issued, paidSkk, paidEur, end, c.od, flag, c.issued, rate})
                      .toDouble(),
                  0.0);
        EXPECT_FALSE(CMoneyRules::IsDlzny(c.issued, paidSkk, paidEur, due));
        EXPECT_TRUE(CMoneyRules::vyplatilCeluDobu(c.od, end, c.issued, rate, paidSkk, paidEur, c.oneOff));
    }
}

TEST_P(LeaseFee, ATypeWithoutRatesAndAMissingIssueDateAddNothing)
{
    EXPECT_EQ(CLeaseFee::sadzbaTypu(db, u"C"_s, {2010, 1, 1}, {2010, 1, 1}), 0.0);
    EXPECT_EQ(CLeaseFee::sadzbaTypu(db, u"A"_s, {2010, 1, 1}, {}), 0.0);
    // A crown period of type B, which has no crown rate, adds 0 rather than a converted euro rate.
    EXPECT_EQ(CLeaseFee::sadzbaTypu(db, u"B"_s, {2008, 1, 1}, {2008, 1, 1}), 0.0);
}

// After the contract's places change, only its latest period is recomputed, from the types' own rates.
TEST_P(LeaseFee, ContractEditorRecomputesItsLatestPeriod)
{
    run(u"INSERT INTO TypHrobov (ID, Typ, SadzbaSKK, SadzbaEUR) VALUES (1, 'A', '600', '19.92'), (2, 'B', NULL, '15')"_s);
    CWorkingTable periods = CControlFields::CreateAdsTableLehota(db, u"tmp_TestObdobie"_s);
    CWorkingTable places = CControlFields::CreateAdsTableHroboveMiesta(db, u"tmp_TestMiesta"_s);
    for (const char *typ : {"A", "B", "B"})
        places.appendRow({{u"ZmluvaID"_s, 7}, {u"HrobTyp"_s, QString::fromLatin1(typ)}});
    places.appendRow({{u"ZmluvaID"_s, 8}, {u"HrobTyp"_s, u"A"_s}});
    periods.appendRow({{u"ID"_s, 1}, {u"ZmluvaID"_s, 7}, {u"Vystaveni"_s, QDate(2000, 1, 1)}, {u"PoplatokNaRok"_s, u"10"_s}});
    periods.appendRow({{u"ID"_s, 2}, {u"ZmluvaID"_s, 7}, {u"Vystaveni"_s, QDate(2010, 1, 1)}, {u"PoplatokNaRok"_s, u"5"_s}});

    EXPECT_FALSE(CLeaseFee::prepocitajPoZmeneMiest(db, periods.name(), places.name(), 7, 1, false));
    const auto p = CLeaseFee::prepocitajPoZmeneMiest(db, periods.name(), places.name(), 7, 2, false);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->pracovnaSadzb, 49.92, 1e-9);
    EXPECT_NEAR(p->predpis, 249.6, 1e-9);
    EXPECT_NEAR(scalar(u"SELECT Predpis FROM tmp_TestObdobie WHERE ID = 2"_s).toDouble(), 249.6, 1e-9);
    EXPECT_TRUE(scalar(u"SELECT Predpis FROM tmp_TestObdobie WHERE ID = 1"_s).isNull());
    const auto once = CLeaseFee::prepocitajPoZmeneMiest(db, periods.name(), places.name(), 7, 2, true);
    EXPECT_NEAR(once->predpis, 49.92, 1e-9);

    run(u"UPDATE tmp_TestObdobie SET PoplatokNaRok = 2.5 WHERE ID = 2"_s);
    EXPECT_THROW(CLeaseFee::prepocitajPoZmeneMiest(db, periods.name(), places.name(), 7, 2, false), CKolvaryException);
}

KOLVARY_BOTH_ENGINES(LeaseFee);
