/*
 * Checks the CSV text format from both sides, then the creation of a per-ICO SQLite dictionary and
 * the splitting of SQL scripts. The CSV tests write a file in a temporary directory, either
 * through createCSV or as hand-made Windows-1250 bytes, and compare the raw bytes as well as what
 * readCSV returns, so an error that writer and reader share still shows. The export test fills a
 * real organisation database and passes running queries to createCSV. The dictionary tests share a
 * fixture whose home directory holds the table script, and there CreateDatabase has to come before
 * CreateTables.
 */
#include "CCSV.h"
#include "CDbSchema.h"
#include "CHomeLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "CKolvaryException.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Opens without the Text flag, so CR LF arrives unchanged and can be checked. A file that can't be
// opened gives the same empty array as an empty one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file as an older installation on Windows wrote it.
void writeWindows1250(const QString &path, const QString &text)
{
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its own
    // checks of the rows. ASSERT also requires the function to return void.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QStringEncoder cp1250("Windows-1250");
    f.write(cp1250(text));
}

struct RoundTrip {
    const char *name;
    QString value;
    QString written; // the escaped form in the file
    // Kept apart from value because the trip isn't lossless: data that already holds the text
    // <ch=SPACE> is written as it stands and comes back as a plain space.
    QString readBack;
};

TEST(CCSV, ValuesRoundTripThroughTheFile)
{
    const RoundTrip cases[] = {
        {"separators", QStringLiteral("a;b c"), QStringLiteral("a<ch=PV>b<ch=SPACE>c"), QStringLiteral("a;b c")},
        {"CR LF", QStringLiteral("riadok 1\r\nriadok 2"), QStringLiteral("riadok<ch=SPACE>1<ch=enter>riadok<ch=SPACE>2"),
         QStringLiteral("riadok 1\r\nriadok 2")},
        {"Slovak letters", QStringLiteral("Ľubomír Šťastný, Žilina"), QStringLiteral("Ľubomír<ch=SPACE>Šťastný,<ch=SPACE>Žilina"),
         QStringLiteral("Ľubomír Šťastný, Žilina")},
        {"empty", QString(), QStringLiteral("<ch=empthy>"), QString()},
        {"escape text in the data", QStringLiteral("x<ch=SPACE>y"), QStringLiteral("x<ch=SPACE>y"), QStringLiteral("x y")},
        {"lone LF and tab", QStringLiteral("a\nb\tc"), QStringLiteral("a\nb\tc"), QStringLiteral("a\nb\tc")},
        {"decimal", QStringLiteral("120.50"), QStringLiteral("120.50"), QStringLiteral("120.50")},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.csv"));
    QList<QStringList> rows;
    // The fixed last column shows that an escaped or empty value neither swallows nor shifts the
    // field after it.
    for (const RoundTrip &c : cases)
        rows << QStringList{QString::fromUtf8(c.name), c.value, QStringLiteral("koniec")};
    CCSV::createCSV(file, {QStringLiteral("Nazov"), QStringLiteral("Hodnota"), QStringLiteral("Za")}, rows);

    const QString text = QString::fromUtf8(readBytes(file));
    // Cutting at CR LF gives one line per row only because a CR LF inside a value is written as
    // <ch=enter>. The lone LF case stays within its line. Seven cases therefore give nine pieces.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), std::size(cases) + 2); // header, rows, and the empty text after the last CR LF
    EXPECT_EQ(lines.at(0), QStringLiteral("Nazov;Hodnota;Za"));
    const CCSVTable back = CCSV::readCSV(file);
    ASSERT_EQ(back.rows.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RoundTrip &c = cases[i];
        EXPECT_EQ(lines.at(int(i) + 1).split(QLatin1Char(';')).value(1), c.written) << c.name;
        EXPECT_EQ(back.rows.at(int(i)).value(1), c.readBack) << c.name;
        EXPECT_EQ(back.rows.at(int(i)).value(2), QStringLiteral("koniec")) << c.name;
    }
    // Column names are found whatever their letter case: the header says Hodnota.
    EXPECT_EQ(back.column(QStringLiteral("hodnota")), 1);
}

TEST(CCSV, OlderFilesHeaderOnlyAndMissingFiles)
{
    QTemporaryDir dir;
    // A Windows-1250 export of an older installation, escape texts in other letter cases.
    const QString legacy = dir.filePath(QStringLiteral("Cintorin.csv"));
    // In Windows-1250 the letter ý is the single byte FD, which can't occur in UTF-8. The same
    // readCSV call reads UTF-8 in the test above, so it has to tell the two encodings apart by
    // itself.
    writeWindows1250(legacy, QStringLiteral("ID;Cislo;Nazov;Adresa;ModifyDate\r\n"
                                            "3;12;Nový<CH=space>cintorín;<ch=EMPTHY>;05.03.2026<ch=SPACE>14:07:09\r\n"));
    const CCSVTable t = CCSV::readCSV(legacy);
    ASSERT_EQ(t.rows.size(), 1);
    EXPECT_EQ(t.rows.at(0), (QStringList{QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("Nový cintorín"), QString(),
                                         QStringLiteral("05.03.2026 14:07:09")}));

    const QString headerOnly = dir.filePath(QStringLiteral("h.csv"));
    CCSV::createCSV(headerOnly, {QStringLiteral("ID"), QStringLiteral("Nazov")}, {});
    // Comparing whole bytes also fixes that no byte order mark precedes the header and that the
    // header line ends with CR LF even without rows.
    EXPECT_EQ(readBytes(headerOnly), QByteArray("ID;Nazov\r\n"));
    const CCSVTable h = CCSV::readCSV(headerOnly);
    EXPECT_EQ(h.header, (QStringList{QStringLiteral("ID"), QStringLiteral("Nazov")}));
    EXPECT_TRUE(h.rows.isEmpty());
    // A missing file raises nothing and differs from a header-only file by its empty header;
    // neither has rows.
    EXPECT_TRUE(CCSV::readCSV(dir.filePath(QStringLiteral("nie.csv"))).header.isEmpty());
}

// An export whose line ends lost their CR on the way (a text-mode copy or transfer) holds no CR LF
// at all: its rows are read at the line feeds instead of being taken for one long header line, which
// let a restore empty the tables and copy nothing back.
TEST(CCSV, FileWithLineFeedsOnlyReadsItsRows)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Cintorin.csv"));
    // Line feeds part rows here because the file holds no CR LF at all. In a file with CR LF a
    // lone line feed remains part of the value, as the round trip test shows.
    writeWindows1250(file, QStringLiteral("ID;Cislo;Nazov;Adresa\n"
                                          "1;7;Mestský;Hlavná<ch=SPACE>1\n"
                                          "2;8;Nový<ch=SPACE>cintorín;<ch=empthy>\n"));
    const CCSVTable t = CCSV::readCSV(file);
    EXPECT_EQ(t.header, (QStringList{QStringLiteral("ID"), QStringLiteral("Cislo"), QStringLiteral("Nazov"), QStringLiteral("Adresa")}));
    ASSERT_EQ(t.rows.size(), 2);
    EXPECT_EQ(t.rows.at(0), (QStringList{QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("Mestský"), QStringLiteral("Hlavná 1")}));
    EXPECT_EQ(t.rows.at(1), (QStringList{QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("Nový cintorín"), QString()}));
}

TEST(CCSV, TableExportUsesTheProgramsTextForms)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("org.add"));
    ASSERT_TRUE(CHomeLayout::buildOrganisationDatabase(db));
    // Qt keeps connections in a registry by name, so a fresh UUID can't collide with another
    // connection.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        // ModifyDate is left out, so the stamp checked at the end has to come from the database
        // itself. The NULL address is expected back as an empty field.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (3, 12, 'Nový cintorín', NULL)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO TypHrobov (ID, Typ, Popis, SadzbaSKK, SadzbaEUR) VALUES (1, 'A', 'Hrob; dvojitý', 120.5, 4)")));
        QSqlQuery sel(c);
        ASSERT_TRUE(sel.exec(QStringLiteral("SELECT ID, Typ, Popis, SadzbaSKK, SadzbaEUR FROM TypHrobov")));
        CCSV::createCSV(dir.filePath(QStringLiteral("TypHrobov.csv")), sel, CDbSchema::organisationTable(QStringLiteral("TypHrobov")));
        QSqlQuery cin(c);
        ASSERT_TRUE(cin.exec(QStringLiteral("SELECT ID, Cislo, Nazov, Adresa, ModifyDate FROM Cintorin")));
        CCSV::createCSV(dir.filePath(QStringLiteral("Cintorin.csv")), cin, CDbSchema::organisationTable(QStringLiteral("Cintorin")));
        c.close();
    }
    // Must follow the inner block: the connection object and its queries have to be destroyed
    // first, or Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("TypHrobov.csv"))),
              QByteArray("ID;Typ;Popis;SadzbaSKK;SadzbaEUR\r\n1;A;Hrob<ch=PV><ch=SPACE>dvojit\xc3\xbd;120.5;4\r\n"));
    // Without any row, value(0) gives an empty list, and the size check stops the test before an
    // index runs out of range.
    const QStringList row = CCSV::readCSV(dir.filePath(QStringLiteral("Cintorin.csv"))).rows.value(0);
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row.mid(0, 4), (QStringList{QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("Nový cintorín"), QString()}));
    // The stamp in the program's date form.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}")).match(row.at(4)).hasMatch()) << qPrintable(row.at(4));
}

} // namespace

#include "CCreateDataBaseByICO.h"
#include "CSqlScriptFile.h"

namespace {

class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QFile::copy doesn't create directories, so the path has to exist first. The creator
        // member is already constructed when this runs.
        QDir().mkpath(home.filePath(QStringLiteral("Database/Def")));
        QFile::copy(QStringLiteral(KOLVARY_SOURCE_DIR "/data/Database/Def/CreateTables.sql"),
                    home.filePath(QStringLiteral("Database/Def/CreateTables.sql")));
    }
    // Returns the sorted table names, read over a connection of its own that is gone again on
    // return. SQLite creates a file that is absent, so a missing dictionary would show as an empty
    // list and not as an error.
    QStringList tables(const QString &ico)
    {
        const QString name = QUuid::createUuid().toString();
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(creator.dictionaryPath(ico));
            db.open();
            out = db.tables();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        out.sort();
        return out;
    }
    // Has to be declared before creator, whose initialiser takes the path of this directory.
    QTemporaryDir home;
    CCreateDataBaseByICO creator{home.path()};
};

TEST_F(DictionaryTest, CreatesTheFifteenTablesOnceAndRecreatesAPartialSet)
{
    creator.CreateDatabase(QStringLiteral("12345678"));
    ASSERT_TRUE(QFileInfo(creator.dictionaryPath(QStringLiteral("12345678"))).isFile());
    EXPECT_TRUE(creator.CreateTables(QStringLiteral("12345678")));
    // The land register's fifteen tables, named here and not taken from the code under test.
    QStringList expected{QStringLiteral("KN_BNP"), QStringLiteral("KN_BP"),  QStringLiteral("KN_CIB"),
                         QStringLiteral("KN_CS"),  QStringLiteral("KN_DON"), QStringLiteral("KN_DRP"),
                         QStringLiteral("KN_DRV"), QStringLiteral("KN_EP"),  QStringLiteral("KN_KatUdaje"),
                         QStringLiteral("KN_NJ"),  QStringLiteral("KN_PA"),  QStringLiteral("KN_PKK"),
                         QStringLiteral("KN_PV"),  QStringLiteral("KN_UMP"), QStringLiteral("KN_VL")};
    expected.sort();
    EXPECT_EQ(tables(QStringLiteral("12345678")), expected);
    // All present: nothing is run.
    EXPECT_FALSE(creator.CreateTables(QStringLiteral("12345678")));
    // A partial set is dropped and made anew.
    {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(creator.dictionaryPath(QStringLiteral("12345678")));
            db.open();
            // Leaves fourteen of the fifteen tables, so the next CreateTables call finds a partial
            // set and returns true, unlike the call on the full set. Each temporary query ends
            // with its statement, before the connection is closed.
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE KN_PA"));
            QSqlQuery(db).exec(QStringLiteral("INSERT INTO KN_DRP (Kod, Nazov) VALUES ('2', 'orná pôda')"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    EXPECT_TRUE(creator.CreateTables(QStringLiteral("12345678")));
    EXPECT_EQ(tables(QStringLiteral("12345678")), expected);
    // An existing dictionary is kept as it is.
    creator.CreateDatabase(QStringLiteral("12345678"));
    // Had the second CreateDatabase call put a new empty file in place, this list would be empty.
    EXPECT_EQ(tables(QStringLiteral("12345678")), expected);
}

TEST_F(DictionaryTest, NameThatIsNotAnIcoIsRefusedBeforeAnyPathIsTouched)
{
    const QString outside = home.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    // Each name is wrong in its own way: a path leading upwards, nine digits where the tests above
    // use eight, nothing at all, a letter among digits, and an absolute path. CreateTables is
    // called separately because it has to refuse by itself, without a CreateDatabase call before
    // it.
    for (const QString &bad : {QStringLiteral("../outside"), QStringLiteral("123456789"), QString(), QStringLiteral("12a4"),
                               QStringLiteral("/tmp")}) {
        EXPECT_THROW(creator.CreateDatabase(bad), CKolvaryException) << qPrintable(bad);
        EXPECT_THROW(creator.CreateTables(bad), CKolvaryException) << qPrintable(bad);
    }
    EXPECT_TRUE(QFileInfo(outside).isDir());
}

TEST(SqlScriptFile, StatementsEndWithASemicolonAtTheEndOfALine)
{
    EXPECT_EQ(CSqlScriptFile::split(QStringLiteral("")), QStringList{});
    // The semicolon in 'x;y' doesn't end its statement because more text follows on the line.
    // Spaces after a closing semicolon are allowed, the semicolon itself is dropped, and a line
    // holding nothing else adds no statement.
    EXPECT_EQ(CSqlScriptFile::split(QStringLiteral("UPDATE a SET b = 'x;y';\r\nDELETE FROM c;  \n\n;\n")),
              (QStringList{QStringLiteral("UPDATE a SET b = 'x;y'"), QStringLiteral("DELETE FROM c")}));
    // A line break within a statement is kept, and a last statement without a semicolon is still
    // returned.
    EXPECT_EQ(CSqlScriptFile::split(QStringLiteral("INSERT INTO t\nVALUES (1);\nSELECT 1")),
              (QStringList{QStringLiteral("INSERT INTO t\nVALUES (1)"), QStringLiteral("SELECT 1")}));
}

} // namespace
