#include "CPayerAccountRules.h"

#include <gtest/gtest.h>

namespace {
CPayerAccountRules::Fields sk(const char *account, const char *bank, const char *iban = "", bool slovak = false)
{
    CPayerAccountRules::Fields f;
    f.account = QString::fromLatin1(account);
    f.bankCode = QString::fromLatin1(bank);
    f.iban = QString::fromLatin1(iban);
    f.country = QStringLiteral("SK");
    f.slovakTest = slovak;
    return f;
}
} // namespace

TEST(CPayerAccountRules, AccountAndBankCodeBuildTheIban)
{
    const auto r = CPayerAccountRules::bankCodeCheck(sk("19", "1200"), false, true);
    ASSERT_TRUE(r.check.passed);
    EXPECT_EQ(r.fields.account, QStringLiteral("0000000000000019"));
    EXPECT_EQ(r.fields.iban, QStringLiteral("SK2212000000000000000019"));
    // Before posting the pair is checked but the IBAN is not rebuilt.
    EXPECT_TRUE(CPayerAccountRules::bankCodeCheck(sk("19", "1200"), false, false).fields.iban.isEmpty());
}

// The pair passes, but an IBAN the country's own rule refuses is not built: the window is told why.
TEST(CPayerAccountRules, AnIbanThatCannotBeBuiltIsToldNotLeftEmptySilently)
{
    const struct {
        const char *country, *bank, *account, *notice, *iban;
    } cases[] = {
        {"HU", "1177", "30161111101800000000", "", "HU42117730161111101800000000"},
        {"HU", "1177", "30171111101800000000", "Chyba CDV (8.poz.)!", ""},
        {"HU", "1177", "30161111101800000001", "Chyba CDV (poslendá poz.)!", ""},
        {"SK", "1200", "19", "", "SK2212000000000000000019"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.account);
        CPayerAccountRules::Fields f;
        f.country = QString::fromLatin1(c.country);
        f.bankCode = QString::fromLatin1(c.bank);
        f.account = QString::fromLatin1(c.account);
        f.iban = QStringLiteral("HU00 stale");
        for (const auto &r : {CPayerAccountRules::bankCodeCheck(f, false, true), CPayerAccountRules::accountCheck(f, false, true)}) {
            EXPECT_TRUE(r.check.passed);
            EXPECT_EQ(r.notice, QString::fromUtf8(c.notice));
            EXPECT_EQ(r.fields.iban, QString::fromLatin1(c.iban));
        }
    }
    // Before posting no IBAN is built, so nothing is told.
    CPayerAccountRules::Fields f;
    f.country = QStringLiteral("HU");
    f.bankCode = QStringLiteral("1177");
    f.account = QStringLiteral("30171111101800000000");
    EXPECT_TRUE(CPayerAccountRules::bankCodeCheck(f, false, false).notice.isEmpty());
}

TEST(CPayerAccountRules, RefusalsAndTheirCodes)
{
    const struct {
        const char *what;
        CPayerAccountRules::Result result;
        const char *code;
        CPayerAccountRules::Focus focus;
    } cases[] = {
        {"bank code of 3 digits", CPayerAccountRules::bankCodeCheck(sk("19", "120"), false, true), "10", CPayerAccountRules::Focus::BankCode},
        {"account with a letter", CPayerAccountRules::accountCheck(sk("19a", "1200"), false, true), "10", CPayerAccountRules::Focus::Account},
        {"account of 17 digits", CPayerAccountRules::accountCheck(sk("12345678901234567", "1200"), false, true), "10",
         CPayerAccountRules::Focus::Account},
        {"account without a bank code, focus elsewhere", CPayerAccountRules::accountCheck(sk("19", ""), false, true), "001",
         CPayerAccountRules::Focus::BankCode},
        {"bank code without an account", CPayerAccountRules::pairRule(sk("", "1200"), false, true), "001",
         CPayerAccountRules::Focus::Account},
        {"IBAN with wrong check digits", CPayerAccountRules::ibanCheck(sk("", "", "SK31 1200 0000 1987 4263 7542"), true), "013",
         CPayerAccountRules::Focus::Iban},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(c.result.check.passed) << c.what;
        EXPECT_EQ(c.result.check.code, QString::fromLatin1(c.code)) << c.what;
        EXPECT_EQ(c.result.focus, c.focus) << c.what;
    }
    // Moving from the account straight into the bank code shows nothing yet.
    EXPECT_TRUE(CPayerAccountRules::accountCheck(sk("19", ""), true, true).check.passed);
    // The Slovak test refuses with a plain message where the window applies it.
    const auto slovak = CPayerAccountRules::accountCheck(sk("0000198742637542", "1200", "", true), false, true);
    EXPECT_FALSE(slovak.check.passed);
    EXPECT_TRUE(slovak.check.plain);
    EXPECT_EQ(slovak.check.text, QStringLiteral("Chyba!! Druhá základná časť čísla účtu"));
    EXPECT_TRUE(CPayerAccountRules::accountCheck(sk("0000198742637542", "1200", "", false), false, true).check.passed);
}

TEST(CPayerAccountRules, IbanIsSplitByItsOwnCountry)
{
    const auto slovak = CPayerAccountRules::ibanCheck(sk("", "", "SK31 1200 0000 1987 4263 7541", true), true);
    ASSERT_TRUE(slovak.check.passed);
    EXPECT_EQ(slovak.fields.country, QStringLiteral("SK"));
    EXPECT_EQ(slovak.fields.bankCode, QStringLiteral("1200"));
    EXPECT_EQ(slovak.fields.account, QStringLiteral("0000198742637541"));

    // A valid foreign IBAN while the box still reads SK: its country is taken, no Slovak test runs, and
    // letters in its national part leave bank code and account empty.
    const auto british = CPayerAccountRules::ibanCheck(sk("19", "1200", "GB82 WEST 1234 5698 7654 32", true), true);
    ASSERT_TRUE(british.check.passed);
    EXPECT_EQ(british.fields.country, QStringLiteral("GB"));
    EXPECT_TRUE(british.fields.bankCode.isEmpty());
    EXPECT_TRUE(british.fields.account.isEmpty());
    const auto german = CPayerAccountRules::ibanCheck(sk("", "", "DE89 3704 0044 0532 0130 00", true), true);
    ASSERT_TRUE(german.check.passed);
    EXPECT_EQ(german.fields.country, QStringLiteral("DE"));
    EXPECT_EQ(german.fields.bankCode, QStringLiteral("3704"));

    // Cash: everything emptied, nothing refused.
    auto cash = sk("x", "y", "bad");
    cash.cash = true;
    EXPECT_TRUE(CPayerAccountRules::ibanCheck(cash, true).check.passed);
    EXPECT_TRUE(CPayerAccountRules::ibanCheck(cash, true).fields.iban.isEmpty());
    EXPECT_TRUE(CPayerAccountRules::accountCheck(cash, false, true).fields.account.isEmpty());
}

TEST(CPayerAccountRules, CountryOfAStoredIbanAndTheLengthHint)
{
    EXPECT_EQ(CPayerAccountRules::countryOfIban(QStringLiteral("sk3112000000198742637541")), QStringLiteral("SK"));
    EXPECT_TRUE(CPayerAccountRules::countryOfIban(QStringLiteral("XX00")).isEmpty());
    EXPECT_EQ(CPayerAccountRules::hint(QStringLiteral("AT")), QStringLiteral("Štát 'AT' musí obsahovať 16 znakov!"));
    auto at = sk("19", "1200");
    at.country = QStringLiteral("AT");
    EXPECT_EQ(CPayerAccountRules::pairRule(at, false, true).fields.account, QStringLiteral("000000000019"));
}

// A valid foreign IBAN is accepted when the payment is saved: a Hungarian account part of 20 digits passes
// the account check, and a British IBAN, whose letters leave account and bank code empty, needs neither.
// Without such an IBAN an empty or too long account is refused as before.
TEST(CPayerAccountRules, ForeignIbanPassesTheChecksBeforeSaving)
{
    auto hu = sk("30161111101800000000", "1177", "HU42117730161111101800000000", true);
    hu.country = QStringLiteral("HU");
    EXPECT_TRUE(CPayerAccountRules::accountCheck(hu, false, false).check.passed);
    EXPECT_TRUE(CPayerAccountRules::bankCodeCheck(hu, false, false).check.passed);
    EXPECT_EQ(CPayerAccountRules::accountCheck(hu, false, false).fields.account, QStringLiteral("30161111101800000000"));
    auto huTooLong = hu;
    huTooLong.account += QLatin1Char('1');
    EXPECT_FALSE(CPayerAccountRules::accountCheck(huTooLong, false, false).check.passed);

    auto gb = sk("", "", "GB82 WEST 1234 5698 7654 32", true);
    gb.country = QStringLiteral("GB");
    EXPECT_TRUE(CPayerAccountRules::accountCheck(gb, false, false).check.passed);
    EXPECT_TRUE(CPayerAccountRules::bankCodeCheck(gb, false, false).check.passed);
    EXPECT_TRUE(CPayerAccountRules::ibanCheck(gb, false).check.passed);

    EXPECT_FALSE(CPayerAccountRules::accountCheck(sk("", ""), false, false).check.passed);
    EXPECT_FALSE(CPayerAccountRules::accountCheck(sk("", "", "SK31 1200 0000 1987 4263 7541"), false, false).check.passed);
    EXPECT_FALSE(CPayerAccountRules::bankCodeCheck(sk("19", "", "GB82 WEST 1234 5698 7654 32"), false, false).check.passed);
}
