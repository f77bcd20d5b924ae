/*
 * Tests the one program-wide object that holds the session's values, the fixed lists of table and
 * file names, the check of archive names and the pointers to shared tables. Every test works on
 * the same instance, so values set by one would be seen by the next. The fixture therefore resets
 * it around each test, and the parameterised suite, which has a fixture of its own, does the same
 * for its cases.
 */
#include "CGlobalVar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QStringList list(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromUtf8(n);
    return out;
}
} // namespace

class CGlobalVarTest : public ::testing::Test {
protected:
    // Resetting here as well as in TearDown gives a test the starting values even when a suite
    // without this fixture has used the object before.
    void SetUp() override { CGlobalVar::instance().reset(); }
    void TearDown() override { CGlobalVar::instance().reset(); }
    // A reference, not a copy: the tests change the real object, and reset must work on it in
    // place, since the address is compared below.
    CGlobalVar &g = CGlobalVar::instance();
};

TEST_F(CGlobalVarTest, OneInstanceWithTheStartingValues)
{
    EXPECT_EQ(&CGlobalVar::instance(), &g);
    EXPECT_EQ(g.getLehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia(), 4);
    EXPECT_EQ(g.getOpendialogFilterIndex(), 1);
    EXPECT_EQ(g.getDovoleneVerzieNaArchiv(), list({"1200", "1201"}));
    // Until a server time is set the clock is invalid; it does not fall back to the machine's
    // time.
    EXPECT_FALSE(g.GerverTime().isValid());
    EXPECT_EQ(g.getZalohaNamePrepozition(), QStringLiteral("ZalKLV"));
    EXPECT_TRUE(g.getDbName().isEmpty());
    EXPECT_TRUE(g.getCintorinyIndexFileName().isEmpty());
    EXPECT_TRUE(g.getTypHrobovIndexFileName().isEmpty());
    EXPECT_TRUE(g.getTypHrobovSadzbyIndexFileName().isEmpty());
    EXPECT_FALSE(g.getSposPlatNaZml());
}

TEST_F(CGlobalVarTest, ResetForgetsTheSession)
{
    g.setDbFolderName(QStringLiteral("12345678"));
    g.setprogUserName(QStringLiteral("admin"));
    g.SetServerTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    // 3 differs from the starting value, so the check after reset shows that 1 is put back, not 0.
    g.setOpendialogFilterIndex(3);
    g.reset();
    EXPECT_TRUE(g.getDbFolderName().isEmpty());
    EXPECT_TRUE(g.getprogUserName().isEmpty());
    EXPECT_FALSE(g.GerverTime().isValid());
    EXPECT_EQ(g.getOpendialogFilterIndex(), 1);
}

TEST_F(CGlobalVarTest, ClockKeepsTheTimeToTheSecond)
{
    // A leap day just before midnight: a slip of two seconds would change the day and the month as
    // well.
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 58));
    g.SetServerTime(t);
    EXPECT_EQ(g.GerverTime(), t);
}

TEST_F(CGlobalVarTest, TableListsInTheirFixedOrder)
{
    // List comparison goes by position and letter case, so a table added, moved or respelled in
    // the code must be changed here too.
    EXPECT_EQ(CGlobalVar::getTableNames(),
              list({"Cintorin", "HroboveMiesta", "Lehota", "Najomnik", "PlatobneUdaje", "tbControlTrigger",
                    "tbDataZmluva", "tbOrganizacia", "tbUcetPrijemca", "tbUsrName", "TypHrobov", "Vypoved", "Zmluva",
                    "Zosnuly", "tbEOZomr", "tbEOObyvatelia", "DeleteSynchTables", "SynchTables", "tbBanky",
                    "tbEditedFormular", "tbVerzia"}));
    // These nine also stand in the full list above, in the same relative order. The update list is
    // these nine followed by two more.
    const QStringList older = list(
        {"Cintorin", "HroboveMiesta", "Lehota", "Najomnik", "PlatobneUdaje", "TypHrobov", "Vypoved", "Zmluva", "Zosnuly"});
    EXPECT_EQ(CGlobalVar::getkotelezoOregTablak(), older);
    EXPECT_EQ(CGlobalVar::getupdatelendoTablak(), older + list({"HrobMiestaTlacZmluva", "DodatokHrobMiesta"}));
}

TEST_F(CGlobalVarTest, ListsAreCopiesTheCallerMayChange)
{
    // The lists are returned by value. If a getter handed out a shared list, the edits below would
    // change what later callers get.
    QStringList mine = CGlobalVar::getkotelezoOregTablak();
    mine[0] = QStringLiteral("Zmenene");
    QStringList other = CGlobalVar::getupdatelendoTablak();
    other.clear();
    EXPECT_EQ(CGlobalVar::getkotelezoOregTablak().first(), QStringLiteral("Cintorin"));
    // Nine older tables and two added ones; clearing the caller's list has not touched them.
    EXPECT_EQ(CGlobalVar::getupdatelendoTablak().size(), 11);
}

TEST_F(CGlobalVarTest, FileNamesOfADatabaseFolder)
{
    // Has to be set before the list is asked for: the last three names are built from it,
    // 12345678.add giving 12345678.ai and 12345678.am.
    g.setDbName(QStringLiteral("12345678.add"));
    // Backup names come in two forms. Cintorin.adt.BAK keeps the table's extension, while
    // tbControlTrigger.BAK replaces it. TypHrobov, Vypoved, Zmluva and Zosnuly are listed without
    // a backup.
    EXPECT_EQ(g.getSuborNames(),
              list({"Cintorin.adi",          "Cintorin.adt",          "Cintorin.adt.BAK",     "HroboveMiesta.adi",
                    "HroboveMiesta.adm",     "HroboveMiesta.adt",     "HroboveMiesta.adm.BAK", "HroboveMiesta.adt.BAK",
                    "Lehota.adt",            "Lehota.adt.BAK",        "Najomnik.adt",         "Najomnik.adt.BAK",
                    "PlatobneUdaje.adi",     "PlatobneUdaje.adt",     "PlatobneUdaje.adt.BAK", "tbControlTrigger.adt",
                    "tbControlTrigger.BAK",  "tbDataZmluva.adt",      "tbDataZmluva.BAK",     "tbOrganizacia.adt",
                    "tbOrganizacia.BAK",     "tbUcetPrijemca.adt",    "tbUcetPrijemca.BAK",   "tbUsrName.adt",
                    "tbUsrName.BAK",         "TypHrobov.adi",         "TypHrobov.adt",        "Vypoved.adt",
                    "Zmluva.adt",            "Zosnuly.adt",           "12345678.add",         "12345678.ai",
                    "12345678.am"}));
}

// The working tables are connection-private temporary tables; a "#" name is not portable.
TEST_F(CGlobalVarTest, WorkingTableNames)
{
    // All names but the last begin with tmp_Temp. tbEditedFormular is an ordinary table that also
    // stands in getTableNames. The spelling is compared exactly, "HroboveMista" included.
    const std::pair<QString, const char *> cases[] = {
        {CGlobalVar::getTemporaryTableNameZosnulyInZosnulyTemp(), "tmp_TempZosnulyInZosnulyTemp"},
        {CGlobalVar::getTemporaryTableNameZosnulyInZmluva(), "tmp_TempZosnulyInZmluva"},
        {CGlobalVar::getTemporaryTableNameHrobMiestoInZmluva(), "tmp_TempHroboveMistaInZmluva"},
        {CGlobalVar::getTemporaryTableNameObdobie(), "tmp_TempObdobie"},
        {CGlobalVar::getTemporaryTableNamePlatobneUdajeInZmluva(), "tmp_TempPlatobneUdajeInZmluva"},
        {CGlobalVar::getTemporaryTableNamePlatobneUdaje(), "tmp_TempPlatobneUdaje"},
        {CGlobalVar::getTemporaryTableNameDlznik(), "tmp_TempDlznik"},
        {CGlobalVar::getTempTypHrobovAdsTableName(), "tmp_TempViewDataTypHrobov"},
        {CGlobalVar::getTempTypHrobovSadzbyAdsTableName(), "tmp_TempViewDataTypHrobovSadzby"},
        {CGlobalVar::getTempTypHrobovSadzbyPovodAdsTableName(), "tmp_TempViewDataTypHrobovSadzbyPovod"},
        {CGlobalVar::getTemporaryTableNameNajomnikPelmo(), "tmp_TempNameNajomnikPelmo"},
        {CGlobalVar::getTempCintorinyAdsTableName(), "tmp_TempCintoriny"},
        {CGlobalVar::getTbNameTBFormularZmluvy(), "tbEditedFormular"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(name.toStdString(), expected);
}

// One archive name to judge: the database folder set for the session, the file name offered and
// the expected answer.
struct VersiaCase {
    const char *dbFolder;
    const char *fileName;
    bool accepted;
};

class IsEqualsVersiaTest : public ::testing::TestWithParam<VersiaCase> {
protected:
    void TearDown() override { CGlobalVar::instance().reset(); }
};

TEST_P(IsEqualsVersiaTest, AcceptsOnlyTheOrganisationsOrOlderArchives)
{
    const VersiaCase &c = GetParam();
    CGlobalVar &g = CGlobalVar::instance();
    // Comes before the folder is set, because reset empties the folder name.
    g.reset();
    g.setDbFolderName(QString::fromUtf8(c.dbFolder));
    EXPECT_EQ(g.IsEqualsVersia(QString::fromUtf8(c.fileName)), c.accepted) << c.fileName;
}

// With folder 12345678 a name must begin with ZalKLV, the folder and an allowed version, as in
// ZalKLV + 12345678 + 1200; what follows is free. ZalohaKolvary with a version passes for another
// folder too. Only the part after the last slash or backslash counts, and letter case matters.
// With an empty folder the version follows ZalKLV directly, so ZalKLV1200 passes, while in
// ZalKLV123456781200 the digits 1234 stand where the version should be.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsEqualsVersiaTest,
    ::testing::Values(VersiaCase{"12345678", "ZalKLV123456781200_01.02.2024.zip", true},
                      VersiaCase{"12345678", "ZalKLV123456781201", true},
                      VersiaCase{"12345678", "/home/u/Zalohy/ZalKLV123456781201x.zip", true},
                      VersiaCase{"12345678", "D:\\Zalohy\\ZalKLV123456781200.zip", true},
                      VersiaCase{"12345678", "ZalohaKolvary1200.zip", true},
                      VersiaCase{"87654321", "ZalohaKolvary1201_stara.zip", true},
                      VersiaCase{"12345678", "zalklv123456781200.zip", false},
                      VersiaCase{"12345678", "ZALOHAKOLVARY1200.zip", false},
                      VersiaCase{"12345678", "ZalKLV876543211200.zip", false},
                      VersiaCase{"12345678", "ZalKLV123456781300.zip", false},
                      VersiaCase{"12345678", "ZalKLV12345678.zip", false},
                      VersiaCase{"12345678", "kopia_ZalKLV123456781200.zip", false},
                      VersiaCase{"12345678", "/tmp/ZalKLV123456781200/kopia.zip", false},
                      VersiaCase{"", "ZalKLV1200.zip", true},
                      VersiaCase{"", "ZalKLV123456781200.zip", false}));

TEST_F(CGlobalVarTest, MapTablesStayReferencedAfterDestroy)
{
    // Lives on the stack, so the object may never delete it. Destroying a map table only clears
    // its flag, and the pointer can still be read afterwards.
    QObject table;
    g.setAdsTableGrafHrobMiesta(&table);
    EXPECT_TRUE(g.getIsAdsTableGrafHrobMiesta());
    g.destroyAdsTableGrafHrobMiesta();
    EXPECT_FALSE(g.getIsAdsTableGrafHrobMiesta());
    EXPECT_EQ(g.getAdsTableGrafHrobMiesta(), &table);
}

TEST_F(CGlobalVarTest, MapTableFreedByItsOwnerReadsAsNull)
{
    auto *table = new QObject;
    g.setAdsTableGrafZosnuly(table);
    // The owner deletes the table without telling the global object, which must then answer null
    // instead of a dangling pointer.
    delete table;
    EXPECT_EQ(g.getAdsTableGrafZosnuly(), nullptr);
}

TEST_F(CGlobalVarTest, RateTableIsOwnedOnceStored)
{
    // Destroying with nothing stored must do no harm, as a caller may do so before any table was
    // set.
    g.destroyAdsTableTypHrobovSadzby(); // none stored: only the flag
    EXPECT_FALSE(g.getIsAdsTableTypHrobovSadzby());

    // QPointer turns null when its object is deleted, so the test can see the deletion without
    // touching freed memory. From the set call on, the global object owns the table, unlike the
    // map tables above.
    QPointer<QObject> first = new QObject;
    QPointer<QObject> second = new QObject;
    g.setAdsTableTypHrobovSadzby(first);
    EXPECT_TRUE(g.getIsAdsTableTypHrobovSadzby());
    // Storing another table deletes the former one at once. With deleteLater, first would still be
    // set here, as no event loop runs.
    g.setAdsTableTypHrobovSadzby(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(g.getAdsTableTypHrobovSadzby(), second.data());
    g.destroyAdsTableTypHrobovSadzby();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(g.getAdsTableTypHrobovSadzby(), nullptr);
    EXPECT_FALSE(g.getIsAdsTableTypHrobovSadzby());
}

TEST_F(CGlobalVarTest, RegisterLoginComesFromTheSettingsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BasedConfig.ini"));
    // The path is set before the file exists; a missing file gives an empty login and no error.
    g.setBasegConfigIniFilePath(path);
    EXPECT_TRUE(g.getUserNameToPelmoDB().isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[PelmoUserName]\r\nvalue=registrator\r\n[PelmoPassw]\r\nvalue=heslo1\r\n");
    // Closing writes the buffered bytes to disk; the getters below open the file by its path and
    // could otherwise find it empty.
    f.close();
    // The path is not set again, so the name has to be read from the file at the call. Keeping the
    // empty answer from before would fail here.
    EXPECT_EQ(g.getUserNameToPelmoDB(), QStringLiteral("registrator"));
    EXPECT_EQ(g.getUserNameToPelmoPassw(), QStringLiteral("heslo1"));
}
