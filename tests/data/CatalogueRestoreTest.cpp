/*
 * Checks the statements that write rows back in a restore, drop a working table, keep the
 * organisation's record, find contracts by the name of a deceased and count payments to an
 * account. Most tests write through a builder and read the table back with plain SQL, so a fault
 * in a select cannot hide one in a write. Two closing tests sweep across several catalogue
 * classes: one sends difficult text through each listed write, the other expects each listed call
 * to refuse an empty ID. A restore insert differs from an upsert in that it fails on a row that
 * already exists.
 */
#include "CKolvaryException.h"
#include "CSqlDeceasedPayments.h"
#include "CSqlDialect.h"
#include "CSQLCommand.h"
#include "CSqlTenantsPeriods.h"
#include "OrganisationDbTest.h"

#include <functional>

using R = CSQLCommand;

class CatalogueRestore : public OrganisationDbTest {
protected:
    // Ties the rows together the way the search follows them: a deceased names its place, the
    // place names its contract in ZmluvaID, the contract names its tenant, and HrobTyp 'J' leads
    // to the description in TypHrobov. Place 1 is under the open contract 1, place 2 under
    // contract 2, which ended in 2015. The contracts leave their own HroboveMiestoID unset.
    void addSearchData()
    {
        run(QStringLiteral("INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (1, 'J', 'Jednohrob')"));
        run(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Eva Malá')"));
        run(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (1, 'Z-1', 1)"));
        run(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlDo) VALUES (2, 'Z-2', 1, ?)"),
            {QStringLiteral("2015-01-01")});
        run(QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
                           "VALUES (1, 2, 'A', '3', 4, 'J', 1)"));
        run(QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
                           "VALUES (2, 2, 'B', '1', 7, 'J', 2)"));
        const QList<std::tuple<int, int, QString, QString>> deceased = {
            {1, 1, QStringLiteral("Ján"), QStringLiteral("Šťastný")},
            {2, 1, QStringLiteral("Jana"), QStringLiteral("Šťastná")}, // second deceased on the same place
            {3, 2, QString(), QStringLiteral("Ďurčo")},               // no first name
            {4, 2, QStringLiteral("100%"), QStringLiteral("Pod_čiarou")},
        };
        // An empty first name is stored as NULL. In SQL a NULL joined to text gives NULL, so a
        // search over first name and surname that did not allow for it would never find Ďurčo.
        for (const auto &[id, place, meno, priezvisko] : deceased)
            run(QStringLiteral("INSERT INTO Zosnuly (ID, HroboveMiestoID, Meno, Priezvisko) VALUES (?, ?, ?, ?)"),
                {id, place, meno.isEmpty() ? QVariant() : QVariant(meno), priezvisko});
    }
};

TEST_P(CatalogueRestore, RestoreInsertsWriteEveryValueAndNullForEmpty)
{
    run(R::InsertIntoVypovedAktualization({5, {}, {}}));
    QSqlRecord r = record(QStringLiteral("SELECT * FROM Vypoved"));
    EXPECT_EQ(r.value("ID").toLongLong(), 5);
    EXPECT_TRUE(r.value("ZmlID").isNull());
    EXPECT_TRUE(r.value("Dovod").isNull());

    run(R::InsertIntoPSC_Obec_OkresAktualization({QString(), QStringLiteral("Martin")}));
    r = record(QStringLiteral("SELECT PSC, Obec FROM PSC_Obec_Okres"));
    EXPECT_TRUE(r.value("PSC").isNull());
    EXPECT_EQ(r.value("Obec").toString(), QStringLiteral("Martin"));

    // The braces stand for ID, number, tenant, place, start and end. The invalid QDate at the end
    // must become NULL, as a contract without ZmlDo counts as a running one.
    run(R::InsertIntoZmluvaAktualization({4, QStringLiteral("12/2001"), 2, 3, QDate(2001, 2, 3), QDate()}));
    // GetDateInCHAR gives the start as dd.MM.yyyy text. With 3 February, a swap of day and month
    // would show.
    r = record(QStringLiteral("SELECT Cislo, NajomnikID, HroboveMiestoID, GetDateInCHAR(ZmlOd) AS ZmlOd, ZmlDo FROM Zmluva"));
    EXPECT_EQ(r.value("Cislo").toString(), QStringLiteral("12/2001"));
    EXPECT_EQ(r.value("HroboveMiestoID").toLongLong(), 3);
    EXPECT_EQ(r.value("ZmlOd").toString(), QStringLiteral("03.02.2001"));
    EXPECT_TRUE(r.value("ZmlDo").isNull());

    LehotaRow lehota;
    lehota.id = 2;
    lehota.prenajateOd = QDate(2001, 2, 3);
    lehota.predpis = Eur(QStringLiteral("99.5"));
    // The place is handed over beside the row: 3 must land in HroboveMiestoID, while ZmluvaID,
    // never set, stays NULL.
    run(R::InsertIntoLehotaAktualization(lehota, 3));
    r = record(QStringLiteral("SELECT HroboveMiestoID, ZmluvaID, Predpis FROM Lehota WHERE ID = 2"));
    EXPECT_EQ(r.value("HroboveMiestoID").toLongLong(), 3);
    EXPECT_TRUE(r.value("ZmluvaID").isNull());
    EXPECT_DOUBLE_EQ(r.value("Predpis").toDouble(), 99.5);

    // The values go in by position, so the checks on LehotaSplatnost (14) and ArchivaciaWithStart
    // (true) also guard against arguments stored in each other's columns.
    run(R::InsertIntoBasedConfigAktualization({1, 14, true, 10}));
    r = record(QStringLiteral("SELECT * FROM BasedConfig"));
    EXPECT_EQ(r.value("LehotaSplatnost").toInt(), 14);
    EXPECT_TRUE(r.value("ArchivaciaWithStart").toBool());

    // Both amounts are compared as text, so 19.92 must come back exactly and 600 without added
    // decimals.
    run(R::InsertintoTypHrobovAktualization({3, QStringLiteral("D"), QStringLiteral("Dvojhrob"), Skk(QStringLiteral("600")),
                                             Eur(QStringLiteral("19.92"))}));
    r = record(QStringLiteral("SELECT SadzbaSKK, SadzbaEUR FROM TypHrobov WHERE ID = 3"));
    EXPECT_EQ(r.value("SadzbaSKK").toString(), QStringLiteral("600"));
    EXPECT_EQ(r.value("SadzbaEUR").toString(), QStringLiteral("19.92"));

    // A restore insert does not look for an existing row: the key refuses a second one.
    EXPECT_THROW(run(R::InsertIntoZmluvaAktualization({4, QStringLiteral("x"), {}, {}, {}, {}})), CKolvaryException);
}

TEST_P(CatalogueRestore, GravePlacePictureTravelsAsABlob)
{
    // The length is given because the data has a zero byte in third place, where a plain C string
    // would end. The eleven bytes are the ten written characters and the literal's own closing
    // zero.
    QByteArray picture("BM\0\x01\x02'\\;--", 11);
    // Appends each of the 256 byte values once, so any text conversion or escaping on the way
    // would change the picture and fail the comparison.
    for (int i = 0; i < 256; ++i)
        picture.append(char(i));
    HroboveMiestaRestoreRow row;
    row.id = 1;
    row.cintorinCislo = 2;
    row.hrobSekcia = QStringLiteral("A");
    row.vojnovyHrob = true;
    row.pamiatka = false;
    row.hrobPicture = picture;
    row.lehotaId = 6;
    run(R::InsertIntoHroboveMiestaAktualization(row));
    HroboveMiestaRestoreRow noPicture;
    noPicture.id = 2;
    run(R::InsertIntoHroboveMiestaAktualization(noPicture));

    QSqlRecord r = record(QStringLiteral("SELECT hrobPicture, VojnovyHrob, Pamiatka, LehotaID FROM HroboveMiesta WHERE ID = 1"));
    EXPECT_EQ(r.value("hrobPicture").toByteArray(), picture);
    EXPECT_TRUE(r.value("VojnovyHrob").toBool());
    EXPECT_FALSE(r.value("Pamiatka").toBool());
    EXPECT_EQ(r.value("LehotaID").toLongLong(), 6);
    // A picture that was never set must be NULL in the table, not a blob of length zero.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT hrobPicture FROM HroboveMiesta WHERE ID = 2")).isNull());
}

TEST_P(CatalogueRestore, DropTableRemovesOnlyTheWorkingTable)
{
    // The drop is built for the engine behind the open connection, hence the dialect as its first
    // argument.
    const CSqlDialect dialect = CSqlDialect::of(db);
    run(R::DrobTable(dialect, QStringLiteral("#TempZmluva"))); // missing: no error
    // A permanent table with the very name that #TempZmluva translates to. The drop has to look
    // among temporary tables only, so the row is still there to be counted.
    run(QStringLiteral("CREATE TABLE tmp_TempZmluva (ID integer)"));
    run(QStringLiteral("INSERT INTO tmp_TempZmluva (ID) VALUES (1)"));
    run(R::DrobTable(dialect, QStringLiteral("#TempZmluva"))); // a real table of that name is not touched
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tmp_TempZmluva")).toInt(), 1);

    run(QStringLiteral("CREATE TEMP TABLE tmp_TempNajomnik (ID integer)"));
    run(R::DrobTable(dialect, QStringLiteral("#TempNajomnik")));
    // The second CREATE is itself the check: run() throws on an SQL error, and the name would be
    // taken if the drop had done nothing.
    run(QStringLiteral("CREATE TEMP TABLE tmp_TempNajomnik (ID integer)")); // it was gone
    // The name must carry the leading # and nothing beyond a plain name; the translated tmp_ form
    // is refused as well.
    for (const QString &bad : {QStringLiteral("Zmluva"), QStringLiteral("tmp_TempZmluva"), QStringLiteral("#X; DROP TABLE Zmluva")})
        EXPECT_THROW(R::DrobTable(dialect, bad), CKolvaryException) << bad.toStdString();
}

TEST_P(CatalogueRestore, OrganisationRecordUpsert)
{
    // The two std::nullopt values are supisneCislo and orientacCislo, which must be stored as
    // NULL. ICO and PSC are text, so their leading zeros survive.
    OrganizaciaRow org{1, QStringLiteral("Ján Starosta"), QStringLiteral("Martin"), QStringLiteral("Námestie"), std::nullopt,
                       std::nullopt, QStringLiteral("03601"), QStringLiteral("00316792"), QStringLiteral("2020597543"),
                       QStringLiteral("512036")};
    run(R::InsertIntoOrganizacia(org));
    QSqlRecord r = record(R::selectOrganizacia());
    EXPECT_TRUE(r.value("SupisneCislo").isNull());
    EXPECT_TRUE(r.value("OrientacCislo").isNull());
    EXPECT_EQ(r.value("ICO").toString(), QStringLiteral("00316792"));

    // The ID stays 1, so this is an update in both directions: two numbers that were NULL get
    // values, and DIC, which had one, is emptied. As selectOrganizacia() takes no ID, a second row
    // would leave it open which record is returned.
    org.supisneCislo = 1;
    org.orientacCislo = 2;
    org.dic.clear();
    org.menoPriezviskoStaros = QStringLiteral("Nový Starosta");
    run(R::InsertIntoOrganizacia(org));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbOrganizacia")).toInt(), 1);
    r = record(R::selectOrganizacia());
    EXPECT_EQ(r.value("MenoPriezviskoStaros").toString(), QStringLiteral("Nový Starosta"));
    EXPECT_EQ(r.value("SupisneCislo").toInt(), 1);
    EXPECT_EQ(r.value("OrientacCislo").toInt(), 2);
    EXPECT_TRUE(r.value("DIC").isNull() || r.value("DIC").toString().isEmpty());
}

TEST_P(CatalogueRestore, ContractsFoundByTheNameOfADeceased)
{
    addSearchData();
    struct Case { QString text; QList<qint64> contracts; };
    // The search folds case and matches any part of first name, blank and surname. Wildcards count
    // as ordinary characters: "%" finds only "100%" and so contract 2, where a wildcard would find
    // both. "d_" is found in "Pod_čiarou", whereas "a_" finds nothing, though as a pattern it
    // would match Jana. The plain "a" occurs in Jana and in "čiarou", hence both contracts.
    const QList<Case> cases = {
        {QStringLiteral("šťastn"), {1}},         // Slovak capitals fold too
        {QStringLiteral("ŠŤASTNÝ"), {1}},
        {QStringLiteral("ján šťastný"), {1}},    // first name, blank, surname
        {QStringLiteral("ďurčo"), {2}},          // a deceased without a first name; ended contracts count
        {QStringLiteral("%"), {2}},              // a literal per cent sign, not "anything"
        {QStringLiteral("d_"), {2}},             // a literal underscore
        {QStringLiteral("a_"), {}},
        {QStringLiteral("nikto"), {}},
        {QStringLiteral("a"), {1, 2}},
    };
    // The same by the key kept beside each deceased and, in a database not brought up to it yet, by the
    // fold of every name.
    for (const bool keptKey : {true, false}) {
        for (const Case &c : cases) {
            // Both ways must find the same contracts. addSearchData() writes no search key, so
            // when the kept key is used it has to have been filled by the database as the rows
            // went in.
            QList<qint64> found = ids(R::getZmluvaFromZoznamZmluvaByZosnulych(c.text, keptKey));
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, c.contracts) << c.text.toStdString() << (keptKey ? " (kept key)" : " (folded)");
        }
    }
    // Two deceased on one place give one row per contract and place, with what orders the rows.
    const QSqlRecord r = record(R::getZmluvaFromZoznamZmluvaByZosnulych(QStringLiteral("šťast")));
    // Built from CintorinCislo, HrobSekcia, HrobRad and HrobCislo of place 1, that is 2, A, 3 and
    // 4, joined by " | ". The text beside it comes from TypHrobov by the type 'J'.
    EXPECT_EQ(r.value("hrobMiesto").toString(), QStringLiteral("2 | A | 3 | 4"));
    EXPECT_EQ(r.value("Popis").toString(), QStringLiteral("Jednohrob"));
    EXPECT_EQ(r.value("Cislo").toString(), QStringLiteral("Z-1"));
    EXPECT_EQ(r.value("ID").toLongLong(), 1);
}

TEST_P(CatalogueRestore, PaymentsToARecipientAccount)
{
    // Number and bank code only count together: account 123 exists at two banks, so 123 with 0200
    // gives 1, not 2. Payment 3 has no account and must not be counted.
    run(QStringLiteral("INSERT INTO PlatobneUdaje (ID, CisloUctuPrijemcu, KodBankyPrijemcu) VALUES (1, '123', '0200')"));
    run(QStringLiteral("INSERT INTO PlatobneUdaje (ID, CisloUctuPrijemcu, KodBankyPrijemcu) VALUES (2, '123', '0900')"));
    run(QStringLiteral("INSERT INTO PlatobneUdaje (ID) VALUES (3)"));
    EXPECT_EQ(record(R::getNumOfUcetPrijemcaInPlatobneUdaje({QStringLiteral("123"), QStringLiteral("0200")})).value("num").toInt(), 1);
    EXPECT_EQ(scalar(R::getNumOfUcetPrijemcaInPlatobneUdaje({QStringLiteral("999"), QStringLiteral("0200")})).toInt(), 0);
}

// Every row-writing operation of these areas stores awkward text unchanged.
TEST_P(CatalogueRestore, AwkwardTextIsStoredUnchangedByEveryWriteOperation)
{
    // Holds the characters that would end a string, start a new statement or comment, act as an
    // escape or work as a LIKE wildcard if the text were pasted into SQL. It must come back
    // character for character.
    const QString awkward = QStringLiteral("O'Brien; DROP TABLE Zmluva -- \\ \"x\" %_");
    // write builds the script for the ID it is given; table and column say where the text has to
    // be found afterwards.
    struct Case {
        const char *name;
        std::function<SqlScript(qint64)> write;
        const char *table;
        const char *column;
    };
    // InsertIntoNajomnik already returns a script, while the other writes give one statement;
    // wrapping those lets a single function type serve all cases.
    auto one = [](SqlStatement st) { return SqlScript{std::move(st)}; };
    // The lambdas hold awkward and one by reference, so the list must not be used beyond this test
    // body.
    const QList<Case> cases = {
        {"InsertIntoZosnulyByAll", [&](qint64 id) { ZosnulyRow r; r.id = id; r.specHr = awkward; return one(CSqlDeceasedPayments::InsertIntoZosnulyByAll(r)); }, "Zosnuly", "SpecHr"},
        {"InsertIntoPlatobneUdajeByAll", [&](qint64 id) { PlatobneUdajeRow r; r.id = id; r.poznamka = awkward; return one(CSqlDeceasedPayments::InsertIntoPlatobneUdajeByAll(r)); }, "PlatobneUdaje", "Poznamka"},
        {"InsertIntoNajomnik", [&](qint64 id) { NajomnikRow r; r.id = id; r.menoPriezvisko = awkward; return CSqlTenantsPeriods::InsertIntoNajomnik(r); }, "Najomnik", "MenoPriezvisko"},
        {"InsertIntoOrganizacia", [&](qint64 id) { OrganizaciaRow r; r.id = id; r.ulica = awkward; return one(R::InsertIntoOrganizacia(r)); }, "tbOrganizacia", "Ulica"},
        {"InsertIntoZmluvaAktualization", [&](qint64 id) { return one(R::InsertIntoZmluvaAktualization({id, awkward, {}, {}, {}, {}})); }, "Zmluva", "Cislo"},
        {"InsertIntoVypovedAktualization", [&](qint64 id) { return one(R::InsertIntoVypovedAktualization({id, {}, awkward})); }, "Vypoved", "Dovod"},
        {"InsertIntoZosnulyAktualization", [&](qint64 id) { ZosnulyRow r; r.id = id; r.meno = awkward; return one(R::InsertIntoZosnulyAktualization(r)); }, "Zosnuly", "Meno"},
        {"InsertIntoPlatobneUdajeAktualization", [&](qint64 id) { PlatobneUdajeRow r; r.id = id; r.platitelMeno = awkward; return one(R::InsertIntoPlatobneUdajeAktualization(r)); }, "PlatobneUdaje", "PlatitelMeno"},
        {"InsertIntoHroboveMiestaAktualization", [&](qint64 id) { HroboveMiestaRestoreRow r; r.id = id; r.poznamka = awkward; return one(R::InsertIntoHroboveMiestaAktualization(r)); }, "HroboveMiesta", "Poznamka"},
        {"InsertIntoNajomnikAktualization", [&](qint64 id) { NajomnikRow r; r.id = id; r.obec = awkward; return one(R::InsertIntoNajomnikAktualization(r)); }, "Najomnik", "Obec"},
        {"InsertintoTypHrobovAktualization", [&](qint64 id) { return one(R::InsertintoTypHrobovAktualization({id, {}, awkward, {}, {}})); }, "TypHrobov", "Popis"},
        {"InsertIntoPSC_Obec_OkresAktualization", [&](qint64) { return one(R::InsertIntoPSC_Obec_OkresAktualization({{}, awkward})); }, "PSC_Obec_Okres", "Obec"},
    };
    // Several cases write to the same table, Zosnuly for one, and the restore inserts fail on a
    // key that is taken. A new ID for each case, from 101 upwards, keeps them apart.
    qint64 id = 100;
    for (const Case &c : cases) {
        ++id;
        runScript(c.write(id));
        const QString table = QString::fromLatin1(c.table);
        // The write to PSC_Obec_Okres takes no ID, so its row cannot be looked up by one; a single
        // case writes there, and the table is read without a condition.
        const QString sql = table == QLatin1String("PSC_Obec_Okres")
            ? QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(c.column), table)
            : QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(QLatin1String(c.column), table).arg(id);
        EXPECT_EQ(scalar(sql).toString(), awkward) << c.name;
    }
}

// Operations that cannot work without an ID refuse an empty one instead of building broken SQL.
TEST_P(CatalogueRestore, EmptyIdIsRefused)
{
    const std::nullopt_t none = std::nullopt;
    // The exception has to come from building the statement, as nothing here is run on the
    // database. Calls with several arguments get a valid value for the others:
    // selectMaxPrenajateDoByZmluvaIDLehotaID receives none and 1, so the refusal is owed to the
    // empty one. This differs from selects such as SelectZosnulyByHroboveMiestoID, where an empty
    // ID means all rows; a new builder has to be placed in one group or the other.
    const QList<std::pair<const char *, std::function<void()>>> cases = {
        {"InsertIntoZosnulyByAll", [] { CSqlDeceasedPayments::InsertIntoZosnulyByAll({}); }},
        {"InsertIntoZosnulyEmpthyRow", [&] { CSqlDeceasedPayments::InsertIntoZosnulyEmpthyRow(none); }},
        {"selectZosnulyEmpthyRow", [&] { CSqlDeceasedPayments::selectZosnulyEmpthyRow(none); }},
        {"selectMaxDateUlozenByHrobMiestoID", [&] { CSqlDeceasedPayments::selectMaxDateUlozenByHrobMiestoID(none); }},
        {"InsertIntoPlatobneUdajeByAll", [] { CSqlDeceasedPayments::InsertIntoPlatobneUdajeByAll({}); }},
        {"InsertIntoPlatobneUdajeEmptyRow", [&] { CSqlDeceasedPayments::InsertIntoPlatobneUdajeEmptyRow(none); }},
        {"selectPlatUdajeEmpthyRow", [&] { CSqlDeceasedPayments::selectPlatUdajeEmpthyRow(none); }},
        {"InsertIntoNajomnik", [] { CSqlTenantsPeriods::InsertIntoNajomnik({}); }},
        {"InsertIntoNajomnikEmptyRow", [&] { CSqlTenantsPeriods::InsertIntoNajomnikEmptyRow(none); }},
        {"selectNajomnikEmthyRow", [&] { CSqlTenantsPeriods::selectNajomnikEmthyRow(none); }},
        {"InsertIntoLehota", [] { CSqlTenantsPeriods::InsertIntoLehota({}); }},
        {"InsertIntoLehotaEmthyRow", [&] { CSqlTenantsPeriods::InsertIntoLehotaEmthyRow(none); }},
        {"selectLehotaEmthyRow", [&] { CSqlTenantsPeriods::selectLehotaEmthyRow(none); }},
        {"selectLehotaEmthyRowInDB", [&] { CSqlTenantsPeriods::selectLehotaEmthyRowInDB(1, none, QStringLiteral("#TempObdobie")); }},
        {"SelectLehotaByZmluvaID", [&] { CSqlTenantsPeriods::SelectLehotaByZmluvaID(none); }},
        {"getMaxIDFromLehotaByPlatUdajeLehotaID", [&] { CSqlTenantsPeriods::getMaxIDFromLehotaByPlatUdajeLehotaID(none); }},
        {"SelectLehotaByHroboveMiestoID", [&] { CSqlTenantsPeriods::SelectLehotaByHroboveMiestoID(none); }},
        {"UpdateLehotaUhradaEur", [&] { CSqlTenantsPeriods::UpdateLehotaUhradaEur(none); }},
        {"UpdateLehotaUhradaSkk", [&] { CSqlTenantsPeriods::UpdateLehotaUhradaSkk(none); }},
        {"UpdatePracovnaSadzbPredpis", [&] { CSqlTenantsPeriods::UpdatePracovnaSadzbPredpis(1, none); }},
        {"selectMaxPrenajateDoByZmluvaIDLehotaID", [&] { CSqlTenantsPeriods::selectMaxPrenajateDoByZmluvaIDLehotaID(none, 1); }},
        {"InsertIntoOrganizacia", [] { R::InsertIntoOrganizacia({}); }},
        {"InsertIntoVypovedAktualization", [] { R::InsertIntoVypovedAktualization({}); }},
        {"InsertIntoZmluvaAktualization", [] { R::InsertIntoZmluvaAktualization({}); }},
        {"InsertIntoZosnulyAktualization", [] { R::InsertIntoZosnulyAktualization({}); }},
        {"InsertIntoPlatobneUdajeAktualization", [] { R::InsertIntoPlatobneUdajeAktualization({}); }},
        {"InsertIntoHroboveMiestaAktualization", [] { R::InsertIntoHroboveMiestaAktualization({}); }},
        {"InsertIntoNajomnikAktualization", [] { R::InsertIntoNajomnikAktualization({}); }},
        {"InsertIntoLehotaAktualization", [&] { R::InsertIntoLehotaAktualization({}, 1); }},
        {"InsertintoTypHrobovAktualization", [] { R::InsertintoTypHrobovAktualization({}); }},
        {"InsertIntoBasedConfigAktualization", [] { R::InsertIntoBasedConfigAktualization({}); }},
    };
    // The name goes into the failure message, since the lambdas themselves cannot be told apart
    // there.
    for (const auto &[name, call] : cases)
        EXPECT_THROW(call(), CKolvaryException) << name;
}

// Gives the suite its two engines; the TEST_P bodies above do not run without it.
KOLVARY_BOTH_ENGINES(CatalogueRestore);
