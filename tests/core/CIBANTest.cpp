#include "CIBAN.h"

#include <gtest/gtest.h>

TEST(CIBAN, ChecksIbans)
{
    const struct {
        const char *iban;
        bool valid;
    } cases[] = {
        {"SK31 1200 0000 1987 4263 7541", true},
        {"SK3112000000198742637541", true},
        {"SK31-1200-0000-1987-4263-7541", true},
        {"SK31 1200 0000 1987 4263 7542", false}, // last digit changed
        {"sk31 1200 0000 1987 4263 7541", false}, // the code lookup is case-sensitive
        {"SK31 1200 0000 1987/4263 7541", false}, // a character that is no digit or letter
        {"GB82 WEST 1234 5698 7654 32", true},
        {"GB82 west 1234 5698 7654 32", true},    // letters after the code are taken in upper case
        {"DE89 3704 0044 0532 0130 00", true},
        {"SK31 1200 0000 1987 4263 754", false},
        {"XX31 1200 0000 1987 4263 7541", false}, // a code not in the table
        {"", false},
        {"SK", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CIBAN::CheckIBAN(QString::fromUtf8(c.iban)), c.valid) << c.iban;
    // A valid IBAN passes whatever its length: the table's lengths are not consulted here.
    EXPECT_TRUE(CIBAN::CheckIBAN(QStringLiteral("SK92 1200 0000 19")));
    EXPECT_TRUE(CIBAN::CheckIBAN(QStringLiteral("AT00"), true));
}

TEST(CIBAN, BuildsIbansFromNationalParts)
{
    QString error;
    EXPECT_EQ(CIBAN::kiir("1200", "0000198742637541", "", "", "SK", &error), QStringLiteral("SK3112000000198742637541"));
    EXPECT_TRUE(error.isEmpty());
    // A check value below 10 keeps its leading zero.
    EXPECT_EQ(CIBAN::kiir("1200", "0000000000000016", "", "", "SK"), QStringLiteral("SK0612000000000000000016"));
    EXPECT_EQ(CIBAN::kiir("1200", "0000000000000019", "", "", "SK"), QStringLiteral("SK2212000000000000000019"));
    EXPECT_TRUE(CIBAN::CheckIBAN(CIBAN::kiir("1200", "0000000000000019", "", "", "SK")));
    EXPECT_EQ(CIBAN::kiir("WEST", "12345698765432", "", "", "GB"), QStringLiteral("GB82WEST12345698765432"));

    const struct {
        const char *p1, *p2, *code, *message;
    } refused[] = {
        {"", "", "SK", "Prázdny parameter : IBAN!"},
        {"1200", "000019874263754", "SK", "Štát 'SK musí obsahovať 20 znakov!!"},
        {"1177", "30151111101800000000", "HU", "Chyba CDV (8.poz.)!"},
        {"1177", "30161111101800000001", "HU", "Chyba CDV (poslendá poz.)!"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(CIBAN::kiir(QString::fromUtf8(c.p1), QString::fromUtf8(c.p2), {}, {}, QString::fromUtf8(c.code), &error),
                  QString())
            << c.p2;
        EXPECT_EQ(error, QString::fromUtf8(c.message));
    }
    // Both Hungarian check digits right: the IBAN is built.
    EXPECT_EQ(CIBAN::kiir("1177", "30161111101800000000", "", "", "HU"), QStringLiteral("HU42117730161111101800000000"));
}

TEST(CIBAN, SlovakAccountNumbers)
{
    const struct {
        const char *account;
        int failure;
    } cases[] = {
        {"19", 0},               // padded to 0000000000000019: 1 x 2 + 9 x 1 = 11
        {"0000198742637541", 0},
        {"0000198742637542", 2}, // base number refused
        {"0000010000000019", 1}, // prefix 000001 refused, base number not tested
        {"", 0},
        {"18", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CIBAN::slovakAccountCheck(QString::fromLatin1(c.account)), c.failure) << c.account;
    EXPECT_EQ(CIBAN::slovakAccountMessage(2), QStringLiteral("Chyba!! Druhá základná časť čísla účtu"));
    EXPECT_EQ(CIBAN::slovakAccountMessage(1), QStringLiteral("Chyba!! Prvá časť čísla účtu (predčíslie)"));
}

TEST(CIBAN, CountryTable)
{
    const QStringList codes = CIBAN::countryCodes();
    ASSERT_EQ(codes.size(), 40);
    EXPECT_EQ(codes.at(37), QStringLiteral("SK"));
    EXPECT_EQ(CIBAN::nationalLength(QStringLiteral("SK")), 20);
    EXPECT_EQ(CIBAN::nationalLength(QStringLiteral("AT")), 16);
    EXPECT_EQ(CIBAN::nationalLength(QStringLiteral("sk")), -1);
}
