/*
 * Checks that a password hashes to one self-describing text and that verify accepts nothing but
 * that text with that password. Each test makes its stored text with hash and passes it, intact or
 * altered, to verify. The text has four parts joined by '$': scheme, iteration count, salt and
 * hash. No state is shared between the tests.
 */
#include "CPasswordHash.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(PasswordHash, DigestHasTheStoredFormAndAFreshSalt)
{
    const QString a = CPasswordHash::hash(QStringLiteral("heslo"), 1000);
    const QString b = CPasswordHash::hash(QStringLiteral("heslo"), 1000);
    const QStringList parts = a.split(QLatin1Char('$'));
    // ASSERT stops the test here, since parts[0] to parts[3] below would index past the end of a
    // shorter list.
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1], QStringLiteral("1000"));
    EXPECT_EQ(parts[2].size(), 32);
    EXPECT_EQ(parts[3].size(), 64);
    EXPECT_EQ(a, a.toLower());
    EXPECT_NE(a, b); // salted
    EXPECT_TRUE(CPasswordHash::verify(QStringLiteral("heslo"), a));
    EXPECT_TRUE(CPasswordHash::verify(QStringLiteral("heslo"), b));
}

TEST(PasswordHash, DefaultIterationCountIsUsedAndVerifies)
{
    const QString h = CPasswordHash::hash(QStringLiteral("Šťastný deň"));
    // value(1) gives an empty string when there is no second part, so a malformed text fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(h.split(QLatin1Char('$')).value(1), QString::number(CPasswordHash::defaultIterations));
    EXPECT_TRUE(CPasswordHash::verify(QStringLiteral("Šťastný deň"), h));
    EXPECT_FALSE(CPasswordHash::verify(QStringLiteral("Stastny den"), h));
}

TEST(PasswordHash, OnlyTheExactStoredTextMatches)
{
    // The count 1000 matters beyond this line: the last two rows of the table replace "$1000$",
    // and with another count they would change nothing and verify would accept them.
    const QString good = CPasswordHash::hash(QStringLiteral("heslo"), 1000);
    const QString empty = CPasswordHash::hash(QString(), 1000);
    QString upperHash = good;
    // Only the 64 characters after the last '$' are raised; scheme, count and salt stay as stored,
    // so a refusal can come only from the case of the hash.
    upperHash.replace(good.lastIndexOf(QLatin1Char('$')) + 1, 64, good.mid(good.lastIndexOf(QLatin1Char('$')) + 1).toUpper());
    QString upperAll = good;
    upperAll = upperAll.toUpper();
    const QString md5OfHeslo = QStringLiteral("955db0b81ef1989b4a4dfeae8061a9a6");

    struct Case { const char *what; QString password; QString stored; bool matches; };
    const Case cases[] = {
        {"right password", QStringLiteral("heslo"), good, true},
        {"wrong password", QStringLiteral("heslo2"), good, false},
        {"empty password against a non-empty one", QString(), good, false},
        {"empty password stored and given", QString(), empty, true},
        {"hash in upper case", QStringLiteral("heslo"), upperHash, false},
        {"whole text in upper case", QStringLiteral("heslo"), upperAll, false},
        {"plain MD5 digest", QStringLiteral("heslo"), md5OfHeslo, false},
        {"empty stored text", QStringLiteral("heslo"), QString(), false},
        {"trailing space", QStringLiteral("heslo"), good + QLatin1Char(' '), false},
        {"zero iterations", QStringLiteral("heslo"), QString(good).replace(QStringLiteral("$1000$"), QStringLiteral("$0$")), false},
        {"absurd iterations", QStringLiteral("heslo"), QString(good).replace(QStringLiteral("$1000$"), QStringLiteral("$999999999$")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CPasswordHash::verify(c.password, c.stored), c.matches) << c.what;
}
