/*
 * Feeds the reader of the semicolon-separated organisation list with small files written to a
 * temporary folder, and once with the list from the source tree. Loading drops unusable rows and
 * keeps the rest in file order, and find then searches the loaded list by number.
 */
#include "COrganizacie.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Writes the bytes untouched, so encoding and line ends reach the reader as given. If the file
// cannot be opened the path is still returned, and the test then fails on its expected rows.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("Organizacie.csv"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}
} // namespace

TEST(COrganizacie, IcoIsOneToEightDigits)
{
    const std::pair<const char *, bool> cases[] = {
        {"1", true},         {"00312345", true}, {"12345678", true}, {"", false},      {"123456789", false},
        {"1234567a", false}, {"12 34", false},   {"../123", false},  {"-1234", false},
    };
    for (const auto &[ico, valid] : cases)
        EXPECT_EQ(COrganizacie::isValidIco(QString::fromUtf8(ico)), valid) << ico;
    // A check built on QChar::isDigit would let these through.
    EXPECT_FALSE(COrganizacie::isValidIco(QStringLiteral("١٢٣"))); // digits, but not ASCII
}

TEST(COrganizacie, ReadsRowsInOrderAndSkipsBadOnes)
{
    QTemporaryDir dir;
    // Dropped are the header, the blank line, a number with letters and one of nine digits. Spaces
    // around fields are trimmed, the first row wins when a number repeats, and "7" shows that
    // missing columns become empty fields.
    const QString path = writeFile(dir, "ICO;Nazov;Okres;KodObce\r\n"
                                        "00312345;Obec Horná Lúka;Lúčany;512345\r\n"
                                        "\r\n"
                                        "ABC;Zlé IČO;X;1\r\n"
                                        "123456789;Dlhé IČO;X;1\r\n"
                                        " 42 ; Mesto Krátke ; Okres ;  \r\n"
                                        "00312345;Opakované IČO;X;1\r\n"
                                        "7\n");
    const QList<COrganizacie::Organizacia> list = COrganizacie::load(path);
    const QList<COrganizacie::Organizacia> expected{
        {QStringLiteral("00312345"), QStringLiteral("Obec Horná Lúka"), QStringLiteral("Lúčany"), QStringLiteral("512345")},
        {QStringLiteral("42"), QStringLiteral("Mesto Krátke"), QStringLiteral("Okres"), QString()},
        {QStringLiteral("7"), QString(), QString(), QString()},
    };
    EXPECT_EQ(list, expected);
    EXPECT_EQ(COrganizacie::find(list, QStringLiteral("42"))->nazov, QStringLiteral("Mesto Krátke"));
    EXPECT_FALSE(COrganizacie::find(list, QStringLiteral("99")).has_value());
}

TEST(COrganizacie, OlderWindows1250ListAndMissingFile)
{
    QTemporaryDir dir;
    // In Windows-1250 the bytes 8E and ED are Ž and í, and neither is valid UTF-8 here. The
    // literal is split after \x8E because the following "ab" would otherwise be read as more hex
    // digits.
    const QString path = writeFile(dir, "ICO;Nazov;Okres;KodObce\r\n11;Obec \x8E" "abokreky;Mart\xEDn;1\r\n");
    const auto list = COrganizacie::load(path);
    // Must stop the test here, as first() may not be called on an empty list.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().nazov, QStringLiteral("Obec Žabokreky"));
    EXPECT_EQ(list.first().okres, QStringLiteral("Martín"));
    EXPECT_TRUE(COrganizacie::load(dir.filePath(QStringLiteral("chyba.csv"))).isEmpty());
}

TEST(COrganizacie, ShippedListHoldsTheDemoMunicipality)
{
    const auto list = COrganizacie::load(QStringLiteral(KOLVARY_SOURCE_DIR "/data/INI/Organizacie.csv"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(COrganizacie::isValidIco(list.first().ico));
    EXPECT_FALSE(list.first().nazov.isEmpty());
}
