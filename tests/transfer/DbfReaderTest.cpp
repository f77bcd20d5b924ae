/*
 * Checks CDbfReader against tables made by the fixture: decoded values, date rules, the choice of
 * code page, and the refusal of damaged input with CKolvaryException. The tests build bytes with
 * makeDbf or sample, often alter them, and open them from memory or from a folder. A record must
 * be fetched with next before text or date can read its fields, so a refusal may come at opening,
 * while stepping or only when a value is read.
 */
#include "CDbfReader.h"
#include "CKolvaryException.h"
#include "DbfFixture.h"

#include <QRandomGenerator>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QList<DbfField> kFields{{"CLOK", 'N', 3}, {"PRIEZV", 'C', 20}, {"ZMLOD", 'D', 8}, {"VOJHR", 'L', 1},
                              {"SADZBA", 'N', 8, 2}, {"POZN", 'M', 10}};

// One complete row, one deleted row and one row of blank or odd values, so a single table covers
// the normal path, the skipping and the empty results.
DbfTable sample(uchar languageByte = 0x64)
{
    return makeDbf(kFields,
                   {{{QStringLiteral("1"), QStringLiteral("Šťastný"), QStringLiteral("19950301"), QStringLiteral("T"),
                      QStringLiteral("120.50"), QStringLiteral("Hrob po rodičoch.\r\nDruhý riadok")}},
                    {{QStringLiteral("2"), QStringLiteral("Zmazaný"), QStringLiteral("19960101"), QStringLiteral("F"),
                      QStringLiteral("1"), QString()},
                     true},
                    {{QStringLiteral("x"), QStringLiteral("  Ľudová  "), QStringLiteral("        "), QStringLiteral("?"),
                      QString(), QString()}}},
                   languageByte);
}

TEST(DbfReader, ReadsEveryTypeSkipsDeletedRowsAndDecodesTheCodePage)
{
    QTemporaryDir dir;
    writeDbf(dir.path(), QStringLiteral("hrdbf"), sample());
    // The file was written as "hrdbf" and is asked for as "HRDBF", so the name must be found
    // whatever its case.
    CDbfReader r = CDbfReader::open(dir.path(), QStringLiteral("HRDBF"));
    EXPECT_STREQ(r.codePage(), "CP852");
    // The count comes from the header and includes the deleted row, so it is not the number of
    // times next succeeds.
    EXPECT_EQ(r.recordCount(), 3);
    ASSERT_TRUE(r.next());
    // Field names match without regard to case: the field is declared as CLOK.
    EXPECT_EQ(r.text(QStringLiteral("clok")), QStringLiteral("1"));
    EXPECT_EQ(r.text(QStringLiteral("PRIEZV")), QStringLiteral("Šťastný"));
    EXPECT_EQ(r.text(QStringLiteral("ZMLOD")), QStringLiteral("01.03.1995"));
    EXPECT_EQ(r.date(QStringLiteral("ZMLOD")), QDate(1995, 3, 1));
    EXPECT_EQ(r.text(QStringLiteral("VOJHR")), QStringLiteral("True"));
    EXPECT_EQ(r.text(QStringLiteral("SADZBA")), QStringLiteral("120.50"));
    EXPECT_EQ(r.text(QStringLiteral("POZN")), QStringLiteral("Hrob po rodičoch.\r\nDruhý riadok"));
    ASSERT_TRUE(r.next()); // the deleted row is skipped
    // The stored value has two blanks on either side; text gives it back trimmed.
    EXPECT_EQ(r.text(QStringLiteral("PRIEZV")), QStringLiteral("Ľudová"));
    // A numeric field holding something other than a number is handed over as it stands.
    EXPECT_EQ(r.text(QStringLiteral("CLOK")), QStringLiteral("x"));
    EXPECT_EQ(r.text(QStringLiteral("ZMLOD")), QString());
    EXPECT_EQ(r.text(QStringLiteral("VOJHR")), QString());
    EXPECT_EQ(r.text(QStringLiteral("POZN")), QString());
    // An unknown field name reads as empty text and does not throw.
    EXPECT_EQ(r.text(QStringLiteral("NEEXISTUJE")), QString());
    EXPECT_FALSE(r.next());
}

TEST(DbfReader, DatesAreWholeAndValidOrEmpty)
{
    // The refused eight-character values fail for different reasons: "20201340" has month 13,
    // "20190229" names a day missing from that year, "00000101" has year 0 and "2020010A" ends in
    // a letter. Values that occur twice check that a remembered answer equals the first one, for
    // valid and invalid dates alike.
    const struct {
        const char *raw;
        const char *text;
    } cases[] = {
        {"19950301", "01.03.1995"}, {"20000229", "29.02.2000"}, {"00010101", "01.01.0001"}, {"        ", ""},
        {"20201340", ""},           {"20190229", ""},           {"00000101", ""},           {"2020010A", ""},
        // Other forms go through the general parser, once per distinct text (repeats are remembered).
        {" 1990101", ""},           {"1990 101", ""},           {"1990101 ", ""},           {"1990101 ", ""},
        {"20201340", ""},           {"19950301", "01.03.1995"},
    };
    QList<DbfRow> rows;
    for (const auto &c : cases)
        rows << DbfRow{{QString::fromLatin1(c.raw)}};
    CDbfReader r = CDbfReader::fromBytes(makeDbf({{"DATUM", 'D', 8}}, rows).dbf);
    for (const auto &c : cases) {
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.text(0), QString::fromLatin1(c.text)) << c.raw;
    }
}

TEST(DbfReader, LanguageByteChoosesTheCodePage)
{
    // The name is left blank here because makeDbf would encode it as CP852, while the language
    // byte announces another code page.
    const DbfTable t = makeDbf({{"MENO", 'C', 10}}, {{{QString()}}}, 0xC8);
    QByteArray bytes = t.dbf;
    const QByteArray name = encodeCp(QStringLiteral("Ťažký"), "WINDOWS-1250");
    // Skips the header (32), one descriptor (32), the terminator and the deletion flag to reach
    // byte 66, the start of the value. Five encoded bytes replace five blanks, so the record keeps
    // its length.
    bytes.replace(32 + 32 + 1 + 1, name.size(), name);
    CDbfReader r = CDbfReader::fromBytes(bytes);
    EXPECT_STREQ(r.codePage(), "WINDOWS-1250");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(0), QStringLiteral("Ťažký"));
}

// One way to spoil a valid table; apply changes the bytes in place and name appears in the failure
// message.
struct Damage {
    const char *name;
    std::function<void(QByteArray &dbf, QByteArray &dbt)> apply;
};

TEST(DbfReader, DamagedFilesAreRefusedWithoutReadingPastThem)
{
    // The offsets fit the six fields of sample. Chopping 40 bytes leaves the last 51-byte record
    // incomplete; bytes 8 and 9 then state a header of 0x7FFF = 32767 bytes; 32 + 32 * 6 = 224 is
    // the terminator; byte 7 is the top byte of the record count. With 100 memo bytes left, block
    // 1, at offset 512, lies outside.
    const Damage cases[] = {
        {"truncated rows", [](QByteArray &d, QByteArray &) { d.chop(40); }},
        {"header shorter than stated", [](QByteArray &d, QByteArray &) { d[8] = char(0xFF), d[9] = char(0x7F); }},
        {"record length wrong", [](QByteArray &d, QByteArray &) { d[10] = char(d[10] + 1); }},
        {"no field terminator", [](QByteArray &d, QByteArray &) { d[32 + 32 * 6] = 'X'; }},
        {"record count too large", [](QByteArray &d, QByteArray &) { d[7] = char(0x7F); }},
        {"memo block outside the memo file", [](QByteArray &, QByteArray &m) { m.truncate(100); }},
        {"file of 10 bytes", [](QByteArray &d, QByteArray &) { d.truncate(10); }},
    };
    for (const Damage &c : cases) {
        // A fresh table for each case, so that damage does not add up.
        DbfTable t = sample();
        c.apply(t.dbf, t.dbt);
        // Opening, stepping and reading all stand inside the check, since each kind of damage may
        // show at a different stage.
        EXPECT_THROW(
            {
                CDbfReader r = CDbfReader::fromBytes(t.dbf, t.dbt);
                while (r.next())
                    for (int i = 0; i < r.fields().size(); ++i)
                        r.text(i);
            },
            CKolvaryException)
            << c.name;
    }
}

// A memo field wide enough to hold a huge block number: the block's offset must not wrap around
// and lead the reader in front of the memo file's bytes.
TEST(DbfReader, HugeMemoBlockNumbersAreRefused)
{
    // 2^63 is one more than a signed 64-bit offset can hold, so the first and third numbers are
    // the smallest that overflow for their block size.
    const struct {
        const char *block;
        bool foxPro;
    } cases[] = {
        {"18014398509481984", false},   // 2^54 blocks of 512 bytes: 2^63
        {"9223372036854775807", false}, // the largest number
        {"144115188075855872", true},   // 2^57 blocks of 64 bytes: 2^63
        {"9223372036854775807", true},
    };
    for (const auto &c : cases) {
        DbfTable t = makeDbf({{"POZN", 'M', 20}}, {{{QString()}}});
        t.dbf.replace(32 + 32 + 1 + 1, 20, QByteArray(c.block).rightJustified(20, ' '));
        CDbfReader r = CDbfReader::fromBytes(t.dbf, t.dbt, c.foxPro);
        // The record itself is sound; the block number is refused only when the memo text is asked
        // for.
        ASSERT_TRUE(r.next());
        EXPECT_THROW(r.text(0), CKolvaryException) << c.block << (c.foxPro ? " FPT" : " DBT");
    }
}

TEST(DbfReader, MissingFileNamesTheFile)
{
    QTemporaryDir dir;
    try {
        CDbfReader::open(dir.path(), QStringLiteral("PLDBF"));
        FAIL();
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nedalo sa nájst súbor:"))) << qPrintable(e.message());
        // The caller gave only the base name, so the extension shows that the message holds the
        // file looked for.
        EXPECT_TRUE(e.message().contains(QStringLiteral("PLDBF.DBF")));
    }
}

// A short seeded mutation run: random bytes of a valid table changed, cut or grown; every outcome
// is a table that reads or a refusal, never a crash or a read outside the bytes (the fuzz target
// under AddressSanitizer runs the same loop much longer).
TEST(DbfReader, MutatedTablesReadOrAreRefused)
{
    const DbfTable t = sample();
    // The fixed seed makes a failing round repeatable.
    QRandomGenerator rng(20261213);
    for (int round = 0; round < 20000; ++round) {
        QByteArray d = t.dbf, m = t.dbt;
        // About one round in four changes the memo bytes, the others the table.
        QByteArray &target = rng.bounded(4) == 0 ? m : d;
        const int edits = 1 + int(rng.bounded(8));
        // A cut at position 0 empties the target, and the next edit needs at least one byte to
        // choose from.
        for (int e = 0; e < edits && !target.isEmpty(); ++e) {
            const qsizetype at = rng.bounded(int(target.size()));
            switch (rng.bounded(3)) {
            case 0: target[at] = char(rng.bounded(256)); break;
            case 1: target.truncate(at); break;
            default: target.insert(at, QByteArray(int(rng.bounded(64)), char(rng.bounded(256)))); break;
            }
        }
        // Only CKolvaryException counts as a refusal; any other exception leaves the test and
        // fails it.
        try {
            CDbfReader r = CDbfReader::fromBytes(d, m);
            while (r.next())
                for (int i = 0; i < r.fields().size(); ++i)
                    r.text(i);
        } catch (const CKolvaryException &) {
        }
    }
}

} // namespace
