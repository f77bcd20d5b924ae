/*
 * Runs the validators of CFieldValidators over a table of inputs and compares the CFieldCheck each
 * returns: passed or not, message number and code. A second test turns such results into full
 * texts with CErrorText, which reads its messages from a CSV file. The small adapters convert the
 * literals of the table to QString and add a fixed current date where a validator wants one.
 */
#include "CErrorText.h"
#include "CFieldValidators.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Fixed so that the result does not depend on the day of the run; the text of a date error
// contains this date.
const QDate kToday(2026, 3, 5);

// Rows that pass leave message and code at their defaults, and these are not compared.
struct ValidatorCase {
    const char *name;
    // Hides the different signatures behind one call without arguments, so validators taking one
    // text, two texts, a date or nothing fit into the same table.
    std::function<CFieldCheck()> run;
    bool passes;
    int message = 0;     // when it fails
    // Kept apart from message because the two do not follow from each other: an empty DatumPlatby
    // gives message 10 with code "06", a wrong UcetPrijemca message 10 with code "09".
    const char *code = "";
};

// Decodes as UTF-8 because the table holds names with accents, such as "Kováč".
CFieldCheck one(CFieldCheck (*f)(const QString &), const char *txt) { return f(QString::fromUtf8(txt)); }
CFieldCheck dated(CFieldCheck (*f)(const QString &, const QDate &), const char *txt)
{
    return f(QString::fromUtf8(txt), kToday);
}
// The order of the texts matters: date before year, and euros before crowns. In both kinds of pair
// one good value is enough, so an empty date with year "1950" passes, and so does a good date with
// year "x". A year needs exactly four digits; "50" and "20011" fail.
CFieldCheck two(CFieldCheck (*f)(const QString &, const QString &), const char *a, const char *b)
{
    return f(QString::fromUtf8(a), QString::fromUtf8(b));
}

using V = CFieldValidators;

// Number fields want digits only: a leading blank, a sign or a letter fails. A grave number must
// also be above zero, though "007" is accepted. Text fields only have to be non-empty, so a single
// blank passes as a section. Account numbers need exactly ten digits, with leading zeros written
// out as in "0000012345", and bank codes exactly four. For miestoIsEmpty the fields are judged
// first: with an empty section and a count of 5 the result is message 3; message 1 comes only when
// the fields are valid and the count is not zero.
const ValidatorCase kCases[] = {
    {"CintorinCislo 12", [] { return one(V::controlCintorinCislo, "12"); }, true},
    {"CintorinCislo empty", [] { return one(V::controlCintorinCislo, ""); }, false, 3, "03"},
    {"CintorinCislo leading blank", [] { return one(V::controlCintorinCislo, " 12"); }, false, 3, "03"},
    {"CintorinCislo letters", [] { return one(V::controlCintorinCislo, "1a"); }, false, 3, "03"},
    {"HrobSekcia blank", [] { return one(V::controlHrobSekcia, " "); }, true},
    {"HrobSekcia empty", [] { return one(V::controlHrobSekcia, ""); }, false, 3, "03"},
    {"HrobRad A", [] { return one(V::controlHrobRad, "A"); }, true},
    {"HrobRad empty", [] { return one(V::controlHrobRad, ""); }, false, 3, "03"},
    {"HrobCislo 0", [] { return one(V::controlHrobCislo, "0"); }, false, 3, "03"},
    {"HrobCislo 12a", [] { return one(V::controlHrobCislo, "12a"); }, false, 3, "03"},
    {"HrobCislo -5", [] { return one(V::controlHrobCislo, "-5"); }, false, 3, "03"},
    {"HrobCislo 007", [] { return one(V::controlHrobCislo, "007"); }, true},
    {"HrobCislo empty", [] { return one(V::controlHrobCislo, ""); }, false, 3, "03"},
    {"TypHrob", [] { return one(V::controlTypHrob, "D1"); }, true},
    {"TypHrob empty", [] { return one(V::controlTypHrob, ""); }, false, 3, "03"},
    {"PocetPoch", [] { return V::controlPocetPoch(); }, true},
    {"RodneCislo1 digits", [] { return one(V::controlRodneCislo1, "510101"); }, true},
    {"RodneCislo1 slash", [] { return one(V::controlRodneCislo1, "5101/"); }, false, 3, "03"},
    {"RodneCislo2 empty", [] { return one(V::controlRodneCislo2, ""); }, false, 3, "03"},
    {"RodneCislo2 digits", [] { return one(V::controlRodneCislo2, "1234"); }, true},
    {"Nazov empty", [] { return one(V::controlNazov, ""); }, false, 3, "03"},
    {"Priezvisko", [] { return one(V::controlPriezvisko, "Kováč"); }, true},
    {"Priezvisko empty", [] { return one(V::controlPriezvisko, ""); }, false, 3, "03"},
    {"Meno empty", [] { return one(V::controlMeno, ""); }, false, 3, "03"},
    {"CisloOP empty", [] { return one(V::controlCisloOP, ""); }, false, 3, "03"},
    {"SupisneCislo 12", [] { return one(V::controlSupisneCislo, "12"); }, true},
    {"SupisneCislo 12/a", [] { return one(V::controlSupisneCislo, "12/a"); }, false, 3, "03"},
    {"Obec empty", [] { return one(V::controlObec, ""); }, false, 3, "03"},
    {"PolpatokNaDobu", [] { return one(V::controlPolpatokNaDobu, "10"); }, true},
    {"PolpatokNaDobu empty", [] { return one(V::controlPolpatokNaDobu, ""); }, false, 3, "03"},
    {"Sadzba empty", [] { return one(V::controlSadzba, ""); }, false, 3, "03"},
    {"Predpis empty", [] { return one(V::controlPredpis, ""); }, false, 3, "03"},
    {"Prenajate date", [] { return dated(V::controlPrenajate, "01.02.2020"); }, true},
    {"Prenajate empty", [] { return dated(V::controlPrenajate, ""); }, false, 6, "06"},
    {"PredpisOd 31.02", [] { return dated(V::controlPredpisOd, "31.02.2020"); }, false, 6, "06"},
    {"PredpisDo dashes", [] { return dated(V::controlPredpisDo, "2020-02-01"); }, false, 6, "06"},
    {"Vystaveni", [] { return dated(V::controlVystaveni, "1.2.2020"); }, true},
    {"Splatnost two-digit year", [] { return dated(V::controlSplatnost, "01.02.20"); }, false, 6, "06"},
    {"DatumNarod", [] { return dated(V::controlDatumNarod, "29.02.2000"); }, true},
    {"DatumUmrtia empty", [] { return dated(V::controlDatumUmrtia, ""); }, false, 6, "06"},
    {"DatumUlozenia text", [] { return dated(V::controlDatumUlozenia, "včera"); }, false, 6, "06"},
    {"DatumPlatby empty: message 10, date code", [] { return dated(V::controlDatumPlatby, ""); }, false, 10, "06"},
    {"DatumPlatby", [] { return dated(V::controlDatumPlatby, "05.03.2026"); }, true},
    {"Narod year only", [] { return two(V::contrloDatumNarodANarodRok, "", "1950"); }, true},
    {"Narod date only", [] { return two(V::contrloDatumNarodANarodRok, "01.01.1950", ""); }, true},
    {"Narod year 50", [] { return two(V::contrloDatumNarodANarodRok, "", "50"); }, false, 38, "38"},
    {"Narod year 195O", [] { return two(V::contrloDatumNarodANarodRok, "", "195O"); }, false, 38, "38"},
    {"Narod both empty", [] { return two(V::contrloDatumNarodANarodRok, "", ""); }, false, 38, "38"},
    {"Umrtia year", [] { return two(V::controlDatumUmrtiaAUmrtRok, "", "2001"); }, true},
    {"Umrtia bad", [] { return two(V::controlDatumUmrtiaAUmrtRok, "x", "20011"); }, false, 40, "40"},
    {"Ulozenia bad", [] { return two(V::controlDatumUlozeniaAUlozenRok, "", ""); }, false, 42, "42"},
    {"Ulozenia date", [] { return two(V::controlDatumUlozeniaAUlozenRok, "02.01.2001", "x"); }, true},
    {"UcetPlatitela 9 digits", [] { return one(V::controlCisloUctuPlatitela, "123456789"); }, false, 10, "10"},
    {"UcetPlatitela 10 digits", [] { return one(V::controlCisloUctuPlatitela, "1234567890"); }, true},
    {"KodBankyPlatitela 0900", [] { return one(V::controlKodBankyPlatitela, "0900"); }, true},
    {"KodBankyPlatitela 09a0", [] { return one(V::controlKodBankyPlatitela, "09a0"); }, false, 10, "10"},
    {"UcetPrijemca 11 digits", [] { return one(V::controlCisloUctuPrijemca, "12345678901"); }, false, 10, "09"},
    {"UcetPrijemca 10 digits", [] { return one(V::controlCisloUctuPrijemca, "0000012345"); }, true},
    {"KodBankyPrijemca 4", [] { return one(V::controlKodBankyPrijemca, "1100"); }, true},
    {"KodBankyPrijemca 5", [] { return one(V::controlKodBankyPrijemca, "11000"); }, false, 10, "09"},
    {"VariabilnySymbol 10", [] { return one(V::controlVariabilnySymbol, "2026000001"); }, true},
    {"VariabilnySymbol empty", [] { return one(V::controlVariabilnySymbol, ""); }, false, 10, "09"},
    {"Platba skk only", [] { return two(V::controlPlatba, "", "150.5"); }, true},
    {"Platba eur", [] { return two(V::controlPlatba, "12", ""); }, true},
    {"Platba abc", [] { return two(V::controlPlatba, "abc", ""); }, false, 10, "10"},
    {"Platba comma", [] { return two(V::controlPlatba, "12,5", ""); }, false, 10, "10"},
    {"Miesto valid and free", [] { return V::miestoIsEmpty("1", "A", "2", "3", 0); }, true},
    {"Miesto empty section, count ignored", [] { return V::miestoIsEmpty("1", "", "2", "3", 5); }, false, 3, "03"},
    {"Miesto taken", [] { return V::miestoIsEmpty("1", "A", "2", "3", 2); }, false, 1, "01"},
    {"Miesto grave 0", [] { return V::miestoIsEmpty("1", "A", "2", "0", 0); }, false, 3, "03"},
};

} // namespace

TEST(FieldValidators, AcceptAndRefuse)
{
    for (const ValidatorCase &c : kCases) {
        // Adds the name of the row to each failure reported in this pass of the loop, since the
        // checks themselves do not show which validator ran.
        SCOPED_TRACE(c.name);
        const CFieldCheck r = c.run();
        EXPECT_EQ(r.passed, c.passes);
        if (!c.passes) {
            EXPECT_EQ(r.message, c.message);
            // As std::string the code is compared by content with the C string of the row, and a
            // mismatch is printed readably.
            EXPECT_EQ(r.code.toStdString(), c.code);
        }
    }
}

// Caption, message and ending are joined as the window shows them.
TEST(FieldValidators, MessageTexts)
{
    // The path starts at the source directory given by the build, so the test does not depend on
    // the working directory.
    const CErrorText texts(QStringLiteral(KOLVARY_SOURCE_DIR "/data/CSV/ErroTextRiesenie.csv"));
    // The expected messages are read from the same CSV, so rewording one there does not break the
    // test; what is pinned is how the parts are joined.
    const QString m3 = texts.getErrorMsg(3);
    const QString m10 = texts.getErrorMsg(10);
    // If the messages came back empty, the comparisons below would check little more than the
    // captions, so the test stops here.
    ASSERT_FALSE(m3.isEmpty());
    // No blank is added between caption and message. This caption has none at its end, the next
    // one carries its own.
    EXPECT_EQ(V::controlHrobCislo("0").text(texts), QStringLiteral("Číslo hrobu") + m3);
    EXPECT_EQ(V::controlCintorinCislo("").text(texts), QStringLiteral("Cintorín číslo ") + m3);
    // Date errors have no caption; the message comes first and is followed by the current date,
    // padded and with a blank after it.
    EXPECT_EQ(V::controlPrenajate("", kToday).text(texts), texts.getErrorMsg(6) + QStringLiteral("05.03.2026 "));
    // Here an ending follows the message and names the extra condition, for this field the four
    // digits.
    EXPECT_EQ(V::controlKodBankyPrijemca("1").text(texts), QStringLiteral("Kód bany príjemca ") + m10 + QStringLiteral(" a 4 miestné!!"));
    EXPECT_EQ(V::controlPlatba("", "").text(texts), QStringLiteral("PlatbaEur alebo PlatbaSkk ") + m10 + QStringLiteral(" a vyplnené!!"));
    // A place that is taken gives the bare message, without caption or ending.
    EXPECT_EQ(V::miestoIsEmpty("1", "A", "2", "3", 1).text(texts), texts.getErrorMsg(1));
}
