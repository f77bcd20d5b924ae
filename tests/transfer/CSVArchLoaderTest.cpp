#include "CCSV.h"
#include "CCSVArchLoader.h"
#include "CKolvaryException.h"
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
