/*
 * Checks how CBasedConfig reads and writes its ini file: the defaults, the differing rules for
 * logical values, the handling of malformed numbers and the order in which sections are saved.
 * Most tests write exact bytes into a temporary file and build a new CBasedConfig from it, so that
 * they test what is on disk and not what an earlier object remembers. One test reads the shipped
 * file from the source tree instead.
 */
#include "CBasedConfig.h"
#include "CKolvaryException.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Google Test builds a new fixture for each test, so each one starts with an empty folder of its
// own and no ini file until put() is called.
class CBasedConfigTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(QStringLiteral("BasedConfig.ini")); }
    // WriteOnly truncates, so a second call replaces the earlier contents. The file is closed when
    // f goes out of scope, before a test reads it. A failed ASSERT leaves only this helper, not
    // the calling test.
    void put(const QByteArray &bytes)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(CBasedConfigTest, MissingFileGivesTheDefaults)
{
    const CBasedConfig cfg(file());
    EXPECT_EQ(cfg.lehotaSplatnost(), 0);
    // An absent value is kept apart from a number here, whereas lehotaSplatnost() falls back to 0.
    EXPECT_FALSE(cfg.tleciaDoba().has_value());
    EXPECT_FALSE(cfg.archivaciaWithStart());
    EXPECT_FALSE(cfg.oznNeuhrZml());
    EXPECT_FALSE(cfg.oznPredUkonObd());
    EXPECT_FALSE(cfg.rucnaSynchUdajov());
    EXPECT_FALSE(cfg.jednoRazPopl());
    EXPECT_FALSE(cfg.importZEO());
    EXPECT_FALSE(cfg.sposPlatNaZml());
    EXPECT_FALSE(cfg.updateViaInternet());
    EXPECT_TRUE(cfg.importZPelmo().isEmpty());
    EXPECT_TRUE(cfg.pelmoPassword().isEmpty());
}

// The shipped file holds every setting at the value the code takes as its default.
TEST_F(CBasedConfigTest, ShippedFileHoldsEverySettingAtItsDefault)
{
    const CBasedConfig cfg(QStringLiteral(KOLVARY_SOURCE_DIR "/data/INI/BasedConfig.ini"));
    // A missing file gives defaults as well, so the comparison below means something only once the
    // file is known to exist.
    ASSERT_TRUE(cfg.ini().existed());
    EXPECT_FALSE(cfg.ini().readAsLegacy());
    // Walks the enum by number and relies on these two being its first and last values without
    // gaps; a setting placed after PelmoPassw would not be checked.
    for (int s = CBasedConfig::LehotaSplatnost; s <= CBasedConfig::PelmoPassw; ++s) {
        const auto setting = CBasedConfig::Setting(s);
        EXPECT_TRUE(cfg.ini().valueExists(CBasedConfig::section(setting), CBasedConfig::key(setting)))
            << CBasedConfig::section(setting).toStdString();
        EXPECT_EQ(cfg.text(setting), CBasedConfig::defaultText(setting)) << CBasedConfig::section(setting).toStdString();
    }
}

struct ReadCase {
    CBasedConfig::Setting setting;
    const char *stored;
    bool on;
};

// Each logical setting keeps the reading rule of its readers.
TEST_F(CBasedConfigTest, LogicalSettingsFollowTheirReadingRule)
{
    // Three rules show here. OznNeuhrZml and JednoRazPopl are off for other spellings than "True";
    // SposPlatNaZml ignores letter case but rejects "1"; ImportZEO also takes "1" and "0", and
    // counts an empty value as off.
    const ReadCase cases[] = {
        {CBasedConfig::OznNeuhrZml, "True", true},       {CBasedConfig::OznNeuhrZml, "true", false},
        {CBasedConfig::JednoRazPopl, "TRUE", false},     {CBasedConfig::JednoRazPopl, "1", false},
        {CBasedConfig::ArchivaciaWithStart, "True", true}, {CBasedConfig::UpdateViaInternet, "Ano", false},
        {CBasedConfig::SposPlatNaZml, "true", true},     {CBasedConfig::SposPlatNaZml, "TRUE", true},
        {CBasedConfig::SposPlatNaZml, "1", false},       {CBasedConfig::ImportZEO, "true", true},
        {CBasedConfig::ImportZEO, "FALSE", false},       {CBasedConfig::ImportZEO, "1", true},
        {CBasedConfig::ImportZEO, "0", false},           {CBasedConfig::ImportZEO, "", false},
    };
    for (const ReadCase &c : cases) {
        // Each case replaces the file with a single section, so no other setting can influence the
        // reading.
        put(QByteArray("[") + CBasedConfig::section(c.setting).toUtf8() + "]\r\nvalue=" + c.stored + "\r\n");
        const CBasedConfig read(file());
        bool on = false;
        switch (c.setting) {
        case CBasedConfig::OznNeuhrZml: on = read.oznNeuhrZml(); break;
        case CBasedConfig::JednoRazPopl: on = read.jednoRazPopl(); break;
        case CBasedConfig::ArchivaciaWithStart: on = read.archivaciaWithStart(); break;
        case CBasedConfig::UpdateViaInternet: on = read.updateViaInternet(); break;
        case CBasedConfig::SposPlatNaZml: on = read.sposPlatNaZml(); break;
        case CBasedConfig::ImportZEO: on = read.importZEO(); break;
        // A case added to the table without a branch here fails the test instead of being compared
        // with the initial false.
        default: FAIL();
        }
        EXPECT_EQ(on, c.on) << CBasedConfig::section(c.setting).toStdString() << "=" << c.stored;
    }
}

TEST_F(CBasedConfigTest, ImportZEOWithAnyOtherTextIsAnError)
{
    put("[ImportZEO]\r\nvalue=Ano\r\n");
    // "Ano" is merely off for UpdateViaInternet in the table above, but here it throws. The
    // expectation covers both building the object and reading the value.
    EXPECT_THROW(CBasedConfig(file()).importZEO(), CKolvaryException);
}

TEST_F(CBasedConfigTest, NumbersAndThePath)
{
    put("[LehotaSplatnost]\r\nvalue=14\r\n[TleciaDoba]\r\nvalue=10\r\n[ImportZPelmo]\r\nadsini=/mnt/pelmo/ads.ini\r\n");
    const CBasedConfig cfg(file());
    EXPECT_EQ(cfg.lehotaSplatnost(), 14);
    EXPECT_EQ(cfg.tleciaDoba(), std::optional<int>(10));
    EXPECT_EQ(cfg.importZPelmo(), QStringLiteral("/mnt/pelmo/ads.ini"));
    // A number must be valid as a whole: "1a" is not read as 1 but gives the default 0, and "abc"
    // gives no value at all.
    put("[LehotaSplatnost]\r\nvalue=1a\r\n[TleciaDoba]\r\nvalue=abc\r\n");
    const CBasedConfig bad(file());
    EXPECT_EQ(bad.lehotaSplatnost(), 0);
    EXPECT_FALSE(bad.tleciaDoba().has_value());
}

// The settings window writes its settings in its fixed order; a box it had no value for is
// stored "False", and settings it does not edit stay.
TEST_F(CBasedConfigTest, WindowSaveWritesInOrderAndKeepsTheRest)
{
    // Stored beforehand as a setting outside the window's list, to show that saving keeps it.
    put("[PelmoUserName]\r\nvalue=registrator\r\n");
    CBasedConfig cfg(file());
    // Only LehotaSplatnost gets a text. The empty ones show the difference checked below: the
    // logical ImportZEO is stored as "False", while TleciaDoba stays empty.
    for (CBasedConfig::Setting s : CBasedConfig::windowSettings())
        cfg.setText(s, s == CBasedConfig::LehotaSplatnost ? QStringLiteral("14") : QString());
    cfg.setImportZPelmo(QStringLiteral("/mnt/pelmo/ads.ini"));
    cfg.save();

    const CBasedConfig read(file());
    // The existing section keeps its place at the front and the new ones follow in the window's
    // order. ImportZPelmo stands before SposPlatNaZml although its path is set after the loop.
    EXPECT_EQ(read.ini().sections(),
              (QStringList{QStringLiteral("PelmoUserName"), QStringLiteral("LehotaSplatnost"),
                           QStringLiteral("ArchivaciaWithStart"), QStringLiteral("TleciaDoba"), QStringLiteral("OznNeuhrZml"),
                           QStringLiteral("OznPredUkonObd"), QStringLiteral("RucnaSynchUdajov"), QStringLiteral("JednoRazPopl"),
                           QStringLiteral("ImportZEO"), QStringLiteral("ImportZPelmo"), QStringLiteral("SposPlatNaZml"),
                           QStringLiteral("UpdateViaInternet")}));
    EXPECT_EQ(read.text(CBasedConfig::ImportZEO), QStringLiteral("False"));
    EXPECT_FALSE(read.importZEO());
    EXPECT_EQ(read.text(CBasedConfig::TleciaDoba), QString());
    EXPECT_EQ(read.lehotaSplatnost(), 14);
    // The path is stored under the key adsini, not under value as in the other sections written by
    // these tests.
    EXPECT_EQ(read.ini().readString(QStringLiteral("ImportZPelmo"), QStringLiteral("adsini")), QStringLiteral("/mnt/pelmo/ads.ini"));
    EXPECT_EQ(read.pelmoUserName(), QStringLiteral("registrator"));
}
