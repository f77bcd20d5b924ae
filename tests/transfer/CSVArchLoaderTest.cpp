#include "CCSV.h"
#include "CCSVArchLoader.h"
#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CSqlRestore.h"
#include "OrganisationDbTest.h"

#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

class CSVArchLoader : public OrganisationDbTest {
protected:
    QString file(const QStringList &header, const QList<QStringList> &rows)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.csv").arg(++m_files));
        CCSV::createCSV(path, header, rows);
        return path;
    }
    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = SqlStatement(sql).exec(db);
        while (q.next())
            out << (q.value(0).metaType().id() == QMetaType::QDate ? q.value(0).toDate().toString(Qt::ISODate)
                                                                   : q.value(0).toString());
        return out;
    }
    static QStringList hrobyHeader()
    {
        return {"CLok", "Sekc", "Rad", "HRC", "TypHr", "Pozn", "VojHr", "Pam", "PZosn", "ZmlOd", "PrenOd", "PrenNa",
                "DatVyst", "DatSplt", "Sadzba", "UhradSk", "UhradEur", "RC1", "RC2", "Meno", "Priezv", "Titul", "SerOP",
                "CisOP", "Bydl", "CisPop", "Filler5", "PSC", "Obec"};
    }
    static QStringList hroby(const QString &hrob, const QString &rc2, const QString &meno, const QString &from,
                             const QString &years)
    {
        return {"1", "A", "2", hrob, "D", "", "False", "True", "2", from, from, years, "", "", "12,50", "0", "0",
                "451212", rc2, meno, "Novák", "", "", "", "Hlavná", "5", "", "90501", "Senica"};
    }
    QTemporaryDir dir;
    int m_files = 0;
};

TEST_P(CSVArchLoader, WindowsExportsKeepTheirIdsAndReadDecimalCommas)
{
    EXPECT_EQ(CCSVArchLoader::readArch(db, file({"ID", "Typ", "Popis", "SadzbaSKK", "SadzbaEUR"},
                                                {{"4", "D", "Dvojhrob", "120,50", "4,00"}}),
                                       "TypHrobov"),
              1);
    EXPECT_EQ(column("SELECT SadzbaSKK FROM TypHrobov WHERE ID = 4"), QStringList{"120.50"});
    CCSVArchLoader::readArch(db,
                             file({"ID", "PrenajateOd", "PrenajateDo", "PoplatokNaRok", "Vystaveni", "Splatnost",
                                   "PracovnaSadzb", "Predpis", "UhradaSKK", "UhradaEur", "HroboveMiestoID"},
                                  {{"9", "01.01.2000", "01.01.2010", "10", "", "", "12,5", "125,5", "0", "3,2", "3"}}),
                             "Lehota");
    EXPECT_EQ(column("SELECT PrenajateDo FROM Lehota WHERE ID = 9"), QStringList{"2010-01-01"});
    EXPECT_EQ(column("SELECT HroboveMiestoID FROM Lehota WHERE ID = 9"), QStringList{"3"});
    EXPECT_DOUBLE_EQ(column("SELECT Predpis FROM Lehota WHERE ID = 9").value(0).toDouble(), 125.5);
    // Table names are compared exactly; a missing file is nothing to load.
    EXPECT_EQ(CCSVArchLoader::readArch(db, file({"ID"}, {{"1"}}), "typhrobov"), 0);
    EXPECT_EQ(CCSVArchLoader::readArch(db, dir.filePath("none.csv"), "Cintorin"), 0);
}

TEST_P(CSVArchLoader, AFailingLineWritesNothingOfItsFile)
{
    const QString f = file({"ID", "Cislo", "NajomnikID", "HroboveMiestoID", "ZmlOd", "ZmlDo"},
                           {{"1", "Z-1", "1", "1", "01.01.2000", ""}, {"", "Z-2", "1", "1", "01.01.2000", ""}});
    try {
        CCSVArchLoader::readArch(db, f, "Zmluva");
        FAIL() << "no failure";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith("CCSV.readArch:")) << e.message().toStdString();
    }
    EXPECT_TRUE(column("SELECT Cislo FROM Zmluva").isEmpty());
}

// A deceased's export, loaded into the empty table (its triggers set aside and their work done once at
// the end) and then into the table holding rows (row by row through the triggers), leaves what the
// triggers leave: every row stamped and keyed for the search, the trigrams and indexes of the keys, the
// table's change counted, and the triggers at work for the rows written after.
TEST_P(CSVArchLoader, ADeceasedExportLeavesWhatTheTriggersLeaveIntoAnEmptyTableAndAFullOne)
{
    const QStringList header{"ID", "RodCislo1", "RodCislo2", "Priezvisko", "Meno", "Roden", "DatumNarod", "NarodRok",
                             "MiestoNarod", "PSC", "Obec", "Ulica", "SupisneCislo", "OrientacCislo", "DatumUmrtia",
                             "UmrtRok", "MiestoUmrtia", "DatumUlozenia", "UlozenRok", "NebezpChoroba", "Hlbka", "SpecHr",
                             "HroboveMiestoID"};
    auto deceased = [](const char *id, const char *priezvisko, const char *meno, const char *place) {
        return QStringList{id, "451212", "1234", QString::fromUtf8(priezvisko), QString::fromUtf8(meno), "", "01.01.1930", "",
                           "Senica", "90501", "Senica", "Hlavná", "5", "", "02.02.2000", "", "Senica", "05.02.2000", "",
                           "", "1,8", "", place};
    };
    const QStringList kept = triggersAndIndexes();
    ASSERT_TRUE(kept.join(QLatin1Char('\n')).contains(QStringLiteral("ix_Zosnuly_") + CDbTriggers::deceasedSearchColumn(), Qt::CaseInsensitive));
    const QString key = CDbTriggers::deceasedSearchColumn();
    auto found = [&](const char *text) {
        QStringList places;
        QSqlQuery q = CSqlRestore::getMiestaZosnulychByMeno(QString::fromUtf8(text), true, 10,
                                                            CDbTriggers::keepsDeceasedTrigramTable(db))
                          .exec(db);
        while (q.next())
            places << q.value(0).toString();
        places.sort();
        return places;
    };
    auto writes = [&] { return count("SELECT lstModCount FROM SynchCount WHERE tbName = 'Zosnuly'"); };

    struct Load {
        const char *what;
        QList<QStringList> rows;
        const char *searched;
        QStringList places;
    };
    const Load loads[] = {
        {"into the empty table", {deceased("1", "ŠŤASTNÝ", "Ľubomír", "10"), deceased("2", "", "", "20"), deceased("3", "Nováková", "Ján", "30")},
         "ľubomír šťast", {"10"}},
        {"into the table holding rows", {deceased("4", "Šťastná", "ÁGNES", "40"), deceased("5", "Kováč", "Ján", "50")},
         "šťastn", {"10", "40"}},
    };
    for (const Load &load : loads) {
        SCOPED_TRACE(load.what);
        const qint64 before = writes();
        EXPECT_EQ(CCSVArchLoader::readArch(db, file(header, load.rows), "Zosnuly"), load.rows.size());
        EXPECT_EQ(triggersAndIndexes(), kept);
        EXPECT_GT(writes(), before);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE ModifyDate IS NULL"), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Zosnuly WHERE COALESCE(%1, '-') <> COALESCE(%2, '-')")
                            .arg(key, CDbTriggers::deceasedSearchKey(QString()))), 0);
        EXPECT_EQ(found(load.searched), load.places);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM Zosnuly WHERE ID = 1").arg(key)).toString(), QString::fromUtf8("ľubomír šťastný"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM Zosnuly WHERE ID = 4").arg(key)).toString(), QString::fromUtf8("ágnes šťastná"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT %1 FROM Zosnuly WHERE ID = 2").arg(key)).isNull());
    EXPECT_EQ(found("nováková"), QStringList{"30"});
    // A deceased added afterwards is keyed by the triggers again.
    exec("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (6, 'Mária', 'ŠŤASTNÁ', 60)");
    EXPECT_EQ(found("šťastn"), (QStringList{"10", "40", "60"}));
}

// A period export loaded into the empty period table while the contract list holds a row of its own
// (a contract with its place) is written row by row through the triggers: the list's row gains the
// period and is neither removed nor written again. Taken as a rewrite, the list would be emptied with
// it: a clerk, who may not set the triggers aside, would be left without the row, and an owner would
// log the list as rewritten whole, so that every clerk's lists built their copies again.
TEST_P(CSVArchLoader, APeriodExportIntoTheEmptyTableKeepsTheContractListsRows)
{
    const bool byClerk[] = {false, true};
    for (const bool clerk : byClerk) {
        if (clerk && GetParam() != DbEngine::PostgreSQL)
            continue; // a SQLite file has no roles
        SCOPED_TRACE(clerk ? "a clerk" : "the owner");
        exec("DELETE FROM Lehota");
        exec("DELETE FROM HroboveMiesta");
        exec("DELETE FROM Zmluva");
        exec(QStringLiteral("DELETE FROM %1").arg(CDbTriggers::deletionLogTable()));
        exec("INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, 'Z-1', 9, '2000-01-01')");
        place(1, 1, "A", "1", 1, "H1", 1);
        ASSERT_EQ(column("SELECT ID FROM tbDataZmluva"), QStringList{"1"});
        const QString f = file({"ID", "PrenajateOd", "PrenajateDo", "PoplatokNaRok", "Vystaveni", "Splatnost",
                                "PracovnaSadzb", "Predpis", "UhradaSKK", "UhradaEur", "HroboveMiestoID"},
                               {{"9", "01.01.2000", "01.01.2010", "10", "", "", "12,5", "125,5", "0", "3,2", "1"}});
        const auto load = [&] { EXPECT_EQ(CCSVArchLoader::readArch(db, f, "Lehota"), 1); };
        if (clerk)
            asClerk(load);
        else
            load();
        EXPECT_EQ(column("SELECT PrenajateDo FROM tbDataZmluva WHERE ID = 1"), QStringList{"2010-01-01"});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE tbName = 'tbDataZmluva'").arg(CDbTriggers::deletionLogTable())), 0)
            << "the contract list was emptied";
    }
}

TEST_P(CSVArchLoader, DosCemeteriesAreNumberedByTheirLines)
{
    CCSVArchLoader::readDosArch(db, file({"Cislo", "Nazov", "Adresa"}, {{"30", "Horný", ""}, {"10", "Dolný", ""}, {"20", "Nový", ""}}),
                                "Cintorin");
    EXPECT_EQ(column("SELECT ID FROM Cintorin ORDER BY ID"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column("SELECT Cislo FROM Cintorin ORDER BY ID"), (QStringList{"30", "10", "20"}));
}

TEST_P(CSVArchLoader, DosGraveFilesAreSplitIntoLeases)
{
    // A contract numbered as the first line's would be exists already.
    SqlStatement("INSERT INTO Zmluva (ID, Cislo) VALUES (50, 'Zmluva_1')").exec(db);
    CCSVArchLoader::readDosArch(db,
                                file(hrobyHeader(), {hroby("1", "1234", "Ján", "01.01.1990", "10"),
                                                     hroby("1", "1234", "Jano", "01.01.2000", "10"), // same birth number
                                                     hroby("2", "12", "Ján", "01.01.1990", "10")}),   // RC2 too short
                                "HROBY");
    EXPECT_EQ(column("SELECT HrobCislo FROM HroboveMiesta"), QStringList{"1"});
    EXPECT_EQ(column("SELECT Cislo FROM Zmluva ORDER BY ID"), (QStringList{"Zmluva_1", "Zmluva_1_2"}));
    EXPECT_EQ(column("SELECT MenoPriezvisko FROM Najomnik"), QStringList{"Ján Novák"});
    EXPECT_EQ(column("SELECT COUNT(*) FROM Lehota"), QStringList{"2"});
    EXPECT_EQ(column("SELECT l.PrenajateOd FROM Zmluva z JOIN Lehota l ON l.ID = z.LehotaID WHERE z.ID = 51"),
              QStringList{"2000-01-01"});
    EXPECT_DOUBLE_EQ(column("SELECT Predpis FROM Lehota ORDER BY ID").value(0).toDouble(), 125.0);
}

KOLVARY_BOTH_ENGINES(CSVArchLoader);

} // namespace
