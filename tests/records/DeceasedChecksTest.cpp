/*
 * Runs the checks of a deceased person's record without a window or a database, passing texts in
 * and comparing the result that comes back: passed or not, solution code, message number. The
 * single rules come first, as tables of cases for the date pairs and the birth order and as plain
 * tests for the rest. The page tests then feed a map of column names to texts through
 * CDeceasedChecks::page, which applies the rules in a fixed order, writes completed values back
 * into the map and names the column that failed. The rules that depend on the current day get the
 * same fixed date, so the results do not change with the calendar.
 */
#include "CDeceasedChecks.h"
#include "CErrorText.h"

#include <gtest/gtest.h>

namespace {

// Expected texts below are worked out from this day: a typed "5" completes to 05.03.2026, and the
// birth year 2027 counts as the future. Changing it means changing those cases too.
const QDate kToday(2026, 3, 14);

// One call of datePair and what it must leave behind. The date and year after the call are listed
// for failures as well, because refused input has to stay as it was typed.
struct PairCase {
    const char *name;
    CDeceasedChecks::Pair pair;
    QString date;
    QString year;
    bool focusInPair;
    bool passes;
    QString code;      // solution code of a failure
    QString dateAfter; // the date as completed
    QString yearAfter;
};

class DatePairTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(DatePairTable, RuleAndMessage)
{
    // The parameter is const while datePair rewrites both texts in place, so the case is copied
    // first.
    const PairCase &c = GetParam();
    QString date = c.date;
    QString year = c.year;
    const CFieldCheck r = CDeceasedChecks::datePair(c.pair, date, year, c.focusInPair, kToday);
    EXPECT_EQ(r.passed, c.passes);
    EXPECT_EQ(r.code, c.code);
    // The message number is the solution code read as an integer, so "06" goes with message 6.
    if (!c.passes) {
        EXPECT_EQ(r.message, c.code.toInt());
    }
    EXPECT_EQ(date, c.dateAfter);
    EXPECT_EQ(year, c.yearAfter);
}

using P = CDeceasedChecks::Pair;
// A date that is given wins over the year: "1,2,1930" beside 1931 becomes 01.02.1930 and the year
// is emptied. A year alone must be four digits, so 190, 19x0 and 19900 fail. Codes depend on the
// pair: 37, 39 and 41 for a bad year, 38, 40 and 42 for both fields empty. Both empty passes while
// the focus is still inside the pair, since the other field may yet be filled. GoogleTest builds
// test names from the first member, so it must be unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatePairTable,
    ::testing::Values(
        PairCase{"DayOnly", P::Birth, "5", "", false, true, "", "05.03.2026", ""},
        PairCase{"DayAndMonth", P::Death, "5.11", "", false, true, "", "05.11.2026", ""},
        PairCase{"CommasEmptyTheYear", P::Birth, "1,2,1930", "1931", false, true, "", "01.02.1930", ""},
        PairCase{"InvalidDate", P::Death, "31.02.1990", "", false, false, "06", "31.02.1990", ""},
        PairCase{"YearOnly", P::Burial, "", "1990", false, true, "", "", "1990"},
        PairCase{"BadBirthYear", P::Birth, "", "190", false, false, "37", "", "190"},
        PairCase{"BadDeathYear", P::Death, "", "19x0", false, false, "39", "", "19x0"},
        PairCase{"BadBurialYear", P::Burial, "", "19900", false, false, "41", "", "19900"},
        PairCase{"BothEmptyBirth", P::Birth, "", "", false, false, "38", "", ""},
        PairCase{"BothEmptyDeath", P::Death, "", "", false, false, "40", "", ""},
        PairCase{"BothEmptyBurial", P::Burial, "", "", false, false, "42", "", ""},
        PairCase{"BothEmptyWhileInThePair", P::Burial, "", "", true, true, "", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeceasedChecks, InvalidDateNamesTodayInTheMessage)
{
    // Day 40 exists in no month, so completion cannot rescue this date. The expected ending
    // includes a trailing blank.
    QString date = QStringLiteral("40.1.2000"), year;
    const CFieldCheck r = CDeceasedChecks::datePair(P::Birth, date, year, false, kToday);
    EXPECT_EQ(r.ending, QStringLiteral("14.03.2026 "));
}

TEST(DeceasedChecks, BirthNumberHalves)
{
    struct Case {
        QString r1, r2;
        bool first, second;
    };
    // The second half is judged together with the first: both empty passes, one without the other
    // fails, and 12345/1234 fails in both checks because the first half is a digit short. The
    // second half may have three or four digits.
    const Case cases[] = {
        {"", "", true, true},          {"123456", "789", true, true}, {"123456", "7890", true, true},
        {"123456", "", true, false},   {"", "1234", true, false},    {"12345", "1234", false, false},
        {"12345a", "1234", false, false}, {"123456", "12", true, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(CDeceasedChecks::rodCislo1(c.r1).passed, c.first) << c.r1.toStdString();
        const CFieldCheck second = CDeceasedChecks::rodCislo2(c.r1, c.r2);
        EXPECT_EQ(second.passed, c.second) << c.r1.toStdString() << "/" << c.r2.toStdString();
        if (!second.passed) {
            EXPECT_EQ(second.code, QStringLiteral("10"));
        }
    }
}

TEST(DeceasedChecks, PostcodeIsPaddedAndDepthNeedsAPoint)
{
    QString padded;
    // The padded postcode comes back through the pointer, which may be left out when only the
    // verdict matters.
    EXPECT_TRUE(CDeceasedChecks::psc(QStringLiteral("811"), &padded).passed);
    EXPECT_EQ(padded, QStringLiteral("00811"));
    EXPECT_FALSE(CDeceasedChecks::psc(QString()).passed);
    EXPECT_FALSE(CDeceasedChecks::psc(QStringLiteral("81 01")).passed);
    EXPECT_TRUE(CDeceasedChecks::hlbka(QString()).passed);
    EXPECT_TRUE(CDeceasedChecks::hlbka(QStringLiteral("1.8")).passed);
    EXPECT_FALSE(CDeceasedChecks::hlbka(QStringLiteral("1,8")).passed);
    EXPECT_FALSE(CDeceasedChecks::hlbka(QStringLiteral("hlboko")).passed);
}

DeceasedPage complete()
{
    // The smallest page these tests need to pass. The short postcode and the date with commas are
    // there on purpose, so that a test can see page() write the completed values back.
    return {{"Priezvisko", "Novák"}, {"Meno", "Ján"},        {"NarodRok", "1930"},
            {"PSC", "811"},          {"Obec", "Bratislava"}, {"UmrtRok", "2001"},
            {"DatumUlozenia", "3,4,2001"}};
}

TEST(DeceasedChecks, PageStopsAtTheFirstFailureInOrder)
{
    DeceasedPage p = complete();
    QString failed;
    ASSERT_TRUE(CDeceasedChecks::page(p, kToday, &failed).passed);
    EXPECT_EQ(p.value("PSC"), QStringLiteral("00811"));
    EXPECT_EQ(p.value("DatumUlozenia"), QStringLiteral("03.04.2001"));

    DeceasedPage empty;
    const CFieldCheck r = CDeceasedChecks::page(empty, kToday, &failed);
    EXPECT_EQ(failed, QStringLiteral("Priezvisko"));
    EXPECT_EQ(r.code, QStringLiteral("03"));

    // With the rest valid, the check gets as far as the burial pair and reports both its fields
    // empty.
    DeceasedPage noBurial = complete();
    noBurial.remove("DatumUlozenia");
    EXPECT_EQ(CDeceasedChecks::page(noBurial, kToday, &failed).code, QStringLiteral("42"));
}

// A depth typed wrongly is refused when the page is saved, not only when its field is left.
TEST(DeceasedChecks, PageChecksTheDepthToo)
{
    // The complete page has no depth and passes, so the inserted value alone causes the failure.
    DeceasedPage p = complete();
    p.insert("Hlbka", "2,5m");
    QString failed;
    EXPECT_FALSE(CDeceasedChecks::page(p, kToday, &failed).passed);
    EXPECT_EQ(failed, QStringLiteral("Hlbka"));
}

struct BirthCase {
    const char *name;
    QString birthDate, birthYear, deathDate, deathYear;
    QString code; // empty: passes
};

class BirthOrderTable : public ::testing::TestWithParam<BirthCase> {};

// Dates compare as dates, a year with anything as years; "0000" is a year not known.
TEST_P(BirthOrderTable, BirthNoLaterThanTheDeath)
{
    // When either side has only a year, both are reduced to years: 31.12.1978 against 1978 passes,
    // 01.01.2099 against 1978 does not.
    const BirthCase &c = GetParam();
    const CFieldCheck r = CDeceasedChecks::birthNotAfterDeath(c.birthDate, c.birthYear, c.deathDate, c.deathYear);
    EXPECT_EQ(r.passed, c.code.isEmpty());
    EXPECT_EQ(r.code, c.code);
    if (!r.passed) {
        EXPECT_EQ(r.message, 71);
        // The caption names the field the birth was given in, the date if there is one and
        // otherwise the year.
        EXPECT_EQ(r.caption, c.birthDate.isEmpty() ? QStringLiteral("Rok narodenia ") : QStringLiteral("Dátum narodenia "));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BirthOrderTable,
    ::testing::Values(BirthCase{"DayAfter", "02.01.1978", "", "01.01.1978", "", "71"},
                      BirthCase{"SameDay", "01.01.1978", "", "01.01.1978", "", ""},
                      BirthCase{"DateAfterTheYearOfDeath", "01.01.2099", "", "", "1978", "71"},
                      BirthCase{"DateInTheYearOfDeath", "31.12.1978", "", "", "1978", ""},
                      BirthCase{"YearAfterTheDateOfDeath", "", "1979", "31.12.1978", "", "71"},
                      BirthCase{"YearOfTheDateOfDeath", "", "1978", "05.05.1978", "", ""},
                      BirthCase{"YearAfterYear", "", "1980", "", "1979", "71"},
                      BirthCase{"YearBeforeYear", "", "1901", "", "1980", ""},
                      BirthCase{"BirthNotKnown", "", "0000", "", "1979", ""},
                      BirthCase{"DeathNotKnown", "", "1930", "", "0000", ""},
                      BirthCase{"NoDeathGiven", "01.01.1990", "", "", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeceasedChecks, BirthNoLaterThanToday)
{
    const struct {
        QString date, year;
        bool passes;
    } cases[] = {{"14.03.2026", "", true}, {"15.03.2026", "", false}, {"01.01.2099", "", false},
                 {"", "2026", true},       {"", "2027", false},       {"", "0000", true},
                 {"", "", true}};
    for (const auto &c : cases) {
        const CFieldCheck r = CDeceasedChecks::birthNotAfterToday(c.date, c.year, kToday);
        EXPECT_EQ(r.passed, c.passes) << c.date.toStdString() << c.year.toStdString();
        if (!c.passes) {
            EXPECT_EQ(r.code, QStringLiteral("72"));
            EXPECT_EQ(r.message, 72);
        }
    }
    QString date = QStringLiteral("01.01.2099"), year;
    // The wording is read from the CSV file in the source tree, so rewording code 72 there breaks
    // this expectation.
    EXPECT_EQ(CDeceasedChecks::birthNotAfterToday(date, year, kToday).text(CErrorText(QStringLiteral(KOLVARY_SOURCE_DIR "/data/CSV/ErroTextRiesenie.csv"))),
              QStringLiteral("Dátum narodenia nesmie byť v budúcnosti!"));
}

// The page refuses a birth after today or after the death in the field the birth was given in, once
// the dates are completed; a birth before the death passes as before.
TEST(DeceasedChecks, PageRefusesABirthAfterTheDeathOrToday)
{
    const struct {
        // 1.1.2099 and 2027 are also later than the death in 2001, yet code 72 is expected: the
        // comparison with today comes before the one with the death.
        const char *birthColumn, *typed, *failed, *code;
    } cases[] = {{"DatumNarod", "1,1,2099", "DatumNarod", "72"}, {"NarodRok", "2027", "NarodRok", "72"},
                 {"NarodRok", "2002", "NarodRok", "71"},         {"DatumNarod", "2.1.2002", "DatumNarod", "71"},
                 {"NarodRok", "2001", "", ""},                   {"DatumNarod", "31.12.2001", "", ""}};
    for (const auto &c : cases) {
        DeceasedPage p = complete(); // died in 2001
        // The birth year of the complete page has to go, so that the birth is given in the tested
        // column alone.
        p.remove("NarodRok");
        p.insert(c.birthColumn, c.typed);
        QString failed;
        const CFieldCheck r = CDeceasedChecks::page(p, kToday, &failed);
        EXPECT_EQ(r.code, QLatin1String(c.code)) << c.typed;
        EXPECT_EQ(failed, QLatin1String(c.failed)) << c.typed;
    }
}

TEST(DeceasedChecks, APageWithoutSurnameAndNameHoldsNobody)
{
    // Blanks count as no surname, and a year without a name does not make a person. A first name
    // alone does.
    EXPECT_TRUE(CDeceasedChecks::holdsNobody({{"Priezvisko", "  "}, {"NarodRok", "0000"}}));
    EXPECT_FALSE(CDeceasedChecks::holdsNobody({{"Meno", "Ján"}}));
}

} // namespace
