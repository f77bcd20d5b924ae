/*
 * Runs CEOImport on small registers of residents and deceased and compares what arrives in
 * tbEOObyvatelia and tbEOZomr. The source is either an SQLite file standing for the Windows
 * register or two dBASE tables of the DOS one, and the two follow different rules for titles,
 * dates and postcodes. Tests also check that an import replaces the earlier rows, that a failed
 * one keeps them, and that triggers and indexes come back unchanged. The last test needs no
 * database and checks how the dictionary path is derived from an ini file.
 */
#include "CEOImport.h"
#include "CKolvaryException.h"
#include "DbfFixture.h"
#include "OrganisationDbTest.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDir>
#include <QTemporaryDir>

namespace {

class EOImport : public OrganisationDbTest {
protected:
    // Rows of an earlier import, replaced by every import.
    void fillOrganisation() override
    {
        // This row tells the outcomes apart: it must be gone after a successful import and still
        // there after a failed one.
        exec("INSERT INTO tbEOObyvatelia (RodCislo1, RodCislo2, Priezvisko) VALUES ('111111', '1111', 'Starý')");
    }
    // Returns the result as text, row by row, with NULL and empty text both as "". Tests that
    // expect several rows should sort them in the SQL.
    QList<QStringList> rows(const QString &sql)
    {
        QList<QStringList> out;
        QSqlQuery q = SqlStatement(sql).exec(db);
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // A value delivered as a QDate becomes text like "1945-03-05", so one expectation
                // serves whether or not the engine returns a typed date.
                r << (v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
            }
            out << r;
        }
        return out;
    }
    // The stand-in of the Windows register: an SQLite file with the two views' tables.
    QString registerFile(const QStringList &residents, const QStringList &deceased)
    {
        const QString file = dir.filePath("pelmo.add");
        {
            // The connection and its query live in this inner block because both must be destroyed
            // before removeDatabase, or Qt warns that the connection is still in use.
            QSqlDatabase r = QSqlDatabase::addDatabase("QSQLITE", "eo-fixture");
            r.setDatabaseName(file);
            r.open();
            QSqlQuery q(r);
            // Columns without a type make SQLite keep each value as given, so a text such as
            // '05.03.1945' reaches the import unchanged.
            q.exec("CREATE TABLE v_TlacZozn_TPP_Dist (RC1, RC2, Meno, Priezv, TitulPred, TitulZa, Rodeny, MiestoNar, DatNar,"
                   " COP, NazUlica, CisDomu, CisOrien, Obec, PSC)");
            q.exec("CREATE TABLE v_TlacVyradUM (RC1, RC2, Meno, Priezv, Titul, Rodeny, MiestoNar, DatNar, NazUlica, CisDomu,"
                   " CisOrien, Obec, PrTP_PSC, DatUmr, MiestoUmr)");
            // Each string is the inside of a VALUES list: it needs 15 values, and an apostrophe in
            // the data must be doubled.
            for (const QString &v : residents)
                EXPECT_TRUE(q.exec("INSERT INTO v_TlacZozn_TPP_Dist VALUES (" + v + ")")) << v.toStdString();
            for (const QString &v : deceased)
                EXPECT_TRUE(q.exec("INSERT INTO v_TlacVyradUM VALUES (" + v + ")")) << v.toStdString();
            r.close();
        }
        QSqlDatabase::removeDatabase("eo-fixture");
        return file;
    }
    // Each test has its own folder, deleted with the fixture, so the fixed file names do not
    // collide.
    QTemporaryDir dir;
};

TEST_P(EOImport, WindowsRegisterRowsFollowTheColumnRules)
{
    // Two residents share a birth number, two identical ones have none, and there is one deceased
    // person.
    const QString file = registerFile(
        {"'451212','1234','Ján','O''Neill','Ing.',NULL,'Matka','Senica','05.03.1945','EA123456','Hlavná','12a','3','Senica','905 01'",
         "'451212','1234','Ján','Novší','Ing.','PhD.','Matka','Senica','xx','EA1','Hlavná','12','3','Senica','9050123'",
         "NULL,'5','Eva','Bez','','','','','','','','','','',''",
         "NULL,'5','Eva','Bez','','','','','','','','','','',''"},
        {"'300101','0001','Peter','Kováč','MUDr. Dlhý titul','','Nitra','01.01.1930','Dolná','7','','Nitra','949 01','02.02.2000','Nemocnica'"});
    // Taken before the import, to have something to compare with afterwards.
    const QStringList schema = triggersAndIndexes();
    QStringList steps;
    // Counts the records read, four residents and one deceased, not the four rows that end up
    // stored.
    EXPECT_EQ(CEOImport::importFromWinRegister(db, file, "user", "secret", [&](const QString &s) { steps << s; }), 5);
    // The tables' triggers and indexes, set aside for the fill, are back as they were.
    EXPECT_EQ(triggersAndIndexes(), schema);
    // Rows must carry a ModifyDate even though the triggers were set aside during the fill.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbEOObyvatelia WHERE ModifyDate IS NULL"), 0);
    EXPECT_EQ(steps, (QStringList{"Obyvatelia", "Zomrelí"}));
    // COALESCE puts the rows without a birth number first on either engine, as engines differ in
    // where they sort NULL. The indexes below depend on this order.
    const auto residents = rows("SELECT RodCislo1, Priezvisko, Titul, DatumNarod, SupisneCislo, PSC FROM tbEOObyvatelia"
                                " ORDER BY COALESCE(RodCislo1, ''), Priezvisko");
    ASSERT_EQ(residents.size(), 3); // the earlier row is gone; the same birth number once; two without one
    // Blank input gives the date 1111-01-01 and house number 0.
    EXPECT_EQ(residents.at(0), (QStringList{"", "Bez", "", "1111-01-01", "0", ""}));
    // The later record wins for a repeated birth number. Its two titles are joined with a blank,
    // the unreadable date "xx" becomes 1111-01-01, and "9050123" is cut to five characters.
    EXPECT_EQ(residents.at(2), (QStringList{"451212", "Novší", "Ing. PhD.", "1111-01-01", "12", "90501"}));
    const auto deceased = rows("SELECT Titul, DatumUmrtia, PSC, MiestoUmrtia FROM tbEOZomr");
    ASSERT_EQ(deceased.size(), 1);
    // The title is cut to ten characters, and "949 01" loses its blank.
    EXPECT_EQ(deceased.at(0), (QStringList{"MUDr. Dlhý", "2000-02-02", "94901", "Nemocnica"}));
}

TEST_P(EOImport, ApostropheAndTitleBeforeTheNameOnly)
{
    // With a NULL title after the name, the result must be "Ing." alone, without a trailing blank.
    const QString file = registerFile(
        {"'451212','1234','Ján','O''Neill','Ing.',NULL,'','','05.03.1945','','','','','',''"}, {});
    CEOImport::importFromWinRegister(db, file, {}, {});
    EXPECT_EQ(rows("SELECT Priezvisko, Titul, DatumNarod FROM tbEOObyvatelia"),
              (QList<QStringList>{{"O'Neill", "Ing.", "1945-03-05"}}));
    EXPECT_TRUE(rows("SELECT * FROM tbEOZomr").isEmpty());
}

TEST_P(EOImport, AFailedImportLeavesTheTablesAsTheyWere)
{
    const QString file = registerFile({"'451212','1234','Ján','Nový','','','','','','','','','','',''"}, {});
    {
        QSqlDatabase r = QSqlDatabase::addDatabase("QSQLITE", "eo-break");
        r.setDatabaseName(file);
        r.open();
        // Residents stay readable, so the import gets past its first step and fails at the
        // deceased. That makes the return of the old resident row a proof that finished work is
        // undone too.
        QSqlQuery(r).exec("DROP TABLE v_TlacVyradUM");
        r.close();
    }
    QSqlDatabase::removeDatabase("eo-break");
    const QStringList schema = triggersAndIndexes();
    try {
        CEOImport::importFromWinRegister(db, file, {}, {});
        FAIL() << "no failure";
    } catch (const CKolvaryException &e) {
        // The prefix shows which step failed, so the test does not pass on a failure that comes
        // earlier.
        EXPECT_TRUE(e.message().startsWith("TFImportZEO.setTbEOZomr ")) << e.message().toStdString();
    }
    EXPECT_EQ(rows("SELECT Priezvisko FROM tbEOObyvatelia"), (QList<QStringList>{{"Starý"}}));
    EXPECT_EQ(triggersAndIndexes(), schema);
}

TEST_P(EOImport, DosRegisterFilesKeepTheirOwnRules)
{
    // Rows are matched by position: 13 shared values, then one more for pelmo or two more for
    // rzomr.
    const QList<DbfField> common{{"RC1", 'C', 6},      {"RC2", 'C', 4},     {"MENO", 'C', 15},     {"PRIEZV", 'C', 20},
                                 {"TITUL", 'C', 15},   {"RODENY", 'C', 20}, {"MIESTONAR", 'C', 20}, {"DATNAR", 'D', 8},
                                 {"NAZULICA", 'C', 25}, {"CISDOMU", 'C', 5}, {"CISORIEN", 'C', 8},  {"OBEC", 'C', 20},
                                 {"PSC", 'C', 6}};
    QList<DbfField> pelmo = common;
    pelmo << DbfField{"COP", 'C', 10};
    QList<DbfField> rzomr = common;
    rzomr << DbfField{"DATUMR", 'D', 8} << DbfField{"MIESTOUMR", 'C', 30};
    writeDbf(dir.path(), "pelmo",
             makeDbf(pelmo, {{{"451212", "1234", "Ján", "O'Neill", "Ing. Mgr. PhD.", "", "", "", "", "12", "", "", "905 01", "EA1"}},
                             {{"451212", "1234", "Ján", "Neskorší", "", "", "", "19450305", "", "x", "", "", "90501", "EA2"}},
                             {{"520101", "0001", "Zmazaná", "", "", "", "", "", "", "", "", "", "", ""}, true}}));
    QDir(dir.path()).mkdir("z");
    writeDbf(dir.filePath("z"), "RZOMR",
             makeDbf(rzomr, {{{"300101", "0001", "Peter", "Kováč", "", "", "", "", "", "", "", "", "", "20000202", "Doma"}}}));
    // Two live residents and one deceased; the record marked deleted is not counted.
    EXPECT_EQ(CEOImport::importFromDosRegister(db, dir.path(), dir.filePath("z")), 3); // records read
    // Again the later record wins, and the house number "x", which is not a number, becomes 0.
    EXPECT_EQ(rows("SELECT Priezvisko, DatumNarod, SupisneCislo, PSC, CisloOP FROM tbEOObyvatelia"),
              (QList<QStringList>{{"Neskorší", "1945-03-05", "0", "90501", "EA2"}}));
    EXPECT_EQ(rows("SELECT DatumNarod, DatumUmrtia, MiestoUmrtia FROM tbEOZomr"),
              (QList<QStringList>{{"1111-01-01", "2000-02-02", "Doma"}}));

    // The first record alone: apostrophe, a title cut to ten characters, the postcode's blank kept.
    writeDbf(dir.path(), "pelmo",
             makeDbf(pelmo, {{{"451212", "1234", "Ján", "O'Neill", "Ing. Mgr. PhD.", "", "", "", "", "12", "", "", "905 01", "EA1"}}}));
    // Only pelmo was rewritten; RZOMR from the first run is read again.
    CEOImport::importFromDosRegister(db, dir.path(), dir.filePath("z"));
    // Ten characters of the title end in a blank, which is kept. "905 01" is cut to five
    // characters with its blank still inside, giving "905 0", where the Windows import would store
    // "90501".
    EXPECT_EQ(rows("SELECT Priezvisko, Titul, DatumNarod, PSC FROM tbEOObyvatelia"),
              (QList<QStringList>{{"O'Neill", "Ing. Mgr. ", "1111-01-01", "905 0"}}));
}

TEST_P(EOImport, ADosFileWithoutAFieldIsRefused)
{
    // The table itself is well formed and holds a record, so the refusal comes from the missing
    // fields.
    writeDbf(dir.path(), "PELMO", makeDbf({{"RC1", 'C', 6}}, {{{"451212"}}}));
    writeDbf(dir.path(), "RZOMR", makeDbf({{"RC1", 'C', 6}}, {}));
    EXPECT_THROW(CEOImport::importFromDosRegister(db, dir.path(), dir.path()), CKolvaryException);
    EXPECT_EQ(rows("SELECT Priezvisko FROM tbEOObyvatelia"), (QList<QStringList>{{"Starý"}}));
}

KOLVARY_BOTH_ENGINES(EOImport);

TEST(EORegisterPath, PointsTheDictionaryAtTheMunicipality)
{
    // entry is the text after "Pelmo=" in the ini file; an empty expected value means that no path
    // is found.
    struct Case {
        const char *entry, *expected;
    };
    // Everything from the first ";" on is dropped, and a directory of six digits is replaced by
    // the code asked for, with either kind of slash.
    const Case cases[] = {
        {"C:\\Pelmo\\504009\\Data\\pelmo.add;x", "C:\\Pelmo\\504009\\Data\\pelmo.add"},    // holds the code already
        {"C:\\Pelmo\\Data\\123456\\pelmo.add;x;y", "C:\\Pelmo\\Data\\504009\\pelmo.add"},   // another municipality
        {"/srv/pelmo/123456/pelmo.add;", "/srv/pelmo/504009/pelmo.add"},
        {"C:\\Pelmo\\123456\\pelmo.add", ""}, // no ";": no path
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        QFile f(dir.filePath("ads.ini"));
        // Truncating stops a longer entry of the previous case from leaving its tail behind.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[Databases]\r\nPelmo=") + c.entry + "\r\n");
        // Closing flushes the text, so that the function, which opens the file by name, sees all
        // of it.
        f.close();
        EXPECT_EQ(CEOImport::registerDictionaryPath(f.fileName(), "504009"), QString::fromLatin1(c.expected)) << c.entry;
    }
}

} // namespace
