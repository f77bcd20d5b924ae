#include "CContractGravePlaceEditor.h"
#include "CControlFields.h"
#include "CGlobalVar.h"
#include "CGravePlaceEditor.h"
#include "RecordsFixture.h"

namespace {

GravePlaceValues at(const QString &sekcia, const QString &rad, const QString &cislo)
{
    return {{"CintorinCislo", "7"}, {"HrobSekcia", sekcia}, {"HrobRad", rad}, {"HrobCislo", cislo}, {"HrobTyp", "J"},
            {"Pamiatka", "False"}, {"VojnovyHrob", "True"}, {"PocetPochov", "5"}};
}

class GravePlaces : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("INSERT INTO Zmluva (ID, Cislo, ZmlOd) VALUES (1, 'Z-1', '2001-01-01')");
        exec("INSERT INTO Zmluva (ID, Cislo, ZmlOd, ZmlDo) VALUES (2, 'Z-2', '1990-01-01', '2000-01-01')");
        place(10, "A", "1", 1);       // free
        place(11, "A", "1", 2, 1);    // open contract
        place(12, "A", "1", 3, 2);    // ended contract
        place(13, "B", "2", 9);       // the place being edited
    }
};

// Saving at a position held by a free place or an open contract is refused with message 1; the position
// of an ended contract and the place's own position are free.
TEST_P(GravePlaces, PositionUniqueness)
{
    CGravePlaceEditor ed(*dm);
    ASSERT_TRUE(ed.open(13).passed);
    struct Case {
        const char *name;
        GravePlaceValues v;
        QString code;
    };
    const Case cases[] = {{"free place", at("A", "1", "1"), "01"},
                          {"open contract", at("A", "1", "2"), "01"},
                          {"ended contract", at("A", "1", "3"), ""},
                          {"itself", at("B", "2", "9"), ""},
                          {"no section", at("", "1", "1"), "03"},
                          {"grave number 0", at("A", "1", "0"), "03"}};
    for (const Case &c : cases)
        EXPECT_EQ(ed.checkPosition(c.v).code, c.code) << c.name;
}

// While no contract exists at all, every other place at the position counts.
TEST_P(GravePlaces, WithoutContractsEveryPlaceCounts)
{
    exec("UPDATE HroboveMiesta SET ZmluvaID = NULL");
    exec("DELETE FROM Zmluva");
    CGravePlaceEditor ed(*dm);
    ASSERT_TRUE(ed.open(13).passed);
    EXPECT_EQ(ed.checkPosition(at("A", "1", "3")).code, QStringLiteral("01"));
}

// Typing 5 buried for a place with two deceased stores 2; the values reach the locked row.
TEST_P(GravePlaces, SaveStoresTheRecordedNumberOfBuried)
{
    deceased(100, 13, "Kráľ", "Juraj");
    deceased(101, 13, "Kráľová", "Eva");
    CGravePlaceEditor ed(*dm);
    ASSERT_TRUE(ed.open(13).passed);
    EXPECT_TRUE(ed.isEditable());
    GravePlaceValues v = at("B", "2", "9");
    v.insert("Poznamka", "pri bráne");
    ASSERT_TRUE(ed.checkBeforeSave(v).passed);
    EXPECT_EQ(v.value("PocetPochov"), QStringLiteral("2"));
    ed.save(v, {});
    ed.close();
    const QSqlRecord r = row("HroboveMiesta", 13);
    EXPECT_EQ(r.value("PocetPochov").toInt(), 2);
    EXPECT_EQ(r.value("Poznamka").toString(), QStringLiteral("pri bráne"));
    EXPECT_TRUE(r.value("VojnovyHrob").toBool());
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// While a free place is open here, another user's contract takes it: saving the place's own values
// keeps it in that contract (the editor does not edit which contract holds the place).
TEST_P(GravePlaces, SavingAPlaceKeepsTheContractAnotherUserGaveIt)
{
    CGravePlaceEditor ed(*dm);
    ASSERT_TRUE(ed.open(13).passed);
    exec("UPDATE HroboveMiesta SET ZmluvaID = 1 WHERE ID = 13");
    GravePlaceValues v = at("B", "2", "9");
    v.insert("Poznamka", "opravené");
    ASSERT_TRUE(ed.checkBeforeSave(v).passed);
    ed.save(v, {});
    ed.close();
    const QSqlRecord r = row("HroboveMiesta", 13);
    EXPECT_EQ(r.value("Poznamka").toString(), QStringLiteral("opravené"));
    EXPECT_EQ(r.value("ZmluvaID").toLongLong(), 1);
}

// A new place closed without saving leaves no row behind, nor any deceased entered for it.
TEST_P(GravePlaces, ANewPlaceClosedWithoutSavingLeavesNoRow)
{
    CGravePlaceEditor ed(*dm);
    ASSERT_TRUE(ed.open(CGravePlaceEditor::normalisedId("")).passed);
    const qint64 id = ed.id();
    EXPECT_EQ(id, 14);
    EXPECT_TRUE(ed.wasBlank());
    EXPECT_TRUE(ed.isEditing());
    EXPECT_EQ(ed.values().value("CintorinCislo"), QStringLiteral("7")); // preset from the lists
    EXPECT_EQ(ed.values().value("HrobTyp"), QStringLiteral("J"));
    EXPECT_FALSE(otherUser().lockRecords(id, "HroboveMiesta"));
    deceased(200, id, "Malý", "Ondrej");
    ed.close();
    EXPECT_TRUE(row("HroboveMiesta", id).isEmpty());
    EXPECT_TRUE(row("Zosnuly", 200).isEmpty());
}

// The server session ends while a new place is open: its reservation cannot be removed on closing,
// which says so, and the lock goes all the same, so the reconnection does not take it again and the
// place is no clerk's until the program ends.
TEST_P(GravePlaces, PostgresANewPlaceClosedOnALostConnectionLeavesNoLock)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    CGravePlaceEditor ed(*dm);
    ASSERT_TRUE(ed.open(-1).passed);
    ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
    EXPECT_THROW(ed.close(), std::exception);
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    EXPECT_FALSE(dm->isLockedRecord(ed.id(), "HroboveMiesta"));
}

TEST_P(GravePlaces, ANewPlaceSavedStays)
{
    CGravePlaceEditor ed(*dm);
    ASSERT_TRUE(ed.open(-1).passed);
    GravePlaceValues v = at("C", "3", "4");
    ASSERT_TRUE(ed.checkBeforeSave(v).passed);
    ed.save(v, QByteArray("BMxx", 4));
    ed.close();
    const QSqlRecord r = row("HroboveMiesta", ed.id());
    EXPECT_EQ(r.value("HrobSekcia").toString(), QStringLiteral("C"));
    EXPECT_EQ(r.value("hrobPicture").toByteArray(), QByteArray("BMxx", 4));
}

// A place under another user's lock is refused with message 53 and nothing is taken.
TEST_P(GravePlaces, ALockHeldByAnotherUserIsRefused)
{
    TDMDefault &other = otherUser();
    ASSERT_TRUE(other.lockRecords(13, "HroboveMiesta"));
    CGravePlaceEditor ed(*dm);
    const CFieldCheck r = ed.open(13);
    EXPECT_EQ(r.code, QStringLiteral("53"));
    EXPECT_EQ(r.caption, QStringLiteral("HroboveMiesta-13-"));
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// A place of a contract opened from the main window is shown only; from the contract editor it is editable.
TEST_P(GravePlaces, APlaceUnderAContractIsEditableOnlyFromTheContract)
{
    {
        CGravePlaceEditor ed(*dm);
        ASSERT_TRUE(ed.open(11).passed);
        EXPECT_FALSE(ed.isEditable());
    }
    CGravePlaceEditor ed(*dm);
    ASSERT_TRUE(ed.open(11, true).passed);
    EXPECT_TRUE(ed.isEditable());
}

class ContractGravePlaces : public GravePlaces {
protected:
    void SetUp() override
    {
        GravePlaces::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase c = dm->getAdsConnection();
        places = CControlFields::CreateAdsTableHroboveMiesta(c, CGlobalVar::getTemporaryTableNameHrobMiestoInZmluva());
        dead = CControlFields::CreateAdsTableZosnuly(c, CGlobalVar::getTemporaryTableNameZosnulyInZmluva());
        places.appendRow({{"ID", 11}, {"CintorinCislo", 7}, {"HrobSekcia", "A"}, {"HrobRad", "1"}, {"HrobCislo", 2},
                          {"HrobTyp", "J"}, {"ZmluvaID", 1}});
        // A free place just picked for the contract, still free in the database.
        places.appendRow({{"ID", 10}, {"CintorinCislo", 7}, {"HrobSekcia", "A"}, {"HrobRad", "1"}, {"HrobCislo", 1},
                          {"HrobTyp", "J"}, {"ZmluvaID", 1}});
    }
    void TearDown() override
    {
        places = CWorkingTable();
        dead = CWorkingTable();
        GravePlaces::TearDown();
    }
    CWorkingTable places;
    CWorkingTable dead;
};

// Two places of one contract at one position are refused before the contract is saved.
TEST_P(ContractGravePlaces, TwoPlacesOfOneContractAtOnePosition)
{
    const qint64 id = dm->allocateId("HroboveMiesta", true); // the contract editor reserves a new place
    CControlFields::setAdsTableHroboveMiestaEmthyRow(QString::number(id), "1", places);
    CContractGravePlaceEditor ed(*dm, places, dead);
    ed.open(id, true);
    EXPECT_TRUE(ed.isNewPlace());
    EXPECT_TRUE(ed.isEditing());
    EXPECT_EQ(ed.checkPosition(at("A", "1", "2")).code, QStringLiteral("01")); // a place of the contract
    EXPECT_EQ(ed.checkPosition(at("A", "1", "3")).code, QString());           // ended contract
    EXPECT_EQ(ed.checkPosition(at("D", "1", "1")).code, QString());
}

// A new place closed without saving loses its reservation row; a saved one keeps it.
TEST_P(ContractGravePlaces, ANewPlaceClosedWithNoLeavesNoRow)
{
    const qint64 id = dm->allocateId("HroboveMiesta", true);
    CControlFields::setAdsTableHroboveMiestaEmthyRow(QString::number(id), "1", places);
    {
        CContractGravePlaceEditor ed(*dm, places, dead);
        ed.open(id, true);
        ed.close();
        EXPECT_FALSE(ed.ulozil());
    }
    EXPECT_TRUE(row("HroboveMiesta", id).isEmpty());

    const qint64 kept = dm->allocateId("HroboveMiesta", true);
    CControlFields::setAdsTableHroboveMiestaEmthyRow(QString::number(kept), "1", places);
    CContractGravePlaceEditor ed(*dm, places, dead);
    ed.open(kept, true);
    GravePlaceValues v = at("E", "1", "1");
    ASSERT_TRUE(ed.checkBeforeSave(v).passed);
    ed.save(v, {});
    ed.close();
    EXPECT_FALSE(row("HroboveMiesta", kept).isEmpty());
    EXPECT_EQ(places.row(places.rowKeyOfId(kept)).value("HrobSekcia").toString(), QStringLiteral("E"));
}

// A free place just picked opens in edit; the number of buried follows the contract's deceased.
TEST_P(ContractGravePlaces, APickedPlaceOpensInEditAndCountsTheContractsDeceased)
{
    dead.appendRow({{"ID", 300}, {"Priezvisko", "Biely"}, {"Meno", "Karol"}, {"HroboveMiestoID", 10}});
    CContractGravePlaceEditor ed(*dm, places, dead);
    ed.open(10, false);
    EXPECT_FALSE(ed.isNewPlace());
    EXPECT_TRUE(ed.isEditing());
    EXPECT_EQ(ed.deceasedCount(), 1);
    GravePlaceValues v = ed.values();
    ASSERT_TRUE(ed.checkBeforeSave(v).passed);
    EXPECT_EQ(v.value("PocetPochov"), QStringLiteral("1"));
    EXPECT_TRUE(ed.updateSadzbaWithdrawable("J"));
    EXPECT_FALSE(ed.updateSadzbaWithdrawable("D"));
}

KOLVARY_BOTH_ENGINES(GravePlaces);
KOLVARY_BOTH_ENGINES(ContractGravePlaces);

} // namespace
