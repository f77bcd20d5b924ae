#include "CControlFields.h"
#include "CKolvaryException.h"
#include "CPgRows.h"
#include "CPlaceholderCleanup.h"
#include "CWorkerConnection.h"
#include "CWorkingTable.h"
#include "OrganisationDbTest.h"
#include "TDMDefault.h"

#include <QFile>
#include <QThread>
#include <functional>

namespace {

// Runs work on a new thread and gives back what it threw (empty when it threw nothing).
std::exception_ptr onOtherThread(const std::function<void()> &work)
{
    std::exception_ptr error;
    QThread *t = QThread::create([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    });
    t->start();
    t->wait();
    delete t;
    return error;
}

// Whether error is the refusal of a foreign thread (possibly inside the trail of the operation).
bool isThreadRefusal(const std::exception_ptr &error, std::string *what)
{
    if (!error) {
        *what = "nothing thrown";
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        const QString text = CKolvaryException::messageOf(e);
        *what = text.toStdString();
        return CKolvaryException::classNameOf(e) == QLatin1String("EThreadError")
               || text.contains(QStringLiteral("patrí inému vláknu"));
    }
}

} // namespace

class ThreadContract : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        for (int id = 1; id <= 3; ++id)
            insert("Zmluva", {{"ID", id}, {"Cislo", QStringLiteral("Z%1").arg(id)}});
    }
    TDMDefault &dm = addDataModule(); // the main thread's data module
};

// Every use of the data module, or of a working table on its connection, from a thread that does not
// own it raises before anything reaches the connection.
TEST_P(ThreadContract, UseFromAThreadThatDoesNotOwnTheDataModuleRaises)
{
    CWorkingTable list = CWorkingTable::create(dm.getAdsConnection(), QStringLiteral("tmp_Zoznam"),
                                               {{QStringLiteral("ID"), DbColumnType::Integer}});
    const QSqlDatabase conn = dm.getAdsConnection();
    const struct {
        const char *name;
        std::function<void()> use;
    } uses[] = {
        {"getAdsConnection", [&] { dm.getAdsConnection(); }},
        {"getDataSet", [&] { dm.getDataSet(SqlStatement(QStringLiteral("SELECT ID FROM Zmluva"))); }},
        {"adsConnExecute", [&] { dm.adsConnExecute(SqlStatement(QStringLiteral("DELETE FROM Zmluva"))); }},
        {"lockRecords", [&] { dm.lockRecords(1, QStringLiteral("Zmluva")); }},
        {"isLockedRecord", [&] { dm.isLockedRecord(1, QStringLiteral("Zmluva")); }},
        {"allocateId", [&] { dm.allocateId(QStringLiteral("Zmluva")); }},
        {"setDisconnect", [&] { dm.setDisconnect(); }},
        {"working table row", [&] { list.appendRow({{QStringLiteral("ID"), 1}}); }},
        {"working table count", [&] { list.rowCount(); }},
        {"working table looked for", [&] { CWorkingTable::exists(conn, QStringLiteral("tmp_Zoznam")); }},
        {"rows read on the server's own handle", [&] { CPgRows(conn, QStringLiteral("SELECT ID FROM Zmluva")); }},
        {"working table built on the connection", [&] { CControlFields::CreateAdsTableZmluva(conn, QStringLiteral("tmp_Z")); }},
    };
    for (const auto &u : uses) {
        std::string what;
        EXPECT_TRUE(isThreadRefusal(onOtherThread(u.use), &what)) << u.name << ": " << what;
    }

    // Nothing of it happened: the rows are there, nothing is locked, the module is still connected.
    EXPECT_TRUE(dm.isConnected());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Zmluva")).toInt(), 3);
    EXPECT_FALSE(dm.isLockedRecord(1, QStringLiteral("Zmluva")));
    EXPECT_EQ(list.rowCount(), 0);
}

// A worker opens its own connection to the same database; to it the main connection's locks are another
// connection's: it is refused the rows the main connection holds and skips them.
TEST_P(ThreadContract, WorkerConnectionRespectsTheMainConnectionsLocks)
{
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    run(QStringLiteral("INSERT INTO Najomnik (ID) VALUES (7)"));
    run(QStringLiteral("INSERT INTO Najomnik (ID) VALUES (8)"));
    ASSERT_TRUE(dm.lockRecords(7, QStringLiteral("Najomnik"))); // a tenant being created on the main thread

    const TDMDefault::ConnectTarget target = dm.connectionTarget();
    QList<qint64> taken;
    bool sawMainLock = false;
    int cleared = -1;
    const std::exception_ptr error = onOtherThread([&] {
        CWorkerConnection worker(target);
        sawMainLock = worker.dm().isLockedRecord(1, QStringLiteral("Zmluva"));
        QSqlQuery rows = worker.dm().getDataSet(SqlStatement(QStringLiteral("SELECT ID FROM Zmluva ORDER BY ID")));
        while (rows.next()) {
            const qint64 id = rows.value(0).toLongLong();
            if (worker.dm().lockRecords(id, QStringLiteral("Zmluva")))
                taken << id;
        }
        cleared = CPlaceholderCleanup::clearEmptyRows(worker.dm(), {CPlaceholderCleanup::startupTargets().at(6)});
    });
    std::string what;
    ASSERT_FALSE(error) << (isThreadRefusal(error, &what), what);
    EXPECT_TRUE(sawMainLock);
    EXPECT_EQ(taken, (QList<qint64>{2, 3}));
    EXPECT_EQ(CPlaceholderCleanup::startupTargets().at(6).table, QStringLiteral("Najomnik"));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(ids(SqlStatement(QStringLiteral("SELECT ID FROM Najomnik ORDER BY ID"))), QList<qint64>{7});

    // The worker's locks ended with its connection; the main connection's stay.
    EXPECT_TRUE(dm.lockRecords(2, QStringLiteral("Zmluva")));
    EXPECT_TRUE(dm.isLockedRecord(1, QStringLiteral("Zmluva")));
}

// A worker's copy of the main connection opens with what the data module noted when it connected, never
// with what the live connection holds: the module's thread closes that one and opens it again (with the
// password for the moment it signs in) while a report, the debtors or the map may start their copy. Here
// the live connection is set to another database meanwhile (for its next opening); the copy still reads
// the module's rows. Once the module has disconnected, no copy is made.
TEST_P(ThreadContract, WorkerCopyOpensWithWhatTheModuleNotedNotWithTheLiveConnection)
{
    const QString mainConnection = dm.getAdsConnection().connectionName();
    {
        QSqlDatabase live = dm.getAdsConnection();
        live.setDatabaseName(GetParam() == DbEngine::SQLite ? testDb->folder() + QStringLiteral("/elsewhere.add")
                                                            : QStringLiteral("elsewhere"));
    }
    const auto copyCounts = [&] {
        qint64 contracts = -1;
        const std::exception_ptr error = onOtherThread([&] {
            CWorkerConnection copy(mainConnection);
            QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM Zmluva")).exec(copy.database());
            contracts = q.next() ? q.value(0).toLongLong() : -1;
        });
        return std::make_pair(contracts, error);
    };
    const auto [contracts, error] = copyCounts();
    std::string what;
    EXPECT_FALSE(error) << (isThreadRefusal(error, &what), what);
    EXPECT_EQ(contracts, 3);
    EXPECT_FALSE(QFile::exists(testDb->folder() + QStringLiteral("/elsewhere.add")));

    dm.setDisconnect();
    const auto [none, refusal] = copyCounts();
    EXPECT_EQ(none, -1);
    EXPECT_TRUE(refusal);
}

KOLVARY_BOTH_ENGINES(ThreadContract);
