/*
 * Exercises the checks on a contract's form values, both as a whole before saving (beforePost) and
 * one field at a time on leaving it (onLeave). The fixture fills v with values that pass; a test
 * then spoils or extends v, runs the checks and compares the outcome. The checks also write to v,
 * padding some numbers with zeros, so v is both input and output, and the table-driven tests
 * restore it from a copy before each case. The database matters too: contract numbers and
 * registered deceased are looked up there.
 */
#include "CContractChecks.h"
#include "CErrorText.h"
#include "LeasesDbTest.h"

using namespace Qt::StringLiterals;

namespace {

// A contract that passes every check: a person renting one place, paying in cash.
class ContractChecks : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before exec() uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Contract 1 is the one in the form, so its stored number must not count as a duplicate.
        // Contract 2 supplies a number that is already taken.
        exec(u"INSERT INTO Zmluva (ID, Cislo) VALUES (1, '1/2024'), (2, '2/2024')"_s);
        v.contractId = 1;
        v.cislo = u"1/2024"_s;
        v.zmlOd = u"01.01.2024"_s;
        v.hasPlace = true;
        v.cintorinCislo = u"1"_s;
        v.hrobSekcia = u"A"_s;
        v.hrobRad = u"2"_s;
        v.hrobCislo = u"3"_s;
        v.prenajateOd = u"01.01.2024"_s;
        v.prenajateDo = u"31.12.2033"_s;
        v.poplatokNaRok = u"10"_s;
        v.vystaveni = u"01.01.2024"_s;
        v.rodCislo1 = u"855615"_s;
        v.rodCislo2 = u"1234"_s;
        v.cisloOP = u"EA123456"_s;
        v.menoPriezvisko = u"Nová Eva"_s;
        // Three digits on purpose: a passing check pads this to "00851".
        v.psc = u"851"_s;
        v.obec = u"Bratislava"_s;
        v.supisneCislo = u"12"_s;
    }
    // Passes v itself, not a copy, so padding done by the checks is visible in v afterwards and a
    // second run() starts from the padded values.
    CContractChecks::Result run()
    {
        CContractChecks checks(*dm);
        return checks.beforePost(v);
    }
    ContractFormValues v;
};

} // namespace

TEST_P(ContractChecks, AWholeContractPassesAndIsPadded)
{
    const auto r = run();
    ASSERT_TRUE(r.passed()) << r.check.text().toStdString();
    EXPECT_EQ(v.psc, u"00851"_s);
}

// The contract's own number passes; another contract's number is message 15 on the number field.
TEST_P(ContractChecks, NumberHeldByAnotherContractIsRefused)
{
    v.cislo = u"2/2024"_s;
    const auto r = run();
    EXPECT_EQ(r.check.message, 15);
    EXPECT_EQ(r.check.code, u"15"_s);
    EXPECT_EQ(r.focus, CContractChecks::Field::Cislo);
    // The form now stands for contract 2, so the same number is its own and passes. The duplicate
    // check therefore depends on the contract's ID, not just on the number existing.
    v.contractId = 2;
    EXPECT_TRUE(run().passed());
}

TEST_P(ContractChecks, FirstFailureInOrderIsReported)
{
    using F = CContractChecks::Field;
    struct Case {
        const char *what;
        std::function<void(ContractFormValues &)> change;
        // Message and code are compared separately because one does not follow from the other:
        // message 3 comes with "03" for a missing name but with "10" for a birth number half of
        // the wrong length.
        int message;
        const char *code;
        F focus;
    };
    // Some cases hold several faults, which pins down the order: "account without symbol" has no
    // BIC either, yet VarSymb is reported. The company case must empty all three person fields,
    // otherwise the ICO beside a birth number would give 16 instead of the missing DIC. An
    // identity card of two spaces counts as empty, hence 23.
    const QList<Case> cases{
        {"no number", [](auto &x) { x.cislo.clear(); }, 3, "03", F::Cislo},
        {"no start", [](auto &x) { x.zmlOd.clear(); }, 3, "03", F::ZmlOd},
        {"bad start", [](auto &x) { x.zmlOd = u"32.13.2024"_s; }, 3, "03", F::ZmlOd},
        {"no place", [](auto &x) { x.hasPlace = false; }, 3, "03", F::PlacesAdd},
        {"place without row", [](auto &x) { x.hrobRad.clear(); }, 3, "03", F::PlacesAdd},
        {"period without issue", [](auto &x) { x.vystaveni.clear(); }, 3, "03", F::None},
        {"birth number and ICO", [](auto &x) { x.ico = u"1234"_s; }, 16, "16", F::None},
        {"neither kind", [](auto &x) { x.rodCislo1.clear(); x.rodCislo2.clear(); x.cisloOP = u"  "_s; }, 23, "23", F::None},
        {"second half of 2", [](auto &x) { x.rodCislo2 = u"12"_s; }, 3, "10", F::RodCislo2},
        {"second half of 5", [](auto &x) { x.rodCislo2 = u"12345"_s; }, 3, "10", F::RodCislo2},
        {"first half of 5", [](auto &x) { x.rodCislo1 = u"85561"_s; }, 3, "10", F::RodCislo1},
        {"no identity card", [](auto &x) { x.cisloOP.clear(); }, 3, "03", F::CisloOP},
        {"blank name", [](auto &x) { x.menoPriezvisko = u" "_s; }, 3, "03", F::Meno},
        {"letters in postcode", [](auto &x) { x.psc = u"85a"_s; }, 3, "10", F::PSC},
        {"no municipality", [](auto &x) { x.obec.clear(); }, 3, "03", F::Obec},
        {"no registry number", [](auto &x) { x.supisneCislo.clear(); }, 3, "10", F::SupisneCislo},
        {"start after issue", [](auto &x) { x.zmlOd = u"02.01.2024"_s; }, 33, "33", F::None},
        {"company without DIC", [](auto &x) { x.rodCislo1.clear(); x.rodCislo2.clear(); x.cisloOP.clear(); x.ico = u"1234"_s; },
         3, "10", F::DIC},
        {"neither payment", [](auto &x) { x.sposPlatNaZml = true; }, 3, "03", F::VHotovosti},
        {"account without symbol", [](auto &x) { x.sposPlatNaZml = true; x.cezUcet = true; }, 3, "03", F::VarSymb},
        {"account without BIC",
         [](auto &x) { x.sposPlatNaZml = true; x.cezUcet = true; x.varSymb = u"77"_s; x.iban = u"SK31"_s; }, 3, "03",
         F::AccountButton},
    };
    // Taken before any run, so each case starts from the unpadded passing contract and neither
    // earlier changes nor padding carry over.
    const ContractFormValues whole = v;
    for (const Case &c : cases) {
        v = whole;
        c.change(v);
        const auto r = run();
        EXPECT_FALSE(r.passed()) << c.what;
        EXPECT_EQ(r.check.message, c.message) << c.what;
        EXPECT_EQ(r.check.code, QString::fromLatin1(c.code)) << c.what;
        EXPECT_EQ(r.focus, c.focus) << c.what;
    }
    // Second halves of 3 and 4 digits pass.
    for (const QString &half : {u"123"_s, u"1234"_s}) {
        v = whole;
        v.rodCislo2 = half;
        EXPECT_TRUE(run().passed()) << half.toStdString();
    }
}

// An empty contract start and one that is no date get the same refusal, on saving and on leaving the field.
TEST_P(ContractChecks, EmptyOrMalformedStartIsRefusedAlike)
{
    const CErrorText shipped(QStringLiteral(KOLVARY_SOURCE_DIR "/data/CSV/ErroTextRiesenie.csv"));
    const ContractFormValues whole = v;
    // A null string, an impossible date, a malformed one and plain spaces, each tried both ways,
    // make eight refusals that must be identical.
    for (const QString &start : {QString(), u"32.13.2024"_s, u"1.1."_s + u"x"_s, u"  "_s}) {
        SCOPED_TRACE(start.toStdString());
        for (const bool leaving : {false, true}) {
            v = whole;
            v.zmlOd = start;
            const auto r = leaving ? CContractChecks(*dm).onLeave(u"ZmlOd"_s, v) : run();
            ASSERT_FALSE(r.passed());
            EXPECT_EQ(r.check.code, u"03"_s);
            // The expected sentence is built around the shipped text of message 3, so rewording
            // that entry in the CSV does not break the test.
            EXPECT_EQ(r.check.text(shipped), u"Zmluva Od "_s + shipped.getErrorMsg(3) + u" a správný !!"_s);
            EXPECT_EQ(r.focus, CContractChecks::Field::ZmlOd);
        }
    }
}

// A person whose birth number is a registered deceased's is refused; a company is never taken for a
// deceased recorded without a birth number.
TEST_P(ContractChecks, TenantWhoIsARegisteredDeceasedIsRefused)
{
    // Row 1 carries the fixture's own birth number. Row 2 has none and serves the company half of
    // the test, where the form's birth number is empty too and must not match it.
    exec(u"INSERT INTO Zosnuly (ID, RodCislo1, RodCislo2, Priezvisko) VALUES (1, '855615', '1234', 'Nová'), "
         "(2, NULL, NULL, 'Bez čísla')"_s);
    const auto r = run();
    // A message of its own, not the grave types' missing rate.
    EXPECT_EQ(r.check.message, 70);
    EXPECT_EQ(r.check.code, u"70"_s);
    const CErrorText shipped(QStringLiteral(KOLVARY_SOURCE_DIR "/data/CSV/ErroTextRiesenie.csv"));
    EXPECT_EQ(r.check.text(shipped), u"'Nájomník' je podľa rodného čísla evidovaný ako zosnulý!"_s);
    EXPECT_FALSE(r.check.text(shipped).contains(shipped.getErrorMsg(69)));
    // Turns the tenant into a company. All three person fields have to go, since a birth number
    // together with an ICO is refused with 16.
    v.rodCislo1.clear();
    v.rodCislo2.clear();
    v.cisloOP.clear();
    v.ico = u"1234"_s;
    v.dic = u"2020123456"_s;
    ASSERT_TRUE(run().passed());
    // A passing ICO is padded to eight digits.
    EXPECT_EQ(v.ico, u"00001234"_s);
}

TEST_P(ContractChecks, AccountPaymentPadsTheVariableSymbol)
{
    // The fixture passes without payment details; this flag makes a payment method required, and
    // cezUcet in turn asks for the account's data, such as the symbol. "77" is then padded to ten
    // digits.
    v.sposPlatNaZml = true;
    v.cezUcet = true;
    v.varSymb = u"77"_s;
    v.bic = u"TATRSKBX"_s;
    v.iban = u"SK3111000000002620000001"_s;
    ASSERT_TRUE(run().passed());
    EXPECT_EQ(v.varSymb, u"0000000077"_s);
}

// Leaving a field runs that field's checks only, the tenant kind first where the field decides it.
TEST_P(ContractChecks, LeavingAFieldChecksThatField)
{
    struct Case {
        const char *field;
        std::function<void(ContractFormValues &)> change;
        int message; // 0: passes
    };
    // ICO "12a" expects 16 because the person fields are still filled and the tenant kind is
    // judged before the ICO's own form.
    const QList<Case> cases{
        {"Cislo", [](auto &x) { x.cislo = u"2/2024"_s; }, 15},
        {"Cislo", [](auto &x) { x.cislo.clear(); }, 3},
        {"ZmlOd", [](auto &x) { x.zmlOd = u"32.13.2024"_s; }, 3},
        {"ZmlOd", [](auto &x) { x.zmlOd.clear(); }, 3},
        {"ICO", [](auto &x) { x.ico = u"1234"_s; }, 16},
        {"RodCislo2", [](auto &x) { x.rodCislo2 = u"12"_s; }, 3},
        {"RodCislo2", [](auto &x) { x.rodCislo2 = u"123"_s; }, 0},
        {"RodCislo1", [](auto &x) { x.rodCislo1 = u"55121"_s; }, 3},
        {"ICO", [](auto &x) { x.ico = u"12a"_s; }, 16},
        // An emptied field of the tenant's kind is left without a word: the clerk may be changing the
        // kind; the save still refuses the tenant (below).
        {"RodCislo1", [](auto &x) { x.rodCislo1.clear(); x.rodCislo2.clear(); x.cisloOP.clear(); }, 0},
        {"RodCislo2", [](auto &x) { x.rodCislo2.clear(); }, 0},
        {"CisloOP", [](auto &x) { x.cisloOP = u" "_s; }, 0},
        {"ICO", [](auto &x) { x.rodCislo1.clear(); x.rodCislo2.clear(); x.cisloOP.clear(); x.dic = u"12"_s; }, 0},
        {"DIC_ICDPH", [](auto &x) { x.rodCislo1.clear(); x.rodCislo2.clear(); x.cisloOP.clear(); x.ico = u"12"_s; }, 0},
        {"PSC", [](auto &x) { x.psc.clear(); }, 3},
        // Another field's fault is not this field's.
        {"Obec", [](auto &x) { x.psc.clear(); x.cislo = u"2/2024"_s; }, 0},
        {"Titul", [](auto &x) { x.obec.clear(); x.menoPriezvisko.clear(); }, 0},
        {"OrientacCislo", [](auto &x) { x.supisneCislo.clear(); }, 0},
        {"VarSymb", [](auto &x) { x.sposPlatNaZml = true; x.cezUcet = true; }, 3},
    };
    const ContractFormValues whole = v;
    CContractChecks checks(*dm);
    for (const Case &c : cases) {
        v = whole;
        c.change(v);
        const auto r = checks.onLeave(QString::fromLatin1(c.field), v);
        // A passing case is judged by passed() alone; the message is compared only where a refusal
        // is expected.
        EXPECT_EQ(r.passed(), c.message == 0) << c.field;
        if (c.message != 0) {
            EXPECT_EQ(r.check.message, c.message) << c.field;
        }
    }
    // The same emptied person passed above on leaving RodCislo1, but saving refuses it with 23.
    v = whole;
    v.rodCislo1.clear();
    v.rodCislo2.clear();
    v.cisloOP.clear();
    EXPECT_EQ(checks.beforePost(v).check.message, 23);
    v = whole;
    // onLeave() pads as well, writing the result back into v just as beforePost() does.
    ASSERT_TRUE(checks.onLeave(u"PSC"_s, v).passed());
    EXPECT_EQ(v.psc, u"00851"_s);
}

// Parameterised tests run only once they are instantiated, so without this line none of the tests
// above would execute.
KOLVARY_BOTH_ENGINES(ContractChecks);
