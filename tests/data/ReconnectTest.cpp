#include "CRecordTables.h"
#include "CRefusal.h"
#include "CWorkingCopies.h"
#include "CWorkingTableModel.h"
#include "EventWait.h"
#include "OrganisationDbTest.h"
#include "TcpProxy.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>

namespace {

// The data module on PostgreSQL whose server session ends under it.
class Reconnect : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        for (int id = 1; id <= 3; ++id)
            insert("Najomnik", {{"ID", id}, {"MenoPriezvisko", QStringLiteral("Nájomník %1").arg(id)}, {"Ulica", "Hlavná"}});
    }
    // The row as the working table gives it back (every column of the real row).
    QSqlRecord workingRow(qint64 id, const QString &ulica)
    {
        QSqlRecord r = row("Najomnik", id);
        r.setValue("Ulica", ulica);
        return r;
    }

    TDMDefault &dm = addDataModule();
};

} // namespace

// Locks held when the session ends are taken again on the new connection when their rows are as they
// were; a row another clerk locked or wrote meanwhile stays lost, and writing through its lock is
// refused with message 53 until the window lets it go.
TEST_P(Reconnect, LocksAreTakenAgainOnlyOverUnchangedRows)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    ASSERT_TRUE(dm.lockRecords(1, "Najomnik"));
    ASSERT_TRUE(dm.lockRecords(1, "Najomnik")); // listed twice
    ASSERT_TRUE(dm.lockRecords(2, "Najomnik"));
    ASSERT_TRUE(dm.lockRecords(3, "Najomnik"));
    // An own write through a lock is no change by another clerk.
    dm.insertintoLockedRecord(workingRow(3, "Vlastná"), 3, "Najomnik");
    const quint64 generation = dm.connectionGeneration();
    EXPECT_FALSE(dm.isConnectionLost());

    ASSERT_NO_FATAL_FAILURE(endServerSession(dm));
    EXPECT_THROW(dm.getDataSet(SqlStatement("SELECT 1")), std::exception);
    EXPECT_TRUE(dm.isConnectionLost());

    // Meanwhile another clerk locks the second tenant, saves it and lets it go.
    const int table = CRecordTables::number("Najomnik");
    ASSERT_TRUE(scalar("SELECT pg_try_advisory_lock(CAST(? AS integer), 2)", {table}).toBool());
    exec("UPDATE Najomnik SET Ulica = 'Iná' WHERE ID = 2");
    ASSERT_TRUE(scalar("SELECT pg_advisory_unlock(CAST(? AS integer), 2)", {table}).toBool());

    ASSERT_TRUE(dm.reconnect()) << dm.lastConnectError().toStdString();
    EXPECT_FALSE(dm.isConnectionLost());
    EXPECT_GT(dm.connectionGeneration(), generation);
    EXPECT_FALSE(dm.isLockLost(1, "Najomnik"));
    EXPECT_TRUE(dm.isLockLost(2, "Najomnik"));
    EXPECT_FALSE(dm.isLockLost(3, "Najomnik"));
    // The new session holds 1 and 3: another clerk cannot take them; 2 is free.
    auto free = [&](int id) {
        const bool taken = scalar("SELECT pg_try_advisory_lock(CAST(? AS integer), CAST(? AS integer))", {table, id}).toBool();
        if (taken)
            scalar("SELECT pg_advisory_unlock(CAST(? AS integer), CAST(? AS integer))", {table, id});
        return taken;
    };
    EXPECT_FALSE(free(1));
    EXPECT_TRUE(free(2));
    EXPECT_FALSE(free(3));

    dm.insertintoLockedRecord(workingRow(1, "Nová"), 1, "Najomnik");
    EXPECT_EQ(row("Najomnik", 1).value("Ulica").toString(), "Nová");
    try {
        dm.insertintoLockedRecord(workingRow(2, "Prepísaná"), 2, "Najomnik");
        ADD_FAILURE() << "a write through a lost lock went through";
    } catch (const CRefusal &r) {
        EXPECT_EQ(r.number(), 53);
    }
    EXPECT_EQ(row("Najomnik", 2).value("Ulica").toString(), "Iná");

    // Released as it was listed: the first listing of 1 keeps the lock, the lost 2 goes quietly.
    EXPECT_TRUE(dm.unlockRecords(1, "Najomnik"));
    EXPECT_FALSE(free(1));
    EXPECT_TRUE(dm.unlockRecords(1, "Najomnik"));
    EXPECT_TRUE(free(1));
    EXPECT_TRUE(dm.unlockRecords(2, "Najomnik"));
    EXPECT_FALSE(dm.isLockLost(2, "Najomnik"));
    EXPECT_FALSE(dm.unlockRecords(2, "Najomnik"));

    // After an explicit disconnect nothing reconnects.
    dm.setDisconnect();
    EXPECT_FALSE(dm.reconnect());
    EXPECT_FALSE(dm.isConnected());
}

// A new row's lock is taken with the version the reservation wrote: after a lost session it is taken
// again while the row is unchanged, and lost once another clerk wrote the row.
TEST_P(Reconnect, LocksOfNewRowsAreTakenAgainOnlyOverUnchangedRows)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    const qint64 kept = dm.allocateId("Najomnik");
    const qint64 written = dm.allocateId("Najomnik");
    ASSERT_NO_FATAL_FAILURE(endServerSession(dm));
    EXPECT_THROW(dm.getDataSet(SqlStatement("SELECT 1")), std::exception);
    exec("UPDATE Najomnik SET Ulica = 'Iná' WHERE ID = ?", {written});

    ASSERT_TRUE(dm.reconnect()) << dm.lastConnectError().toStdString();
    EXPECT_FALSE(dm.isLockLost(kept, "Najomnik"));
    EXPECT_TRUE(dm.isLockLost(written, "Najomnik"));
    dm.insertintoLockedRecord(workingRow(kept, "Nová"), kept, "Najomnik");
    EXPECT_EQ(row("Najomnik", kept).value("Ulica").toString(), "Nová");
}

// While the server does not answer, an attempt fails without waiting long and leaves the locks waiting
// for the attempt that succeeds.
TEST_P(Reconnect, AttemptWhileTheServerIsAwayFailsAndTheNextOneSucceeds)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    ASSERT_TRUE(dm.lockRecords(1, "Najomnik"));
    // Connections to the database are refused for a while, as during a restart.
    const QString name = testDb->databaseName();
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reconnect_admin"));
    admin.setHostName(TestDatabase::pgHost());
    admin.setPort(TestDatabase::pgPort());
    admin.setUserName(TestDatabase::pgUser());
    admin.setDatabaseName(QStringLiteral("postgres"));
    ASSERT_TRUE(admin.open());
    auto allow = [&](bool on) {
        SqlStatement(QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2").arg(name, on ? "true" : "false")).exec(admin);
    };
    allow(false);
    ASSERT_NO_FATAL_FAILURE(endServerSession(dm));
    EXPECT_THROW(dm.getDataSet(SqlStatement("SELECT 1")), std::exception);
    EXPECT_FALSE(dm.reconnect());
    EXPECT_FALSE(dm.lastConnectError().isEmpty());
    allow(true);
    admin.close();
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reconnect_admin"));
    ASSERT_TRUE(dm.reconnect()) << dm.lastConnectError().toStdString();
    EXPECT_TRUE(dm.isConnected());
    EXPECT_FALSE(dm.isLockLost(1, "Najomnik"));
    EXPECT_TRUE(dm.unlockRecords(1, "Najomnik"));
}

// The editing windows' working tables end with the server session; the connection opened again has
// them back row for row, whether rows were added, changed or removed through the table, through a
// model bound to it or by a statement of their own, and the model bound to the table goes on writing.
TEST_P(Reconnect, WorkingTablesComeBackWithTheirRows)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    QSqlDatabase db = dm.getAdsConnection();
    const QList<WorkField> fields{{"ID", DbColumnType::Integer, 0},
                                  {"Meno", DbColumnType::Char, 20},
                                  {"Datum", DbColumnType::Date, 0},
                                  {"Suma", DbColumnType::Numeric, 0},
                                  {"Platne", DbColumnType::Logical, 0}};
    CWorkingTable table = CWorkingTable::create(db, "tmp_TempSkuska", fields);
    table.appendRow({{"ID", 1}, {"Meno", "Prvý"}, {"Datum", QDate(2020, 1, 31)}, {"Suma", 12.5}, {"Platne", true}});
    const qint64 second = table.appendRow({{"ID", 2}, {"Meno", "Druhý"}});
    const qint64 third = table.appendRow({{"ID", 3}, {"Meno", "Tretí"}});
    table.appendRow({{"ID", 4}, {"Meno", "Štvrtý"}});
    table.updateRow(second, {{"Meno", "Druhý upravený"}, {"Suma", 7}});
    table.removeRow(third);
    table.removeRowsOfId(4);
    // Through a model as the editors write: a changed value and a new row.
    CWorkingTableModel model(table);
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_TRUE(model.setValue(0, "Meno", "Prvý z okna"));
    const int added = model.rowCount();
    ASSERT_TRUE(model.insertRow(added));
    model.QSqlTableModel::setData(model.index(added, 0), 10);
    ASSERT_TRUE(model.setValue(added, "ID", 5));
    ASSERT_TRUE(model.setValue(added, "Meno", "Piaty"));
    ASSERT_TRUE(model.submitAll()) << model.lastError().text().toStdString();
    // A statement of its own, followed by a refresh.
    SqlStatement("UPDATE tmp_TempSkuska SET Suma = 99 WHERE ID = 5").exec(db);
    CWorkingCopies::refresh(db, "tmp_TempSkuska");
    // A list's copy is built anew, not kept.
    CWorkingTable::create(db, "tmp_TempZoznam", fields, CWorkingTable::LongText::Cut);
    CWorkingCopies::forget(db, "tmp_TempZoznam");
    EXPECT_EQ(CWorkingCopies::kept(db), QStringList{"tmp_tempskuska"});

    auto contents = [&] {
        QStringList out;
        for (const QSqlRecord &r : table.rows()) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << (r.isNull(i) ? QStringLiteral("NULL") : r.value(i).toString());
            out << values.join('|');
        }
        return out;
    };
    const QStringList before = contents();
    ASSERT_EQ(before.size(), 3);

    ASSERT_NO_FATAL_FAILURE(endServerSession(dm));
    EXPECT_THROW(table.rowCount(), std::exception);
    ASSERT_TRUE(dm.reconnect()) << dm.lastConnectError().toStdString();
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(table.row(10).value("Suma").toDouble(), 99.0);

    // The model goes on: reselected, changed and written on the new session.
    ASSERT_TRUE(model.select());
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_TRUE(model.setValue(1, "Meno", "Po obnovení"));
    ASSERT_TRUE(model.removeRow(2));
    ASSERT_TRUE(model.submitAll()) << model.lastError().text().toStdString();
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.row(second).value("Meno").toString(), "Po obnovení");
    // Dropped tables are kept no more.
    CWorkingTable::drop(db, "tmp_TempSkuska");
    EXPECT_TRUE(CWorkingCopies::kept(db).isEmpty());
}

KOLVARY_BOTH_ENGINES(Reconnect);

namespace {

// One editor's save through locks taken before the session ended, while another clerk took or
// changed the record meanwhile: what the editor holds, what the other clerk does, how the editor
// writes (as its save does), and the other clerk's value that must stay.
struct LostLockSave {
    const char *editor;
    QList<QPair<QString, qint64>> locks;
    QPair<QString, qint64> named;  // the record the other clerk takes, which the refusal names
    bool otherKeepsLock;           // the other clerk still has it open when the program is back
    QStringList otherWrites;       // what the other clerk saved meanwhile
    std::function<void(TDMDefault &)> save;
    const char *check;
    QVariant kept;
};

class LostLockSaves : public Reconnect {
protected:
    void fillOrganisation() override
    {
        Reconnect::fillOrganisation();
        insert("Zmluva", {{"ID", 1}, {"Cislo", "1/2024"}, {"NajomnikID", 1}, {"LehotaID", 1}});
        insert("HroboveMiesta", {{"ID", 1}, {"CintorinCislo", 1}, {"HrobSekcia", "A"}, {"HrobRad", "1"}, {"HrobCislo", 1},
                                 {"ZmluvaID", 1}, {"LehotaID", 1}});
        insert("Lehota", {{"ID", 1}, {"ZmluvaID", 1}, {"HroboveMiestoID", 1}, {"Predpis", 80}, {"UhradaEur", 166}});
        insert("PlatobneUdaje", {{"ID", 1}, {"LehotaID", 1}, {"PlatbaEur", 80}});
        insert("PlatobneUdaje", {{"ID", 2}, {"LehotaID", 1}, {"PlatbaEur", 86}});
        insert("Zosnuly", {{"ID", 1}, {"Priezvisko", "Prvý"}, {"Meno", "Jozef"}, {"HroboveMiestoID", 1}});
    }
    void refill()
    {
        for (const char *t : {"Zmluva", "HroboveMiesta", "Lehota", "PlatobneUdaje", "Zosnuly", "Vypoved", "Najomnik"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        fillOrganisation();
    }
};

// A write of the program's inside one transaction, as the editors' saves run theirs.
std::function<void(TDMDefault &)> inTransaction(const char *sql)
{
    return [sql](TDMDefault &dm) { dm.adsConnTransaction([&] { dm.execInTransaction(SqlStatement(QString::fromUtf8(sql))); }); };
}
// The locked row written back with one column changed, inside a transaction or on its own.
std::function<void(TDMDefault &)> writeBack(const char *table, const char *column, const char *value, bool transaction)
{
    return [=](TDMDefault &dm) {
        QSqlQuery q = dm.getDataSet(SqlStatement(QStringLiteral("SELECT * FROM %1 WHERE ID = 1").arg(QLatin1String(table))));
        ASSERT_TRUE(q.next());
        QSqlRecord r = q.record();
        q.finish();
        r.setValue(QString::fromLatin1(column), QString::fromUtf8(value));
        if (transaction)
            dm.adsConnTransaction([&] { dm.insertintoLockedRecord(r, 1, QString::fromLatin1(table)); });
        else
            dm.insertintoLockedRecord(r, 1, QString::fromLatin1(table));
    };
}

const QList<LostLockSave> &lostLockSaves()
{
    static const QList<LostLockSave> cases{
        {"contract", {{"Zmluva", 1}}, {"Zmluva", 1}, false, {"UPDATE Zmluva SET Cislo = '2/2024' WHERE ID = 1"},
         writeBack("Zmluva", "Cislo", "3/2024", true), "SELECT Cislo FROM Zmluva WHERE ID = 1", "2/2024"},
        {"tenant", {{"Najomnik", 1}}, {"Najomnik", 1}, false, {"UPDATE Najomnik SET Ulica = 'Iná' WHERE ID = 1"},
         writeBack("Najomnik", "Ulica", "Prepísaná", false), "SELECT Ulica FROM Najomnik WHERE ID = 1", "Iná"},
        {"grave place", {{"HroboveMiesta", 1}}, {"HroboveMiesta", 1}, false, {"UPDATE HroboveMiesta SET HrobRad = '2' WHERE ID = 1"},
         writeBack("HroboveMiesta", "HrobRad", "3", false), "SELECT HrobRad FROM HroboveMiesta WHERE ID = 1", "2"},
        {"deceased", {{"Zosnuly", 1}}, {"Zosnuly", 1}, false, {"UPDATE Zosnuly SET Meno = 'Peter' WHERE ID = 1"},
         writeBack("Zosnuly", "Meno", "Ján", false), "SELECT Meno FROM Zosnuly WHERE ID = 1", "Peter"},
        // The deceased window opened from the list holds the contract too, which the other clerk opened.
        {"deceased under its contract", {{"Zmluva", 1}, {"Zosnuly", 1}}, {"Zmluva", 1}, true, {},
         writeBack("Zosnuly", "Meno", "Ján", false), "SELECT Meno FROM Zosnuly WHERE ID = 1", "Jozef"},
        {"deceased in the contract window", {{"Zosnuly", 1}}, {"Zosnuly", 1}, false, {"UPDATE Zosnuly SET Meno = 'Peter' WHERE ID = 1"},
         writeBack("Zosnuly", "Meno", "Ján", true), "SELECT Meno FROM Zosnuly WHERE ID = 1", "Peter"},
        {"lease period", {{"Lehota", 1}}, {"Lehota", 1}, false, {"UPDATE Lehota SET Predpis = 90 WHERE ID = 1"},
         inTransaction("UPDATE Lehota SET Predpis = 70 WHERE ID = 1"), "SELECT Predpis FROM Lehota WHERE ID = 1", 90},
        {"payment from the list", {{"Lehota", 1}, {"Zmluva", 1}}, {"Lehota", 1}, false,
         {"UPDATE PlatobneUdaje SET PlatbaEur = 87 WHERE ID = 2", "UPDATE Lehota SET UhradaEur = 167 WHERE ID = 1"},
         inTransaction("UPDATE PlatobneUdaje SET PlatbaEur = 86.5 WHERE ID = 2"), "SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 2", 87},
        {"new payment of the contract's period", {{"Zmluva", 1}}, {"Zmluva", 1}, true, {},
         inTransaction("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (3, 1, 5)"),
         "SELECT COUNT(*) FROM PlatobneUdaje", 2},
        {"termination", {{"Zmluva", 1}, {"Najomnik", 1}}, {"Zmluva", 1}, false,
         {"UPDATE Zmluva SET ZmlDo = DATE '2030-01-01' WHERE ID = 1"},
         inTransaction("INSERT INTO Vypoved (ID, ZmlID, Dovod) VALUES (1, 1, 'Dohoda')"), "SELECT COUNT(*) FROM Vypoved", 0},
        {"termination's end of the contract", {{"Zmluva", 1}, {"Najomnik", 1}}, {"Zmluva", 1}, true, {},
         [](TDMDefault &dm) { dm.insertIntoLockedRecordByField("ZmlDo", QDate(2031, 1, 1), 1, "Zmluva"); },
         "SELECT COUNT(*) FROM Zmluva WHERE ZmlDo IS NULL", 1},
    };
    return cases;
}

} // namespace

// Every editor's save through a lock lost in an outage, taken or changed by another clerk meanwhile, is
// refused with message 53 naming the record; the other clerk's values stay, the period's paid sums
// still equal its payments, and a save through a lock held is written as before. The record locked
// afresh once the other clerk let it go saves.
TEST_P(LostLockSaves, PostgresSaveThroughALockLostInAnOutageIsRefused)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    for (const LostLockSave &c : lostLockSaves()) {
        SCOPED_TRACE(c.editor);
        refill();
        for (const auto &[table, id] : c.locks)
            ASSERT_TRUE(dm.lockRecords(id, table));
        ASSERT_NO_FATAL_FAILURE(endServerSession(dm));
        EXPECT_THROW(dm.getDataSet(SqlStatement("SELECT 1")), std::exception);

        const int table = CRecordTables::number(c.named.first);
        const QVariantList key{table, c.named.second};
        ASSERT_TRUE(scalar("SELECT pg_try_advisory_lock(CAST(? AS integer), CAST(? AS integer))", key).toBool());
        for (const QString &sql : c.otherWrites)
            exec(sql);
        if (!c.otherKeepsLock)
            scalar("SELECT pg_advisory_unlock(CAST(? AS integer), CAST(? AS integer))", key);
        ASSERT_TRUE(dm.reconnect()) << dm.lastConnectError().toStdString();
        ASSERT_TRUE(dm.isLockLost(c.named.second, c.named.first));

        try {
            c.save(dm);
            ADD_FAILURE() << "the save went through the lost lock";
        } catch (const CRefusal &r) {
            EXPECT_EQ(r.code(), "53");
            EXPECT_TRUE(r.message().startsWith(QStringLiteral("%1-%2-").arg(c.named.first).arg(c.named.second)))
                << r.message().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not refused with message 53: " << e.what();
        }
        EXPECT_EQ(scalar(QString::fromUtf8(c.check)).toString(), c.kept.toString());
        EXPECT_EQ(scalar("SELECT UhradaEur FROM Lehota WHERE ID = 1").toDouble(),
                  scalar("SELECT SUM(PlatbaEur) FROM PlatobneUdaje WHERE LehotaID = 1").toDouble());
        // Another record's save goes on while the lock stays lost.
        ASSERT_TRUE(dm.lockRecords(3, "Najomnik"));
        EXPECT_NO_THROW(dm.adsConnTransaction([&] { dm.insertintoLockedRecord(workingRow(3, "Ďalšia"), 3, "Najomnik"); }));
        EXPECT_EQ(row("Najomnik", 3).value("Ulica").toString(), "Ďalšia");
        // Once the editor and the other clerk have let go, the record opened again saves as any other.
        if (c.otherKeepsLock)
            scalar("SELECT pg_advisory_unlock(CAST(? AS integer), CAST(? AS integer))", key);
        for (const auto &[table, id] : c.locks)
            ASSERT_TRUE(dm.unlockRecords(id, table));
        EXPECT_TRUE(dm.lostLocks().isEmpty());
        for (const auto &[table, id] : c.locks)
            ASSERT_TRUE(dm.lockRecords(id, table));
        EXPECT_NO_THROW(c.save(dm));
        EXPECT_NE(scalar(QString::fromUtf8(c.check)).toString(), c.kept.toString());
        dm.unlockAllRecords();
    }
}

// A deceased's lock lost to the first window in an outage while another clerk renamed it; afterwards
// another piece of this program takes the record afresh: a window in a scope of its own, or a save that
// locks it for its write and gives it back. The lock stays lost to the first window: each way its save
// writes is refused with message 53 naming the record while the other holds it and after it has let
// go, and the other clerk's name stays. Once the first window closes nothing is lost or held, and the
// record opened again saves.
TEST_P(LostLockSaves, PostgresLockLostToOneWindowStaysLostWhenAnotherTakesItAfresh)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    const QList<std::pair<const char *, std::function<void(TDMDefault &)>>> saves{
        {"written back", writeBack("Zosnuly", "Meno", "Ján", false)},
        {"written back in a transaction", writeBack("Zosnuly", "Meno", "Ján", true)},
        {"a statement in a transaction", inTransaction("UPDATE Zosnuly SET Meno = 'Ján' WHERE ID = 1")}};
    const int table = CRecordTables::number("Zosnuly");
    // Whether another connection could take the lock now (it lets it go again at once).
    const auto freeForOthers = [&] {
        const bool taken = scalar("SELECT pg_try_advisory_lock(CAST(? AS integer), 1)", {table}).toBool();
        if (taken)
            scalar("SELECT pg_advisory_unlock(CAST(? AS integer), 1)", {table});
        return taken;
    };
    const auto refused = [&](const std::function<void(TDMDefault &)> &save) {
        try {
            save(dm);
            ADD_FAILURE() << "the save went through the lost lock";
        } catch (const CRefusal &r) {
            EXPECT_EQ(r.code(), "53");
            EXPECT_EQ(r.message(), CRefusal::lostLock("Zosnuly", 1).message());
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not refused with message 53: " << e.what();
        }
        EXPECT_EQ(scalar("SELECT Meno FROM Zosnuly WHERE ID = 1").toString(), "Peter");
    };
    for (const bool ownScope : {true, false}) {
        for (const auto &[how, save] : saves) {
            SCOPED_TRACE(std::string(ownScope ? "another window" : "a save") + ", " + how);
            refill();
            const quint64 first = dm.openLockScope();
            ASSERT_TRUE(dm.lockRecords(1, "Zosnuly"));
            ASSERT_NO_FATAL_FAILURE(endServerSession(dm));
            EXPECT_THROW(dm.getDataSet(SqlStatement("SELECT 1")), std::exception);
            {
                auto other = newUser();
                ASSERT_TRUE(other->lockRecords(1, "Zosnuly"));
                other->adsConnTransaction([&] { other->execInTransaction(SqlStatement("UPDATE Zosnuly SET Meno = 'Peter' WHERE ID = 1")); });
                other->unlockAllRecords();
            }
            ASSERT_TRUE(dm.reconnect()) << dm.lastConnectError().toStdString();
            ASSERT_TRUE(dm.isLockLost(1, "Zosnuly"));

            const quint64 second = ownScope ? dm.openLockScope() : 0;
            ASSERT_TRUE(dm.lockRecords(1, "Zosnuly"));
            EXPECT_FALSE(freeForOthers());
            EXPECT_TRUE(dm.isLockLost(1, "Zosnuly"));
            refused(save);
            if (ownScope)
                dm.closeLockScope(second);
            else
                ASSERT_TRUE(dm.unlockRecords(1, "Zosnuly"));
            EXPECT_TRUE(freeForOthers());
            EXPECT_TRUE(dm.isLockLost(1, "Zosnuly"));
            EXPECT_EQ(dm.lostLocks(), (QList<QPair<QString, qint64>>{{"Zosnuly", 1}}));
            EXPECT_TRUE(dm.lockTableList().isEmpty());
            refused(save);

            dm.closeLockScope(first);
            EXPECT_TRUE(dm.lostLocks().isEmpty());
            EXPECT_TRUE(dm.lockTableList().isEmpty());
            ASSERT_TRUE(dm.lockRecords(1, "Zosnuly"));
            EXPECT_NO_THROW(save(dm));
            EXPECT_EQ(scalar("SELECT Meno FROM Zosnuly WHERE ID = 1").toString(), "Ján");
            dm.unlockAllRecords();
            EXPECT_TRUE(freeForOthers());
        }
    }
}

// The program signs in again on a thread of its own while its locks wait, and the path to the server
// is cut while they are being taken again (the first one's rows are being compared): the new session
// ends, and nothing was changed by anyone. No lock is taken for lost: the next sign-in takes both
// again, and the save through them lands.
TEST_P(Reconnect, PostgresSessionEndingWhileLocksAreTakenAgainLeavesThemForTheNextSignIn)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    const QByteArray host = TestDatabase::pgHost().toLatin1();
    TcpProxy proxy(host.constData(), TestDatabase::pgPort());
    ASSERT_GT(proxy.port(), 0);
    const auto released = qScopeGuard([&] { proxy.release(); });
    auto clerk = std::make_unique<TDMDefault>();
    ASSERT_TRUE(clerk->setConnectToDefDB2(QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(proxy.port()).arg(testDb->databaseName()),
                                          TDMDefault::ServerType::Remote, TestDatabase::pgUser(), QString()))
        << clerk->lastConnectError().toStdString();
    ASSERT_TRUE(clerk->lockRecords(1, "Najomnik"));
    ASSERT_TRUE(clerk->lockRecords(2, "Najomnik"));
    ASSERT_NO_FATAL_FAILURE(endServerSession(*clerk));
    EXPECT_THROW(clerk->getDataSet(SqlStatement("SELECT 1")), std::exception);
    ASSERT_TRUE(clerk->isConnectionLost());

    // The tenants' table is held by another clerk's open transaction, so the new session's comparison
    // of the rows waits there until the path is cut.
    auto blocker = newUser();
    QSqlDatabase holding = blocker->getAdsConnection();
    SqlStatement("BEGIN").exec(holding);
    SqlStatement("LOCK TABLE Najomnik IN ACCESS EXCLUSIVE MODE").exec(holding);
    bool signedIn = false;
    QObject context;
    ASSERT_TRUE(clerk->beginReconnect(&context, [&] { signedIn = true; }));
    ASSERT_TRUE(waitUntil([&] {
        return scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND pid <> pg_backend_pid() "
                      "AND query LIKE '%AS tb, ID%FROM Najomnik%'")
                   .toInt()
               == 1;
    })) << "the locks were not being taken again";
    ASSERT_TRUE(proxy.cutWithoutClose()) << "the proxy did not cut the path";
    proxy.release();
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    EXPECT_FALSE(clerk->finishReconnect());
    SqlStatement("COMMIT").exec(holding);
    EXPECT_TRUE(clerk->lostLocks().isEmpty());

    ASSERT_TRUE(clerk->reconnect()) << clerk->lastConnectError().toStdString();
    EXPECT_TRUE(clerk->lostLocks().isEmpty());
    const int table = CRecordTables::number("Najomnik");
    for (const qint64 id : {1, 2}) {
        EXPECT_FALSE(clerk->isLockLost(id, "Najomnik")) << id;
        EXPECT_FALSE(scalar("SELECT pg_try_advisory_lock(CAST(? AS integer), CAST(? AS integer))", {table, id}).toBool()) << id;
    }
    EXPECT_NO_THROW(clerk->insertintoLockedRecord(workingRow(2, "Po výpadku"), 2, "Najomnik"));
    EXPECT_EQ(row("Najomnik", 2).value("Ulica").toString(), "Po výpadku");
    EXPECT_TRUE(clerk->unlockAllRecords());
}

KOLVARY_BOTH_ENGINES(LostLockSaves);

namespace {

// A record's lock held across an outage while another clerk, from the window of another record, writes
// a row the first record's window writes with it (a payment of the contract's period, a deceased of its
// place, the place itself), or adds or removes one. What the first clerk holds and writes back with its
// record, what the other clerk holds and saves, and what must stay of it. A case with no refusal is
// one the first clerk's save must land in.
struct CoveringLock {
    const char *what;
    QPair<QString, qint64> held;
    const char *column; // a column of the held record that the first clerk's save changes
    QStringList ownBefore; // what the first clerk saved through the lock before the outage
    QList<QPair<QString, qint64>> theirLocks;
    QStringList theirWrites;
    QStringList ourWrites; // the window's copies of its other rows, written with the record
    QList<QPair<const char *, QVariant>> kept;
    bool refused = true;
};

class CoveringLocks : public LostLockSaves {
protected:
    // The first clerk's save: the held record with one column changed and the window's other rows.
    void save(const CoveringLock &c)
    {
        const auto &[table, id] = c.held;
        QSqlRecord r = row(table, id);
        r.setValue(QString::fromLatin1(c.column), r.value(QString::fromLatin1(c.column)).toString() + QStringLiteral("9"));
        dm.adsConnTransaction([&] {
            dm.insertintoLockedRecord(r, id, table);
            for (const QString &sql : c.ourWrites)
                dm.execInTransaction(SqlStatement(sql));
        });
    }
};

const QList<CoveringLock> &coveringLocks()
{
    // The contract window's copies as it read them: payments 80 and 86, the period paid 166, the place
    // in row 1, the deceased Jozef.
    static const QStringList contractCopies{"UPDATE PlatobneUdaje SET PlatbaEur = 80 WHERE ID = 1",
                                            "UPDATE PlatobneUdaje SET PlatbaEur = 86 WHERE ID = 2",
                                            "UPDATE Lehota SET UhradaEur = 166 WHERE ID = 1",
                                            "UPDATE HroboveMiesta SET HrobRad = '1' WHERE ID = 1",
                                            "UPDATE Zosnuly SET Meno = 'Jozef' WHERE ID = 1"};
    static const QList<QPair<QString, qint64>> paymentWindow{{"Lehota", 1}, {"Zmluva", 1}};
    static const QList<QPair<QString, qint64>> deceasedWindow{{"Zosnuly", 1}, {"HroboveMiesta", 1}};
    static const QList<CoveringLock> cases{
        {"contract, a payment of its period changed", {"Zmluva", 1}, "Cislo", {}, paymentWindow,
         {"UPDATE PlatobneUdaje SET PlatbaEur = 87 WHERE ID = 2", "UPDATE Lehota SET UhradaEur = 167 WHERE ID = 1"},
         contractCopies, {{"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 2", 87}, {"SELECT UhradaEur FROM Lehota WHERE ID = 1", 167}}},
        {"contract, a payment added to its period", {"Zmluva", 1}, "Cislo", {}, paymentWindow,
         {"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (3, 1, 5)", "UPDATE Lehota SET UhradaEur = 171 WHERE ID = 1"},
         contractCopies, {{"SELECT COUNT(*) FROM PlatobneUdaje WHERE LehotaID = 1", 3}, {"SELECT UhradaEur FROM Lehota WHERE ID = 1", 171}}},
        {"contract, a payment of its period removed", {"Zmluva", 1}, "Cislo", {}, paymentWindow,
         {"DELETE FROM PlatobneUdaje WHERE ID = 2", "UPDATE Lehota SET UhradaEur = 80 WHERE ID = 1"},
         contractCopies, {{"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = 2", 0}, {"SELECT UhradaEur FROM Lehota WHERE ID = 1", 80}}},
        {"contract, a deceased of its place changed", {"Zmluva", 1}, "Cislo", {}, deceasedWindow,
         {"UPDATE Zosnuly SET Meno = 'Peter' WHERE ID = 1"}, contractCopies, {{"SELECT Meno FROM Zosnuly WHERE ID = 1", "Peter"}}},
        {"contract, its place changed", {"Zmluva", 1}, "Cislo", {}, {{"HroboveMiesta", 1}},
         {"UPDATE HroboveMiesta SET HrobRad = '2' WHERE ID = 1"}, contractCopies, {{"SELECT HrobRad FROM HroboveMiesta WHERE ID = 1", "2"}}},
        {"grave place, its deceased changed", {"HroboveMiesta", 1}, "HrobSekcia", {}, {{"Zosnuly", 1}},
         {"UPDATE Zosnuly SET Meno = 'Peter' WHERE ID = 1"}, {"UPDATE Zosnuly SET Meno = 'Jozef' WHERE ID = 1"},
         {{"SELECT Meno FROM Zosnuly WHERE ID = 1", "Peter"}}},
        {"grave place, a deceased added", {"HroboveMiesta", 1}, "HrobSekcia", {}, {{"Zmluva", 1}},
         {"INSERT INTO Zosnuly (ID, Priezvisko, Meno, HroboveMiestoID) VALUES (2, 'Druhý', 'Karol', 1)"}, {},
         {{"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = 1", 2}}},
        {"lease period, a payment changed", {"Lehota", 1}, "Predpis", {}, {{"Zmluva", 1}},
         {"UPDATE PlatobneUdaje SET PlatbaEur = 87 WHERE ID = 2", "UPDATE Lehota SET UhradaEur = 167 WHERE ID = 1"},
         {"UPDATE PlatobneUdaje SET PlatbaEur = 86 WHERE ID = 2", "UPDATE Lehota SET UhradaEur = 166 WHERE ID = 1"},
         {{"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 2", 87}}},
        // Rows the lock does not stand for, changed meanwhile, and the clerk's own save before the
        // outage: the lock is taken again and the save lands.
        {"contract, another tenant changed", {"Zmluva", 1}, "Cislo", {}, {{"Najomnik", 2}},
         {"UPDATE Najomnik SET Ulica = 'Iná' WHERE ID = 2"}, contractCopies,
         {{"SELECT Ulica FROM Najomnik WHERE ID = 2", "Iná"}, {"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 2", 86}}, false},
        {"contract, its own payment and deceased saved before", {"Zmluva", 1}, "Cislo",
         {"UPDATE PlatobneUdaje SET PlatbaEur = 90 WHERE ID = 2", "UPDATE Lehota SET UhradaEur = 170 WHERE ID = 1",
          "INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (3, 1, 0)", "UPDATE Zosnuly SET Meno = 'Ján' WHERE ID = 1"},
         {}, {}, contractCopies, {{"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 2", 86}}, false},
    };
    return cases;
}

} // namespace

// A lock taken again after an outage stands for every row its window writes with the record: when
// another clerk changed, added or removed one of them meanwhile, the lock stays lost and the save is
// refused with message 53 naming the record; that clerk's rows stay and the period's paid sum equals
// its payments. Rows the lock does not stand for, and the clerk's own saves, leave it to be taken again.
TEST_P(CoveringLocks, PostgresLockIsTakenAgainOnlyWhenNoRowItStandsForChanged)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    for (const CoveringLock &c : coveringLocks()) {
        SCOPED_TRACE(c.what);
        refill();
        const auto &[table, id] = c.held;
        ASSERT_TRUE(dm.lockRecords(id, table));
        if (!c.ownBefore.isEmpty()) {
            dm.adsConnTransaction([&] {
                for (const QString &sql : c.ownBefore)
                    dm.execInTransaction(SqlStatement(sql));
            });
        }
        ASSERT_NO_FATAL_FAILURE(endServerSession(dm));
        EXPECT_THROW(dm.getDataSet(SqlStatement("SELECT 1")), std::exception);
        {
            // The other clerk's window takes its own locks, which the lost session no longer holds.
            auto other = newUser();
            for (const auto &[t, i] : c.theirLocks)
                ASSERT_TRUE(other->lockRecords(i, t)) << t.toStdString() << " " << i;
            if (!c.theirWrites.isEmpty()) {
                other->adsConnTransaction([&] {
                    for (const QString &sql : c.theirWrites)
                        other->execInTransaction(SqlStatement(sql));
                });
            }
            other->unlockAllRecords();
        }
        ASSERT_TRUE(dm.reconnect()) << dm.lastConnectError().toStdString();
        EXPECT_EQ(dm.isLockLost(id, table), c.refused);

        const QString before = row(table, id).value(QString::fromLatin1(c.column)).toString();
        try {
            save(c);
            EXPECT_FALSE(c.refused) << "the save went through the lost lock";
            EXPECT_EQ(row(table, id).value(QString::fromLatin1(c.column)).toString(), before + QStringLiteral("9"));
        } catch (const CRefusal &r) {
            EXPECT_TRUE(c.refused) << r.message().toStdString();
            EXPECT_EQ(r.code(), "53");
            EXPECT_TRUE(r.message().startsWith(QStringLiteral("%1-%2-").arg(table).arg(id))) << r.message().toStdString();
            // In the words every save through a lost lock is refused with.
            EXPECT_EQ(r.message(), CRefusal::lostLock(table, id).message());
            EXPECT_EQ(row(table, id).value(QString::fromLatin1(c.column)).toString(), before);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not refused with message 53: " << e.what();
        }
        for (const auto &[sql, value] : c.kept)
            EXPECT_EQ(scalar(QString::fromLatin1(sql)).toString(), value.toString()) << sql;
        EXPECT_EQ(scalar("SELECT UhradaEur FROM Lehota WHERE ID = 1").toDouble(),
                  scalar("SELECT SUM(PlatbaEur) FROM PlatobneUdaje WHERE LehotaID = 1").toDouble());
        dm.unlockAllRecords();
    }
}

KOLVARY_BOTH_ENGINES(CoveringLocks);
