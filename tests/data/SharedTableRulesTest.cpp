/*
 * Checks how edits made in a window's working copy reach the shared tables through
 * CSharedTableRules. The row tests follow one path: insert a real row, lock it through the data
 * module, copy it into a working table, edit that through a CWorkingTableModel, post it, then read
 * the real row back. Grave types and cemeteries skip the working copy and pass plain value structs
 * to a check or a save. A refused save returns false or an empty optional and leaves its code in
 * lastRefusal(), while a post without the lock, or without an answerer for its question, throws.
 */
#include "CControlFields.h"
#include "CKolvaryException.h"
#include "CSharedTableRules.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"
#include "OrganisationDbTest.h"

#include <QSqlQuery>

namespace {

class SharedTableRules : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        // The working tables are created on the data module's own connection, the one the rules
        // object also works through by way of dm.
        conn = dm.getAdsConnection();
        rules = std::make_unique<CSharedTableRules>(dm);
    }
    // What holds the data module's connection lets go of it before the module closes it, as the
    // program's windows do.
    void TearDown() override
    {
        // Both holders must go before the base TearDown: Qt keeps a connection in use as long as a
        // QSqlDatabase handle or query refers to it.
        rules.reset();
        conn = QSqlDatabase();
        OrganisationDbTest::TearDown();
    }
    // Reads the stored row through the fixture's db handle, so a test sees what reached the real
    // table and not the working copy. The table name is spliced into the text because a
    // placeholder can stand only for a value. A missing row gives an empty record whose values
    // read as null, so a test for absence asks contains("ID"), and an isNull() check needs another
    // column beside it to prove the row exists.
    QSqlRecord realRow(const QString &table, qint64 id)
    {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(table), {id}).exec(db, false);
        return q.next() ? q.record() : QSqlRecord();
    }
    // Set up while the fixture is constructed, so it is ready when fillOrganisation() takes its
    // connection and builds the rules on it.
    TDMDefault &dm = addDataModule();
    std::unique_ptr<CSharedTableRules> rules;
    QSqlDatabase conn;
};

} // namespace

// The edited columns reach the locked real row, picture as bytes; columns the copy lacks stay; no lock, no write.
TEST_P(SharedTableRules, GravePlaceSaveWritesTheEditedRowIntoTheLockedRow)
{
    // LehotaID 44 is there to show that the save leaves it alone; HrobSekcia 'A' is copied but
    // never edited.
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, Poznamka, LehotaID)"
         " VALUES (5, 1, 'A', '2', 3, 'stará', 44)");
    ASSERT_TRUE(dm.lockRecords(5, "HroboveMiesta"));
    CWorkingTable tb = CControlFields::CreateAdsTableHroboveMiesta(conn, "tmp_TempHroboveMiesta");
    QSqlQuery ds = dm.getDataSet(SqlStatement("SELECT * FROM HroboveMiesta WHERE ID = ?", {5}));
    CControlFields::setAdsTableHroboveMiesta(ds, 5, tb);
    CWorkingTableModel model(tb);
    // The length is given because the data contains zero bytes: without it the array would end at
    // the first one, after two of the nine bytes.
    const QByteArray picture("\xff\xd8\0\x01jpeg\0", 9);
    ASSERT_TRUE(model.setValue(0, "Poznamka", "nová"));
    ASSERT_TRUE(model.setValue(0, "PocetPochov", "4"));
    ASSERT_TRUE(model.setValue(0, "hrobPicture", picture));
    ASSERT_TRUE(rules->post(CSharedTableRules::Table::HroboveMiesta, model));

    // One look at the stored row covers three cases: edited columns changed, unedited ones kept,
    // and ModifyDate filled although neither the insert nor the edits named it.
    const QSqlRecord r = realRow("HroboveMiesta", 5);
    EXPECT_EQ(r.value("Poznamka").toString(), QStringLiteral("nová"));
    EXPECT_EQ(r.value("PocetPochov").toInt(), 4);
    EXPECT_EQ(r.value("hrobPicture").toByteArray(), picture);
    EXPECT_EQ(r.value("HrobSekcia").toString(), QStringLiteral("A"));
    EXPECT_EQ(r.value("LehotaID").toInt(), 44);
    EXPECT_FALSE(r.value("ModifyDate").isNull());
    // SQLite keeps a type with each value and not just with the column, so a picture bound as text
    // could still compare equal above. typeof() shows that it was stored as bytes.
    if (GetParam() == DbEngine::SQLite) {
        QSqlQuery t = SqlStatement("SELECT typeof(hrobPicture) FROM HroboveMiesta WHERE ID = 5").exec(db);
        ASSERT_TRUE(t.next());
        EXPECT_EQ(t.value(0).toString(), QStringLiteral("blob"));
    }
    // After the save the working table itself holds the new note, not only the model above it.
    EXPECT_EQ(tb.row(tb.rowKeys().first()).value("Poznamka").toString(), QStringLiteral("nová"));

    // The same model is posted again without the lock. The save throws instead of returning false,
    // the stored note stays "nová", and the typed text remains in the model.
    ASSERT_TRUE(dm.unlockRecords(5, "HroboveMiesta"));
    ASSERT_TRUE(model.setValue(0, "Poznamka", "bez zámku"));
    EXPECT_THROW(rules->post(CSharedTableRules::Table::HroboveMiesta, model), CKolvaryException);
    EXPECT_EQ(realRow("HroboveMiesta", 5).value("Poznamka").toString(), QStringLiteral("nová"));
    EXPECT_EQ(model.value(0, "Poznamka").toString(), QStringLiteral("bez zámku")); // the window keeps the input
}

// A grave place saved while a contract is edited belongs to that contract.
TEST_P(SharedTableRules, GravePlaceJoinsTheOpenContract)
{
    // The place starts with no ZmluvaID, so the 9 read at the end can only have come from the open
    // contract.
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo) VALUES (6, 1)");
    exec("INSERT INTO Zmluva (ID, Cislo) VALUES (9, 'Z9')");
    ASSERT_TRUE(dm.lockRecords(6, "HroboveMiesta"));
    CWorkingTable zt = CControlFields::CreateAdsTableZmluva(conn, "tmp_TempZmluva");
    QSqlQuery z = dm.getDataSet(SqlStatement("SELECT * FROM Zmluva WHERE ID = ?", {9}));
    CControlFields::setAdsTableZmluva(z, 9, zt);
    CWorkingTableModel contract(zt);
    // The rules receive a pointer to the contract's model, so that model must stay alive as long
    // as a post may consult it.
    rules->setOpenContract(&contract);
    CWorkingTable tb = CControlFields::CreateAdsTableHroboveMiesta(conn, "tmp_TempHroboveMiesta");
    QSqlQuery ds = dm.getDataSet(SqlStatement("SELECT * FROM HroboveMiesta WHERE ID = ?", {6}));
    CControlFields::setAdsTableHroboveMiesta(ds, 6, tb);
    CWorkingTableModel model(tb);
    // Nothing was edited in the model, yet the post still goes through and writes the contract's
    // ID.
    ASSERT_TRUE(rules->post(CSharedTableRules::Table::HroboveMiesta, model));
    EXPECT_EQ(realRow("HroboveMiesta", 6).value("ZmluvaID").toInt(), 9);
}

// A payer without a birth number is written back as NULL; a padded one as its number.
TEST_P(SharedTableRules, PayerBirthNumberIsWrittenBackAsNumberOrNull)
{
    exec("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (3, 4, 10)");
    ASSERT_TRUE(dm.lockRecords(3, "PlatobneUdaje"));
    CWorkingTable tb = CControlFields::CreateAdsTablePlatUdaje(conn, "tmp_TempPlatobneUdaje");
    QSqlQuery ds = dm.getDataSet(SqlStatement("SELECT * FROM PlatobneUdaje WHERE ID = ?", {3}));
    CControlFields::setAdsTablePlatUdaje(ds, tb, "4", "Z-1", "01.01.2020", "", "3");
    CWorkingTableModel model(tb);
    // Only the name is edited. Reading it back also proves that the row was found, since the two
    // null checks would pass on a missing row too.
    ASSERT_TRUE(model.setValue(0, "PlatitelMeno", "Ján"));
    ASSERT_TRUE(rules->post(CSharedTableRules::Table::PlatobneUdaje, model));
    QSqlRecord r = realRow("PlatobneUdaje", 3);
    EXPECT_TRUE(r.value("RodCislo1").isNull());
    EXPECT_TRUE(r.value("RodCislo2").isNull());
    EXPECT_EQ(r.value("PlatitelMeno").toString(), QStringLiteral("Ján"));

    // Leading zeros are lost on the way to a number: "012345" is stored as 12345 and "0012" as 12.
    ASSERT_TRUE(model.setValue(0, "RodCislo1", "012345"));
    ASSERT_TRUE(model.setValue(0, "RodCislo2", "0012"));
    ASSERT_TRUE(rules->post(CSharedTableRules::Table::PlatobneUdaje, model));
    r = realRow("PlatobneUdaje", 3);
    EXPECT_EQ(r.value("RodCislo1").toDouble(), 12345);
    EXPECT_EQ(r.value("RodCislo2").toDouble(), 12);
}

// Walks one grave type through refusal, creation and renaming. The steps build on each other: the
// type saved as "A" makes the next "A" a duplicate, and its returned ID is what the later saves
// update.
TEST_P(SharedTableRules, GraveTypeRatesAndRenameCascade)
{
    using V = CSharedTableRules::TypHrobovValues;
    // A rate that is not a number is refused, nothing is stored.
    const CFieldCheck refused = rules->checkTypHrobov(V{std::nullopt, "A", "Jednohrob", "12,5"});
    // The decimal comma makes "12,5" fail as a number; the same rate with a point is accepted
    // below.
    EXPECT_FALSE(refused.passed);
    EXPECT_EQ(refused.code, QStringLiteral("035"));
    // A refused save returns an empty optional, and the reason is read from lastRefusal().
    EXPECT_FALSE(rules->saveTypHrobov(V{std::nullopt, "A", "Jednohrob", "abc"}));
    EXPECT_EQ(rules->lastRefusal().code, QStringLiteral("035"));
    EXPECT_FALSE(realRow("TypHrobov", 1).contains("ID"));

    const auto id = rules->saveTypHrobov(V{std::nullopt, "A", "Jednohrob", "12.5"});
    ASSERT_TRUE(id);
    QSqlRecord r = realRow("TypHrobov", *id);
    // The euro rate is stored with three decimals. The crown rate is derived from it in whole
    // crowns: at the official 30.126 crowns to the euro, 12.5 gives 376.575, which rounds to 377.
    EXPECT_EQ(r.value("SadzbaEUR").toString(), QStringLiteral("12.500"));
    EXPECT_EQ(r.value("SadzbaSKK").toString(), QStringLiteral("377"));

    // Both calls pass no ID, so they ask about a new type: "A" is already taken, and an empty code
    // is refused differently.
    EXPECT_EQ(rules->checkTypHrobov(V{std::nullopt, "A", "Iný", "1"}).code, QStringLiteral("009"));
    EXPECT_EQ(rules->checkTypHrobov(V{std::nullopt, "", "Iný", "1"}).code, QStringLiteral("05"));

    // Places 1 and 2 use the type about to be renamed and place 3 uses another, so the test can
    // tell a targeted update from one that touches every row.
    exec("INSERT INTO HroboveMiesta (ID, HrobTyp) VALUES (1, 'A'), (2, 'A'), (3, 'C')");
    exec("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR) VALUES ('A', '01.01.2009', '12.5')");
    // Changing only the name keeps "A", and the places keep it too. The next save changes the code
    // to "B", which must be carried to the rows that refer to it by code.
    ASSERT_TRUE(rules->saveTypHrobov(V{id, "A", "Jednohrob nový", "12.5"}));
    EXPECT_EQ(realRow("HroboveMiesta", 1).value("HrobTyp").toString(), QStringLiteral("A"));
    ASSERT_TRUE(rules->saveTypHrobov(V{id, "B", "Jednohrob nový", "12.5"}));
    for (int place : {1, 2})
        EXPECT_EQ(realRow("HroboveMiesta", place).value("HrobTyp").toString(), QStringLiteral("B"));
    EXPECT_EQ(realRow("HroboveMiesta", 3).value("HrobTyp").toString(), QStringLiteral("C"));
    // The dated rates also refer to the type by its code, so they have to follow the rename as
    // well.
    QSqlQuery q = SqlStatement("SELECT TypHrobFK FROM TypHrobovSadzby").exec(db);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("B"));
}

// Runs the cemetery check over a table of inputs, then saves one that passed. An existing cemetery
// is recognised by its ID: its number may not change even to a free one (011), while a new
// cemetery is refused only if its number is taken (009) or a field is empty (05).
TEST_P(SharedTableRules, CemeteryChecks)
{
    using V = CSharedTableRules::CintorinValues;
    // IDs and numbers differ on purpose, so a check that mixed up the two would show.
    exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (1, 10, 'Starý', 'Hlavná'), (2, 20, 'Nový', 'Poľná')");
    struct Case {
        const char *name;
        V values;
        const char *code; // empty: passes
    } cases[] = {
        {"number of an existing cemetery changed to a free one", {1, "11", "Starý", "Hlavná"}, "011"},
        {"new without address", {std::nullopt, "30", "Tretí", ""}, "05"},
        {"new with a used number", {std::nullopt, "20", "Tretí", "X"}, "009"},
        {"existing, name emptied", {2, "20", "", "Poľná"}, "05"},
        {"new and free", {std::nullopt, "30", "Tretí", "X"}, ""},
        {"existing, renamed", {2, "20", "Nový cintorín", "Poľná"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CFieldCheck check = rules->checkCintorin(c.values);
        // A check passes exactly when its code is empty, so the table needs no separate column for
        // the outcome.
        EXPECT_EQ(check.passed, QByteArray(c.code).isEmpty());
        EXPECT_EQ(check.code.toStdString(), c.code);
    }
    // Number 30 is still free because the checks above store nothing. The new ID follows the
    // highest one present, 2, and so is 3.
    const auto id = rules->saveCintorin(V{std::nullopt, "30", "Tretí", "X"});
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, 3);
    EXPECT_EQ(realRow("Cintorin", 3).value("Cislo").toInt(), 30);
}

// A tenant typed with another tenant's birth number becomes that tenant once the user agrees.
TEST_P(SharedTableRules, TenantWithAnotherTenantsBirthNumber)
{
    exec("INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko) VALUES (1, '500101', '1234', 'Ján'),"
         " (2, '600101', '5678', 'Eva')");
    exec("INSERT INTO Zmluva (ID, NajomnikID) VALUES (9, 1)");
    // Only tenant 1 is locked here. Tenant 2 is left free so that another connection can hold it
    // later.
    ASSERT_TRUE(dm.lockRecords(1, "Najomnik"));
    CWorkingTable zt = CControlFields::CreateAdsTableZmluva(conn, "tmp_TempZmluva");
    QSqlQuery z = dm.getDataSet(SqlStatement("SELECT * FROM Zmluva WHERE ID = ?", {9}));
    CControlFields::setAdsTableZmluva(z, 9, zt);
    CWorkingTableModel contract(zt);
    rules->setOpenContract(&contract);
    CWorkingTable tb = CControlFields::CreateAdsTableNajomnik(conn, "tmp_TempNajomnik");
    QSqlQuery ds = dm.getDataSet(SqlStatement("SELECT * FROM Najomnik WHERE ID = ?", {1}));
    CControlFields::setAdsTableNajomnik(ds, 1, tb);
    CWorkingTableModel model(tb);

    // The question is the window's to ask: without an answerer the save fails loudly.
    ASSERT_TRUE(model.setValue(0, "RodCislo1", "600101"));
    ASSERT_TRUE(model.setValue(0, "RodCislo2", "5678"));
    EXPECT_THROW(rules->post(CSharedTableRules::Table::Najomnik, model), CKolvaryException);
    model.revertAll();

    int asked = 0;
    // Counting the calls shows that the question is put once per save and not repeated.
    rules->setConfirm([&](const QString &) { ++asked; return false; });
    ASSERT_TRUE(model.setValue(0, "RodCislo1", "600101"));
    ASSERT_TRUE(model.setValue(0, "RodCislo2", "5678"));
    // Declining is an ordinary false with no refusal text, unlike the exception thrown when nobody
    // can be asked.
    EXPECT_FALSE(rules->post(CSharedTableRules::Table::Najomnik, model));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rules->lastRefusal().isEmpty()); // declined: nothing to show
    EXPECT_EQ(model.value(0, "RodCislo1").toString(), QStringLiteral("500101")); // changes cancelled

    // The tenant to take over is held by another connection: refused with message 53, nothing changes.
    {
        // The second data module lives only in this block, so it is gone before the later save
        // that takes over tenant 2.
        TDMDefault other;
        connect(other);
        ASSERT_TRUE(other.lockRecords(2, "Najomnik"));
        // The user agrees this time, so the refusal below can only come from the lock on tenant 2.
        rules->setConfirm([](const QString &) { return true; });
        ASSERT_TRUE(model.setValue(0, "RodCislo1", "600101"));
        ASSERT_TRUE(model.setValue(0, "RodCislo2", "5678"));
        EXPECT_FALSE(rules->post(CSharedTableRules::Table::Najomnik, model));
        EXPECT_EQ(rules->lastRefusal().code, QStringLiteral("53"));
        // The message text begins with the table and the ID of the locked row.
        EXPECT_TRUE(rules->lastRefusal().text.startsWith(QStringLiteral("Najomnik-2-")));
        EXPECT_EQ(model.value(0, "ID").toInt(), 1);
        EXPECT_EQ(contract.value(0, "NajomnikID").toInt(), 1);
    }

    rules->setConfirm([&](const QString &) { ++asked; return true; });
    ASSERT_TRUE(model.setValue(0, "RodCislo1", "600101"));
    ASSERT_TRUE(model.setValue(0, "RodCislo2", "5678"));
    ASSERT_TRUE(rules->post(CSharedTableRules::Table::Najomnik, model));
    // The window's row turns into tenant 2 with the stored name, and the open contract follows.
    // Tenant 1 keeps its own birth number, so the typed one was not written over it.
    EXPECT_EQ(model.value(0, "ID").toInt(), 2);
    EXPECT_EQ(model.value(0, "MenoPriezvisko").toString(), QStringLiteral("Eva"));
    EXPECT_EQ(contract.value(0, "NajomnikID").toInt(), 2);
    EXPECT_EQ(realRow("Najomnik", 1).value("RodCislo1").toString(), QStringLiteral("500101"));

    // A birth number nobody has: a new tenant with a new ID.
    ASSERT_TRUE(model.setValue(0, "RodCislo1", "700101"));
    // The row stood for tenant 2 before this edit. The new number goes to a new row, ID 3 after
    // the highest 2, and tenant 2 stays as it was.
    ASSERT_TRUE(rules->post(CSharedTableRules::Table::Najomnik, model));
    EXPECT_EQ(model.value(0, "ID").toInt(), 3);
    EXPECT_EQ(realRow("Najomnik", 3).value("RodCislo1").toString(), QStringLiteral("700101"));
    EXPECT_EQ(realRow("Najomnik", 2).value("RodCislo1").toString(), QStringLiteral("600101"));
}

// A new payment takes an allocated, locked ID and the period and contract of the row it was started from.
TEST_P(SharedTableRules, NewPaymentRowIsReservedLockedAndSaved)
{
    exec("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (3, 4, 10)");
    CWorkingTable tb = CControlFields::CreateAdsTablePlatUdaje(conn, "tmp_TempPlatobneUdaje");
    QSqlQuery ds = dm.getDataSet(SqlStatement("SELECT * FROM PlatobneUdaje WHERE LehotaID = ?", {4}));
    CControlFields::setAdsTablePlatUdaje(ds, tb, "4", "Z-1", "01.01.2020", "", "0");
    CWorkingTableModel model(tb);
    const int row = rules->newRecord(CSharedTableRules::Table::PlatobneUdaje, model);
    // The copy holds payment 3 as row 0, so the new payment is row 1.
    ASSERT_EQ(row, 1);
    // The two fours have different sources: the ID is the next after payment 3, while LehotaID is
    // the period the existing payment belongs to.
    EXPECT_EQ(model.value(row, "ID").toInt(), 4);
    EXPECT_EQ(model.value(row, "LehotaID").toInt(), 4);
    EXPECT_EQ(model.value(row, "ZmlCislo").toString(), QStringLiteral("Z-1"));
    // The test never locks this ID itself; newRecord() took the lock, which the post below relies
    // on.
    EXPECT_TRUE(dm.isLockedRecord(4, "PlatobneUdaje"));
    rules->setPaymentKind(CSharedTableRules::PaymentKind::Cash);
    ASSERT_TRUE(model.setValue(row, "PlatbaEur", "25.5"));
    // An account is typed in deliberately, so that the null read after the save shows the cash
    // kind dropping it.
    ASSERT_TRUE(model.setValue(row, "CisloUctuPrijemcu", "1234567890"));
    // The row is named here because the new payment is not the first one in the model.
    ASSERT_TRUE(rules->post(CSharedTableRules::Table::PlatobneUdaje, model, row));
    const QSqlRecord r = realRow("PlatobneUdaje", 4);
    EXPECT_DOUBLE_EQ(r.value("PlatbaEur").toDouble(), 25.5);
    EXPECT_EQ(r.value("LehotaID").toInt(), 4);
    EXPECT_TRUE(r.value("CisloUctuPrijemcu").isNull()); // cash: no recipient account
    EXPECT_EQ(tb.rowCount(), 2);
    // The deceased table gains no rows through its window.
    CWorkingTable zt = CControlFields::CreateAdsTableZosnuly(conn, "tmp_TempZosnuly");
    CWorkingTableModel deceased(zt);
    // Row numbers start at 0, so -1 cannot be mistaken for a new row.
    EXPECT_EQ(rules->newRecord(CSharedTableRules::Table::Zosnuly, deceased), -1);
}

// Parameterised tests run only once they are instantiated; GetParam() then tells a test which
// engine it is on.
KOLVARY_BOTH_ENGINES(SharedTableRules);
