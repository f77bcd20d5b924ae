/*
 * Checks the rules a tenant record meets before it is stored: it is a person or a company but not
 * both, its fields are well formed, and no other tenant has the same identity. Plain tests work on
 * records in memory, while those on the fixture first put rows into Najomnik and compare a record
 * against them. The two helpers supply records that pass, and the tests alter these to bring out a
 * rule. controlField and controllBeforePost write padded numbers back into the record they are
 * given, so its values after a call can differ from those set, and the order of calls matters.
 */
#include "CTenantChecks.h"
#include "LeasesDbTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using F = CTenantChecks::Field;

namespace {

// A valid person: ico and dic stay empty, since a filled ico beside the identity card makes the
// kind check refuse the record. The postcode has four digits on purpose, so that padding can be
// seen.
TenantFields person()
{
    TenantFields t;
    t.menoPriezvisko = u"Ján Novák"_s;
    t.cisloOP = u"EA123456"_s;
    t.rodCislo1 = u"650712"_s;
    t.rodCislo2 = u"1234"_s;
    t.psc = u"1234"_s;
    t.obec = u"Nitra"_s;
    t.supisneCislo = u"12"_s;
    return t;
}

// A valid company: no birth number or identity card. ICO and DIC are shorter than their padded
// forms of eight and ten digits, which the padding and duplicate tests rely on.
TenantFields company()
{
    TenantFields t;
    t.menoPriezvisko = u"Kameň s.r.o."_s;
    t.ico = u"1234"_s;
    t.dic = u"12345"_s;
    t.psc = u"94901"_s;
    t.obec = u"Nitra"_s;
    t.supisneCislo = u"3"_s;
    return t;
}

} // namespace

TEST(TenantChecks, KindRefusesBothAndNeither)
{
    TenantFields both = person();
    both.ico = u"1234"_s;
    const CFieldCheck b = CTenantChecks::controlKind(both);
    EXPECT_FALSE(b.passed);
    EXPECT_EQ(b.message, 16);
    EXPECT_EQ(b.caption, u"'Nájomník' "_s);
    EXPECT_EQ(b.code, u"16"_s);

    TenantFields neither;
    neither.cisloOP = u"   "_s; // blanks alone are no identity card
    const CFieldCheck n = CTenantChecks::controlKind(neither);
    EXPECT_FALSE(n.passed);
    EXPECT_EQ(n.message, 23);

    EXPECT_TRUE(CTenantChecks::controlKind(person()).passed);
    EXPECT_TRUE(CTenantChecks::controlKind(company()).passed);
}

TEST(TenantChecks, CompanyNumbersArePaddedWhenTheyPass)
{
    TenantFields t = company();
    EXPECT_TRUE(CTenantChecks::controlField(F::ICO, t).passed);
    EXPECT_TRUE(CTenantChecks::controlField(F::DIC, t).passed);
    EXPECT_TRUE(CTenantChecks::controlField(F::PSC, t).passed);
    EXPECT_EQ(t.ico, u"00001234"_s);
    EXPECT_EQ(t.dic, u"0000012345"_s);
    EXPECT_EQ(t.psc, u"94901"_s);

    TenantFields p = person();
    EXPECT_TRUE(CTenantChecks::controlField(F::PSC, p).passed);
    EXPECT_EQ(p.psc, u"01234"_s);
}

// Each field check: the field, its value, whether it passes, and the failure's caption.
TEST(TenantChecks, FieldChecksTable)
{
    struct Case {
        F field;
        bool forCompany;
        QString value;
        bool passes;
        QString caption;
    };
    // Each value replaces one field of a record that otherwise passes, so a failure can only come
    // from that field. A caption is compared only when the check fails, so passing rows leave it
    // empty.
    const Case cases[] = {
        {F::RodCislo1, false, u"65071"_s, false, u"Rodné číslo "_s},
        {F::RodCislo1, false, u"65071a"_s, false, u"Rodné číslo "_s},
        {F::RodCislo1, false, u"650712"_s, true, {}},
        {F::RodCislo2, false, u"12"_s, false, u"Rodné číslo "_s},
        {F::RodCislo2, false, u"123"_s, true, {}},
        {F::RodCislo2, false, u"1234"_s, true, {}},
        {F::CisloOP, false, u"  "_s, false, u"Číslo OP "_s},
        {F::MenoPriezvisko, false, u"  "_s, false, u"Meno "_s},
        {F::Obec, false, u" "_s, false, u"Obec "_s},
        {F::PSC, false, u"94a01"_s, false, u"PSC "_s},
        {F::PSC, false, QString(), false, u"PSC "_s},
        {F::SupisneCislo, false, QString(), false, u"Súpisné číslo "_s},
        {F::OrientacCislo, false, QString(), false, u"Súpisné číslo "_s}, // checks the house number
        {F::DIC, true, QString(), false, u"DIČ/IČ DPH "_s},
        {F::ICO, true, u"12a"_s, false, u"ICO "_s},
        {F::ICO, false, QString(), true, {}},     // a person's company check passes
        {F::RodCislo1, true, QString(), true, {}}, // a company's person check passes
    };
    for (const Case &c : cases) {
        // Built anew for each case, because controlField may rewrite the record.
        TenantFields t = c.forCompany ? company() : person();
        switch (c.field) {
        case F::RodCislo1: t.rodCislo1 = c.value; break;
        case F::RodCislo2: t.rodCislo2 = c.value; break;
        case F::CisloOP: t.cisloOP = c.value; break;
        case F::MenoPriezvisko: t.menoPriezvisko = c.value; break;
        case F::Obec: t.obec = c.value; break;
        case F::PSC: t.psc = c.value; break;
        case F::SupisneCislo:
        case F::OrientacCislo: t.supisneCislo = c.value; break;
        case F::DIC: t.dic = c.value; break;
        case F::ICO: t.ico = c.value; break;
        // A field without its own case above would leave the record unaltered, and its row's value
        // would go untested.
        default: break;
        }
        const CFieldCheck r = CTenantChecks::controlField(c.field, t);
        EXPECT_EQ(r.passed, c.passes) << int(c.field) << " " << c.value.toStdString();
        if (!c.passes) {
            EXPECT_EQ(r.caption, c.caption) << int(c.field);
            EXPECT_EQ(r.message, 3);
            EXPECT_EQ(r.code, u"03"_s);
        }
    }
}

TEST(TenantChecks, BirthDateFromTheFirstHalf)
{
    TenantFields t = person();
    // The month part carries 50 more for a woman: 57 - 50 = 7, so this gives the same July date as
    // 650712 below.
    t.rodCislo1 = u"655712"_s;
    EXPECT_EQ(CTenantChecks::birthDateText(t), u"12.07.1965"_s);
    t.rodCislo1 = u"650712"_s;
    EXPECT_EQ(CTenantChecks::birthDateText(t), u"12.07.1965"_s);
    t.rodCislo1 = u"659912"_s; // no month: no date rather than an impossible one
    EXPECT_TRUE(CTenantChecks::birthDateText(t).isEmpty());
}

namespace {
class TenantDuplicates : public LeasesDbTest {
protected:
    // Empty birth number halves and card numbers are stored as NULL, but ico and dic go in as
    // given, so a caller can store either NULL or an empty string there.
    void insert(int id, const QString &r1, const QString &r2, const QString &op, const QVariant &ico, const QVariant &dic)
    {
        exec(u"INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, CisloOP, ICO, DIC_ICDPH, MenoPriezvisko) "
             "VALUES (?, ?, ?, ?, ?, ?, 'X')"_s,
             {id, r1.isEmpty() ? QVariant() : QVariant(r1), r2.isEmpty() ? QVariant() : QVariant(r2),
              op.isEmpty() ? QVariant() : QVariant(op), ico, dic});
    }
};
} // namespace

// The same person or company under another ID is a duplicate; empty identity values never match, so
// two different people (no ICO) or two companies (no birth number) pass; the tenant itself never counts.
TEST_P(TenantDuplicates, MatchesOnlyOnFilledIdentity)
{
    insert(1, u"650712"_s, u"1234"_s, u"EA123456"_s, QVariant(), QVariant());
    insert(2, QString(), QString(), QString(), u"00001234"_s, u"0000012345"_s);
    // Empty strings rather than NULL: a person's empty ICO and DIC must not match this row either.
    insert(3, QString(), QString(), QString(), u""_s, u""_s);

    TenantFields same = person();
    // No row has ID 9, so row 1 counts as another tenant; with ID 1 the record would only be
    // meeting itself.
    EXPECT_TRUE(CTenantChecks::isExsistNajomnik(db, same, 9));
    EXPECT_FALSE(CTenantChecks::isExsistNajomnik(db, same, 1));
    TenantFields other = person();
    // The second half and the card number still equal those of row 1, so neither is enough for a
    // duplicate.
    other.rodCislo1 = u"700101"_s;
    EXPECT_FALSE(CTenantChecks::isExsistNajomnik(db, other, 9));

    TenantFields firm = company();
    EXPECT_FALSE(CTenantChecks::isExsistNajomnik(db, firm, 9)); // not padded yet: 1234 is not 00001234
    // Padding comes before the duplicate search: 1234 becomes 00001234 and then matches row 2. The
    // padded value stays in the record although the save is refused.
    const CTenantChecks::Outcome saved = CTenantChecks::controllBeforePost(firm, db, 9);
    EXPECT_FALSE(saved.check.passed);
    EXPECT_EQ(saved.check.caption, u"Duplicita "_s);
    EXPECT_EQ(saved.check.code, u"???"_s);
    EXPECT_EQ(firm.ico, u"00001234"_s);
    TenantFields firm2 = company();
    // The DIC still pads to that of row 2, so an equal DIC with a different ICO is no duplicate.
    firm2.ico = u"55"_s;
    EXPECT_TRUE(CTenantChecks::controllBeforePost(firm2, db, 9).check.passed);
}

TEST_P(TenantDuplicates, SaveStopsAtTheFirstFailureInOrder)
{
    TenantFields t = person();
    t.ico = u"1"_s;
    CTenantChecks::Outcome r = CTenantChecks::controllBeforePost(t, db, 1);
    EXPECT_EQ(r.check.message, 16);
    t = person();
    // Name and postcode are both empty, and only the name is reported, because it is checked
    // first.
    t.menoPriezvisko.clear();
    t.psc.clear();
    r = CTenantChecks::controllBeforePost(t, db, 1);
    EXPECT_EQ(r.check.caption, u"Meno "_s);
    EXPECT_EQ(r.field, F::MenoPriezvisko);
}

KOLVARY_BOTH_ENGINES(TenantDuplicates);
