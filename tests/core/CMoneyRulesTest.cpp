/*
 * Pins the arithmetic behind a rental fee: which currency a date belongs to, how sums paid in
 * crowns and in euros become one sum, and what balance, debt flag and paid-in-full answer follow.
 * The date picks the currency, the other currency's part is converted and rounded, the two parts
 * are added, and the rounded amount due is taken away. Later tests put that chain on top of year
 * counts, one-off fees and form labels. Expected results are written as plain numbers, so a
 * changed rate or rounding step shows up as a failed value.
 */
#include "CMoneyRules.h"

#include <gtest/gtest.h>

namespace {
// A text that does not fit the format gives an invalid QDate and no error, so a mistyped date
// would quietly test the invalid-date branch instead.
QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}
} // namespace

TEST(CMoneyRules, CurrencyChangesOnTheFirstDayOf2009)
{
    EXPECT_TRUE(CMoneyRules::isSkkPeriod(d("31.12.2008")));
    EXPECT_FALSE(CMoneyRules::isSkkPeriod(d("01.01.2009")));
    // Paid 1000 crowns and 10 euros: a crown period counts 1000 + 301, a euro period 10 + 33.19.
    EXPECT_DOUBLE_EQ(CMoneyRules::zaplatene(d("31.12.2008"), 1000, 10), 1301);
    EXPECT_DOUBLE_EQ(CMoneyRules::zaplatene(d("01.01.2009"), 1000, 10), 43.19);
}

TEST(CMoneyRules, ConversionsOfPaidSums)
{
    const struct {
        // Euros come out to the cent, with the sign kept: 100 / 30.126 = 3.3194 gives 3.32, and
        // -100 gives -3.32.
        double skk, eurOf;
    } toEur[] = {{30.126, 1.0}, {1000, 33.19}, {100, 3.32}, {10, 0.33}, {0, 0}, {-100, -3.32}};
    for (const auto &c : toEur)
        EXPECT_DOUBLE_EQ(CMoneyRules::SkkToEur(c.skk), c.eurOf) << c.skk;
    const struct {
        // Crowns come out whole. 33.19 x 30.126 = 999.88 gives 1000, so 1000 crowns survive the
        // trip to euros and back. The last two rows sit on either side of half a crown: 0.0166
        // gives 0.5001 and rounds to 1, 0.0165 gives 0.4971 and rounds to 0.
        double eur, skkOf;
    } toSkk[] = {{1, 30}, {10, 301}, {9.95, 300}, {9.9, 298}, {33.19, 1000}, {0.0166, 1}, {0.0165, 0}};
    for (const auto &c : toSkk)
        EXPECT_DOUBLE_EQ(CMoneyRules::EurToSkk(c.eur), c.skkOf) << c.eur;
    // A crown amount is divided by the rate, a euro amount is just rounded. Half a cent goes to
    // the even cent here, while the balance test below counts half a cent of due upward (100.005
    // gives -0.01), so one shared rounding rule would break one of the two.
    EXPECT_DOUBLE_EQ(CMoneyRules::predpisVEur(d("01.06.2008"), 301.26), 10.0);
    EXPECT_DOUBLE_EQ(CMoneyRules::predpisVEur(d("01.01.2009"), 12.345), 12.34); // halves to the even cent
}

TEST(CMoneyRules, BalanceAndItsSign)
{
    const struct {
        const char *issued;
        // The balance is paid minus due, in the currency of the issue date: negative is a debt,
        // positive an overpayment. In the third row 10 euros become 301 crowns against 300 due,
        // which leaves 1.
        double skk, eur, due, balance;
    } cases[] = {
        {"15.06.2008", 700, 9.95, 1000, 0},       // crown period, the euro part in whole crowns (299.75 -> 300)
        {"15.06.2008", 700, 9.90, 1000, -2},      // 298.25 -> 298
        {"15.06.2008", 0, 10, 300, 1},
        {"01.03.2009", 100, 162.68, 166, 0},      // euro period, the crown part to the cent (3.32)
        {"01.03.2009", 100, 162.67, 166, -0.01},
        {"02.01.2020", 0, 100, 100.004, 0},       // due taken to the cent first
        {"02.01.2020", 0, 100, 100.005, -0.01},   // half a cent of due counts upward
        {"02.01.2020", 0, 0.1 + 0.2, 0.3, 0},     // binary noise is no debt
        {"02.01.2020", 0, 60, 50, 10},
    };
    for (const auto &c : cases) {
        const double b = CMoneyRules::zostatok(d(c.issued), c.skk, c.eur, c.due);
        EXPECT_DOUBLE_EQ(b, c.balance) << c.issued << " " << c.skk << " " << c.eur << " " << c.due;
        // The debt flag must agree with the sign of the balance, and a balance of exactly zero is
        // no debt.
        EXPECT_EQ(CMoneyRules::IsDlzny(d(c.issued), c.skk, c.eur, c.due), c.balance < 0) << c.issued << " " << c.eur;
    }
    // The due of 0.001 rounds to nothing. EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the
    // sign bit has to be looked at directly.
    EXPECT_FALSE(std::signbit(CMoneyRules::zostatok(d("02.01.2020"), 0, 0, 0.001))); // no negative zero
}

TEST(CMoneyRules, FeeOfAPeriod)
{
    // The last day belongs to the period, so ending on the day before the anniversary makes
    // exactly ten years. One month past the tenth anniversary already counts as an eleventh year.
    EXPECT_EQ(CMoneyRules::pocetRokov(d("01.01.2010"), d("31.12.2019")), 10);
    EXPECT_EQ(CMoneyRules::pocetRokov(d("01.05.2010"), d("30.04.2020")), 10);
    EXPECT_EQ(CMoneyRules::pocetRokov(d("15.03.2010"), d("14.03.2020")), 10);
    EXPECT_EQ(CMoneyRules::pocetRokov(d("01.05.2010"), d("01.06.2020")), 11);
    EXPECT_DOUBLE_EQ(CMoneyRules::ennyitKellKifizetni(12.5, d("01.01.2010"), d("31.12.2019"), false), 125);
    EXPECT_DOUBLE_EQ(CMoneyRules::ennyitKellKifizetni(12.5, d("01.01.2010"), d("31.12.2019"), true), 12.5);
    // The setting is compared exactly: another letter case or a leading space makes the fee a
    // yearly one.
    EXPECT_TRUE(CMoneyRules::isJednorazovyPopl(QStringLiteral("True")));
    for (const char *yearly : {"", "False", "true", "TRUE", " True"})
        EXPECT_FALSE(CMoneyRules::isJednorazovyPopl(QString::fromLatin1(yearly))) << yearly;
}

TEST(CMoneyRules, BalanceAsAtADay)
{
    // Before the start nothing is due; from the start the yearly fee of the whole period.
    EXPECT_DOUBLE_EQ(CMoneyRules::zostatokKuDnu(d("30.04.2010"), d("01.05.2010"), d("30.04.2020"), d("01.05.2010"), 10, 0, 50, false), 50);
    // The start day itself already counts. The period is ten years, so 10 x 10 = 100 is due
    // against 50 paid.
    EXPECT_DOUBLE_EQ(CMoneyRules::zostatokKuDnu(d("01.05.2010"), d("01.05.2010"), d("30.04.2020"), d("01.05.2010"), 10, 0, 50, false), -50);
    // A one-off fee is the rate sum once, however long the period.
    EXPECT_DOUBLE_EQ(CMoneyRules::zostatokKuDnu(d("01.05.2010"), d("01.05.2010"), d("30.04.2020"), d("01.05.2010"), 10, 0, 50, true), 40);
    EXPECT_DOUBLE_EQ(CMoneyRules::zostatokKuDnu(d("30.04.2010"), d("01.05.2010"), d("30.04.2020"), d("01.05.2010"), 10, 0, 0, true), 0);
}

// The whole-period test keeps its own amount due (days / 365) but converts the paid sums as the
// balance does.
TEST(CMoneyRules, PaidForTheWholePeriod)
{
    const struct {
        const char *od, *to, *issued;
        // The rate is per year: 16.6 x 10 years = 166, met exactly by 3.32 + 162.68 and missed by
        // one cent in the row after it. In the last row 3 x 0.1 is slightly more than 0.3 in
        // binary, so a bare comparison would refuse a full payment.
        double rate, skk, eur;
        bool paid;
    } cases[] = {
        {"01.01.2008", "31.12.2017", "15.06.2008", 100, 700, 9.95, true},  // 3652 days -> 10 years; 700 + 300
        {"01.01.2008", "31.12.2017", "15.06.2008", 100, 700, 9.90, false}, // 700 + 298
        {"01.03.2009", "28.02.2019", "01.03.2009", 16.6, 100, 162.68, true},
        {"01.03.2009", "28.02.2019", "01.03.2009", 16.6, 100, 162.67, false},
        {"01.01.2010", "02.07.2011", "01.01.2010", 10, 0, 10, true},       // 547 days -> 1 year
        {"01.01.2010", "01.01.2013", "01.01.2010", 0.1, 0, 0.3, true},     // 3 x 0.1 against 0.3
    };
    for (const auto &c : cases)
        EXPECT_EQ(CMoneyRules::vyplatilCeluDobu(d(c.od), d(c.to), d(c.issued), c.rate, c.skk, c.eur), c.paid)
            << c.od << " " << c.to << " " << c.eur;
    // Half a year more does not add a year here, and a single day gives none, unlike pocetRokov,
    // which counts a year once it has begun.
    EXPECT_DOUBLE_EQ(CMoneyRules::rokyCelejDoby(d("01.01.2010"), d("01.07.2011")), 1);  // 546 / 365 = 1.496
    EXPECT_DOUBLE_EQ(CMoneyRules::rokyCelejDoby(d("01.01.2010"), d("02.01.2010")), 0);
}

TEST(CMoneyRules, ConstantsAsSqlText)
{
    // In PostgreSQL a bare 30.126 is numeric. The cast makes the database calculate in the same
    // binary type as a C++ double.
    EXPECT_EQ(CMoneyRules::kurzSqlLiteral(), QStringLiteral("30.126::double precision"));
    EXPECT_EQ(CMoneyRules::datumPrechoduSqlLiteral(), QStringLiteral("DATE '2009-01-01'"));
}

TEST(CMoneyRules, FillingAPeriod)
{
    EXPECT_EQ(CMoneyRules::prenajateDo(d("01.01.2010"), QStringLiteral("3")), d("31.12.2012"));
    // One year after 29 February falls on 28.02.2013, and the period ends a day earlier.
    EXPECT_EQ(CMoneyRules::prenajateDo(d("29.02.2012"), QStringLiteral("1")), d("27.02.2013"));
    EXPECT_FALSE(CMoneyRules::prenajateDo(QDate(), QStringLiteral("1")).isValid());
    EXPECT_EQ(CMoneyRules::splatnost(d("15.03.2016"), QStringLiteral("30")), d("14.04.2016"));
    // Text that is not a number adds no days, so the due date stays the issue date.
    EXPECT_EQ(CMoneyRules::splatnost(d("15.03.2016"), QStringLiteral("abc")), d("15.03.2016"));
    EXPECT_DOUBLE_EQ(CMoneyRules::predpis(12.5, QStringLiteral("10"), false), 125);
    EXPECT_DOUBLE_EQ(CMoneyRules::predpis(12.5, QStringLiteral("10"), true), 12.5);
    // The years must be a whole number; "1.5" is not cut to 1 but gives a fee of 0.
    EXPECT_DOUBLE_EQ(CMoneyRules::predpis(12.5, QStringLiteral("1.5"), false), 0);
    EXPECT_DOUBLE_EQ(CMoneyRules::sadzbaPodlaMeny(d("31.12.2008"), 500, 16.6), 500);
    EXPECT_DOUBLE_EQ(CMoneyRules::sadzbaPodlaMeny(d("01.01.2009"), 500, 16.6), 16.6);
    // An invalid date belongs to neither currency, so neither rate is taken.
    EXPECT_DOUBLE_EQ(CMoneyRules::sadzbaPodlaMeny(QDate(), 500, 16.6), 0);
    EXPECT_EQ(CMoneyRules::sadzbaLabel(d("31.12.2008"), false), QStringLiteral("Ročná sadzba[SKK]:"));
    EXPECT_EQ(CMoneyRules::sadzbaLabel(d("01.01.2009"), true), QStringLiteral("Jednoraz. poplatok [EUR]:"));
    EXPECT_EQ(CMoneyRules::predpisLabel(d("01.01.2009")), QStringLiteral("Predpis[EUR]:"));
}

// With the one-off setting, paying the single amount pays the whole period.
TEST(CMoneyRules, OneOffFeePaidCountsAsPaidInFull)
{
    EXPECT_TRUE(CMoneyRules::vyplatilCeluDobu(d("01.05.2010"), d("30.04.2020"), d("01.05.2010"), 50, 0, 50, true));
    EXPECT_FALSE(CMoneyRules::vyplatilCeluDobu(d("01.05.2010"), d("30.04.2020"), d("01.05.2010"), 50, 0, 49.99, true));
    // With the yearly setting the same 50 is measured against 50 x 10 = 500. The table above
    // leaves the last argument out and gets this yearly reading.
    EXPECT_FALSE(CMoneyRules::vyplatilCeluDobu(d("01.05.2010"), d("30.04.2020"), d("01.05.2010"), 50, 0, 50, false));
}
