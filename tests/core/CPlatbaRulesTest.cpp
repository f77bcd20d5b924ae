/*
 * Checks the field rules of a payment form. A rule takes the typed text, with a cash flag or date
 * where that matters, and returns a CPlatbaCheck holding either the normalised value to show or a
 * refusal code. The payment date settles the currency, and the currency settles which of the two
 * amount fields must be filled.
 */
#include "CPlatbaRules.h"

#include <gtest/gtest.h>

TEST(CPlatbaRules, FieldChecks)
{
    const struct {
        const char *what;
        CPlatbaCheck check;
        bool passed;
        // Expected text after normalising: symbols are padded with zeros to ten digits, amounts
        // get a decimal point and two places. In cash mode even "abc" passes and is emptied. For
        // refused rows this column is not compared.
        const char *value;
    } cases[] = {
        {"empty first half", CPlatbaRules::rodCislo1(""), true, ""},
        {"first half of 6", CPlatbaRules::rodCislo1("500101"), true, "500101"},
        {"first half of 5", CPlatbaRules::rodCislo1("50010"), false, ""},
        {"second half of 3", CPlatbaRules::rodCislo2("500101", "123"), true, "123"},
        {"second half of 2", CPlatbaRules::rodCislo2("500101", "12"), false, ""},
        {"second without first", CPlatbaRules::rodCislo2("", "1234"), false, ""},
        {"variable symbol padded", CPlatbaRules::variabilnySymbol("123", false), true, "0000000123"},
        {"variable symbol in cash mode", CPlatbaRules::variabilnySymbol("abc", true), true, ""},
        {"variable symbol empty", CPlatbaRules::variabilnySymbol("", false), false, ""},
        {"recipient account of 16", CPlatbaRules::cisloUctuPrijemcu("0000198742637541", false), true, "0000198742637541"},
        {"recipient account of 15", CPlatbaRules::cisloUctuPrijemcu("000198742637541", false), false, ""},
        {"recipient bank code", CPlatbaRules::kodBankyPrijemcu("120", false), false, ""},
        {"amount with a comma in euros", CPlatbaRules::platba({2009, 1, 1}, "12,5", ""), true, "12.50"},
        {"amount in crowns before 2009", CPlatbaRules::platba({2008, 12, 31}, "", "301"), true, "301.00"},
        {"euro amount on a crown date", CPlatbaRules::platba({2008, 12, 31}, "10", ""), false, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.check.passed, c.passed) << c.what;
        if (c.passed)
            EXPECT_EQ(c.check.value, QString::fromLatin1(c.value)) << c.what;
        else
            EXPECT_EQ(c.check.code, QStringLiteral("10")) << c.what;
    }
}

TEST(CPlatbaRules, PaymentDateAndItsCurrency)
{
    // A fixed today keeps the completion of short dates independent of the day the tests run.
    const QDate today(2018, 3, 14);
    EXPECT_EQ(CPlatbaRules::menaPlatby({2008, 12, 31}), CPlatbaRules::Mena::Skk);
    EXPECT_EQ(CPlatbaRules::menaPlatby({2009, 1, 1}), CPlatbaRules::Mena::Eur);
    // An invalid date has no currency, so it must not fall into the crown period as an early date.
    EXPECT_EQ(CPlatbaRules::menaPlatby({}), CPlatbaRules::Mena::None);
    // Completed and shown in full.
    EXPECT_EQ(CPlatbaRules::datumPlatby("5", {}, today).value, QStringLiteral("05.03.2018"));
    // Commas work as separators too, and one-digit parts are padded. In the line above, a lone "5"
    // takes month and year from today.
    EXPECT_EQ(CPlatbaRules::datumPlatby("5,3,2018", {}, today).value, QStringLiteral("05.03.2018"));
    EXPECT_EQ(CPlatbaRules::datumPlatby("1.1.2020", {}, today).value, QStringLiteral("01.01.2020"));
    // Well formed, but February has no 31st day, which has its own code.
    EXPECT_EQ(CPlatbaRules::datumPlatby("31.02.2018", {}, today).code, QStringLiteral("06"));
    // The second argument is the earliest date allowed: the day before is refused, the day itself
    // passes. An invalid limit, as in the calls above, sets no bound.
    EXPECT_EQ(CPlatbaRules::datumPlatby("31.12.2009", {2010, 1, 1}, today).code, QStringLiteral("28"));
    EXPECT_TRUE(CPlatbaRules::datumPlatby("01.01.2010", {2010, 1, 1}, today).passed);
}
