#include "CAktualization.h"
#include "CBulkRewrite.h"
#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CListCopy.h"
#include "CRefusal.h"
#include "CWriteTransaction.h"
#include "DosFiles.h"
#include "EventWait.h"
#include "OrganisationDbTest.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

namespace {

class Aktualization : public OrganisationDbTest {
protected:
    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = SqlStatement(sql).exec(db);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    static QString iso(const QVariant &v)
    {
        return v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
    }
    int convert(const DosFiles &files)
    {
        files.write(dir.path());
        return CAktualization::convertFolder(db, dir.path());
    }
    // The same files converted as the rows come, with every trigger at work on every row.
    void convertRowByRow(const DosFiles &files)
    {
        files.write(dir.path());
        CWriteTransaction transaction(db);
        for (const QString &table : CAktualization::replacedTables())
            exec(QStringLiteral("DELETE FROM ") + table);
        for (const QString &file : CAktualization::dosFiles())
            CAktualization(db, dir.path()).readDBF(file.chopped(4));
        transaction.commit();
    }
    // tbDataZmluva without its stamp, ordered.
    QStringList contractList()
    {
        QStringList rows;
        QSqlQuery q = SqlStatement("SELECT * FROM tbDataZmluva ORDER BY ID, HroboveMiestoID").exec(db);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                if (q.record().fieldName(i).compare("ModifyDate", Qt::CaseInsensitive) != 0)
                    values << (q.value(i).isNull() ? QStringLiteral("NULL") : iso(q.value(i)));
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
    // Current and former leases with shared tenants, further periods, ended contracts and payments.
    static DosFiles town()
    {
        DosFiles f;
        f.cintorin = {{{"CISLO", "1"}, {"NAZOV", "Horný"}}};
        f.sadzby = {{{"TYP", "D"}, {"POPIS", "Dvojhrob"}, {"SADZBA", "120,50"}, {"SADZBAE", "4,00"}}};
        f.hrdbf = {DosFiles::lease(1, "451212", "1234", "Novák", 1990, 10), DosFiles::lease(1, "451212", "1234", "Novák", 2000, 10),
                   DosFiles::lease(2, "451212", "1234", "Novák", 1995, 20), DosFiles::lease(3, "520101", "4321", "Horák", 2005, 10),
                   DosFiles::lease(4, "530202", "1111", "Kováč", 2010, 0)};
        f.hradbf = {DosFiles::lease(3, "520101", "4321", "Horák", 1995, 10), DosFiles::lease(9, "600303", "2222", "Malý", 1991, 10),
                    DosFiles::lease(9, "600303", "2222", "Malý", 2001, 10)};
        f.pldbf = {{{"CLOK", "1"}, {"SEKC", "A"}, {"RAD", "2"}, {"HRC", "1"}, {"PRENOD", "20000101"},
                    {"DPLATBY", "20090101"}, {"CIASTKA", "100.00"}}};
        f.zsndbf = {{{"CLok", "1"}, {"SEKC", "A"}, {"Rad", "2"}, {"HRC", "1"}, {"PRIEZV", "Nováková"}, {"MENO", "Eva"}}};
        return f;
    }
    QTemporaryDir dir;
};

TEST_P(Aktualization, SplitsCurrentLeasesIntoPlacesContractsPeriodsAndTenants)
{
    DosFiles f;
    f.cintorin = {{{"CISLO", "7"}, {"NAZOV", "Nový cintorín"}}, {{"CISLO", "x"}, {"NAZOV", "Starý"}}};
    f.sadzby = {{{"TYP", "D"}, {"POPIS", "Dvojhrob"}, {"SADZBA", "120,50"}, {"SADZBAE", "4,00"}}};
    DosFiles::Row first = DosFiles::lease(1, "451212", "1234", "Novák", 1990, 10);
    first["Pozn"] = "Pod lipou,\r\nvľavo";
    first["SerOP"] = "SP";
    first["CisOP"] = "123 456";
    DosFiles::Row second = DosFiles::lease(1, "451212", "1234", "Novák", 2000, 10); // same place, later
    DosFiles::Row shortRc2 = DosFiles::lease(2, "451212", "12", "Krátky", 1990, 10);
    shortRc2["TypHr"] = "X9";
    DosFiles::Row deleted = DosFiles::lease(3, "451212", "1234", "Zmazaný", 1990, 10);
    DosFiles::Row noName = DosFiles::lease(4, "4512", "5", "", 1995, 0);
    noName["Meno"] = "";
    noName["TypHr"] = "";
    noName["PrenNa"] = "xx";
    DosFiles::Row samePerson = DosFiles::lease(5, "451212", "1234", "Novák", 1991, 5);
    f.hrdbf = {first, second, shortRc2, deleted, noName, samePerson};
    f.deletedHrdbf = {3};
    EXPECT_EQ(convert(f), 0);

    EXPECT_EQ(column("SELECT Nazov FROM Cintorin ORDER BY ID"), (QStringList{"Nový cintorín", "Starý"}));
    EXPECT_EQ(scalar("SELECT Cislo FROM Cintorin WHERE ID = 2").toInt(), 0);
    EXPECT_EQ(scalar("SELECT SadzbaSKK FROM TypHrobov WHERE Typ = 'D'").toString(), "120.50");
    // The type of a skipped row and the empty type "00" are created all the same.
    EXPECT_EQ(scalar("SELECT Popis FROM TypHrobov WHERE Typ = 'X9'").toString(), "Popis_X9");
    EXPECT_EQ(scalar("SELECT SadzbaEUR FROM TypHrobov WHERE Typ = '00'").toString(), "0.0");

    // Places 1, 4 and 5; the row with a two-character RC2 and the deleted row leave no place.
    EXPECT_EQ(column("SELECT HrobCislo FROM HroboveMiesta ORDER BY HrobCislo"), (QStringList{"1", "4", "5"}));
    const qint64 z1 = scalar("SELECT ZmluvaID FROM HroboveMiesta WHERE HrobCislo = 1").toLongLong();
    EXPECT_EQ(scalar("SELECT Cislo FROM Zmluva WHERE ID = ?", {z1}).toString(), "Zmluva_1");
    EXPECT_EQ(scalar("SELECT Poznamka FROM HroboveMiesta WHERE HrobCislo = 1").toString(), "Pod lipou,\r\nvľavo");
    // The second row added a period that became current (the first ended when it started).
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?", {z1}).toInt(), 2);
    EXPECT_EQ(iso(scalar("SELECT l.PrenajateOd FROM Zmluva z JOIN Lehota l ON l.ID = z.LehotaID WHERE z.ID = ?", {z1})),
              "2000-01-01");
    EXPECT_EQ(iso(scalar("SELECT l.PrenajateDo FROM Zmluva z JOIN Lehota l ON l.ID = z.LehotaID WHERE z.ID = ?", {z1})),
              "2010-01-01");
    EXPECT_DOUBLE_EQ(scalar("SELECT Predpis FROM Lehota WHERE ZmluvaID = ? ORDER BY ID", {z1}).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(scalar("SELECT Sadzba FROM HrobMiestaTlacZmluva WHERE ZmluvaID = ?", {z1}).toDouble(), 100.0);
    EXPECT_EQ(scalar("SELECT HrobTyp FROM HrobMiestaTlacZmluva WHERE ZmluvaID = ?", {z1}).toString(), "Dvojhrob");

    // The same person on two places is one tenant; the nameless one is "Neznamy" with a zero birth number.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Najomnik").toInt(), 2);
    EXPECT_EQ(scalar("SELECT MenoPriezvisko FROM Najomnik WHERE RodCislo1 = '451212'").toString(), "Novák Ján");
    EXPECT_EQ(scalar("SELECT CisloOP FROM Najomnik WHERE RodCislo1 = '451212'").toString(), "SP123456");
    EXPECT_EQ(scalar("SELECT MenoPriezvisko FROM Najomnik WHERE RodCislo1 = '000000' AND RodCislo2 = '0000'").toString(),
              "Neznamy");
    // Place 4 lies on the row numbered 5 of the file: the deleted row is not counted.
    const qint64 z4 = scalar("SELECT ZmluvaID FROM HroboveMiesta WHERE HrobCislo = 4").toLongLong();
    EXPECT_EQ(scalar("SELECT HrobTyp FROM HroboveMiesta WHERE HrobCislo = 4").toString(), "00");
    EXPECT_EQ(iso(scalar("SELECT PrenajateDo FROM Lehota WHERE ZmluvaID = ?", {z4})), "1995-01-01");
    EXPECT_DOUBLE_EQ(scalar("SELECT Predpis FROM Lehota WHERE ZmluvaID = ?", {z4}).toDouble(), 0.0);
}

TEST_P(Aktualization, FormerLeasesEndPlacesKnownOnlyThereOnTheirLatestLease)
{
    DosFiles f;
    f.hrdbf = {DosFiles::lease(1, "451212", "1234", "Novák", 2000, 10)};
    f.hradbf = {DosFiles::lease(1, "451212", "1234", "Novák", 1980, 10), // under a current lease too
                DosFiles::lease(9, "520101", "4321", "Horák", 1991, 10), // ends 2001
                DosFiles::lease(9, "520101", "4321", "Horák", 2001, 10), // ends 2011
                DosFiles::lease(9, "520101", "4321", "Horák", 1996, 10)}; // ends 2006
    convert(f);

    const qint64 z1 = scalar("SELECT ZmluvaID FROM HroboveMiesta WHERE HrobCislo = 1").toLongLong();
    EXPECT_TRUE(scalar("SELECT ZmlDo FROM Zmluva WHERE ID = ?", {z1}).isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?", {z1}).toInt(), 2);
    // The former period (1980-1990) does not replace the current one.
    EXPECT_EQ(iso(scalar("SELECT l.PrenajateOd FROM Zmluva z JOIN Lehota l ON l.ID = z.LehotaID WHERE z.ID = ?", {z1})),
              "2000-01-01");

    const qint64 z9 = scalar("SELECT ZmluvaID FROM HroboveMiesta WHERE HrobCislo = 9").toLongLong();
    EXPECT_EQ(scalar("SELECT Cislo FROM Zmluva WHERE ID = ?", {z9}).toString(), QStringLiteral("Zmluva_%1").arg(z9));
    EXPECT_EQ(iso(scalar("SELECT ZmlDo FROM Zmluva WHERE ID = ?", {z9})), "2011-01-01");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?", {z9}).toInt(), 3);
    EXPECT_EQ(iso(scalar("SELECT l.PrenajateOd FROM Zmluva z JOIN Lehota l ON l.ID = z.LehotaID WHERE z.ID = ?", {z9})),
              "2001-01-01");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Vypoved").toInt(), 1);
    EXPECT_EQ(scalar("SELECT ZmlID FROM Vypoved").toLongLong(), z9);
    EXPECT_EQ(scalar("SELECT DovodInt FROM Vypoved").toInt(), -1);
    EXPECT_EQ(scalar("SELECT Dovod FROM Vypoved").toString(), "xxxxx");
    // Former leases print no contract place.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM HrobMiestaTlacZmluva").toInt(), 1);
}

TEST_P(Aktualization, ContractNumbersThatClashGetASuffixAndAreCounted)
{
    DosFiles f;
    // Two rows skipped, so the first current contract (ID 1) is numbered after its row: Zmluva_3.
    f.hrdbf = {DosFiles::lease(1, "451212", "99", "A", 2000, 1), DosFiles::lease(2, "451212", "12", "B", 2000, 1),
               DosFiles::lease(3, "451212", "1234", "Novák", 2000, 10)};
    // Former-lease contracts 2 and 3 are numbered after their IDs: Zmluva_3 is taken.
    f.hradbf = {DosFiles::lease(7, "520101", "4321", "Horák", 1990, 10),
                DosFiles::lease(8, "520101", "4321", "Horák", 1990, 10)};
    EXPECT_EQ(convert(f), 1);
    EXPECT_EQ(column("SELECT Cislo FROM Zmluva ORDER BY ID"), (QStringList{"Zmluva_3", "Zmluva_2", "Zmluva_3_2"}));
}

TEST_P(Aktualization, PaymentsFindTheirPeriodAndCurrencyByDate)
{
    DosFiles f;
    f.hrdbf = {DosFiles::lease(1, "451212", "1234", "Novák", 2000, 10)};
    auto payment = [](const QString &hrob, const QString &from, const QString &paid, const QString &vypis) {
        return DosFiles::Row{{"CLOK", "1"},      {"SEKC", "A"},      {"RAD", "2"},      {"HRC", hrob},
                             {"PRENOD", from},   {"DPLATBY", paid},  {"CIASTKA", "1000.00"},
                             {"CVYPIS", vypis},  {"RC1", "451212"},  {"PRIEZV", "O'Brien"}};
    };
    f.pldbf = {payment("1", "20000101", "20081231", ""), payment("1", "20000101", "20090101", "V-17"),
               payment("1", "19990101", "20090101", ""), payment("5", "20000101", "20090101", "")};
    convert(f);
    const qint64 lehota = scalar("SELECT ID FROM Lehota").toLongLong();
    QSqlQuery q = SqlStatement("SELECT LehotaID, PlatbaSkk, PlatbaEur, CisloUctuPlatitela, VariabilSymbol,"
                               " PlatitelPriezvisko, RodCislo1 FROM PlatobneUdaje ORDER BY ID")
                      .exec(db);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), lehota);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0.0);
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(q.value(5).toString(), "O'Brien"); // bound, so the apostrophe stays
    EXPECT_EQ(q.value(6).toLongLong(), 451212);
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 1000.0);
    EXPECT_EQ(q.value(3).toString(), "0000000000");
    EXPECT_EQ(q.value(4).toString(), "0000000000");
    ASSERT_TRUE(q.next()); // no period starts on PRENOD
    EXPECT_EQ(q.value(0).toLongLong(), 0);
    ASSERT_TRUE(q.next()); // no place at the position
    EXPECT_EQ(q.value(0).toLongLong(), 0);
}

TEST_P(Aktualization, DeceasedFollowTheYearBurialAndMunicipalityRules)
{
    struct Case {
        const char *datnar, *yynar;
        const char *date, *year; // expected; date as ISO, "" for none
    };
    const Case cases[] = {
        {"19310205", "1931", "1931-02-05", ""}, {"", "1931", "", "1931"}, {"", "", "", ""},
        {"", "abc", "", "0000"},                 {"19310205", "ab", "1931-02-05", ""}, {"19310205", "19", "1931-02-05", "19"},
    };
    DosFiles f;
    f.hrdbf = {DosFiles::lease(1, "451212", "1234", "Novák", 2000, 10)};
    int n = 0;
    for (const Case &c : cases) {
        DosFiles::Row r{{"CLok", "1"}, {"SEKC", "A"}, {"Rad", "2"}, {"HRC", "1"}, {"PRIEZV", QString("Mŕtvy%1").arg(n++)},
                        {"MENO", "Peter"}, {"DATNAR", c.datnar}, {"YYNAR", c.yynar}};
        f.zsndbf << r;
    }
    f.zsndbf[0]["OBEC"] = "Skalica";
    f.zsndbf[0]["DATULOZ"] = "20000301";
    f.zsndbf[1]["RC1"] = "310205"; // half a birth number is dropped
    f.zsndbf[2]["HRC"] = "99";     // no place there
    f.zsndbf[3]["PRIEZV"] = "";
    convert(f);

    QSqlQuery q = SqlStatement("SELECT DatumNarod, NarodRok, Obec, RodCislo1, HroboveMiestoID, DatumUlozenia, UlozenRok,"
                               " Priezvisko, PSC FROM Zosnuly ORDER BY ID")
                      .exec(db, false);
    const qint64 place = scalar("SELECT ID FROM HroboveMiesta").toLongLong();
    for (const Case &c : cases) {
        ASSERT_TRUE(q.next());
        SCOPED_TRACE(std::string(c.datnar) + "/" + c.yynar);
        EXPECT_EQ(iso(q.value(0)), QString::fromLatin1(c.date));
        EXPECT_EQ(q.value(1).toString(), QString::fromLatin1(c.year));
        EXPECT_EQ(q.value(2).toString(), "Skalica"); // carried over to the rows without one
        EXPECT_EQ(q.value(8).toString(), "00000");
    }
    q.seek(0);
    EXPECT_EQ(iso(q.value(5)), "2000-03-01");
    EXPECT_TRUE(q.value(6).toString().isEmpty());
    EXPECT_EQ(q.value(4).toLongLong(), place);
    q.seek(1);
    EXPECT_TRUE(q.value(3).toString().isEmpty());
    EXPECT_TRUE(q.value(5).isNull());
    EXPECT_EQ(q.value(6).toString(), "0000");
    q.seek(2);
    EXPECT_EQ(q.value(4).toLongLong(), 0);
    q.seek(3);
    EXPECT_EQ(q.value(7).toString(), "Neznamy");
}

TEST_P(Aktualization, FormerDeceasedAlreadyWrittenAreNotRepeated)
{
    DosFiles f;
    f.hrdbf = {DosFiles::lease(1, "451212", "1234", "Novák", 2000, 10)};
    // Many columns empty: the database keeps them NULL, and the comparison must still match.
    const DosFiles::Row person{{"CLok", "1"}, {"SEKC", "A"}, {"Rad", "2"}, {"HRC", "1"}, {"PRIEZV", "Kováč"},
                               {"MENO", "Jozef"}, {"OBEC", "Holíč"}, {"DATUM", "19990101"}, {"DATULOZ", "19990105"}};
    f.zsndbf = {person};
    DosFiles::Row other = person;
    other["MENO"] = "Juraj";
    DosFiles::Row halfRc = person;
    halfRc["RC1"] = "500101";
    f.zsnadbf = {person, other, halfRc};
    convert(f);
    EXPECT_EQ(column("SELECT Meno FROM Zosnuly ORDER BY ID"), (QStringList{"Jozef", "Juraj", "Jozef"}));
    EXPECT_EQ(scalar("SELECT RodCislo1 FROM Zosnuly WHERE ID = 3").toString(), "500101"); // kept in former leases
}

TEST_P(Aktualization, AMissingFileStopsBeforeAnythingIsEmptied)
{
    SqlStatement("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Pôvodný')").exec(db);
    DosFiles f;
    f.write(dir.path());
    QFile::remove(dir.filePath("PLDBF.DBF"));
    try {
        CAktualization::convertFolder(db, dir.path());
        FAIL() << "no failure";
    } catch (const CKolvaryException &e) {
        EXPECT_EQ(e.message(), "Nedalo sa nájst súbor: PLDBF.DBF");
    }
    EXPECT_EQ(scalar("SELECT Nazov FROM Cintorin").toString(), "Pôvodný");
}

// A clerk editing a tenant while the DOS data replaces the organisation's would later save into a
// converted row of the same ID: the conversion is refused while anyone holds a record lock.
TEST_P(Aktualization, ARecordLockOfAnotherClerkRefusesTheConversionAndKeepsEveryTable)
{
    convert(town());
    const QStringList list = contractList();
    const QStringList converted = column("SELECT MenoPriezvisko FROM Najomnik ORDER BY ID");
    exec("UPDATE Najomnik SET MenoPriezvisko = 'Upravený' WHERE ID = 1");
    SqlStatement("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (9, 1, 'Pôvodný')").exec(db);
    const QStringList before = column("SELECT MenoPriezvisko FROM Najomnik ORDER BY ID");
    const QStringList listBefore = contractList();
    TDMDefault &clerk = otherUser();
    ASSERT_TRUE(clerk.lockRecords(1, QStringLiteral("Najomnik")));
    QStringList steps;
    try {
        CAktualization::convertFolder(db, dir.path(), [&](int, const QString &name) { steps << name; });
        FAIL() << "converted over a locked tenant";
    } catch (const CRefusal &r) {
        EXPECT_EQ(r.number(), 53);
    }
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(column("SELECT MenoPriezvisko FROM Najomnik ORDER BY ID"), before);
    EXPECT_EQ(column("SELECT Nazov FROM Cintorin ORDER BY ID"), (QStringList{"Horný", "Pôvodný"}));
    EXPECT_EQ(contractList(), listBefore);

    // Without the lock the conversion runs as before, and no clerk can lock a row while it runs (one of
    // a table it leaves alone, which the clerk can read meanwhile).
    ASSERT_TRUE(clerk.unlockAllRecords());
    exec("INSERT INTO tbUcetPrijemca (ID, Account, CodeBank) VALUES (1, '123', '0900')");
    QList<bool> lockedMeanwhile;
    CAktualization::convertFolder(db, dir.path(), [&](int, const QString &) {
        lockedMeanwhile << clerk.lockRecords(1, QStringLiteral("tbUcetPrijemca"));
    });
    EXPECT_EQ(lockedMeanwhile, QList<bool>(CAktualization::dosFiles().size(), false));
    EXPECT_EQ(column("SELECT MenoPriezvisko FROM Najomnik ORDER BY ID"), converted);
    EXPECT_EQ(column("SELECT Nazov FROM Cintorin ORDER BY ID"), QStringList{"Horný"});
    EXPECT_EQ(contractList(), list);
}

// The contract list and the stamps are written once after the rows: the result must be what the
// triggers give row by row, and the triggers must be back as they were.
TEST_P(Aktualization, ContractListAndStampsEqualWhatTheTriggersWriteRowByRow)
{
    const QStringList before = triggersAndIndexes();
    ASSERT_FALSE(before.isEmpty());
    convertRowByRow(town());
    const QStringList expected = contractList();
    ASSERT_EQ(expected.size(), 5); // places 1-4 of current leases and 9 of former ones
    for (const char *t : {"SynchTables", "DeleteSynchTables"})
        exec(QStringLiteral("UPDATE %1 SET lstModNum = ?").arg(QLatin1String(t)), {QDateTime(QDate(2000, 1, 1), QTime(0, 0))});

    convert(town());
    EXPECT_EQ(contractList(), expected);
    EXPECT_EQ(triggersAndIndexes(), before);
    for (const QString &t : CAktualization::replacedTables() + QStringList{"tbDataZmluva"}) {
        if (!CDbSchema::organisationTable(t)->hasColumn("ModifyDate"))
            continue;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ModifyDate IS NULL").arg(t)), 0) << t.toStdString();
        // Both stamps moved for every table the conversion emptied and filled again.
        if (CDbSchema::stampedTables().contains(t) && rowCount(t) > 0) {
            for (const char *stamps : {"SynchTables", "DeleteSynchTables"})
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE tbName = ? AND lstModNum > ?").arg(QLatin1String(stamps)),
                                {t, QDateTime(QDate(2000, 1, 1), QTime(0, 0))}),
                          1)
                    << stamps << " " << t.toStdString();
        }
    }
    // The triggers are at work again: a new place of a contract joins the list.
    const qint64 zmluva = scalar("SELECT MIN(ID) FROM Zmluva").toLongLong();
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES (99, 1, 'B', '1', 7, ?)",
         {zmluva});
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbDataZmluva WHERE HroboveMiestoID = 99 AND ID = ?", {zmluva}), 1);
}

// The lists of a clerk who stays in the program while another converts: after their polls they hold
// what lists built afresh hold, whether the conversion filled an empty organisation (the change
// stamps bring the rows) or replaced one (the delete stamps rebuild the lists).
TEST_P(Aktualization, ListsSynchronisingAfterAConversionShowWhatNewListsShow)
{
    QSqlDatabase converting = testDb->open(QStringLiteral("converting"));
    QSqlDatabase fresh = testDb->open(QStringLiteral("fresh"));
    for (QSqlDatabase *c : {&converting, &fresh}) {
        for (const QString &sql : CSqlDialect::of(*c).connectionSetup())
            SqlStatement(sql).exec(*c);
        CDbFunctions::registerOn(*c);
    }
    auto clock = [&] { return CListCopy::readStamps(db, {}).clock; };
    auto nextSecond = [&] {
        const QDateTime start = clock();
        return waitUntil([&] { return clock() != start; });
    };
    auto rowsOf = [](CListCopy &l) {
        QStringList out;
        for (const QVariantList &r : l.rows(0, l.rowCount())) {
            QStringList values;
            for (const QVariant &v : r)
                values << v.toString();
            out << values.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    };
    // Stamps long past: only stamps the conversion moves can bring its rows.
    for (const char *t : {"SynchTables", "DeleteSynchTables"})
        exec(QStringLiteral("UPDATE %1 SET lstModNum = ?").arg(QLatin1String(t)), {QDateTime(QDate(2000, 1, 1), QTime(0, 0))});
    std::unique_ptr<CListCopy> lists[kListCount];
    for (int k = 0; k < kListCount; ++k) {
        lists[k] = std::make_unique<CListCopy>(db, ListKind(k));
        lists[k]->build();
    }
    DosFiles first = town();
    // The second conversion leaves out a lease (its place, contract and tenant go) and renames a tenant.
    DosFiles second = town();
    second.hrdbf.removeLast();
    second.hrdbf[3]["Priezv"] = "Horáková";
    for (const DosFiles *files : {&first, &second}) {
        ASSERT_TRUE(nextSecond()) << "the database's clock stood still";
        files->write(dir.path());
        CAktualization::convertFolder(converting, dir.path());
        for (int k = 0; k < kListCount; ++k) {
            SCOPED_TRACE(k);
            // One poll takes one table's news; a poll in the second of a change looks once more; a
            // rebuild goes on at the idle steps.
            EXPECT_TRUE(waitUntil([&] {
                const bool unchanged = lists[k]->poll() == CListCopy::Poll::Unchanged;
                bool worked = false;
                while (lists[k]->settle())
                    worked = true;
                return unchanged && !worked;
            })) << "the list never settled";
            CListCopy afresh(fresh, ListKind(k));
            afresh.build();
            EXPECT_EQ(rowsOf(*lists[k]), rowsOf(afresh));
            EXPECT_GT(afresh.rowCount(), 0);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbDataZmluva WHERE MenoPriezvisko LIKE 'Horáková%'"), 1);
    for (auto &l : lists)
        l.reset();
}

// A file that cannot be read stops the conversion: before the indexes are built again (the former
// leases) or after (the former deceased), the rows, the contract list, the triggers and the indexes
// are as they were, and the triggers still work.
TEST_P(Aktualization, AFailureHalfWayLeavesTheOrganisationAsItWas)
{
    convert(town());
    const QStringList list = contractList();
    const QStringList before = triggersAndIndexes();
    SqlStatement("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (9, 1, 'Pôvodný')").exec(db);
    const struct {
        const char *file, *converter;
        int steps;
    } cases[] = {{"HRADBF.DBF", "CreateArchHroboveMiestaA", 4}, {"ZSNADBF.DBF", "CreateArchZosnulyA", 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        DosFiles f;
        f.cintorin = {{{"CISLO", "7"}, {"NAZOV", "Nový"}}};
        f.hrdbf = {DosFiles::lease(1, "451212", "1234", "Novák", 2000, 10)};
        f.write(dir.path());
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            if (name.compare(QLatin1String(c.file), Qt::CaseInsensitive) == 0)
                QFile::remove(dir.filePath(name));
        QFile damaged(dir.filePath(QLatin1String(c.file)));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray("\x03\x7e\x01\x01\xff\xff\x00\x00", 8)); // a header cut short
        damaged.close();
        QStringList steps;
        try {
            CAktualization::convertFolder(db, dir.path(), [&](int, const QString &name) { steps << name; });
            FAIL() << "no failure";
        } catch (const CKolvaryException &e) {
            EXPECT_TRUE(e.message().startsWith("CAktualization.readDBF ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("CAktualization.%1 ").arg(QLatin1String(c.converter))))
                << e.message().toStdString();
        }
        EXPECT_EQ(steps.size(), c.steps);
        EXPECT_EQ(column("SELECT Nazov FROM Cintorin ORDER BY ID"), (QStringList{"Horný", "Pôvodný"}));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM HroboveMiesta").toInt(), 5);
        EXPECT_EQ(contractList(), list);
        EXPECT_EQ(triggersAndIndexes(), before);
    }
    exec("UPDATE Najomnik SET MenoPriezvisko = 'Nový' WHERE RodCislo1 = '520101'");
    EXPECT_EQ(scalar("SELECT DISTINCT d.MenoPriezvisko FROM tbDataZmluva d JOIN Najomnik n ON n.ID = d.NajomnikID"
                     " WHERE n.RodCislo1 = '520101'")
                  .toString(),
              "Nový");
}

TEST_P(Aktualization, OtherNamesConvertNothing)
{
    DosFiles f;
    f.cintorin = {{{"CISLO", "7"}}};
    f.write(dir.path());
    CAktualization a(db, dir.path());
    a.readDBF("cintorin");
    a.readDBF("PSC");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cintorin").toInt(), 0);
}

KOLVARY_BOTH_ENGINES(Aktualization);

// Only a table's owner may drop its triggers. A clerk who may read and write every row but owns no
// table converts with the triggers at work, to the result the owner's conversion gives.
class AktualizationByClerk : public Aktualization {};

TEST_P(AktualizationByClerk, ConvertsWithTheTriggersAtWork)
{
    convert(town());
    const QStringList expected = contractList();
    const QStringList before = triggersAndIndexes();
    try {
        asClerk([&] {
            EXPECT_TRUE(db.transaction());
            EXPECT_FALSE(CBulkRewrite(db, {"Zmluva"}).setsTriggersAside());
            db.rollback();
            convert(town());
        });
    } catch (const std::exception &e) {
        ADD_FAILURE() << CKolvaryException::messageOf(e).toStdString();
    }
    EXPECT_EQ(contractList(), expected);
    EXPECT_EQ(triggersAndIndexes(), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, AktualizationByClerk, ::testing::Values(DbEngine::PostgreSQL), engineParamName);

} // namespace
