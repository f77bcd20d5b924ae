/*
 * Tests reading, editing and saving of ini files, then the decoding of code pages on its own. The
 * fixture gives each test a temporary folder: put lays down raw bytes, a CIniFile on the same path
 * reads and edits them, and bytesOf fetches what save wrote. Results are mostly compared as bytes,
 * because line ends, blanks and comments have to survive. Where toBytes is used, the content is
 * checked without saving.
 */
#include "CCodePage.h"
#include "CIniFile.h"
#include "CKolvaryException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class CIniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("INI/Test.ini")) const { return dir.filePath(name); }
    void put(const QByteArray &bytes, const QString &name = QStringLiteral("INI/Test.ini"))
    {
        // QFile::open creates no folders, so INI has to exist first.
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile f(path(name));
        // A failed ASSERT leaves only this helper, not the calling test, and it needs a function
        // that returns void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytesOf(const QString &name = QStringLiteral("INI/Test.ini")) const
    {
        QFile f(path(name));
        // A file that cannot be opened reads as empty, just like an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// Files as other programs and hand edits leave them come back byte for byte.
TEST_F(CIniFileTest, UnchangedFileIsWrittenBackExactly)
{
    // The samples cover a comment and blanks around a value, bare \n line ends, a UTF-8 byte order
    // mark, a last line without a line break and an empty file.
    const QByteArray samples[] = {
        "; nastavenia\r\n[ConnectPath]\r\nValue=/srv/kolvary/Database/12345678\r\n\r\n[connectioType]\r\nvalue = Local \r\n",
        "[users]\nuserName=Mária\nsaveName=True\n",
        "\xEF\xBB\xBF[a]\r\nx=1\r\n",
        "[a]\r\nx=1",
        "",
    };
    for (const QByteArray &sample : samples) {
        put(sample);
        CIniFile ini(path());
        ini.save();
        EXPECT_EQ(bytesOf(), sample);
    }
}

TEST_F(CIniFileTest, ChangedValueIsReplacedInPlace)
{
    put("; hlavička\r\n[ConnectPath]\r\nValue = stará\r\n\r\n[userName]\r\nValue=tarvelio\r\n");
    CIniFile ini(path());
    // Section and key are found in spite of the different letter case, and the file's own spelling
    // "Value" stays. The blanks around "=" go, as the line is written anew.
    ini.writeString(QStringLiteral("connectpath"), QStringLiteral("value"), QStringLiteral("nová cesta"));
    ini.save();
    EXPECT_EQ(bytesOf(), QByteArray("; hlavička\r\n[ConnectPath]\r\nValue=nová cesta\r\n\r\n[userName]\r\nValue=tarvelio\r\n"));
}

TEST_F(CIniFileTest, NewKeysAndSectionsAreAppendedInTheFileStyle)
{
    put("[users]\nuserName=jano\n\n[ZosnulyByDate]\nod=01.01.2024\n");
    CIniFile ini(path());
    // The new key goes right after the section's last key, before the blank line, so the gap
    // between the sections stays. The added lines end in \n like the rest of this file.
    ini.writeString(QStringLiteral("users"), QStringLiteral("saveName"), QStringLiteral("True"));
    ini.writeString(QStringLiteral("ZosnulyByDate"), QStringLiteral("do"), QStringLiteral("31.12.2024"));
    ini.writeString(QStringLiteral("DTP_VypZauc"), QStringLiteral("value"), QStringLiteral("30.06.2024"));
    ini.save();
    EXPECT_EQ(bytesOf(), QByteArray("[users]\nuserName=jano\nsaveName=True\n\n[ZosnulyByDate]\nod=01.01.2024\n"
                                    "do=31.12.2024\n\n[DTP_VypZauc]\nvalue=30.06.2024\n"));
}

TEST_F(CIniFileTest, NewFileIsWrittenAsTheOlderVersionsDid)
{
    // Neither novy nor INI exists yet; save has to create both.
    CIniFile ini(path(QStringLiteral("novy/INI/DBConn.ini")));
    EXPECT_FALSE(ini.existed());
    ini.writeValue(QStringLiteral("ConnectPath"), QStringLiteral("/home/u/Database/12345678"));
    ini.writeString(QStringLiteral("connectioType"), QStringLiteral("value"), QStringLiteral("Local"));
    ini.save();
    // A new file gets \r\n line ends and a blank line between sections, but none before the first.
    // writeValue stores under the key "value".
    EXPECT_EQ(bytesOf(QStringLiteral("novy/INI/DBConn.ini")),
              QByteArray("[ConnectPath]\r\nvalue=/home/u/Database/12345678\r\n\r\n[connectioType]\r\nvalue=Local\r\n"));
    // No other file may remain in the folder, such as a temporary one used while saving.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("novy/INI"))).entryList(QDir::Files), QStringList{QStringLiteral("DBConn.ini")});
}

TEST_F(CIniFileTest, MultiKeySectionsAndDefaults)
{
    put("[PrehladPopl]\r\nvystavenia_od=01.01.2024\r\nvystavenia_do=31.01.2024\r\nsplatnosti_od=\r\n"
        "[CmBVypZaucNaItmInd]\r\nvalue=1\r\n");
    CIniFile ini(path());
    EXPECT_EQ(ini.keys(QStringLiteral("PrehladPopl")),
              (QStringList{QStringLiteral("vystavenia_od"), QStringLiteral("vystavenia_do"), QStringLiteral("splatnosti_od")}));
    EXPECT_EQ(ini.readString(QStringLiteral("PrehladPopl"), QStringLiteral("vystavenia_do")), QStringLiteral("31.01.2024"));
    // The key is there with nothing after "=", so the answer is empty; the default "x" stands in
    // only for a missing key, as on the next line.
    EXPECT_EQ(ini.readString(QStringLiteral("PrehladPopl"), QStringLiteral("splatnosti_od"), QStringLiteral("x")), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("PrehladPopl"), QStringLiteral("splatnosti_do"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("PrehladPopl"), QStringLiteral("splatnosti_od")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("PrehladPopl"), QStringLiteral("splatnosti_do")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("CmBVypZaucNaItmInd"), QStringLiteral("value"), -1), 1);
    // "01.01.2024" is no whole number, so the default comes back instead of the leading 1.
    EXPECT_EQ(ini.readInteger(QStringLiteral("PrehladPopl"), QStringLiteral("vystavenia_od"), -1), -1);
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("PrehladPopl"), QStringLiteral("CmBVypZaucNaItmInd")}));
}

// Key and section names ignore letter case (the chooser writes "Value" and "value"); the first
// of repeated names counts.
TEST_F(CIniFileTest, NamesIgnoreCaseAndTheFirstOccurrenceWins)
{
    put("[userName]\r\nVALUE=prvy\r\nvalue=druhy\r\n[USERNAME]\r\nvalue=treti\r\n");
    CIniFile ini(path());
    EXPECT_EQ(ini.readValue(QStringLiteral("username")), QStringLiteral("prvy"));
    // Changes only the line that readValue would return. The repeated key and the repeated section
    // stay as they are.
    ini.writeValue(QStringLiteral("UserName"), QStringLiteral("novy"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[userName]\r\nVALUE=novy\r\nvalue=druhy\r\n[USERNAME]\r\nvalue=treti\r\n"));
}

TEST_F(CIniFileTest, OnlyExactTrueIsOn)
{
    // Blanks around the value are dropped before the comparison, so " True " is on. The whole word
    // must match, which rules out "Truely".
    put("[a]\r\nvalue=True\r\n[b]\r\nvalue=true\r\n[c]\r\nvalue=TRUE\r\n[d]\r\nvalue=1\r\n[e]\r\nvalue=\r\n"
        "[f]\r\nvalue= True \r\n[g]\r\nvalue=Truely\r\n");
    CIniFile ini(path());
    const std::pair<const char *, bool> cases[] = {{"a", true},  {"b", false}, {"c", false}, {"d", false},
                                                   {"e", false}, {"f", true},  {"g", false}, {"missing", false}};
    for (const auto &[section, on] : cases)
        EXPECT_EQ(ini.readTrue(QString::fromLatin1(section), QStringLiteral("value")), on) << section;
}

TEST_F(CIniFileTest, FileOfAnOlderInstallationIsReadAsWindows1250)
{
    // "Trenčín, Žilina, ťava" in Windows-1250.
    put("[Obec]\r\nvalue=Tren\xE8\xEDn, \x8Eilina, \x9D" "ava\r\n");
    CIniFile ini(path());
    EXPECT_TRUE(ini.readAsLegacy());
    EXPECT_EQ(ini.readValue(QStringLiteral("Obec")), QStringLiteral("Trenčín, Žilina, ťava"));
    // Saving writes UTF-8 even though nothing was edited, so a legacy file is converted once and
    // the next reading no longer takes it as Windows-1250.
    ini.save();
    EXPECT_EQ(bytesOf(), QStringLiteral("[Obec]\r\nvalue=Trenčín, Žilina, ťava\r\n").toUtf8());
    EXPECT_FALSE(CIniFile(path()).readAsLegacy());
}

TEST_F(CIniFileTest, DeletingKeysAndSections)
{
    put("[a]\r\nx=1\r\ny=2\r\n\r\n[b]\r\nz=3\r\n[A]\r\nw=4\r\n");
    CIniFile ini(path());
    ini.deleteKey(QStringLiteral("a"), QStringLiteral("X"));
    EXPECT_EQ(ini.keys(QStringLiteral("a")), QStringList{QStringLiteral("y")});
    // Unlike a write, which changes the first occurrence, erasing removes every section of that
    // name: both [a] and [A] go, along with the blank line before [b].
    ini.eraseSection(QStringLiteral("a"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[b]\r\nz=3\r\n"));
}

TEST_F(CIniFileTest, RefusesWhatCannotBeWrittenOnOneLine)
{
    CIniFile ini(path());
    // Each of these would read back as something else. The first value would open a section [b],
    // "k=v" would split at its first "=", "a]" would end the header early and ";value" would turn
    // the line into a comment.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"a", "value", "prvy\r\n[b]\r\nvalue=podvrh"}, {"a", "value", "x\ny"},  {"a", "k=v", "x"},
        {"a", "", "x"},                                {"a]", "value", "x"},     {"", "value", "x"},
        {"a", ";value", "x"},                          {"a\nb", "value", "x"},
    };
    for (const auto &[section, key, value] : cases) {
        EXPECT_THROW(ini.writeString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value)),
                     CKolvaryException)
            << section << " " << key;
    }
    // A refused write leaves nothing behind, not even an empty section header.
    EXPECT_TRUE(ini.toBytes().isEmpty());
}

TEST_F(CIniFileTest, FailedSaveIsReported)
{
    // A plain file stands where the path needs a folder, so creating INI fails whatever rights the
    // user has.
    put("not a folder", QStringLiteral("blocker"));
    CIniFile ini(path(QStringLiteral("blocker/INI/x.ini")));
    ini.writeValue(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_THROW(ini.save(), CKolvaryException);
    EXPECT_EQ(bytesOf(QStringLiteral("blocker")), QByteArray("not a folder"));
}

TEST(CCodePage, UndefinedBytesBecomeReplacementCharacters)
{
    // 0x81 has no character in Windows-1250; the text around it survives.
    EXPECT_EQ(CCodePage::decode(QByteArray("a\x81\x9A" "b"), "WINDOWS-1250"), QStringLiteral("a\uFFFDšb"));
    // The same bytes mean different letters in each code page: in CP852, 9F is č and A0 is á.
    EXPECT_EQ(CCodePage::decode(QByteArray("\x9F\xA0"), "CP852"), QStringLiteral("č\u00E1"));
    // An unknown code page name raises an exception; the text is not passed on half decoded.
    EXPECT_THROW(CCodePage::decode(QByteArray("x"), "NO-SUCH-CODEPAGE"), CKolvaryException);
}

TEST(CCodePage, Utf8IsPreferredWhenValid)
{
    EXPECT_EQ(CCodePage::decodeUtf8Or(QStringLiteral("Žilina").toUtf8(), "WINDOWS-1250"), QStringLiteral("Žilina"));
    // 8E can only continue a UTF-8 character, not begin one, so the bytes are invalid as UTF-8 and
    // the given code page is used, where 8E is Ž.
    EXPECT_EQ(CCodePage::decodeUtf8Or(QByteArray("\x8Eilina"), "WINDOWS-1250"), QStringLiteral("Žilina"));
    // A truncated UTF-8 sequence at the end is not UTF-8.
    EXPECT_FALSE(CCodePage::isValidUtf8(QByteArray("ab\xC5")));
}
