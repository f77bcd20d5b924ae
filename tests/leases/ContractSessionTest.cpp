#include "CContractSession.h"
#include "CDeceasedEditor.h"
#include "CErrorText.h"
#include "CGravePlaceEditor.h"
#include "CKolvaryException.h"
#include "CListDeletion.h"
#include "CRefusal.h"
#include "CTenantPickerList.h"
#include "EventWait.h"
#include "LeasesDbTest.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <latch>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A free grave place with a buried person, and a stored contract without grave places.
class ContractSession : public LeasesDbTest {
protected:
    void fillOrganisation() override
    {
        freePlaceWithDeceased();
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2) VALUES (4, 'Starý Peter', '500101', '123')"_s);
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (3, '3/2020', 4)"_s);
    }
    // The free place 1 taken into the open contract and a new place (cemetery 1, S/R/8) added; its ID.
    qint64 takeFreeAndNewPlace(CContractSession &s)
    {
        s.takeFreePlace(1);
        const qint64 id = s.addNewPlace();
        auto &places = s.tables().places;
        places.updateRow(places.rowKeyOfId(id), {{u"CintorinCislo"_s, 1}, {u"HrobSekcia"_s, u"S"_s}, {u"HrobRad"_s, u"R"_s},
                                                 {u"HrobCislo"_s, 8}, {u"HrobTyp"_s, u"A"_s}});
        return id;
    }
    // Saves while a writer outside the contract editor, on a connection of its own, has run the statement
    // in a write transaction that stays open for a while after the save starts; whether it saved.
    bool saveWhileAnotherWriterHolds(CContractSave &save, const QString &statement)
    {
        QSemaphore written;
        std::thread writer([this, &written, statement] {
            const QString name = u"writer_meanwhile"_s;
            {
                QSqlDatabase w = QSqlDatabase::addDatabase(CSqlDialect(GetParam()).driverName(), name);
                w.setDatabaseName(testDb->databaseName());
                if (GetParam() == DbEngine::PostgreSQL) {
                    w.setHostName(TestDatabase::pgHost());
                    w.setPort(TestDatabase::pgPort());
                    w.setUserName(TestDatabase::pgUser());
                }
                try {
                    if (!w.open())
                        throw CKolvaryException(u"the writer cannot connect"_s);
                    SqlStatement(CSqlDialect(GetParam()).beginWriteTransaction()).exec(w);
                    SqlStatement(statement).exec(w);
                    written.release();
                    QThread::msleep(800);
                    SqlStatement(u"COMMIT"_s).exec(w);
                } catch (const std::exception &e) {
                    ADD_FAILURE() << e.what();
                    if (written.available() == 0)
                        written.release();
                }
                w.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        written.acquire();
        bool saved = true;
        try {
            saved = save.save();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        writer.join();
        return saved;
    }
    // The save of the open contract is refused with that message code and a text holding each part, and
    // the database is left as it was.
    void expectRefusedWithNothingWritten(CContractSession &s, const QString &code, const QStringList &parts)
    {
        const QStringList before = dump();
        CContractSave save(*dm, s.tables(), s.loaded());
        EXPECT_FALSE(save.save());
        EXPECT_EQ(save.refusalCode(), code);
        for (const QString &part : parts)
            EXPECT_TRUE(save.refusalText().contains(part)) << save.refusalText().toStdString();
        const QStringList after = dump();
        EXPECT_TRUE(after == before) << difference(before, after);
    }
};

// A page of the deceased editor that passes its checks.
DeceasedPage filledPage(const QString &priezvisko, const QString &meno)
{
    return {{u"Priezvisko"_s, priezvisko}, {u"Meno"_s, meno},     {u"NarodRok"_s, u"1941"_s},  {u"PSC"_s, u"81101"_s},
            {u"Obec"_s, u"Senec"_s},       {u"UmrtRok"_s, u"2020"_s}, {u"UlozenRok"_s, u"2020"_s}, {u"Hlbka"_s, u"1.8"_s}};
}

} // namespace

// Discarding a new contract leaves no row of it: the free place taken is free again with its deceased,
// the place, deceased, period and payment reserved meanwhile are gone, and no lock is held.
TEST_P(ContractSession, DiscardedNewContractLeavesNoRows)
{
    {
        CContractSession s(*dm);
        ASSERT_EQ(s.open(-1), CContractSession::Opened::Ok);
        EXPECT_TRUE(s.isNew());
        s.takeFreePlace(1);
        const qint64 place = s.addNewPlace();
        const qint64 deceased = dm->allocateId(u"Zosnuly"_s);
        s.tables().deceased.appendRow({{u"ID"_s, deceased}, {u"HroboveMiestoID"_s, place}});
        const qint64 period = s.addNewPeriod();
        const qint64 payment = dm->allocateId(u"PlatobneUdaje"_s);
        s.tables().payments.appendRow({{u"ID"_s, payment}, {u"LehotaID"_s, period}});
        EXPECT_EQ(s.tables().places.rowCount(), 2);
        EXPECT_EQ(s.tables().deceased.rowCount(), 2);
        s.discard();
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zmluva"_s), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta"_s), 1);
    EXPECT_TRUE(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).isNull());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly"_s), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Lehota"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PlatobneUdaje"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik"_s), 1);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// A stored contract that no grave place refers to opens as itself, with its tenant, both locked.
TEST_P(ContractSession, ContractWithoutPlacesOpensAsItself)
{
    CContractSession s(*dm);
    ASSERT_EQ(s.open(3), CContractSession::Opened::Ok);
    EXPECT_FALSE(s.isNew());
    EXPECT_EQ(s.contractId(), 3);
    EXPECT_EQ(s.tables().zmluva.rows().first().value(u"Cislo"_s).toString(), u"3/2020"_s);
    EXPECT_EQ(s.tables().najomnik.rows().first().value(u"MenoPriezvisko"_s).toString(), u"Starý Peter"_s);
    auto other = newUser();
    EXPECT_FALSE(other->lockRecords(3, u"Zmluva"_s));
    EXPECT_FALSE(other->lockRecords(4, u"Najomnik"_s));
    s.close();
    EXPECT_TRUE(other->lockRecords(3, u"Zmluva"_s));
}

// A contract window saved or closed but not yet gone leaves its working tables on the connection; the
// next contract, new or stored, still opens whole.
TEST_P(ContractSession, OpensWhileAnEarlierSessionsTablesAreLeft)
{
    CContractSession first(*dm);
    ASSERT_EQ(first.open(3), CContractSession::Opened::Ok);
    first.close();
    for (const qint64 id : {qint64(3), qint64(-1)}) {
        CContractSession next(*dm);
        ASSERT_EQ(next.open(id), CContractSession::Opened::Ok) << id;
        EXPECT_EQ(next.tables().zmluva.rowCount(), 1);
        EXPECT_EQ(next.tables().najomnik.rowCount(), 1);
        if (id == 3) {
            EXPECT_EQ(next.tables().najomnik.rows().first().value(u"MenoPriezvisko"_s).toString(), u"Starý Peter"_s);
        }
        next.close();
    }
}

// The next contract window of the connection empties the working tables the last one left instead of
// building them again (a schema change makes SQLite compile every kept statement of the connection
// anew): it holds only its own rows, and the tables are the same ones.
TEST_P(ContractSession, NextContractEmptiesTheLastOnesTablesAndHoldsOnlyItsOwnRows)
{
    // SQLite counts every change of the connection's temporary schema; PostgreSQL names each table by its OID.
    const auto tablesIdentity = [&] {
        const QString sql = GetParam() == DbEngine::SQLite
                                ? u"PRAGMA temp.schema_version"_s
                                : u"SELECT string_agg(relname || ':' || oid::text, ',' ORDER BY relname) FROM pg_class "
                                  "WHERE relnamespace = pg_my_temp_schema() AND relkind = 'r'"_s;
        QSqlQuery q = SqlStatement(sql).exec(dm->getAdsConnection());
        return q.next() ? q.value(0).toString() : QString();
    };
    {
        CContractSession first(*dm);
        ASSERT_EQ(first.open(-1), CContractSession::Opened::Ok);
        takeFreeAndNewPlace(first);
        const qint64 period = first.addNewPeriod();
        first.tables().payments.appendRow({{u"ID"_s, dm->allocateId(u"PlatobneUdaje"_s)}, {u"LehotaID"_s, period}});
        first.discard();
    }
    const QString identity = tablesIdentity();
    ASSERT_FALSE(identity.isEmpty());
    CContractSession next(*dm);
    ASSERT_EQ(next.open(3), CContractSession::Opened::Ok);
    const auto &t = next.tables();
    EXPECT_EQ(t.places.rowCount(), 0);
    EXPECT_EQ(t.deceased.rowCount(), 0);
    EXPECT_EQ(t.periods.rowCount(), 0);
    EXPECT_EQ(t.payments.rowCount(), 0);
    ASSERT_EQ(t.zmluva.rowCount(), 1);
    EXPECT_EQ(t.zmluva.rows().first().value(u"Cislo"_s).toString(), u"3/2020"_s);
    ASSERT_EQ(t.najomnik.rowCount(), 1);
    EXPECT_EQ(t.najomnik.rows().first().value(u"MenoPriezvisko"_s).toString(), u"Starý Peter"_s);
    EXPECT_EQ(tablesIdentity(), identity);
    next.close();
}

// The tenant is edited elsewhere: message 53 with its prefix, and the contract's lock is given back.
TEST_P(ContractSession, RefusedTenantLockReleasesTheContract)
{
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(4, u"Najomnik"_s));
    CContractSession s(*dm);
    EXPECT_EQ(s.open(3), CContractSession::Opened::TenantLocked);
    EXPECT_TRUE(s.refusalText().startsWith(u"Najomnik-4-"_s));
    EXPECT_TRUE(dm->lockTableList().isEmpty());
    EXPECT_TRUE(other->lockRecords(3, u"Zmluva"_s));
}

// Opened, saved and closed: the contract is whole in the database and nothing stays locked.
TEST_P(ContractSession, NewContractSavedFromTheSession)
{
    qint64 id = 0;
    {
        CContractSession s(*dm);
        ASSERT_EQ(s.open(-1), CContractSession::Opened::Ok);
        id = s.contractId();
        s.takeFreePlace(1);
        const qint64 period = s.addNewPeriod();
        auto &t = s.tables();
        t.periods.updateRow(t.periods.rowKeyOfId(period), {{u"PrenajateOd"_s, QDate(2024, 1, 1)}, {u"PoplatokNaRok"_s, 10}});
        t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"Cislo"_s, u"9/2024"_s}, {u"LehotaID"_s, period}});
        t.najomnik.updateRow(t.najomnik.rowKeys().first(), {{u"MenoPriezvisko"_s, u"Nová Eva"_s}, {u"RodCislo1"_s, u"855615"_s},
                                                            {u"RodCislo2"_s, u"1234"_s}});
        CContractSave save(*dm, t, s.loaded());
        ASSERT_TRUE(save.save());
        s.close();
    }
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).toLongLong(), id);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = 1"_s), 1);
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = "_s + QString::number(id)).toString(), u"9/2024"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik"_s), 2);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// A stored tenant picked for the contract: its lock is taken and the previous tenant's released, and
// the save ties the contract to it. A tenant held by another user is not taken, silently.
TEST_P(ContractSession, PickedStoredTenantBecomesTheContractsTenant)
{
    exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, Obec) "
         "VALUES (5, 'Nový Ján', '600101', '456', 'EB2', 'Nitra'), (6, 'Držaný Karol', '610101', '789', 'EC3', 'Trnava')"_s);
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(6, u"Najomnik"_s));
    CContractSession s(*dm);
    ASSERT_EQ(s.open(3), CContractSession::Opened::Ok);

    TenantChoice held;
    held.id = 6;
    EXPECT_FALSE(s.takeTenant(held).changed);
    EXPECT_EQ(s.tables().najomnik.rows().first().value(u"ID"_s).toLongLong(), 4);

    TenantChoice picked;
    picked.id = 5;
    const CContractSession::TenantPicked r = s.takeTenant(picked);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.refusal.isEmpty());
    const QSqlRecord tenant = s.tables().najomnik.rows().first();
    EXPECT_EQ(tenant.value(u"ID"_s).toLongLong(), 5);
    EXPECT_EQ(tenant.value(u"MenoPriezvisko"_s).toString(), u"Nový Ján"_s);
    EXPECT_EQ(s.tables().zmluva.rows().first().value(u"NajomnikID"_s).toLongLong(), 5);
    EXPECT_TRUE(other->lockRecords(4, u"Najomnik"_s));
    EXPECT_FALSE(other->lockRecords(5, u"Najomnik"_s));

    CContractSave save(*dm, s.tables(), s.loaded());
    ASSERT_TRUE(save.save());
    s.close();
    EXPECT_EQ(count(u"SELECT NajomnikID FROM Zmluva WHERE ID = 3"_s), 5);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik"_s), 3);
    EXPECT_EQ(scalar(u"SELECT MenoPriezvisko FROM Najomnik WHERE ID = 4"_s).toString(), u"Starý Peter"_s);
}

// A resident of the register fills the tenant row, which keeps its ID and loses a company's numbers;
// the stored tenant with the same identity being held elsewhere is message 53, the data are taken anyway.
TEST_P(ContractSession, PickedResidentFillsTheTenantRow)
{
    exec(u"UPDATE Najomnik SET ICO = '12345678' WHERE ID = 4"_s);
    exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP) VALUES (5, 'Obyvateľ Jozef', '700101', '321', 'ED4')"_s);
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(5, u"Najomnik"_s));
    CContractSession s(*dm);
    ASSERT_EQ(s.open(3), CContractSession::Opened::Ok);

    TenantChoice resident;
    resident.id = -2;
    resident.fromResidents = true;
    resident.storedTenantId = 5;
    resident.menoPriezvisko = u"Obyvateľ Jozef"_s;
    resident.rodCislo1 = u"700101"_s;
    resident.rodCislo2 = u"321"_s;
    resident.cisloOP = u"ED4"_s;
    resident.obec = u"Senec"_s;
    const CContractSession::TenantPicked r = s.takeTenant(resident);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.refusal.startsWith(u"Najomnik-5-"_s)) << r.refusal.toStdString();
    const QSqlRecord tenant = s.tables().najomnik.rows().first();
    EXPECT_EQ(tenant.value(u"ID"_s).toLongLong(), 4);
    EXPECT_EQ(tenant.value(u"Obec"_s).toString(), u"Senec"_s);
    EXPECT_TRUE(tenant.value(u"ICO"_s).toString().isEmpty());
    // The probe left no lock of its own behind.
    other.reset();
    EXPECT_EQ(s.takeTenant(resident).refusal, QString());
    auto third = newUser();
    EXPECT_TRUE(third->lockRecords(5, u"Najomnik"_s));
}

// A further period only once the current one is paid in full; a contract without one may get one.
TEST_P(ContractSession, NewPeriodOnlyAfterTheCurrentIsPaid)
{
    exec(u"INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, PracovnaSadzb, UhradaEur, ZmluvaID) "
         "VALUES (6, '2020-01-01', '2029-12-31', 10, '2020-01-01', 10, 99.5, 3)"_s);
    {
        CContractSession s(*dm);
        ASSERT_EQ(s.open(3), CContractSession::Opened::Ok);
        EXPECT_TRUE(s.mayAddPeriod(false));
        auto &t = s.tables();
        t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"LehotaID"_s, 6}});
        EXPECT_FALSE(s.mayAddPeriod(false));
        // A one-off fee is paid with one rate.
        EXPECT_TRUE(s.mayAddPeriod(true));
        t.periods.updateRow(t.periods.rowKeyOfId(6), {{u"UhradaEur"_s, 100}});
        EXPECT_TRUE(s.mayAddPeriod(false));
    }
    CContractSession fresh(*dm);
    ASSERT_EQ(fresh.open(-1), CContractSession::Opened::Ok);
    EXPECT_TRUE(fresh.mayAddPeriod(false));
}

// Removing the latest period makes the period before it the contract's current one again: the saved
// contract never points at a period that no longer exists, and a further period waits for that one
// to be paid.
TEST_P(ContractSession, RemovedLatestPeriodHandsTheContractToThePreviousOne)
{
    exec(u"INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, PracovnaSadzb, UhradaEur, ZmluvaID) "
         "VALUES (6, '2010-01-01', '2019-12-31', 10, '2010-01-01', 10, 50, 3), "
         "(7, '2020-01-01', '2029-12-31', 10, '2020-01-01', 10, 100, 3)"_s);
    exec(u"UPDATE Zmluva SET LehotaID = 7 WHERE ID = 3"_s);
    {
        CContractSession s(*dm);
        ASSERT_EQ(s.open(3), CContractSession::Opened::Ok);
        EXPECT_TRUE(s.mayAddPeriod(false));
        s.removePeriod(7);
        EXPECT_EQ(s.tables().zmluva.rows().first().value(u"LehotaID"_s).toLongLong(), 6);
        // The period left is not paid in full.
        EXPECT_FALSE(s.mayAddPeriod(false));
        CContractSave save(*dm, s.tables(), s.loaded());
        ASSERT_TRUE(save.save());
        s.close();
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Lehota WHERE ID = 7"_s), 0);
    EXPECT_EQ(count(u"SELECT LehotaID FROM Zmluva WHERE ID = 3"_s), 6);
}

// Two clerks take the same free grave place into two contracts. The first save takes it; the second is
// refused with a message naming the place and the contract that holds it, writes nothing and keeps the
// clerk's input and locks. Once the clerk removes that place, the rest of the contract saves and the
// place stays with the first contract, with its deceased.
TEST_P(ContractSession, FreePlaceSavedByAnotherClerkIsNotTakenOver)
{
    exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Mestský cintorín')"_s);
    CContractSession mine(*dm);
    ASSERT_EQ(mine.open(3), CContractSession::Opened::Ok);
    auto &t = mine.tables();
    const qint64 newPlace = takeFreeAndNewPlace(mine);
    const qint64 period = mine.addNewPeriod();
    t.periods.updateRow(t.periods.rowKeyOfId(period), {{u"PrenajateOd"_s, QDate(2024, 1, 1)}, {u"PoplatokNaRok"_s, 10}});
    t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"Cislo"_s, u"3/2024"_s}, {u"LehotaID"_s, period}});

    // Another clerk, on a connection of his own, takes the same place into a new contract and saves first.
    TDMDefault &theirDm = otherUser();
    qint64 theirs = 0;
    {
        CContractSession other(theirDm);
        ASSERT_EQ(other.open(-1), CContractSession::Opened::Ok);
        theirs = other.contractId();
        other.takeFreePlace(1);
        auto &o = other.tables();
        o.zmluva.updateRow(o.zmluva.rowKeys().first(), {{u"Cislo"_s, u"8/2024"_s}});
        o.najomnik.updateRow(o.najomnik.rowKeys().first(), {{u"MenoPriezvisko"_s, u"Nová Eva"_s}, {u"RodCislo1"_s, u"855615"_s},
                                                            {u"RodCislo2"_s, u"1234"_s}});
        CContractSave save(theirDm, o, other.loaded());
        ASSERT_TRUE(save.save());
        other.close();
    }
    ASSERT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).toLongLong(), theirs);

    const QStringList before = dump();
    {
        CContractSave save(*dm, t, mine.loaded());
        EXPECT_FALSE(save.save());
        const QString text = save.refusalText();
        for (const QString &part : {u"cintorín 1 (Mestský cintorín), sekcia S, rad R, číslo 7"_s, u"8/2024"_s})
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
        const QStringList after = dump();
        EXPECT_TRUE(after == before) << difference(before, after);
    }
    EXPECT_EQ(t.places.rowCount(), 2);
    EXPECT_EQ(t.deceased.rowCount(), 1);
    EXPECT_EQ(t.zmluva.rows().first().value(u"Cislo"_s).toString(), u"3/2024"_s);
    EXPECT_FALSE(theirDm.lockRecords(3, u"Zmluva"_s));

    mine.removePlace(1);
    {
        CContractSave save(*dm, t, mine.loaded());
        ASSERT_TRUE(save.save());
    }
    mine.close();
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).toLongLong(), theirs);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE ID = 1 AND HroboveMiestoID = 1"_s), 1);
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = ?"_s, {newPlace}).toLongLong(), 3);
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2024"_s);
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM Lehota WHERE ID = ?"_s, {period}).toLongLong(), 3);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// A writer outside the contract editor gives the place to another contract in a transaction that is
// still open when the save starts: the save waits for it and then refuses, instead of overwriting it.
TEST_P(ContractSession, PlaceGivenAwayByAWriterStillInItsTransactionIsNotTakenOver)
{
    exec(u"INSERT INTO Zmluva (ID, Cislo) VALUES (5, '5/2020')"_s);
    CContractSession mine(*dm);
    ASSERT_EQ(mine.open(3), CContractSession::Opened::Ok);
    mine.takeFreePlace(1);
    CContractSave save(*dm, mine.tables(), mine.loaded());
    const bool saved = saveWhileAnotherWriterHolds(save, u"UPDATE HroboveMiesta SET ZmluvaID = 5 WHERE ID = 1"_s);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(save.refusalText().contains(u"5/2020"_s)) << save.refusalText().toStdString();
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).toLongLong(), 5);
}

// A free place taken into the contract is deleted from the grave-place list meanwhile. The save does not
// bring it back with its deceased: it is refused with a message naming the place, writes nothing and
// keeps the clerk's input. Once that place is removed, the rest saves, and a place created in this editor
// is written even when its reserved row has gone.
TEST_P(ContractSession, PlaceDeletedFromTheListMeanwhileIsNotBroughtBack)
{
    exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Mestský cintorín')"_s);
    CContractSession mine(*dm);
    ASSERT_EQ(mine.open(3), CContractSession::Opened::Ok);
    auto &t = mine.tables();
    const qint64 newPlace = takeFreeAndNewPlace(mine);
    t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"Cislo"_s, u"3/2024"_s}});

    // Another clerk deletes the place, still free in the database, with its deceased.
    TDMDefault &theirDm = otherUser();
    ASSERT_TRUE(CListDeletion(theirDm).deleteHrobMiesto(1).passed);
    ASSERT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ID = 1"_s), 0);

    expectRefusedWithNothingWritten(mine, u"7"_s, {u"cintorín 1 (Mestský cintorín), sekcia S, rad R, číslo 7"_s});
    EXPECT_EQ(t.places.rowCount(), 2);
    EXPECT_EQ(t.deceased.rowCount(), 1);
    EXPECT_EQ(t.zmluva.rows().first().value(u"Cislo"_s).toString(), u"3/2024"_s);
    EXPECT_FALSE(theirDm.lockRecords(3, u"Zmluva"_s));

    mine.removePlace(1);
    exec(u"DELETE FROM HroboveMiesta WHERE ID = ?"_s, {newPlace});
    {
        CContractSave save(*dm, t, mine.loaded());
        ASSERT_TRUE(save.save()) << save.refusalText().toStdString();
    }
    mine.close();
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ID = 1"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly"_s), 0);
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = ?"_s, {newPlace}).toLongLong(), 3);
    EXPECT_EQ(scalar(u"SELECT HrobCislo FROM HroboveMiesta WHERE ID = ?"_s, {newPlace}).toLongLong(), 8);
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2024"_s);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// Another clerk edits a free place from the grave-place list while it is picked into this contract. While
// that editor is open, and after it saved a new note, the save is refused with message 53 naming the
// place and writes nothing, so neither clerk's details are overwritten by an older copy. The place taken
// again (as it is stored now) saves with the other clerk's note.
TEST_P(ContractSession, PlaceDetailsEditedFromTheListMeanwhileAreNotOverwritten)
{
    CContractSession mine(*dm);
    ASSERT_EQ(mine.open(3), CContractSession::Opened::Ok);
    auto &t = mine.tables();
    mine.takeFreePlace(1);
    t.places.updateRow(t.places.rowKeyOfId(1), {{u"Pamiatka"_s, true}});
    t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"Cislo"_s, u"3/2024"_s}});

    TDMDefault &theirDm = otherUser();
    auto list = std::make_unique<CGravePlaceEditor>(theirDm);
    ASSERT_TRUE(list->open(1).passed);
    const auto refusedWithNothingWritten = [&](const QString &says) {
        expectRefusedWithNothingWritten(mine, u"53"_s, {u"sekcia S, rad R, číslo 7"_s, says});
        EXPECT_EQ(t.zmluva.rows().first().value(u"Cislo"_s).toString(), u"3/2024"_s);
        EXPECT_TRUE(CContractSave::heldLocks(*dm).size() == 2); // the contract and its tenant
    };
    refusedWithNothingWritten(CErrorText::instance().getErrorMsg(53));

    GravePlaceValues v = list->values();
    v.insert(u"Poznamka"_s, u"pri bráne"_s);
    ASSERT_TRUE(list->checkBeforeSave(v).passed);
    list->save(v, {});
    list.reset();
    refusedWithNothingWritten(u"medzitým zmenil"_s);
    EXPECT_EQ(scalar(u"SELECT Poznamka FROM HroboveMiesta WHERE ID = 1"_s).toString(), u"pri bráne"_s);

    mine.removePlace(1);
    mine.takeFreePlace(1);
    {
        CContractSave save(*dm, t, mine.loaded());
        ASSERT_TRUE(save.save()) << save.refusalText().toStdString();
    }
    mine.close();
    const QSqlRecord r = row(u"HroboveMiesta"_s, 1);
    EXPECT_EQ(r.value(u"ZmluvaID"_s).toLongLong(), 3);
    EXPECT_EQ(r.value(u"Poznamka"_s).toString(), u"pri bráne"_s);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
    EXPECT_TRUE(theirDm.lockRecords(1, u"HroboveMiesta"_s));
}

// Another clerk edits the deceased of a free place from the deceased list while the place is picked into
// this contract. While that editor is open, and after it saved a new surname, the save is refused with
// message 53 naming the deceased or the place and writes nothing, so the other clerk's entry is not
// overwritten by the copy read at the pick. The place taken again saves with the other clerk's entry and
// holds its deceased until the contract closes.
TEST_P(ContractSession, DeceasedOfAPickedPlaceEditedFromTheListMeanwhileAreNotOverwritten)
{
    exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Mestský cintorín')"_s);
    CContractSession mine(*dm);
    ASSERT_EQ(mine.open(3), CContractSession::Opened::Ok);
    auto &t = mine.tables();
    mine.takeFreePlace(1);
    ASSERT_EQ(t.deceased.rowCount(), 1);
    t.deceased.updateRow(t.deceased.rowKeys().first(), {{u"Meno"_s, u"Anna Mária"_s}});
    t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"Cislo"_s, u"3/2024"_s}});

    TDMDefault &theirDm = otherUser();
    auto list = std::make_unique<CDeceasedEditor>(theirDm);
    ASSERT_TRUE(list->openOne(1, 1).passed);
    const auto refusedWithNothingWritten = [&](const QStringList &says) {
        expectRefusedWithNothingWritten(mine, u"53"_s, QStringList{CErrorText::instance().getErrorMsg(53)} + says);
        EXPECT_EQ(t.zmluva.rows().first().value(u"Cislo"_s).toString(), u"3/2024"_s);
        EXPECT_EQ(t.deceased.rows().first().value(u"Meno"_s).toString(), u"Anna Mária"_s);
        EXPECT_TRUE(CContractSave::heldLocks(*dm).size() == 2); // the contract and its tenant
    };
    refusedWithNothingWritten({u"zosnulý Stará Anna"_s, u"cintorín 1 (Mestský cintorín), sekcia S, rad R, číslo 7"_s});

    DeceasedPage page = filledPage(u"Staršia"_s, u"Anna"_s);
    list->setEditing(true);
    ASSERT_TRUE(list->confirmPage(page).passed);
    list.reset();
    refusedWithNothingWritten({u"sekcia S, rad R, číslo 7"_s, u"zosnulých v ňom medzitým zmenil"_s});
    EXPECT_EQ(scalar(u"SELECT Priezvisko FROM Zosnuly WHERE ID = 1"_s).toString(), u"Staršia"_s);

    mine.removePlace(1);
    mine.takeFreePlace(1);
    {
        CContractSave save(*dm, t, mine.loaded());
        ASSERT_TRUE(save.save()) << save.refusalText().toStdString();
    }
    EXPECT_FALSE(CDeceasedEditor(theirDm).openOne(1, 1).passed);
    mine.close();
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).toLongLong(), 3);
    EXPECT_EQ(scalar(u"SELECT Priezvisko FROM Zosnuly WHERE ID = 1"_s).toString(), u"Staršia"_s);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
    EXPECT_TRUE(CDeceasedEditor(theirDm).openOne(1, 1).passed);
}

// A deceased of a free place picked into this contract is deleted from the deceased list, or another is
// buried in it from the grave-place list, meanwhile. The save neither brings the deleted one back nor
// writes the place with a set of deceased it has not seen: it is refused with message 53 and writes
// nothing. The place taken again saves, and the other clerk's change stays.
TEST_P(ContractSession, DeceasedOfAPickedPlaceDeletedOrAddedMeanwhileAreKept)
{
    struct Case {
        const char *name;
        std::function<void(TDMDefault &)> change;
        qint64 deceasedAfter;
    };
    const Case cases[] = {
        {"deleted", [](TDMDefault &their) { ASSERT_TRUE(CListDeletion(their).deleteZosnuly(1, 1).passed); }, 0},
        {"added",
         [](TDMDefault &their) {
             CGravePlaceEditor place(their);
             ASSERT_TRUE(place.open(1).passed);
             CDeceasedEditor deceased(their);
             ASSERT_TRUE(deceased.openPlace(1, 2).passed);
             deceased.showPage(1);
             DeceasedPage p = filledPage(u"Nový"_s, u"Karol"_s);
             deceased.setEditing(true);
             ASSERT_TRUE(deceased.confirmPage(p).passed);
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"DELETE FROM Zosnuly"_s);
        exec(u"INSERT INTO Zosnuly (ID, Priezvisko, Meno, HroboveMiestoID) VALUES (1, 'Stará', 'Anna', 1)"_s);
        exec(u"UPDATE HroboveMiesta SET ZmluvaID = NULL"_s);
        CContractSession mine(*dm);
        ASSERT_EQ(mine.open(3), CContractSession::Opened::Ok);
        mine.takeFreePlace(1);
        TDMDefault &theirDm = otherUser();
        c.change(theirDm);
        ASSERT_FALSE(HasFatalFailure());
        expectRefusedWithNothingWritten(mine, u"53"_s, {u"zosnulých v ňom medzitým zmenil"_s});
        EXPECT_EQ(mine.tables().deceased.rowCount(), 1);

        mine.removePlace(1);
        mine.takeFreePlace(1);
        {
            CContractSave save(*dm, mine.tables(), mine.loaded());
            ASSERT_TRUE(save.save()) << save.refusalText().toStdString();
        }
        mine.close();
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = 1"_s), c.deceasedAfter);
        EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).toLongLong(), 3);
    }
}

// A deceased of a grave place stored with the contract is gone when the contract is saved (deleted from
// the deceased list by a clerk who tested the contract's lock just before this editor took it): the save
// does not bring it back; it is refused with a message naming the deceased and writes nothing. Once the
// clerk removes the deceased from the contract too, the contract saves.
TEST_P(ContractSession, DeceasedOfAStoredPlaceDeletedMeanwhileIsNotBroughtBack)
{
    exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Mestský cintorín')"_s);
    exec(u"UPDATE HroboveMiesta SET ZmluvaID = 3 WHERE ID = 1"_s);
    CContractSession mine(*dm);
    ASSERT_EQ(mine.open(3), CContractSession::Opened::Ok);
    auto &t = mine.tables();
    ASSERT_EQ(t.deceased.rowCount(), 1);
    t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"Cislo"_s, u"3/2024"_s}});
    exec(u"DELETE FROM Zosnuly WHERE ID = 1"_s);

    expectRefusedWithNothingWritten(mine, u"7"_s,
                                    {u"zosnulého Stará Anna"_s, u"cintorín 1 (Mestský cintorín), sekcia S, rad R, číslo 7"_s,
                                     u"medzitým vymazali"_s});
    EXPECT_EQ(t.deceased.rowCount(), 1);
    EXPECT_EQ(t.zmluva.rows().first().value(u"Cislo"_s).toString(), u"3/2024"_s);

    t.deceased.clear();
    {
        CContractSave save(*dm, t, mine.loaded());
        ASSERT_TRUE(save.save()) << save.refusalText().toStdString();
    }
    mine.close();
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly"_s), 0);
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2024"_s);
}

// A deceased of a free place picked into this contract is deleted by a writer whose transaction is still
// open when the save starts (a deletion from the deceased list tests the locks before it deletes): the
// save waits for it and is refused, instead of bringing the deceased back.
TEST_P(ContractSession, DeceasedDeletedByAWriterStillInItsTransactionIsNotBroughtBack)
{
    CContractSession mine(*dm);
    ASSERT_EQ(mine.open(3), CContractSession::Opened::Ok);
    mine.takeFreePlace(1);
    CContractSave save(*dm, mine.tables(), mine.loaded());
    EXPECT_FALSE(saveWhileAnotherWriterHolds(save, u"DELETE FROM Zosnuly WHERE ID = 1"_s));
    EXPECT_EQ(save.refusalCode(), u"53"_s) << save.refusalText().toStdString();
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly"_s), 0);
    EXPECT_TRUE(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).isNull());
}

// Two clerks save contracts that take the same two free places in opposite orders, at once. On PostgreSQL
// the second save waits for the first instead of deadlocking with it (the server would abort one with an
// error): it is then refused, as the places belong to the first contract by now. Each save pauses once it
// holds the first place it writes, until the other holds one too or waits for one, so the crossing
// happens every time. (SQLite lets one writer at a time into the database, so nothing crosses there.)
TEST_P(ContractSession, CrossedPlaceSavesWaitInsteadOfDeadlocking)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer at a time into the database";
    place(2, 1, "S", "R", 8, "A", std::nullopt);
    exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2) VALUES (7, 'Prvý Ján', '600101', '111'), "
         "(8, 'Druhý Jozef', '610101', '222')"_s);
    exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (5, '5/2020', 7), (6, '6/2020', 8)"_s);
    struct Clerk {
        qint64 contract = 0;
        QList<qint64> places;
        std::atomic<int> pid{0};
        QSemaphore holds;
        bool saved = false;
        QString refusal;
        QString error;
    };
    Clerk clerks[2];
    clerks[0].contract = 5;
    clerks[0].places = {1, 2};
    clerks[1].contract = 6;
    clerks[1].places = {2, 1};
    const QString target = connectTarget();
    const TDMDefault::ServerType type = serverType();
    std::latch started(2);
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            Clerk &me = clerks[i];
            Clerk &other = clerks[1 - i];
            bool arrived = false;
            try {
                TDMDefault m;
                if (!m.setConnectToDefDB2(target, type, TestDatabase::pgUser(), QString()))
                    throw CKolvaryException(m.lastConnectError());
                {
                    QSqlQuery q = m.getDataSet(SqlStatement(u"SELECT pg_backend_pid()"_s));
                    me.pid = q.next() ? q.value(0).toInt() : 0;
                }
                CContractSession s(m);
                if (s.open(me.contract) != CContractSession::Opened::Ok)
                    throw CKolvaryException(s.refusalText());
                for (const qint64 p : me.places)
                    s.takeFreePlace(p);
                CContractSave save(m, s.tables(), s.loaded());
                save.setTenantEdited(false);
                bool paused = false;
                save.setWriteHook([&](int, const QString &what) {
                    if (paused || what != u"update HroboveMiesta"_s)
                        return;
                    paused = true;
                    me.holds.release();
                    QElapsedTimer waited;
                    waited.start();
                    while (!other.holds.tryAcquire(1, 20)) {
                        QSqlQuery q = SqlStatement(u"SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted"_s,
                                                   {other.pid.load()})
                                          .exec(m.getAdsConnection());
                        if (q.next() && q.value(0).toInt() > 0)
                            return;
                        if (waited.elapsed() > kEventWaitMs)
                            throw CKolvaryException(u"the other save neither holds a place nor waits for one"_s);
                    }
                    other.holds.release();
                });
                started.arrive_and_wait();
                arrived = true;
                me.saved = save.save();
                me.refusal = save.refusalCode();
                s.close();
            } catch (const std::exception &e) {
                me.error = QString::fromUtf8(e.what());
            }
            if (!arrived)
                started.count_down();
        });
    }
    for (std::thread &t : threads)
        t.join();
    ASSERT_TRUE(clerks[0].error.isEmpty()) << clerks[0].error.toStdString();
    ASSERT_TRUE(clerks[1].error.isEmpty()) << clerks[1].error.toStdString();
    ASSERT_NE(clerks[0].saved, clerks[1].saved);
    const Clerk &first = clerks[0].saved ? clerks[0] : clerks[1];
    const Clerk &second = clerks[0].saved ? clerks[1] : clerks[0];
    EXPECT_EQ(second.refusal, u"7"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID = ?"_s, {first.contract}), 2);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DodatokHrobMiesta WHERE ZmluvaID = ?"_s, {second.contract}), 0);
}

// Two windows of one clerk, a deceased opened from the deceased list and then the contract of its grave
// place, both open across outages in which another clerk saved their records, so both locks are lost.
// Closing either window lets go of its own locks only: the other's save is still refused with message
// 53 naming its record, and writes nothing. Once both are closed nothing of them is held or lost: the
// deceased, a row the contract's lock stood for, saves from the deceased list, and the contract opened
// again saves.
TEST_P(ContractSession, PostgresClosingOneWindowLeavesAnotherWindowsLostLock)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    exec(u"UPDATE HroboveMiesta SET ZmluvaID = 3 WHERE ID = 1"_s);
    const auto savedMeanwhile = [&](const QString &table, qint64 id, const QString &sql) {
        ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
        EXPECT_THROW(dm->getDataSet(SqlStatement(u"SELECT 1"_s)), std::exception);
        auto other = newUser();
        ASSERT_TRUE(other->lockRecords(id, table));
        exec(sql);
        ASSERT_TRUE(other->unlockRecords(id, table));
        ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    };
    // A deceased page saved: the refusal's text, empty when it was written.
    const auto deceasedSaved = [](CDeceasedEditor &editor, const QString &priezvisko) -> QString {
        DeceasedPage page = filledPage(priezvisko, u"Anna"_s);
        editor.setEditing(true);
        try {
            EXPECT_TRUE(editor.confirmPage(page).passed);
            return {};
        } catch (const CRefusal &r) {
            return r.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    };
    const auto contractSaved = [&](CContractSession &s, const QString &cislo) -> QString {
        s.tables().zmluva.updateRow(s.tables().zmluva.rowKeys().first(), {{u"Cislo"_s, cislo}});
        CContractSave save(*dm, s.tables(), s.loaded());
        save.setTenantEdited(false);
        try {
            return save.save() ? QString() : save.refusalText();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    };
    for (const bool contractClosed : {true, false}) {
        SCOPED_TRACE(contractClosed ? "the contract closed" : "the deceased closed");
        auto deceased = std::make_unique<CDeceasedEditor>(*dm);
        ASSERT_TRUE(deceased->openOne(1, 1).passed);
        ASSERT_NO_FATAL_FAILURE(savedMeanwhile(u"Zosnuly"_s, 1, u"UPDATE Zosnuly SET Meno = 'Mária' WHERE ID = 1"_s));
        auto contract = std::make_unique<CContractSession>(*dm);
        ASSERT_EQ(contract->open(3), CContractSession::Opened::Ok);
        ASSERT_NO_FATAL_FAILURE(savedMeanwhile(u"Zmluva"_s, 3, u"UPDATE Zmluva SET Cislo = '3/2021' WHERE ID = 3"_s));
        QList<QPair<QString, qint64>> lost = dm->lostLocks();
        std::sort(lost.begin(), lost.end());
        ASSERT_EQ(lost, (QList<QPair<QString, qint64>>{{u"Zmluva"_s, 3}, {u"Zosnuly"_s, 1}}));

        if (contractClosed) {
            contract->discard();
            contract.reset();
            const QStringList before = dump();
            EXPECT_EQ(deceasedSaved(*deceased, u"Iná"_s), CRefusal::lostLock(u"Zosnuly"_s, 1).message());
            EXPECT_TRUE(dump() == before);
            deceased->close();
            deceased.reset();
        } else {
            deceased->close();
            deceased.reset();
            const QStringList before = dump();
            EXPECT_EQ(contractSaved(*contract, u"9/2024"_s), CRefusal::lostLock(u"Zmluva"_s, 3).message());
            EXPECT_TRUE(dump() == before);
            contract->close();
            contract.reset();
        }
        EXPECT_TRUE(dm->lostLocks().isEmpty());
        EXPECT_TRUE(dm->lockTableList().isEmpty());

        const QString priezvisko = contractClosed ? u"Staršia"_s : u"Najstaršia"_s;
        {
            CDeceasedEditor again(*dm);
            ASSERT_TRUE(again.openOne(1, 1).passed);
            EXPECT_EQ(deceasedSaved(again, priezvisko), QString());
        }
        EXPECT_EQ(scalar(u"SELECT Priezvisko FROM Zosnuly WHERE ID = 1"_s).toString(), priezvisko);
        const QString cislo = contractClosed ? u"3/2030"_s : u"3/2031"_s;
        {
            CContractSession again(*dm);
            ASSERT_EQ(again.open(3), CContractSession::Opened::Ok);
            EXPECT_EQ(contractSaved(again, cislo), QString());
            again.close();
        }
        EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), cislo);
        auto other = newUser();
        const QList<QPair<QString, qint64>> taken{{u"Zmluva"_s, 3}, {u"Najomnik"_s, 4}, {u"Zosnuly"_s, 1}};
        for (const auto &[table, id] : taken)
            EXPECT_FALSE(other->isLockedRecord(id, table)) << table.toStdString() << id;
    }
}

// The deceased window opened from the list and a contract window that took the deceased's free grave
// place are open across an outage in which another clerk renamed the deceased, so the deceased window's
// lock is lost. The contract's save locks the place's deceased afresh, is refused with message 53 as
// they changed since the place was taken, writes nothing, and gives back only the listing it took. The deceased window's lock stays lost:
// its save is refused too and the other clerk's name stays; once it is closed nothing is lost or held.
TEST_P(ContractSession, PostgresDeceasedLostToItsWindowStaysLostWhenAContractSaveTakesItAfresh)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Mestský cintorín')"_s);
    auto deceased = std::make_unique<CDeceasedEditor>(*dm);
    ASSERT_TRUE(deceased->openOne(1, 1).passed);
    CContractSession contract(*dm);
    ASSERT_EQ(contract.open(3), CContractSession::Opened::Ok);
    contract.takeFreePlace(1);
    ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
    EXPECT_THROW(dm->getDataSet(SqlStatement(u"SELECT 1"_s)), std::exception);
    {
        auto other = newUser();
        ASSERT_TRUE(other->lockRecords(1, u"Zosnuly"_s));
        exec(u"UPDATE Zosnuly SET Meno = 'Mária' WHERE ID = 1"_s);
        ASSERT_TRUE(other->unlockRecords(1, u"Zosnuly"_s));
    }
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    ASSERT_EQ(dm->lostLocks(), (QList<QPair<QString, qint64>>{{u"Zosnuly"_s, 1}}));

    auto &t = contract.tables();
    t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"Cislo"_s, u"3/2024"_s}});
    expectRefusedWithNothingWritten(contract, u"53"_s, {u"zosnulých v ňom medzitým zmenil"_s});
    EXPECT_EQ(dm->lostLocks(), (QList<QPair<QString, qint64>>{{u"Zosnuly"_s, 1}}));
    contract.discard();
    EXPECT_EQ(dm->lostLocks(), (QList<QPair<QString, qint64>>{{u"Zosnuly"_s, 1}}));
    const QStringList before = dump();
    DeceasedPage page = filledPage(u"Iná"_s, u"Anna"_s);
    deceased->setEditing(true);
    try {
        deceased->confirmPage(page);
        ADD_FAILURE() << "the deceased window saved through its lost lock";
    } catch (const CRefusal &r) {
        EXPECT_EQ(r.message(), CRefusal::lostLock(u"Zosnuly"_s, 1).message());
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not refused with message 53: " << e.what();
    }
    EXPECT_TRUE(dump() == before);
    EXPECT_EQ(scalar(u"SELECT Meno FROM Zosnuly WHERE ID = 1"_s).toString(), u"Mária"_s);
    deceased->close();
    deceased.reset();
    EXPECT_TRUE(dm->lostLocks().isEmpty());
    EXPECT_TRUE(dm->lockTableList().isEmpty());
    EXPECT_FALSE(newUser()->isLockedRecord(1, u"Zosnuly"_s));
}

// Records another window outside the contract holds (the contract and a deceased of its place) are
// locked again inside the contract window's scope: the contract by the contract window itself, the
// deceased through a deceased editor the contract window opens, and the tenant directly once more.
// Closing the contract lets go of its own listings only: the outer window still holds its two. Once
// that lets go too, another clerk locks every record, and nothing is listed.
TEST_P(ContractSession, RecordsListedAgainInsideTheContractGoWithItsWindow)
{
    exec(u"UPDATE HroboveMiesta SET ZmluvaID = 3 WHERE ID = 1"_s);
    ASSERT_TRUE(dm->lockRecords(3, u"Zmluva"_s));
    ASSERT_TRUE(dm->lockRecords(1, u"Zosnuly"_s));
    auto other = newUser();
    const auto lockedForOthers = [&](const QString &table, qint64 id) { return other->isLockedRecord(id, table); };
    {
        CContractSession contract(*dm);
        ASSERT_EQ(contract.open(3), CContractSession::Opened::Ok);
        ASSERT_TRUE(dm->lockRecords(4, u"Najomnik"_s));
        {
            CDeceasedEditor editor(*dm);
            ASSERT_TRUE(editor.openOne(1, 1).passed);
            editor.close();
        }
        contract.close();
    }
    EXPECT_TRUE(lockedForOthers(u"Zosnuly"_s, 1));
    EXPECT_TRUE(lockedForOthers(u"Zmluva"_s, 3));
    EXPECT_FALSE(lockedForOthers(u"Najomnik"_s, 4));

    EXPECT_TRUE(dm->unlockRecords(1, u"Zosnuly"_s));
    EXPECT_TRUE(dm->unlockRecords(3, u"Zmluva"_s));
    for (const auto &[table, id] : QList<QPair<QString, qint64>>{{u"Zmluva"_s, 3}, {u"Najomnik"_s, 4}, {u"Zosnuly"_s, 1}})
        EXPECT_FALSE(lockedForOthers(table, id)) << table.toStdString() << " " << id;
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

KOLVARY_BOTH_ENGINES(ContractSession);
