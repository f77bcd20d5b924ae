#include "CRefusal.h"
#include "CContractSave.h"
#include "CControlFields.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "LeasesDbTest.h"

#include <QSqlRecord>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A new contract as the editor holds it before saving: a free grave place taken from the list (with a
// stored deceased), a place created in the window with a new deceased, one period with two payments,
// and a tenant typed in the window. Every new row's ID is reserved and locked, as the editor does.
class ContractSave : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        freePlaceWithDeceased();
        t.zmluva = CControlFields::CreateAdsTableZmluva(conn, u"tmp_TempZmluva"_s);
        t.najomnik = CControlFields::CreateAdsTableNajomnik(conn, u"tmp_TempNajomnik"_s);
        t.places = CControlFields::CreateAdsTableHroboveMiesta(conn, CGlobalVar::getTemporaryTableNameHrobMiestoInZmluva());
        t.deceased = CControlFields::CreateAdsTableZosnuly(conn, CGlobalVar::getTemporaryTableNameZosnulyInZmluva());
        t.periods = CControlFields::CreateAdsTableLehota(conn, CGlobalVar::getTemporaryTableNameObdobie());
        t.payments = CControlFields::CreateAdsTablePlatUdaje(conn, CGlobalVar::getTemporaryTableNamePlatobneUdajeInZmluva());

        zmlId = dm->allocateId(u"Zmluva"_s);
        newPlace = dm->allocateId(u"HroboveMiesta"_s);
        newDeceased = dm->allocateId(u"Zosnuly"_s);
        period = dm->allocateId(u"Lehota"_s);
        pay1 = dm->allocateId(u"PlatobneUdaje"_s);
        pay2 = dm->allocateId(u"PlatobneUdaje"_s);
        ASSERT_TRUE(dm->lockRecords(1, u"HroboveMiesta"_s));

        t.zmluva.appendRow({{u"ID"_s, zmlId}, {u"Cislo"_s, u"1/2024"_s}, {u"ZmlOd"_s, QDate(2024, 1, 1)},
                            {u"LehotaID"_s, period}});
        t.najomnik.appendRow({{u"ID"_s, 1}, {u"RodCislo1"_s, u"855615"_s}, {u"RodCislo2"_s, u"1234"_s},
                              {u"MenoPriezvisko"_s, u"Nová Eva"_s}, {u"CisloOP"_s, u"EA123456"_s}, {u"PSC"_s, u"85101"_s},
                              {u"Obec"_s, u"Bratislava"_s}, {u"SupisneCislo"_s, 12}});
        addPlace(1, 7);
        addPlace(newPlace, 8);
        t.deceased.appendRow({{u"ID"_s, 1}, {u"Priezvisko"_s, u"Stará"_s}, {u"Meno"_s, u"Anna"_s}, {u"HroboveMiestoID"_s, 1}});
        t.deceased.appendRow({{u"ID"_s, newDeceased}, {u"Priezvisko"_s, u"Nový"_s}, {u"Meno"_s, u"Ján"_s},
                              {u"HroboveMiestoID"_s, newPlace}});
        t.periods.appendRow({{u"ID"_s, period}, {u"PrenajateOd"_s, QDate(2024, 1, 1)}, {u"PrenajateDo"_s, QDate(2033, 12, 31)},
                             {u"PoplatokNaRok"_s, 10}, {u"Vystaveni"_s, QDate(2024, 1, 1)}, {u"Predpis"_s, 200.0},
                             {u"ZmluvaID"_s, zmlId}});
        t.payments.appendRow({{u"ID"_s, pay1}, {u"LehotaID"_s, period}, {u"PlatbaEur"_s, 50.0}, {u"DatumPlatby"_s, QDate(2024, 1, 2)}});
        t.payments.appendRow({{u"ID"_s, pay2}, {u"LehotaID"_s, period}, {u"PlatbaEur"_s, 25.5}, {u"DatumPlatby"_s, QDate(2024, 2, 2)}});
        loaded.complete = true;
        loaded.isNew = true;
        loaded.deceased = {1};
    }
    void TearDown() override
    {
        t = {};
        LeasesDbTest::TearDown();
    }
    void addPlace(qint64 id, int cislo)
    {
        t.places.appendRow({{u"ID"_s, id}, {u"CintorinCislo"_s, 1}, {u"HrobSekcia"_s, u"S"_s}, {u"HrobRad"_s, u"R"_s},
                            {u"HrobCislo"_s, cislo}, {u"HrobTyp"_s, u"A"_s}, {u"PocetPochov"_s, 2}, {u"ZmluvaID"_s, zmlId}});
    }
    QList<QPair<QString, qint64>> locks() const
    {
        QList<QPair<QString, qint64>> out;
        for (const RlockedtbNameID &e : dm->lockTableList()) {
            for (qint64 id : e.idList)
                out << qMakePair(e.tb, id);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // What the editor holds after opening the saved new contract again.
    ContractLoaded reopenedAfterSave() const
    {
        ContractLoaded reopened;
        reopened.complete = true;
        reopened.isNew = false;
        reopened.places = {1, newPlace};
        reopened.deceased = {1, newDeceased};
        reopened.periods = {period};
        reopened.payments = {pay1, pay2};
        return reopened;
    }

    ContractWorkingTables t;
    ContractLoaded loaded;
    qint64 zmlId = 0, newPlace = 0, newDeceased = 0, period = 0, pay1 = 0, pay2 = 0;
};

} // namespace

TEST_P(ContractSave, NewContractIsWrittenWholeWithOneSetOfPrintRows)
{
    CContractSave save(*dm, t, loaded);
    ASSERT_TRUE(save.save());
    const qint64 tenant = scalar(u"SELECT NajomnikID FROM Zmluva WHERE ID = ?"_s, {zmlId}).toLongLong();
    EXPECT_GT(tenant, 0);
    EXPECT_EQ(scalar(u"SELECT MenoPriezvisko FROM Najomnik WHERE ID = ?"_s, {tenant}).toString(), u"Nová Eva"_s);
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = ?"_s, {zmlId}).toString(), u"1/2024"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID = ?"_s, {zmlId}), 2);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID IN (1, ?)"_s, {newPlace}), 2);
    EXPECT_EQ(scalar(u"SELECT Priezvisko FROM Zosnuly WHERE ID = ?"_s, {newDeceased}).toString(), u"Nový"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?"_s, {zmlId}), 1);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = ?"_s, {period}).toDouble(), 75.5);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE LehotaID = ?"_s, {period}), 2);
    // One print set: a row per place, one ID, the rate 10 x 10 years; no amendment for a new contract.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HrobMiestaTlacZmluva WHERE ZmluvaID = ?"_s, {zmlId}), 2);
    EXPECT_EQ(count(u"SELECT COUNT(DISTINCT ID) FROM HrobMiestaTlacZmluva"_s), 1);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT MAX(Sadzba) FROM HrobMiestaTlacZmluva"_s).toDouble(), 100.0);
    EXPECT_EQ(scalar(u"SELECT MIN(HrobTyp) FROM HrobMiestaTlacZmluva"_s).toString(), u"Hrob A"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DodatokHrobMiesta"_s), 0);
    // The tenant's new ID is reserved and held until the window lets it go.
    EXPECT_TRUE(dm->isLockedRecord(tenant, u"Najomnik"_s));
    EXPECT_DOUBLE_EQ(scalarOnConn(u"SELECT UhradaEur FROM "_s + t.periods.name()).toDouble(), 75.5);
}

// Each statement of the save fails in turn: the database is exactly as before, the locks are those
// held before (the tenant reserved for the failed save is given back), the working rows keep the
// user's input; the save that finally runs through writes everything.
TEST_P(ContractSave, AFailureAtAnyStatementLeavesTheDatabaseAsBefore)
{
    const QStringList before = dump();
    const auto locksBefore = locks();
    const QSqlRecord tenantRow = t.najomnik.rows().first();
    CContractSave save(*dm, t, loaded);
    int failAt = 0;
    for (;; ++failAt) {
        bool failed = false;
        save.setWriteHook([&](int n, const QString &what) {
            if (n == failAt) {
                failed = true;
                throw CKolvaryException(u"skúška: "_s + what);
            }
        });
        try {
            ASSERT_TRUE(save.save());
            ASSERT_FALSE(failed);
            break;
        } catch (const CKolvaryException &e) {
            ASSERT_TRUE(failed) << e.message().toStdString();
        }
        const QStringList after = dump();
        ASSERT_TRUE(after == before) << "statement " << failAt << "\n" << difference(before, after);
        ASSERT_EQ(locks(), locksBefore) << "statement " << failAt;
        ASSERT_EQ(t.najomnik.rows().first(), tenantRow) << "statement " << failAt;
        ASSERT_LT(failAt, 200);
    }
    EXPECT_GT(failAt, 10);
    EXPECT_EQ(failAt, save.writeCount());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID = ?"_s, {zmlId}), 2);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik WHERE MenoPriezvisko IS NOT NULL"_s), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik"_s), 1);
}

// Reopened and saved after a grave place moved: one amendment set, a row per place under one ID, with
// the rate of the stored current period. Saving unchanged again adds none.
TEST_P(ContractSave, ChangedPositionOfAnExistingContractGivesOneAmendmentSet)
{
    ASSERT_TRUE(CContractSave(*dm, t, loaded).save());
    ContractLoaded reopened = reopenedAfterSave();
    CContractSave unchanged(*dm, t, reopened);
    unchanged.setTenantEdited(false);
    ASSERT_TRUE(unchanged.save());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DodatokHrobMiesta"_s), 0);

    t.places.updateRow(t.places.rowKeyOfId(newPlace), {{u"HrobCislo"_s, 9}});
    CContractSave moved(*dm, t, reopened);
    moved.setTenantEdited(false);
    ASSERT_TRUE(moved.save());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DodatokHrobMiesta WHERE ZmluvaID = ?"_s, {zmlId}), 2);
    EXPECT_EQ(count(u"SELECT COUNT(DISTINCT ID) FROM DodatokHrobMiesta"_s), 1);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT MIN(Sadzba) FROM DodatokHrobMiesta"_s).toDouble(), 100.0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE HrobCislo = 9 AND ZmluvaID = ?"_s, {zmlId}), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HrobMiestaTlacZmluva"_s), 2);
}

// Saved again without a change, the contract writes none of its rows (their stamps stay, other users'
// lists fetch nothing anew); a payment another user added meanwhile moves only its period's paid sums.
TEST_P(ContractSave, AnUnchangedSaveWritesNoRowAgain)
{
    ASSERT_TRUE(CContractSave(*dm, t, loaded).save());
    const QStringList tables{u"HroboveMiesta"_s, u"Zosnuly"_s, u"Lehota"_s, u"PlatobneUdaje"_s, u"Najomnik"_s};
    const auto writes = [&] {
        QList<qint64> out;
        for (const QString &table : tables)
            out << count(u"SELECT lstModCount FROM SynchCount WHERE tbName = ?"_s, {table});
        return out;
    };
    const QList<qint64> before = writes();
    CContractSave unchanged(*dm, t, reopenedAfterSave());
    unchanged.setTenantEdited(false);
    ASSERT_TRUE(unchanged.save());
    EXPECT_EQ(writes(), before);

    auto other = newUser();
    const qint64 theirs = other->allocateId(u"PlatobneUdaje"_s, false);
    exec(u"UPDATE PlatobneUdaje SET LehotaID = ?, PlatbaEur = 1 WHERE ID = ?"_s, {period, theirs});
    const QList<qint64> theirsWritten = writes();
    CContractSave again(*dm, t, reopenedAfterSave());
    again.setTenantEdited(false);
    ASSERT_TRUE(again.save());
    QList<qint64> expected = theirsWritten;
    expected[tables.indexOf(u"Lehota"_s)] += 1;
    EXPECT_EQ(writes(), expected);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = ?"_s, {period}).toDouble(), 76.5);
    EXPECT_DOUBLE_EQ(scalarOnConn(u"SELECT UhradaEur FROM "_s + t.periods.name()).toDouble(), 76.5);
}

// Only rows read at opening and then removed are deleted: a payment another user added to the period
// meanwhile stays; a removed payment, a removed place (released, keeping its deceased) and a removed
// period with its payments go.
TEST_P(ContractSave, OnlyRowsReadAndRemovedAreDeleted)
{
    ASSERT_TRUE(CContractSave(*dm, t, loaded).save());
    ContractLoaded reopened = reopenedAfterSave();
    auto other = newUser();
    const qint64 theirs = other->allocateId(u"PlatobneUdaje"_s, false);
    exec(u"UPDATE PlatobneUdaje SET LehotaID = ?, PlatbaEur = 1 WHERE ID = ?"_s, {period, theirs});

    t.payments.clear();
    t.payments.appendRow({{u"ID"_s, pay1}, {u"LehotaID"_s, period}, {u"PlatbaEur"_s, 50.0}});
    CContractSave first(*dm, t, reopened);
    first.setTenantEdited(false);
    ASSERT_TRUE(first.save());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = ?"_s, {pay2}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = ?"_s, {theirs}), 1);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = ?"_s, {period}).toDouble(), 51.0);

    // The place created in the contract is removed, and the period is replaced by a new one.
    const qint64 next = dm->allocateId(u"Lehota"_s);
    t.places.clear();
    addPlace(1, 7);
    t.deceased.clear();
    t.deceased.appendRow({{u"ID"_s, 1}, {u"Priezvisko"_s, u"Stará"_s}, {u"HroboveMiestoID"_s, 1}});
    t.periods.clear();
    t.periods.appendRow({{u"ID"_s, next}, {u"PrenajateOd"_s, QDate(2034, 1, 1)}, {u"PoplatokNaRok"_s, 5}});
    t.payments.clear();
    reopened.payments = {pay1};
    CContractSave second(*dm, t, reopened);
    second.setTenantEdited(false);
    ASSERT_TRUE(second.save());
    EXPECT_TRUE(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = ?"_s, {newPlace}).isNull());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = ?"_s, {newPlace}), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Lehota WHERE ID = ?"_s, {period}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE LehotaID = ?"_s, {period}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?"_s, {zmlId}), 1);
    // A removed place is an amendment.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DodatokHrobMiesta"_s), 1);
}

// A company typed with a name that needs quoting becomes the registered company of the same name, ICO
// and DIČ; a company is never taken for a person without a birth number.
TEST_P(ContractSave, TypedTenantBecomesTheRegisteredOneWithTheSameIdentity)
{
    exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, ICO, DIC_ICDPH, Obec) VALUES (7, 'D''Arco s.r.o.', '00001234', "
         "'2020123456', 'Nitra')"_s);
    exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) VALUES (8, 'D''Arco s.r.o.', 'Nitra')"_s);
    t.najomnik.clear();
    t.najomnik.appendRow({{u"ID"_s, 9}, {u"MenoPriezvisko"_s, u"D'Arco s.r.o."_s}, {u"ICO"_s, u"00001234"_s},
                          {u"DIC_ICDPH"_s, u"2020123456"_s}, {u"Obec"_s, u"Trnava"_s}});
    CContractSave save(*dm, t, loaded);
    ASSERT_TRUE(save.save());
    EXPECT_EQ(scalar(u"SELECT NajomnikID FROM Zmluva WHERE ID = ?"_s, {zmlId}).toLongLong(), 7);
    EXPECT_EQ(scalar(u"SELECT Obec FROM Najomnik WHERE ID = 7"_s).toString(), u"Trnava"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik"_s), 2);
}

// The matching tenant is being edited by another user: message 53, nothing written, nothing kept.
TEST_P(ContractSave, MatchingTenantHeldElsewhereIsRefusedWithNothingWritten)
{
    exec(u"INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko, CisloOP) VALUES (7, '855615', '1234', "
         "'Nová Eva', 'EA123456')"_s);
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(7, u"Najomnik"_s));
    const QStringList before = dump();
    const auto locksBefore = locks();
    CContractSave save(*dm, t, loaded);
    EXPECT_FALSE(save.save());
    EXPECT_EQ(save.refusalCode(), u"53"_s);
    EXPECT_TRUE(save.refusalText().startsWith(u"Najomnik-7-"_s));
    const QStringList after = dump();
    EXPECT_TRUE(after == before) << difference(before, after);
    EXPECT_EQ(locks(), locksBefore);
}

// The program's server session ended while the contract was open, and another clerk took the contract,
// saved it and let it go before the program was back: the save is refused with message 53 naming the
// contract, nothing is written, and the typed values stay in the working tables.
TEST_P(ContractSave, PostgresContractTakenDuringAnOutageIsRefusedNamingIt)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    ASSERT_TRUE(CContractSave(*dm, t, loaded).save());
    ContractLoaded reopened = reopenedAfterSave();
    ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
    EXPECT_THROW(dm->getDataSet(SqlStatement(u"SELECT 1"_s)), std::exception);
    {
        auto other = newUser();
        ASSERT_TRUE(other->lockRecords(zmlId, u"Zmluva"_s));
        exec(u"UPDATE Zmluva SET Cislo = '9/2024' WHERE ID = ?"_s, {zmlId});
        ASSERT_TRUE(other->unlockRecords(zmlId, u"Zmluva"_s));
    }
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    ASSERT_TRUE(dm->isLockLost(zmlId, u"Zmluva"_s));

    t.zmluva.updateRow(t.zmluva.rowKeyOfId(zmlId), {{u"Cislo"_s, u"2/2024"_s}});
    const QStringList before = dump();
    CContractSave save(*dm, t, reopened);
    save.setTenantEdited(false);
    EXPECT_FALSE(save.save());
    EXPECT_EQ(save.refusalCode(), u"53"_s);
    EXPECT_EQ(save.refusalText(), CRefusal::lostLock(u"Zmluva"_s, zmlId).message());
    const QStringList after = dump();
    EXPECT_TRUE(after == before) << difference(before, after);
    EXPECT_EQ(t.zmluva.row(t.zmluva.rowKeyOfId(zmlId)).value(u"Cislo"_s).toString(), u"2/2024"_s);
}

// The connection is lost and back while the save asks whether to take over the tenant whose birth number
// was typed, and another clerk saved the contract meanwhile. The clerk answers no: the save gives back
// what it changed, but the contract's lock stays lost instead of being taken afresh over the other
// clerk's save, and the next "Uložiť" is refused with message 53 naming the contract.
TEST_P(ContractSave, PostgresLockLostWhileTheSaveAsksStaysLost)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    ASSERT_TRUE(CContractSave(*dm, t, loaded).save());
    ContractLoaded reopened = reopenedAfterSave();
    exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2) VALUES (50, 'Iná Eva', '900101', '5678')"_s);
    t.najomnik.updateRow(t.najomnik.rowKeys().first(), {{u"RodCislo1"_s, u"900101"_s}, {u"RodCislo2"_s, u"5678"_s}});
    bool asked = false;
    CContractSave save(*dm, t, reopened);
    save.setConfirm([&](const QString &) {
        asked = true;
        [&] {
            ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
            EXPECT_THROW(dm->getDataSet(SqlStatement(u"SELECT 1"_s)), std::exception);
            auto other = newUser();
            ASSERT_TRUE(other->lockRecords(zmlId, u"Zmluva"_s));
            exec(u"UPDATE Zmluva SET Cislo = '9/2024' WHERE ID = ?"_s, {zmlId});
            ASSERT_TRUE(other->unlockRecords(zmlId, u"Zmluva"_s));
            ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
        }();
        return false;
    });
    EXPECT_FALSE(save.save());
    ASSERT_TRUE(asked);
    EXPECT_TRUE(dm->isLockLost(zmlId, u"Zmluva"_s));

    CContractSave again(*dm, t, reopened);
    again.setTenantEdited(false);
    EXPECT_FALSE(again.save());
    EXPECT_EQ(again.refusalText(), CRefusal::lostLock(u"Zmluva"_s, zmlId).message());
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = ?"_s, {zmlId}).toString(), u"9/2024"_s);
}

TEST_P(ContractSave, IncompletelyLoadedContractIsNeverSaved)
{
    loaded.complete = false;
    const QStringList before = dump();
    CContractSave save(*dm, t, loaded);
    EXPECT_THROW(save.save(), CKolvaryException);
    EXPECT_TRUE(dump() == before);
}

KOLVARY_BOTH_ENGINES(ContractSave);
