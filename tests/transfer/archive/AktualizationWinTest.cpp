#include "CAktualizationWin.h"
#include "CArchiveSource.h"
#include "CCSV.h"
#include "CDatabaseArchive.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CTableContent.h"
#include "OrganisationDbTest.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using Rows = QList<QStringList>;

// An older installation's tables exported one CSV file per table, with older and fewer columns.
class AktualizationWin : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        // What the organisation holds before: all of it is replaced.
        insert("Cintorin", {{"ID", 50}, {"Cislo", 50}, {"Nazov", "Pôvodný"}});
        insert("Zosnuly", {{"ID", 50}, {"Priezvisko", "Pôvodná"}, {"HroboveMiestoID", 1}});
    }
    void table(const QString &name, const QStringList &header, const Rows &rows)
    {
        CCSV::createCSV(folder() + QLatin1Char('/') + name + QStringLiteral(".csv"), header, rows);
    }
    QString folder() const { return dir.filePath(QStringLiteral("Default")); }
    // The nine required tables of an older version, each with one usable row unless a test sets its own.
    void olderTables()
    {
        QDir().mkpath(folder());
        table("Cintorin", {"ID", "Cislo", "Nazov"}, {{"1", "7", "<ch=empthy>"}, {"<ch=empthy>", "8", "Bez ID"}});
        table("TypHrobov", {"ID", "Typ", "Popis", "SadzbaSKK"}, {{"1", "D", "Dvojhrob", "120.50"}});
        table("HroboveMiesta", {"ID", "CintorinCislo", "HrobSekcia", "HrobRad", "HrobCislo", "HrobTyp", "VojnovyHrob", "ZmluvaID", "LehotaID"},
              {{"1", "7", "A", "2", "3", "D", "True", "1", "1"}});
        table("Lehota", {"ID", "PrenajateOd", "PrenajateDo", "UhradaEur", "ZmluvaID", "HroboveMiestoID"},
              {{"1", "01.01.2010", "01.01.2020", "105.00", "1", "1"}, {"2", "01.01.2000", "01.01.2010", "5", "<ch=empthy>", "1"}});
        table("Najomnik", {"ID", "RodCislo1", "RodCislo2", "MenoPriezvisko", "ICO", "CisloOP", "DatumNarod"},
              {{"1", "451212", "1234", "Ján<ch=SPACE>Novák", "<ch=empthy>", "<ch=empthy>", "12.12.1945"},
               {"2", "<ch=empthy>", "<ch=empthy>", "Firma", "12345678", "AB123", "<ch=empthy>"},
               {"3", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>"}});
        // No birth-number columns at all: every payment gets the placeholders.
        table("PlatobneUdaje", {"ID", "LehotaID", "DatumPlatby", "PlatbaEur", "IbanPlatitela"},
              {{"1", "1", "15.01.2010", "105.00", "SK08"}, {"2", "2", "15.01.2000", "5", "SK08"}, {"3", "<ch=empthy>", "15.01.2000", "5", "x"}});
        table("Vypoved", {"ID", "ZmlID", "Dovod"}, {{"1", "1", "Neplatenie"}, {"2", "<ch=empthy>", "Bez zmluvy"}});
        table("Zmluva", {"ID", "Cislo", "NajomnikID", "LehotaID", "ZmlOd", "ZmlDo", "VarSymb"},
              {{"1", "Z-1", "1", "1", "01.01.2010", "<ch=empthy>", "999"}, {"2", "Z-2", "<ch=empthy>", "1", "01.01.2010", "<ch=empthy>", "1"}});
        table("Zosnuly", {"ID", "RodCislo1", "Priezvisko", "DatumNarod", "NarodRok", "DatumUmrtia", "UmrtRok", "UlozenRok", "HroboveMiestoID"},
              {{"1", "<ch=empthy>", "S<ch=SPACE>dátumom", "01.05.1920", "1920", "<ch=empthy>", "1990", "<ch=empthy>", "1"},
               {"2", "200101", "Len<ch=SPACE>rok", "<ch=empthy>", "1931", "02.02.2000", "<ch=empthy>", "1999", "1"},
               {"3", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "1"},
               {"4", "<ch=empthy>", "Bez<ch=SPACE>miesta", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>", "<ch=empthy>"}});
    }
    QStringList row(const QString &sql)
    {
        const QSqlRecord r = record(sql);
        QStringList out;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = r.value(i);
            out << (v.typeId() == QMetaType::Bool ? QString::number(int(v.toBool()))
                                                  : CCSV::textOf(v, v.typeId() == QMetaType::QDate ? DbColumnType::Date : DbColumnType::Char));
        }
        return out;
    }
    QTemporaryDir dir;
};

TEST_P(AktualizationWin, OlderTablesConvertByTheirDefaultsSkipsAndTheYearRule)
{
    olderTables();
    const CArchiveSource source(folder(), QStringLiteral("Kolvary.ADD"));
    ASSERT_EQ(source.kind(), CArchiveSource::Kind::Csv);
    CAktualizationWin::convert(db, source);

    struct Case {
        const char *sql;
        QStringList expected;
    };
    const std::vector<Case> cases{
        // A cemetery without a name gets "Neznamy"; one without an ID is not converted; the old rows are gone.
        {"SELECT COUNT(*), MIN(Nazov), MIN(Adresa) FROM Cintorin", {"1", "Neznamy", "Neznamy"}},
        {"SELECT SadzbaSKK, SadzbaEUR FROM TypHrobov", {"120.50", "0.0"}},
        // The older mapping leaves the place's period link behind and fills its flags.
        {"SELECT VojnovyHrob, Pamiatka, PocetPochov, LehotaID FROM HroboveMiesta", {"1", "0", "0", ""}},
        // A period without a contract is dropped; its payment keeps its period link all the same.
        {"SELECT COUNT(*), MIN(HroboveMiestoID) FROM Lehota", {"1", ""}},
        {"SELECT COUNT(*) FROM PlatobneUdaje", {"2"}},
        {"SELECT RodCislo1, RodCislo2, IbanPlatitela, DatumPlatby FROM PlatobneUdaje WHERE ID = 1", {"0", "0", "", "2010-01-15"}},
        {"SELECT COUNT(*), MIN(ZmlDo), MIN(VarSymb) FROM Zmluva", {"1", "", ""}},
        {"SELECT COUNT(*), MIN(Dovod) FROM Vypoved", {"1", "Neplatenie"}},
        // Tenants: a person as given, a company without a card, nobody known by anything gets placeholders.
        {"SELECT RodCislo1, RodCislo2, CisloOP, PSC, DatumNarod FROM Najomnik WHERE ID = 1", {"451212", "1234", "ff000000", "00000", ""}},
        {"SELECT RodCislo1, ICO, CisloOP FROM Najomnik WHERE ID = 2", {"", "12345678", ""}},
        {"SELECT RodCislo1, RodCislo2, CisloOP, MenoPriezvisko, Obec FROM Najomnik WHERE ID = 3",
         {"000000", "0000", "ff000000", "Neznamy", "Neznamy"}},
        // The year rule: a date empties its year, a year without a date stays, neither gives 1111.
        {"SELECT DatumNarod, NarodRok, UmrtRok, UlozenRok FROM Zosnuly WHERE ID = 1", {"1920-05-01", "", "1990", "1111"}},
        {"SELECT DatumNarod, NarodRok, DatumUmrtia, UmrtRok, UlozenRok FROM Zosnuly WHERE ID = 2",
         {"", "1931", "2000-02-02", "", "1999"}},
        {"SELECT Priezvisko, Meno, NarodRok, UmrtRok, UlozenRok, RodCislo2 FROM Zosnuly WHERE ID = 3",
         {"Neznamy", "Neznamy", "1111", "1111", "1111", "0000"}},
        {"SELECT RodCislo1 FROM Zosnuly WHERE ID = 2", {"200101"}},
        {"SELECT COUNT(*) FROM Zosnuly", {"3"}},
    };
    for (const Case &c : cases) {
        QStringList got = row(QString::fromUtf8(c.sql));
        // Dates come back as text from SQLite and as dates from PostgreSQL: compare their ISO form.
        for (QString &v : got)
            if (const QDate d = QDate::fromString(v, "dd.MM.yyyy"); d.isValid())
                v = d.toString(Qt::ISODate);
        EXPECT_EQ(got, c.expected) << c.sql;
    }
}

TEST_P(AktualizationWin, OlderArchiveOfCsvFilesRestoresThroughTheWholeChain)
{
    olderTables();
    const QString zip = dir.filePath(QStringLiteral("ZalohaKolvary1200_01_01_2010_10_00_00.zip"));
    CDatabaseArchive::zipFolder(dir.filePath(QString()), zip);
    const QString staging = home.filePath(QStringLiteral("Database2"));
    CDatabaseArchive::extract(zip, staging, QStringLiteral("Default"), QStringLiteral("Kolvary.ADD"));
    const CArchiveSource source(staging + QStringLiteral("/Default"), QStringLiteral("Kolvary.ADD"));
    CAktualizationWin::convert(db, source);
    EXPECT_EQ(scalar("SELECT NarodRok FROM Zosnuly WHERE ID = 2").toString(), "1931");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Najomnik").toInt(), 3);
}

TEST_P(AktualizationWin, AValueTheTargetCannotTakeLeavesEveryTableAsItWas)
{
    olderTables();
    table("Zosnuly", {"ID", "SupisneCislo", "HroboveMiestoID"}, {{"7", "nie-číslo", "1"}});
    const QStringList before = CTableContent::rows(db, *CDbSchema::organisationTable("Cintorin"))
                               + CTableContent::rows(db, *CDbSchema::organisationTable("Zosnuly"));
    const CArchiveSource source(folder(), {});
    try {
        CAktualizationWin::convert(db, source);
        FAIL() << "converted a deceased with a house number that is no number";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith("CAktualization.readDBF ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("CAktualization.CreateArchZosnuly ")) << e.message().toStdString();
    }
    EXPECT_EQ(CTableContent::rows(db, *CDbSchema::organisationTable("Cintorin"))
                  + CTableContent::rows(db, *CDbSchema::organisationTable("Zosnuly")),
              before);
}

TEST_P(AktualizationWin, SourcesThatCannotBeReadAreRefusedBeforeAnythingIsEmptied)
{
    // Tables of the older engine itself: the user is told to export them to CSV first.
    QDir().mkpath(folder());
    for (const QString &t : CGlobalVar::getkotelezoOregTablak())
        QFile(folder() + "/" + t + ".adt").open(QIODevice::WriteOnly);
    try {
        CArchiveSource source(folder(), QStringLiteral("Kolvary.ADD"));
        FAIL();
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains("CSV")) << e.message().toStdString();
    }
    // A CSV export lacking the deceased: named in the message, nothing emptied.
    QDir(folder()).removeRecursively();
    olderTables();
    QFile::remove(folder() + "/Zosnuly.csv");
    const CArchiveSource source(folder(), {});
    try {
        CAktualizationWin::convert(db, source);
        FAIL();
    } catch (const CKolvaryException &e) {
        EXPECT_EQ(e.message(), "Nedalo sa nájst súbor:Zosnuly.csv");
    }
    EXPECT_EQ(scalar("SELECT Nazov FROM Cintorin").toString(), "Pôvodný");
}

KOLVARY_BOTH_ENGINES(AktualizationWin);

} // namespace
