#include "CRecordTables.h"
#include "CRefusal.h"
#include "CWorkingCopies.h"
#include "CWorkingTableModel.h"
#include "OrganisationDbTest.h"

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
    qint64 ownPid()
    {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT pg_backend_pid()")).exec(dm.getAdsConnection());
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    void endSession(qint64 pid)
    {
        ASSERT_TRUE(scalar("SELECT pg_terminate_backend(CAST(? AS integer), 10000)", {pid}).toBool());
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

    endSession(ownPid());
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
    endSession(ownPid());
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
    endSession(ownPid());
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

    endSession(ownPid());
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
