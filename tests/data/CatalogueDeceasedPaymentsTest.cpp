/*
 * Runs the statements built by CSqlDeceasedPayments on an organisation database and checks what
 * lands in the tables or comes back from the selects. A test fills its tables through the upserts
 * under test, or through plain inserts where it needs columns left unset, and reads them back with
 * record(), ids() or scalar(). Building a statement and running it are separate steps, so an
 * argument that is refused shows as an exception from the builder, before the database is
 * involved. Working tables are named with a leading # in the calls and with tmp_ in the SQL. Every
 * expectation has to hold on both engines.
 */
#include "CKolvaryException.h"
#include "CSqlDeceasedPayments.h"
#include "CSqlDialect.h"
#include "OrganisationDbTest.h"

using C = CSqlDeceasedPayments;

class CatalogueDeceasedPayments : public OrganisationDbTest {
protected:
    // A row with its data filled in, so that a later empty row can show the columns being cleared.
    // Some values are there to reveal lossy storage: the leading zero of rodCislo2, Slovak
    // letters, the fraction in hlbka. The place, 4, is the key by which the upsert test finds the
    // row again.
    ZosnulyRow fullZosnuly(qint64 id)
    {
        ZosnulyRow r;
        r.id = id;
        r.rodCislo1 = QStringLiteral("450101");
        r.rodCislo2 = QStringLiteral("0123");
        r.priezvisko = QStringLiteral("Šťastný");
        r.meno = QStringLiteral("Ján");
        r.roden = QStringLiteral("Malý");
        r.datumNarod = QDate(1945, 1, 1);
        r.narodRok = QStringLiteral("1945");
        r.miestoNarod = QStringLiteral("Žilina");
        r.psc = QStringLiteral("01001");
        r.obec = QStringLiteral("Žilina");
        r.ulica = QStringLiteral("Hlavná");
        r.supisneCislo = 12;
        r.orientacCislo = QStringLiteral("3A");
        r.datumUmrtia = QDate(2018, 3, 5);
        r.umrtRok = QStringLiteral("2018");
        r.miestoUmrtia = QStringLiteral("Martin");
        r.datumUlozenia = QDate(2018, 3, 9);
        r.ulozenRok = QStringLiteral("2018");
        r.nebezpChoroba = QStringLiteral("nie");
        r.hlbka = 1.8;
        r.specHr = QStringLiteral("urna");
        r.hroboveMiestoId = 4;
        return r;
    }
    // A bank payment with accounts, bank codes and IBANs, the counterpart of the cash payment
    // further down. The two IDs are parameters because the upsert recognises a row by id while the
    // selects filter by lehotaId.
    PlatobneUdajeRow fullPlatba(qint64 id, qint64 lehotaId)
    {
        PlatobneUdajeRow r;
        r.id = id;
        r.lehotaId = lehotaId;
        r.rodCislo1 = 12345;
        r.rodCislo2 = 12;
        r.platitelPriezvisko = QStringLiteral("Kováč");
        r.platitelMeno = QStringLiteral("Peter");
        r.platitelTitul = QStringLiteral("Ing.");
        r.cisloUctuPlatitela = QStringLiteral("1234567890");
        r.kodBankyPlatitela = QStringLiteral("0900");
        r.cisloUctuPrijemcu = QStringLiteral("987654");
        r.kodBankyPrijemcu = QStringLiteral("0200");
        r.variabilSymbol = QStringLiteral("2018001");
        r.potrvCislo = QStringLiteral("P-1");
        r.vypisCislo = QStringLiteral("V-1");
        r.datumPlatby = QDate(2018, 4, 16);
        r.poznamka = QStringLiteral("záloha");
        r.platbaEur = Eur(QStringLiteral("25.5"));
        r.ibanPlatitela = QStringLiteral("SK3112000000198742637541");
        r.ibanPrijemcu = QStringLiteral("SK0809000000000123123123");
        return r;
    }
    // Leaves the place's own ZmluvaID unset, so in these tests a contract is tied to a place only
    // through Zmluva.HroboveMiestoID.
    void addPlace(qint64 id, qint64 cintorin, const QString &sekcia, const QString &rad, qint64 cislo)
    {
        run(QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {id, cintorin, sekcia, rad, cislo});
    }
    // A plain insert with the names that ordering by name depends on; both dates and the burial
    // year stay NULL.
    void addZosnuly(qint64 id, qint64 placeId, const QString &meno, const QString &priezvisko)
    {
        run(QStringLiteral("INSERT INTO Zosnuly (ID, HroboveMiestoID, Meno, Priezvisko) VALUES (?, ?, ?, ?)"),
            {id, placeId, meno, priezvisko});
    }
};

TEST_P(CatalogueDeceasedPayments, DeceasedUpsertWritesEveryColumnThenNullsThemAll)
{
    run(C::InsertIntoZosnulyByAll(fullZosnuly(1)));
    QSqlRecord r = record(C::SelectZosnulyByHroboveMiestoID(4));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.value("RodCislo2").toString(), QStringLiteral("0123")); // a leading zero survives
    EXPECT_EQ(r.value("Priezvisko").toString(), QStringLiteral("Šťastný"));
    // This select hands dates over as text in the form dd.MM.yyyy, so QDate(2018, 3, 9) is
    // expected as 09.03.2018.
    EXPECT_EQ(r.value("DatumNarod").toString(), QStringLiteral("01.01.1945"));
    EXPECT_EQ(r.value("DatumUlozenia").toString(), QStringLiteral("09.03.2018"));
    EXPECT_EQ(r.value("SupisneCislo").toLongLong(), 12);
    EXPECT_DOUBLE_EQ(r.value("Hlbka").toDouble(), 1.8);
    EXPECT_EQ(r.value("SpecHr").toString(), QStringLiteral("urna"));

    // The same ID again makes this an update. The burial date is emptied while ulozenRok still
    // carries 2018, so the year must survive without its date.
    ZosnulyRow changed = fullZosnuly(1);
    changed.rodCislo2 = QStringLiteral("0456");
    changed.datumUlozenia = QDate(); // only the burial year is known
    run(C::InsertIntoZosnulyByAll(changed));
    r = record(C::SelectZosnulyByHroboveMiestoID(4));
    EXPECT_EQ(r.value("RodCislo2").toString(), QStringLiteral("0456"));
    // The select formats the date, so NULL and empty text are both accepted as "no date".
    EXPECT_TRUE(r.value("DatumUlozenia").isNull() || r.value("DatumUlozenia").toString().isEmpty());
    EXPECT_EQ(r.value("UlozenRok").toString(), QStringLiteral("2018"));

    // Only the ID is set. The row is then read by ID, since a cleared row cannot be relied on to
    // be found by its place.
    ZosnulyRow empty;
    empty.id = 1;
    run(C::InsertIntoZosnulyByAll(empty));
    r = record(QStringLiteral("SELECT * FROM Zosnuly WHERE ID = 1"));
    for (const QString &col : C::zosnulyDataColumns())
        EXPECT_TRUE(r.value(col).isNull()) << col.toStdString();
    // Three upserts with ID 1 must have left one row; a plain insert in their place would have
    // failed or added more.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Zosnuly")).toInt(), 1);
}

TEST_P(CatalogueDeceasedPayments, CashPaymentStoresNoAccountsAndAnUpdateClearsThem)
{
    // Only the keys, the date and the amount are set; the account fields left out must arrive as
    // NULL, not as empty text.
    PlatobneUdajeRow cash;
    cash.id = 1;
    cash.lehotaId = 9;
    cash.datumPlatby = QDate(2018, 4, 16);
    cash.platbaEur = Eur(QStringLiteral("10"));
    run(C::InsertIntoPlatobneUdajeByAll(cash));
    QSqlRecord r = record(QStringLiteral("SELECT * FROM PlatobneUdaje WHERE ID = 1"));
    for (const char *col : {"CisloUctuPlatitela", "KodBankyPlatitela", "CisloUctuPrijemcu", "KodBankyPrijemcu",
                            "IbanPlatitela", "IbanPrijemcu", "PlatbaSkk"})
        EXPECT_TRUE(r.value(col).isNull()) << col;
    EXPECT_DOUBLE_EQ(r.value("PlatbaEur").toDouble(), 10.0);

    run(C::InsertIntoPlatobneUdajeByAll(fullPlatba(2, 9)));
    r = record(C::SelectPlatobneUdajeByLehotaID(9, PlatbyOrder::ById));
    // Payments 1 and 2 both belong to lehota 9, so ordered by ID the first record is the cash
    // payment.
    EXPECT_EQ(r.value("ID").toLongLong(), 1);
    r = record(QStringLiteral("SELECT * FROM PlatobneUdaje WHERE ID = 2"));
    EXPECT_EQ(r.value("RodCislo1").toLongLong(), 12345);
    EXPECT_EQ(r.value("IbanPrijemcu").toString(), QStringLiteral("SK0809000000000123123123"));
    EXPECT_DOUBLE_EQ(r.value("PlatbaEur").toDouble(), 25.5);

    // Payment 2 was stored with accounts. The same upsert with a nearly empty row must overwrite
    // them with NULL; keeping old values would leave a cash payment that still names a bank
    // account.
    PlatobneUdajeRow cashAgain = cash;
    cashAgain.id = 2;
    run(C::InsertIntoPlatobneUdajeByAll(cashAgain));
    r = record(QStringLiteral("SELECT * FROM PlatobneUdaje WHERE ID = 2"));
    for (const char *col : {"RodCislo1", "PlatitelPriezvisko", "CisloUctuPrijemcu", "KodBankyPrijemcu", "IbanPrijemcu",
                            "Poznamka"})
        EXPECT_TRUE(r.value(col).isNull()) << col;
}

TEST_P(CatalogueDeceasedPayments, SelectsByPlaceAndByPeriodTakeEveryRowWithoutAnId)
{
    // No HroboveMiesta rows are added for places 10 and 11: these selects go by the
    // HroboveMiestoID stored with the deceased and do not need the place itself.
    addZosnuly(1, 10, QStringLiteral("A"), QStringLiteral("Prvý"));
    addZosnuly(2, 10, QStringLiteral("B"), QStringLiteral("Druhý"));
    addZosnuly(3, 11, QStringLiteral("C"), QStringLiteral("Tretí"));
    EXPECT_EQ(scalar(C::SelectPocetZosnulyByHroboveMiestoID(10)).toInt(), 2);
    // An empty ID drops the filter, while an unknown one matches nothing: std::nullopt counts all
    // 3 rows, 10 counts 2 and 99 counts 0. A caller that loses its ID therefore gets everything,
    // not an empty result.
    EXPECT_EQ(scalar(C::SelectPocetZosnulyByHroboveMiestoID(std::nullopt)).toInt(), 3);
    EXPECT_EQ(scalar(C::SelectPocetZosnulyByHroboveMiestoID(99)).toInt(), 0);
    EXPECT_EQ(ids(C::SelectZosnulyByHroboveMiestoID(11)), QList<qint64>{3});
    EXPECT_EQ(ids(C::SelectZosnulyByHroboveMiestoID(std::nullopt)).size(), 3);

    // Inserted in the order 3, 1, 2, so that the ascending result under ById is owed to the
    // ordering and not to the order of insertion. Payment 3 goes to lehota 8, the other two to 7.
    for (qint64 id : {3, 1, 2})
        run(C::InsertIntoPlatobneUdajeByAll(fullPlatba(id, id == 3 ? 8 : 7)));
    EXPECT_EQ(ids(C::SelectPlatobneUdajeByLehotaID(7, PlatbyOrder::ById)), (QList<qint64>{1, 2}));
    QList<qint64> all = ids(C::SelectPlatobneUdajeByLehotaID(std::nullopt, PlatbyOrder::None));
    // PlatbyOrder::None promises no order, so the IDs are sorted before they are compared.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (QList<qint64>{1, 2, 3}));
    const QSqlRecord r = record(C::SelectPlatobneUdajeByLehotaID(8, PlatbyOrder::None));
    EXPECT_EQ(r.value("DatumPlatby").toString(), QStringLiteral("16.04.2018"));
    // fullPlatba() sets no ModifyDate, so it has to be filled on the way into the table, and the
    // select must return it in a form that parseStamp() can read.
    EXPECT_TRUE(CSqlCatalogueBase::parseStamp(r.value("ModifyDate").toString()).isValid());
}

TEST_P(CatalogueDeceasedPayments, WorkingTableSelectsReadOnlyKnownWorkingTables)
{
    // The working copies keep the real tables' columns.
    run(QStringLiteral("CREATE TEMP TABLE tmp_TempZosnulyInZmluva AS SELECT * FROM Zosnuly WHERE 1 = 0"));
    // The condition 1 = 0 is never true, so the columns are copied and the table starts empty.
    run(QStringLiteral("CREATE TEMP TABLE tmp_TempPlatobneUdajeInZmluva AS SELECT * FROM PlatobneUdaje WHERE 1 = 0"));
    run(QStringLiteral("INSERT INTO tmp_TempZosnulyInZmluva (ID, HroboveMiestoID, DatumNarod) VALUES (5, 1, ?)"),
        {QStringLiteral("1950-02-03")});
    run(QStringLiteral("INSERT INTO tmp_TempZosnulyInZmluva (ID, HroboveMiestoID) VALUES (6, 2)"));
    run(QStringLiteral("INSERT INTO tmp_TempPlatobneUdajeInZmluva (ID, LehotaID) VALUES (7, 3)"));

    // The # name given here is translated to the tmp_ table filled above. Place 1 matches row 5
    // alone; without a place, rows 5 and 6 both come back.
    const QSqlRecord r = record(C::SelectZosnulyByHroboveMiestoID2(1, QStringLiteral("#TempZosnulyInZmluva")));
    EXPECT_EQ(r.value("ID").toLongLong(), 5);
    EXPECT_EQ(r.value("DatumNarod").toString(), QStringLiteral("03.02.1950"));
    EXPECT_EQ(ids(C::SelectZosnulyByHroboveMiestoID2(std::nullopt, QStringLiteral("#TempZosnulyInZmluva"))).size(), 2);
    EXPECT_EQ(ids(C::SelectPlatobneUdajeByLehotaID2(3, PlatbyOrder::ById, QStringLiteral("#TempPlatobneUdajeInZmluva"))),
              QList<qint64>{7});

    // A table name cannot be bound like a value and becomes part of the SQL text, so only known
    // names may pass. Refused are a real table, a name with a second statement behind it, the
    // translated tmp_ spelling and an empty name.
    for (const QString &bad : {QStringLiteral("Zosnuly"), QStringLiteral("#TempZosnuly; DROP TABLE Zosnuly"),
                               QStringLiteral("tmp_TempZosnulyInZmluva"), QString()}) {
        EXPECT_THROW(C::SelectZosnulyByHroboveMiestoID2(1, bad), CKolvaryException) << bad.toStdString();
        EXPECT_THROW(C::SelectPlatobneUdajeByLehotaID2(1, PlatbyOrder::None, bad), CKolvaryException);
    }
}

// The older one-place layout: Zmluva.HroboveMiestoID names the place.
TEST_P(CatalogueDeceasedPayments, DeceasedByContractStateInTheOlderLayout)
{
    // The first flag takes deceased whose place is under a running contract, the second those
    // whose place has no contract. With both off the list is empty.
    auto listed = [this](bool open, bool free) {
        QList<qint64> out = ids(C::SelectZosnulyByIDToKolvary(open, free, ZosnulyOrder::ByName));
        return out;
    };
    // The three places differ in HrobCislo alone, so that number decides the order under ByPlace.
    addPlace(1, 1, QStringLiteral("A"), QStringLiteral("1"), 1);
    addPlace(2, 1, QStringLiteral("A"), QStringLiteral("1"), 2);
    addPlace(3, 1, QStringLiteral("A"), QStringLiteral("1"), 3);
    addZosnuly(11, 1, QStringLiteral("Anna"), QStringLiteral("Bielik"));
    addZosnuly(12, 2, QStringLiteral("Boris"), QStringLiteral("Adam"));
    addZosnuly(13, 3, QStringLiteral("Cyril"), QStringLiteral("Cibuľa"));

    // No contract at all: the deceased on places count as on places without a contract.
    EXPECT_EQ(listed(false, false), QList<qint64>{});
    // Sorted by surname: Adam (12), Bielik (11), Cibuľa (13). By first name it would be 11, 12,
    // 13, so the expected list tells the two apart.
    EXPECT_EQ(listed(false, true), (QList<qint64>{12, 11, 13}));
    EXPECT_EQ(listed(true, false), QList<qint64>{});
    EXPECT_EQ(scalar(C::SelectPocetZosnulyByIDToKolvary()).toInt(), 3);

    // Place 1 under an open contract (named twice), place 2 under an ended one, place 3 free.
    run(QStringLiteral("INSERT INTO Zmluva (ID, HroboveMiestoID) VALUES (1, 1)"));
    run(QStringLiteral("INSERT INTO Zmluva (ID, HroboveMiestoID) VALUES (3, 1)"));
    run(QStringLiteral("INSERT INTO Zmluva (ID, HroboveMiestoID, ZmlDo) VALUES (2, 2, ?)"), {QStringLiteral("2015-01-01")});
    // Place 2 now drops out of every list: its contract has ended, so it is not open, yet the
    // place is not without a contract either. Deceased 11 must appear once although two contracts
    // name place 1. Open and free together give 11 and 13, and the count falls from 3 to 2
    // accordingly.
    EXPECT_EQ(listed(false, false), QList<qint64>{});
    EXPECT_EQ(listed(true, false), QList<qint64>{11});
    EXPECT_EQ(listed(false, true), QList<qint64>{13});
    EXPECT_EQ(listed(true, true), (QList<qint64>{11, 13}));
    EXPECT_EQ(ids(C::SelectZosnulyByIDToKolvary(true, true, ZosnulyOrder::ByPlace)), (QList<qint64>{11, 13}));
    EXPECT_EQ(scalar(C::SelectPocetZosnulyByIDToKolvary()).toInt(), 2);
}

// The burial year may come from the full date or from UlozenRok alone, and the latest of both
// counts. First 1999 from a date beats 1987 from a year; after the third insert the bare year 2003
// beats 1999. A place without deceased gives NULL, not a year 0.
TEST_P(CatalogueDeceasedPayments, LatestBurialYearFromDateOrYear)
{
    run(QStringLiteral("INSERT INTO Zosnuly (ID, HroboveMiestoID, DatumUlozenia) VALUES (1, 5, ?)"),
        {QStringLiteral("1999-06-30")});
    run(QStringLiteral("INSERT INTO Zosnuly (ID, HroboveMiestoID, UlozenRok) VALUES (2, 5, '1987')"));
    EXPECT_EQ(scalar(C::selectMaxDateUlozenByHrobMiestoID(5)).toString(), QStringLiteral("1999"));
    run(QStringLiteral("INSERT INTO Zosnuly (ID, HroboveMiestoID, UlozenRok) VALUES (3, 5, '2003')"));
    EXPECT_EQ(scalar(C::selectMaxDateUlozenByHrobMiestoID(5)).toString(), QStringLiteral("2003"));
    EXPECT_TRUE(scalar(C::selectMaxDateUlozenByHrobMiestoID(6)).isNull());
}

TEST_P(CatalogueDeceasedPayments, PaymentsOfOpenContractsInTheOlderLayout)
{
    addPlace(1, 2, QStringLiteral("B"), QStringLiteral("3"), 4);
    addPlace(2, 2, QStringLiteral("B"), QStringLiteral("3"), 5);
    run(QStringLiteral("INSERT INTO Zmluva (ID, HroboveMiestoID) VALUES (1, 1)"));
    run(QStringLiteral("INSERT INTO Zmluva (ID, HroboveMiestoID, ZmlDo) VALUES (2, 2, ?)"), {QStringLiteral("2015-01-01")});
    // A payment reaches its contract by way of Lehota and the place: payment 1 leads to lehota 1,
    // place 1 and the open contract 1. Payment 2 leads to place 2, whose contract ended in 2015,
    // so it must be missing from each select below.
    run(QStringLiteral("INSERT INTO Lehota (ID, HroboveMiestoID, PrenajateOd) VALUES (1, 1, ?)"), {QStringLiteral("2010-05-01")});
    run(QStringLiteral("INSERT INTO Lehota (ID, HroboveMiestoID) VALUES (2, 2)"));
    run(C::InsertIntoPlatobneUdajeByAll(fullPlatba(1, 1)));
    run(C::InsertIntoPlatobneUdajeByAll(fullPlatba(2, 2)));

    QSqlRecord r = record(C::selectPlatUdajeBy(PlatbyOrder::ById));
    EXPECT_EQ(r.value("ID").toLongLong(), 1);
    EXPECT_EQ(r.value("HrobCislo").toLongLong(), 4);
    EXPECT_EQ(r.value("PrenajateOd").toString(), QStringLiteral("01.05.2010"));
    EXPECT_EQ(ids(C::selectPlatUdajeBy(PlatbyOrder::None)), QList<qint64>{1});
    // An invalid QDateTime means no time limit.
    EXPECT_EQ(ids(C::selectPlatUdajeByModifyDate({})), QList<qint64>{1});
    // Two days ahead leaves a margin, so that neither a time zone nor a comparison by whole days
    // can bring today's rows back in.
    const QDateTime future = QDateTime::currentDateTime().addDays(2);
    EXPECT_EQ(ids(C::selectPlatUdajeByModifyDate(future)), QList<qint64>{});
}

TEST_P(CatalogueDeceasedPayments, PlaceholderRowsOfDeceasedAndPayments)
{
    // The statements are built when the list is filled and run later, in the order insert, count,
    // deleteAll. Both tables go through the same sequence; filledColumn is the one data column
    // used to turn a placeholder into a real row.
    struct Case {
        const char *table;
        SqlStatement insert;
        SqlStatement count;
        SqlStatement deleteAll;
        const char *filledColumn;
    };
    const QList<Case> cases = {
        {"Zosnuly", C::InsertIntoZosnulyEmpthyRow(1), C::selectZosnulyEmpthyRow(1), C::deleteFromZosnulyEmpthyRow(),
         "SpecHr"},
        {"PlatobneUdaje", C::InsertIntoPlatobneUdajeEmptyRow(1), C::selectPlatUdajeEmpthyRow(1),
         C::deleteFromPlatobneUdajeEmpthyRow(), "Poznamka"},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        run(c.insert);
        EXPECT_EQ(scalar(c.count).toInt(), 1) << c.table;
        // One filled column is enough to stop the row from being a placeholder, so the count for
        // ID 1 goes from 1 to 0.
        run(QStringLiteral("UPDATE %1 SET %2 = 'x' WHERE ID = 1").arg(table, QLatin1String(c.filledColumn)));
        EXPECT_EQ(scalar(c.count).toInt(), 0) << c.table;
        // Row 2 is inserted with nothing but its ID and without the catalogue. The delete must
        // take it and spare row 1, which shows that it judges by empty columns and not by who made
        // the row.
        run(QStringLiteral("INSERT INTO %1 (ID) VALUES (2)").arg(table));
        run(c.deleteAll);
        EXPECT_EQ(ids(SqlStatement(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table))), QList<qint64>{1}) << c.table;
    }
}

TEST_P(CatalogueDeceasedPayments, NextIdsOfDeceasedAndPayments)
{
    for (const SqlStatement &next : {C::getZosnulyMaxID(), C::SelectPocetZosnuly()})
        EXPECT_EQ(scalar(next).toLongLong(), 1);
    // The IDs leave a gap on purpose. The next one is the highest plus one, 5 + 1 = 6, and neither
    // the first free number, 3, nor the row count plus one, 4. SelectPocetZosnuly() is held to the
    // same 6, not to a count of rows.
    for (qint64 id : {1, 2, 5}) {
        run(C::InsertIntoZosnulyEmpthyRow(id));
        run(C::InsertIntoPlatobneUdajeEmptyRow(id));
    }
    for (const SqlStatement &next : {C::getZosnulyMaxID(), C::SelectPocetZosnuly(), C::getPlatobneUdajeMaxID(),
                                     C::getPlatUdateIDIFExsistOnlyOneTable()})
        EXPECT_EQ(record(next).value("num").toLongLong(), 6) << next.sql.toStdString();
}

TEST_P(CatalogueDeceasedPayments, PaymentUpsertIntoAWorkingTable)
{
    run(QStringLiteral("CREATE TEMP TABLE tmp_TempPlatobneUdaje AS SELECT * FROM PlatobneUdaje WHERE 1 = 0"));
    // CREATE TABLE AS copies columns but no keys, and the upsert needs a unique key on ID to
    // recognise row 4 the second time.
    run(QStringLiteral("CREATE UNIQUE INDEX tmp_TempPlatobneUdaje_ID ON tmp_TempPlatobneUdaje (ID)"));
    run(C::InsertIntoPlatobneUdajeByTbName(fullPlatba(4, 2), QStringLiteral("#TempPlatobneUdaje")));
    // Keeps ID 4, moves the payment from lehota 2 to 3 and empties the note, so the update has
    // both a value to replace and one to clear.
    PlatobneUdajeRow changed = fullPlatba(4, 3);
    changed.poznamka.clear();
    run(C::InsertIntoPlatobneUdajeByTbName(changed, QStringLiteral("#TempPlatobneUdaje")));
    const QSqlRecord r = record(QStringLiteral("SELECT * FROM tmp_TempPlatobneUdaje"));
    EXPECT_EQ(r.value("LehotaID").toLongLong(), 3);
    EXPECT_TRUE(r.value("Poznamka").isNull());
    EXPECT_TRUE(r.value("IbanPrijemcu").isNull()); // the working copy is written without IBANs
    // Nothing may have reached the real table, and naming that table outright is refused, so this
    // upsert serves working tables only.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PlatobneUdaje")).toInt(), 0);
    EXPECT_THROW(C::InsertIntoPlatobneUdajeByTbName(changed, QStringLiteral("PlatobneUdaje")), CKolvaryException);
}

// Parameterised tests run only for a suite that is instantiated; this line gives the TEST_P bodies
// above their two engines.
KOLVARY_BOTH_ENGINES(CatalogueDeceasedPayments);
