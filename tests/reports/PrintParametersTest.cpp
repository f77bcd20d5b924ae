/*
 * Checks the value lists that fill the printed letters and the flags that decide which print items
 * a contract offers. SetUp() adds an organisation, a company tenant, two contracts on either side
 * of the change from crowns to euros and a termination to the data of the base fixture. The tests
 * ask for a block by contract ID and compare it by position, because the blocks are plain string
 * lists without names. The address rule needs no database and is tested apart from the fixture.
 */
#include "CKolvaryException.h"
#include "CTlacoveParametre.h"
#include "ReportOrganisation.h"

using namespace Qt::StringLiterals;
using P = CTlacoveParametre;

class PrintParameters : public ReportOrganisation {
protected:
    void SetUp() override
    {
        ReportOrganisation::SetUp();
        // A skip or fatal failure in the base SetUp() returns from that function alone, so it is
        // checked again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        insert("tbOrganizacia", {{"ID", 1}, {"MenoPriezviskoStaros", u"Mgr. Peter Starosta"_s}, {"Obec", "Kolvary"},
                                 {"Ulica", u"Námestie"_s}, {"SupisneCislo", 1}, {"OrientacCislo", 7}, {"PSC", "90001"},
                                 {"ICO", "00312345"}, {"DIC", "2021234567"}});
        insert("Najomnik", {{"ID", 3}, {"MenoPriezvisko", u"Firma s.r.o."_s}, {"ICO", "12345678"},
                            {"DIC_ICDPH", "2020123456"}, {"Ulica", "Dlhá"}, {"SupisneCislo", 5}, {"PSC", "94901"},
                            {"Obec", "Nitra"}, {"DatumNarod", QDate(1950, 1, 2)}});
        // A contract of 31.12.2008 with a crown period paid partly in euros, and one of 01.01.2009.
        contract(7, "7/2008", 3, 17, QDate(2008, 12, 31));
        period(17, 7, QDate(2008, 12, 31), QDate(2018, 12, 30), QDate(2008, 12, 31), 301.26, 3012.6, 0);
        // Sets both paid amounts on one period, 1000 crowns and 10 euros, which the arrears test
        // needs for its mixed sum.
        SqlStatement(u"UPDATE Lehota SET UhradaSKK = ?, UhradaEur = ? WHERE ID = 17"_s, {1000, 10}).exec(db);
        contract(8, "8/2009", 3, 18, QDate(2009, 1, 1));
        // Due 100 and paid 87.5, which leaves the 12.50 expected as arrears.
        period(18, 8, QDate(2009, 1, 1), QDate(2018, 12, 31), QDate(2009, 1, 1), 10, 100, 87.5);
        place(6, "D", "1", 1, "J", 7);
        place(7, "D", "1", 2, "J", 8);
        // Gives contract 3 its termination; both the termination block and the menu flag for it
        // rest on this row.
        insert("Vypoved", {{"ID", 1}, {"ZmlID", 3}, {"Dovod", "Neplatenie"}, {"DovodInt", -1}});
    }
};

TEST(PrintParameterRules, AddressWithAndWithoutOrientationNumber)
{
    EXPECT_EQ(P::adresa(u"Hlavná"_s, u"12"_s, {}, u"91701"_s, u"Trnava"_s), u"Hlavná č. 12, 91701 Trnava"_s);
    // The orientation number adds " / 3a"; when it is null, as in the line above, the slash goes
    // too.
    EXPECT_EQ(P::adresa(u"Hlavná"_s, u"12"_s, u"3a"_s, u"91701"_s, u"Trnava"_s), u"Hlavná č. 12 / 3a, 91701 Trnava"_s);
}

TEST_P(PrintParameters, ContractBlock)
{
    const QStringList p = P::zmluvaBlok(db, 1);
    ASSERT_EQ(p.size(), 20);
    // Positions matter here, as a value in the wrong slot would print in the wrong place. The {}
    // entries are null strings, which Qt treats as equal to empty ones.
    const QStringList expected = {u"1/2010"_s, u"1"_s, u"Kolvary"_s, u"Kolvary"_s, u"00312345"_s, u"2021234567"_s,
                                  u"Námestie č. 1 / 7, 90001 Kolvary"_s, u"Mgr. Peter Starosta"_s, u"Ján Novák"_s, {}, {},
                                  u"Hlavná č. 12, 91701 Trnava"_s, u"100 Eur"_s, u"10"_s, u"01.05.2010"_s, u"30.04.2020"_s,
                                  u"01.05.2010"_s, {}, {}, {}};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(p[i], expected[i]) << i;
    // The currency label follows the contract's start: crowns " SK" as the letters print them.
    EXPECT_EQ(P::zmluvaBlok(db, 7)[12], u"3012.6 SK"_s);
    EXPECT_EQ(P::zmluvaBlok(db, 8)[12], u"100 Eur"_s);
    // The company tenant fills slots that stay empty for Ján Novák: its ICO at 9 and the birth
    // date at 17.
    EXPECT_EQ(P::zmluvaBlok(db, 8)[9], u"12345678"_s);
    EXPECT_EQ(P::zmluvaBlok(db, 8)[17], u"02.01.1950"_s);
    // A contract with an unreadable start prints nothing.
    SqlStatement(u"UPDATE Zmluva SET ZmlOd = NULL WHERE ID = 8"_s).exec(db);
    // The same contract was read without trouble just above, so the missing start date alone
    // causes the exception. An unknown ID must throw as well.
    EXPECT_THROW(P::zmluvaBlok(db, 8), CKolvaryException);
    EXPECT_THROW(P::zmluvaBlok(db, 99), CKolvaryException);
}

TEST_P(PrintParameters, TerminationBlock)
{
    const QStringList p = P::vypovedBlok(db, 3);
    ASSERT_EQ(p.size(), 20);
    EXPECT_EQ(p[0], u"3/2012"_s);
    EXPECT_EQ(p[1], u"Kolvary"_s);
    EXPECT_EQ(p[4], u"Námestie č. 1 / 7, 90001 Kolvary"_s);
    // Slots 5 to 11 stay empty for contract 3, but they must exist so that the dates, reason and
    // names after them keep their positions.
    for (int i = 5; i <= 11; ++i)
        EXPECT_TRUE(p[i].isEmpty()) << i;
    EXPECT_EQ(p[12], u"01.01.2012"_s);
    EXPECT_EQ(p[13], u"01.01.2020"_s);
    EXPECT_EQ(p[14], u"Neplatenie"_s);
    EXPECT_EQ(p[15], u"Mgr. Peter Starosta"_s);
    EXPECT_EQ(p[16], u"Eva Malá"_s);
}

TEST_P(PrintParameters, ArrearsInThePeriodsCurrency)
{
    // Euro period: due 100, paid 40.
    QStringList p = P::nedoplatokBlok(db, 1);
    EXPECT_EQ(p[0], u"1/2010"_s);
    EXPECT_EQ(p[1], u"Kolvary"_s);
    EXPECT_EQ(p[3], u"Námestie č. 1 / 7, 90001 Kolvary"_s);
    EXPECT_EQ(p[4], u"60.00"_s);
    EXPECT_EQ(p[6], u"Eur"_s);
    // Crown period: due 3012.60 Sk, paid 1000 Sk and 10 EUR (301 whole crowns): 1711.60 Sk in arrears.
    p = P::nedoplatokBlok(db, 7);
    // 10 EUR times 30.126 is 301.26, taken as 301: 3012.60 - 1000 - 301 = 1711.60. Without the
    // rounding the result would be 1711.34.
    EXPECT_EQ(p[4], u"1711.60"_s);
    EXPECT_EQ(p[6], u"Sk"_s);
    EXPECT_EQ(P::nedoplatokBlok(db, 8)[4], u"12.50"_s);
}

TEST_P(PrintParameters, ContractMenuItems)
{
    const QDateTime now(QDate(2024, 6, 15), QTime(10, 0));
    const auto open = P::menuZmluvy(db, 1, true, now);
    EXPECT_FALSE(open.vypoved);
    EXPECT_TRUE(open.soZosnulym);
    EXPECT_TRUE(open.oznamenie); // ended 30.04.2020
    EXPECT_FALSE(open.upozornenie);
    EXPECT_TRUE(open.nedoplatok);
    const auto ended = P::menuZmluvy(db, 3, true, now);
    EXPECT_TRUE(ended.vypoved);
    EXPECT_FALSE(ended.soZosnulym);
    // Contract 2 is asked about on 01.10.2034, three months before its end; in 2024 the end would
    // be too far off for the warning. Its 250.00 is fully paid, so no arrears item is offered.
    const auto paid = P::menuZmluvy(db, 2, true, QDateTime(QDate(2034, 10, 1), QTime(10, 0)));
    EXPECT_TRUE(paid.soZosnulym);
    EXPECT_FALSE(paid.oznamenie);
    EXPECT_TRUE(paid.upozornenie); // ends 31.12.2034, within 4 months
    EXPECT_FALSE(paid.nedoplatok);
    // Without the notices setting neither notice is offered.
    const auto off = P::menuZmluvy(db, 1, false, now);
    EXPECT_FALSE(off.oznamenie || off.upozornenie);
    EXPECT_EQ(P::lehotyZmluvy(db, 1).rowCount(), 1);
}

// Applies to the TEST_P tests of the fixture; the address test is a plain TEST and runs once.
KOLVARY_BOTH_ENGINES(PrintParameters);
