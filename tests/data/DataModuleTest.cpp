#include "CDatabaseLock.h"
#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CRecordTables.h"
#include "CRefusal.h"
#include "CSqliteLockService.h"
#include "EventWait.h"
#include "FileSizeLimit.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TempHome.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <iostream>
#include <set>

namespace {

// The tables the cases need, in the layout the program's schema gives them (only the columns used here).
void createTables(QSqlDatabase &db)
{
    const QStringList ddl = {
        QStringLiteral("CREATE TABLE tbVerzia (version varchar(20))"),
        QStringLiteral("INSERT INTO tbVerzia (version) VALUES ('1.2.0.1')"),
        QStringLiteral("CREATE TABLE Zmluva (ID integer PRIMARY KEY, Cislo varchar(50), NajomnikID integer,"
                       " LehotaID integer, HroboveMiestoID integer)"),
        QStringLiteral("CREATE TABLE HroboveMiesta (ID integer PRIMARY KEY, CintorinCislo integer, HrobSekcia varchar(20),"
                       " Poznamka varchar(250), ZmluvaID integer, LehotaID integer)"),
        QStringLiteral("CREATE TABLE Lehota (ID integer PRIMARY KEY, ZmluvaID integer, UhradaEur double precision,"
                       " UhradaSKK double precision)"),
        QStringLiteral("CREATE TABLE Najomnik (ID integer PRIMARY KEY, Meno varchar(50))"),
    };
    QSqlQuery q(db);
    for (const QString &sql : ddl)
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " " << sql.toStdString();
    for (int id = 1; id <= 5; ++id) {
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (%1, 'Z%1')").arg(id)));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO HroboveMiesta (ID, Poznamka, LehotaID) VALUES (%1, 'p%1', %1)").arg(id)));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID) VALUES (%1, %1)").arg(id)));
    }
}

QString connectTarget(const TestDatabase &t)
{
    if (t.engine() == DbEngine::SQLite)
        return t.databaseName();
    return QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort()).arg(t.databaseName());
}

QString scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<error %1>").arg(q.lastError().text());
    return q.value(0).toString();
}

QStringList lastLines(const QString &path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.mid(qMax(0, lines.size() - n));
}

// A child process holding one record lock until it is killed: the test program started again with
// KOLVARY_LOCK_HOLDER = engine|target|role|table|id. It prints LOCKED once it holds the lock.
constexpr const char *kHolderVar = "KOLVARY_LOCK_HOLDER";
constexpr const char *kHolderFilter = "--gtest_filter=RecordTables.NumbersAreFixed";

class LockHolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kHolderVar))
            return;
        const QStringList p = qEnvironmentVariable(kHolderVar).split(QLatin1Char('|'));
        TDMDefault dm;
        const auto type = p.value(0) == QLatin1String("sqlite") ? TDMDefault::ServerType::Local : TDMDefault::ServerType::Remote;
        if (!dm.setConnectToDefDB2(p.value(1), type, p.value(2), QString()) || !dm.lockRecords(p.value(4).toLongLong(), p.value(3))) {
            std::cout << "FAILED " << dm.lastConnectError().toStdString() << std::endl;
            std::_Exit(1);
        }
        std::cout << "LOCKED" << std::endl;
        for (;;)
            QThread::sleep(1);
    }
};
const auto *const holderEnvironment = ::testing::AddGlobalTestEnvironment(new LockHolderEnvironment);

// A child process that opens the local database given in KOLVARY_OPEN_AND_CLOSE as another copy of the
// program would, prints "ROWS" and the number of contracts it sees, closes it again and ends.
constexpr const char *kOpenCloseVar = "KOLVARY_OPEN_AND_CLOSE";

class OpenAndCloseEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kOpenCloseVar))
            return;
        qint64 rows = -1;
        {
            TDMDefault dm;
            if (!dm.setConnectToDefDB2(qEnvironmentVariable(kOpenCloseVar), TDMDefault::ServerType::Local, QString(), QString())) {
                std::cout << "FAILED " << dm.lastConnectError().toStdString() << std::endl;
                std::_Exit(1);
            }
            QSqlQuery q = dm.getDataSet(SqlStatement(QStringLiteral("SELECT COUNT(*) FROM Zmluva")));
            if (q.next())
                rows = q.value(0).toLongLong();
        }
        std::cout << "ROWS " << rows << std::endl;
        std::_Exit(0);
    }
};
const auto *const openCloseEnvironment = ::testing::AddGlobalTestEnvironment(new OpenAndCloseEnvironment);

} // namespace

TEST(RecordTables, NumbersAreFixed)
{
    // Lock keys are shared by every running copy of the program: the numbers never move.
    EXPECT_EQ(CRecordTables::number(QStringLiteral("Cintorin")), 1);
    EXPECT_EQ(CRecordTables::number(QStringLiteral("zmluva")), 8);
    EXPECT_EQ(CRecordTables::canonical(QStringLiteral("HROBOVEMIESTA")), QStringLiteral("HroboveMiesta"));
    EXPECT_EQ(CRecordTables::number(QStringLiteral("Zmluva; DROP TABLE Zmluva")), 0);
}

class DataModule : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createTables(db);
        if (!HasFatalFailure())
            connectDataModules();
    }
    QString logPath() const { return home.filePath(QStringLiteral("transactionText.txt")); }

    TempHome home;
    TDMDefault &dm = addDataModule();    // this user
    TDMDefault &other = addDataModule(); // another user of the same database
};

TEST_P(DataModule, ConnectionListsTablesAndChecksVersion)
{
    EXPECT_TRUE(dm.getStringsOfNewDBTables().contains(QStringLiteral("zmluva"), Qt::CaseInsensitive));
    EXPECT_EQ(dm.getDatabaseVersion(), QStringLiteral("1.2.0.1"));
    EXPECT_TRUE(dm.isDatabaseVersionCurrent());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE tbVerzia SET version = '1.2.0.0'")));
    EXPECT_FALSE(dm.isDatabaseVersionCurrent());
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM tbVerzia")));
    EXPECT_EQ(dm.getDatabaseVersion(), QString());
}

TEST_P(DataModule, TableExixtsNamesTheFirstMissingTableOfTheRequiredOrder)
{
    // HroboveMiesta, Lehota, Najomnik, Zmluva and tbVerzia exist; PlatobneUdaje is the first required
    // one after them that does not, Cintorin the first of all.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Cintorin (ID integer)")));
    try {
        dm.tableExixts();
        FAIL() << "no exception";
    } catch (const CKolvaryException &e) {
        EXPECT_EQ(e.message().toStdString(), "TDMDefault.tableExixts Neda sa otvorit tabulku : PlatobneUdaje");
    }
    const QStringList rest = {"PlatobneUdaje", "tbControlTrigger", "tbDataZmluva", "tbOrganizacia",
                              "tbUcetPrijemca", "tbUsrName", "TypHrobov", "Vypoved", "Zosnuly", "tbEOZomr",
                              "tbEOObyvatelia", "DeleteSynchTables", "SynchTables", "tbBanky", "tbEditedFormular"};
    for (const QString &t : rest)
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE %1 (ID integer)").arg(t))) << q.lastError().text().toStdString();
    EXPECT_NO_THROW(dm.tableExixts());
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE Zosnuly")));
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE tbEOZomr")));
    try {
        dm.tableExixts();
        FAIL() << "no exception";
    } catch (const CKolvaryException &e) {
        EXPECT_EQ(e.message().toStdString(), "TDMDefault.tableExixts Neda sa otvorit tabulku : Zosnuly");
    }
}

TEST_P(DataModule, SetReindexRebuildsIndexesAndKeepsData)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE INDEX ix_hm_zmluva ON HroboveMiesta (ZmluvaID)")));
    other.setDisconnect();
    dm.setDisconnect();
    connect(dm); // the table list is read at connection
    EXPECT_NO_THROW(dm.setReindex());
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM HroboveMiesta")), QStringLiteral("5"));
}

TEST_P(DataModule, ScriptRunsWholeAndIsLoggedFirst)
{
    const SqlScript script = {
        SqlStatement(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("Nový 'č.'"), 1}),
        SqlStatement(QStringLiteral("INSERT INTO Najomnik (ID, Meno) VALUES (?, ?)"), {7, QStringLiteral("Ľudmila")}),
    };
    EXPECT_TRUE(dm.adsConnExecute(script));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 1")), QStringLiteral("Nový 'č.'"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Meno FROM Najomnik WHERE ID = 7")), QStringLiteral("Ľudmila"));
    EXPECT_EQ(lastLines(logPath(), 2), QStringList({script[0].toLogText(), script[1].toLogText()}));
}

TEST_P(DataModule, ScriptWhoseSecondStatementFailsChangesNothing)
{
    const SqlScript script = {
        SqlStatement(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("zmenené"), 2}),
        SqlStatement(QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (?, ?)"), {3, QStringLiteral("duplicitné ID")}),
        SqlStatement(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("tiež"), 4}),
    };
    try {
        dm.adsConnExecute(script);
        FAIL() << "no exception";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(" - Exception TDMDefault.adsConnExecute"))) << e.what();
    }
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 2")), QStringLiteral("Z2"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 4")), QStringLiteral("Z4"));
    EXPECT_EQ(lastLines(logPath(), 3),
              QStringList({script[0].toLogText(), script[1].toLogText(), script[2].toLogText()}));
    // The connection is usable afterwards: no transaction was left open.
    EXPECT_TRUE(dm.adsConnExecute(SqlStatement(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("ok"), 2})));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 2")), QStringLiteral("ok"));
}

TEST_P(DataModule, ScriptIsNotRunWhenItsLogCannotBeWritten)
{
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("transactionText.txt"))); // a folder in the file's place
    try {
        dm.adsConnExecute(SqlStatement(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("x"), 1}));
        FAIL() << "no exception";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("CService.WriteFile "))) << e.what();
    }
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 1")), QStringLiteral("Z1"));
}

TEST_P(DataModule, TransactionStatementsAreLoggedInTheirOrderWhetherItCommitsOrNot)
{
    const SqlStatement first(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("prvé"), 1});
    const SqlStatement second(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("druhé"), 2});
    dm.adsConnTransaction([&] {
        dm.execInTransaction(first);
        dm.execInTransaction(second);
    });
    EXPECT_EQ(lastLines(logPath(), 2), QStringList({first.toLogText(), second.toLogText()}));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 2")), QStringLiteral("druhé"));

    // A failing statement is logged after those that ran before it, and nothing of them stays.
    const SqlStatement third(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("tretie"), 1});
    const SqlStatement duplicate(QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (?, ?)"), {3, QStringLiteral("duplicitné ID")});
    EXPECT_THROW(dm.adsConnTransaction([&] {
        dm.execInTransaction(third);
        dm.execInTransaction(duplicate);
    }),
                 CKolvaryException);
    EXPECT_EQ(lastLines(logPath(), 2), QStringList({third.toLogText(), duplicate.toLogText()}));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 1")), QStringLiteral("prvé"));
}

TEST_P(DataModule, TransactionIsRolledBackWhenItsLogCannotBeWritten)
{
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("transactionText.txt"))); // a folder in the file's place
    try {
        dm.adsConnTransaction([&] {
            dm.execInTransaction(SqlStatement(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {QStringLiteral("x"), 1}));
        });
        FAIL() << "no exception";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("CService.WriteFile "))) << e.what();
    }
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 1")), QStringLiteral("Z1"));
}

TEST_P(DataModule, LockHeldByAnotherConnectionIsRefusedAndListUnchanged)
{
    ASSERT_TRUE(other.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_TRUE(dm.lockRecords(2, QStringLiteral("Zmluva")));
    EXPECT_FALSE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_EQ(dm.lockTableList().size(), 1);
    EXPECT_EQ(dm.lockTableList()[0].idList, QList<qint64>({2}));
    EXPECT_TRUE(dm.isLockedRecord(1, QStringLiteral("Zmluva")));
    EXPECT_TRUE(dm.isLockedRecord(2, QStringLiteral("Zmluva"))); // its own lock too
    EXPECT_TRUE(other.isLockedRecord(2, QStringLiteral("Zmluva")));
    EXPECT_FALSE(dm.isLockedRecord(3, QStringLiteral("Zmluva")));
    EXPECT_FALSE(dm.isLockedRecord(1, QStringLiteral("Lehota"))); // same ID, another table
}

TEST_P(DataModule, TwoRowsOfOneTableShareOneEntry)
{
    ASSERT_TRUE(dm.lockRecords(3, QStringLiteral("HroboveMiesta")));
    ASSERT_TRUE(dm.lockRecords(4, QStringLiteral("hroboveMiesta")));
    ASSERT_TRUE(dm.lockRecords(4, QStringLiteral("Zmluva")));
    ASSERT_EQ(dm.lockTableList().size(), 2);
    EXPECT_EQ(dm.lockTableList()[0].tb, QStringLiteral("HroboveMiesta"));
    EXPECT_EQ(dm.lockTableList()[0].idList, QList<qint64>({3, 4}));
    EXPECT_TRUE(dm.unlockRecords(3, QStringLiteral("HroboveMiesta")));
    EXPECT_TRUE(dm.unlockRecords(4, QStringLiteral("HroboveMiesta")));
    ASSERT_EQ(dm.lockTableList().size(), 1);
    EXPECT_EQ(dm.lockTableList()[0].tb, QStringLiteral("Zmluva"));
    EXPECT_TRUE(other.lockRecords(3, QStringLiteral("HroboveMiesta")));
    EXPECT_TRUE(other.lockRecords(4, QStringLiteral("HroboveMiesta")));
}

// A window that closes lets go of every listing of its records at once; the rest stay held.
TEST_P(DataModule, EveryListingOfTheGivenRecordsIsReleasedTogether)
{
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_TRUE(dm.lockRecords(5, QStringLiteral("Lehota")));
    ASSERT_TRUE(dm.lockRecords(3, QStringLiteral("HroboveMiesta")));
    ASSERT_TRUE(dm.lockRecords(4, QStringLiteral("HroboveMiesta")));
    dm.unlockEveryListing({{QStringLiteral("zmluva"), 1}, {QStringLiteral("Lehota"), 5}, {QStringLiteral("HroboveMiesta"), 4}});
    ASSERT_EQ(dm.lockTableList().size(), 1);
    EXPECT_EQ(dm.lockTableList()[0].tb, QStringLiteral("HroboveMiesta"));
    EXPECT_EQ(dm.lockTableList()[0].idList, QList<qint64>({3}));
    EXPECT_TRUE(other.lockRecords(1, QStringLiteral("Zmluva")));
    EXPECT_TRUE(other.lockRecords(5, QStringLiteral("Lehota")));
    EXPECT_TRUE(other.lockRecords(4, QStringLiteral("HroboveMiesta")));
    EXPECT_FALSE(other.lockRecords(3, QStringLiteral("HroboveMiesta")));
    // A record not held is passed over; nothing else changes.
    EXPECT_NO_THROW(dm.unlockEveryListing({{QStringLiteral("Zmluva"), 2}}));
    EXPECT_EQ(dm.lockTableList().size(), 1);
    EXPECT_TRUE(dm.unlockAllRecords());
    EXPECT_TRUE(other.lockRecords(3, QStringLiteral("HroboveMiesta")));
}

TEST_P(DataModule, SameIdLockedTwiceIsHeldUntilItsLastRelease)
{
    ASSERT_TRUE(dm.lockRecords(5, QStringLiteral("Lehota")));
    ASSERT_TRUE(dm.lockRecords(5, QStringLiteral("Lehota")));
    EXPECT_EQ(dm.lockTableList()[0].idList, QList<qint64>({5, 5}));
    EXPECT_TRUE(dm.unlockRecords(5, QStringLiteral("Lehota")));
    EXPECT_EQ(dm.lockTableList()[0].idList, QList<qint64>({5}));
    EXPECT_FALSE(other.lockRecords(5, QStringLiteral("Lehota")));
    EXPECT_TRUE(dm.unlockRecords(5, QStringLiteral("Lehota")));
    EXPECT_TRUE(dm.lockTableList().isEmpty());
    EXPECT_TRUE(other.lockRecords(5, QStringLiteral("Lehota")));
}

TEST_P(DataModule, ReleasingWhatIsNotHeldChangesNothing)
{
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_TRUE(other.lockRecords(2, QStringLiteral("Zmluva")));
    EXPECT_FALSE(dm.unlockRecords(2, QStringLiteral("Zmluva"))); // held by the other connection
    EXPECT_FALSE(dm.unlockRecords(1, QStringLiteral("Lehota")));
    EXPECT_FALSE(dm.unlockRecords(1, QStringLiteral("NoSuchTable")));
    EXPECT_EQ(dm.lockTableList()[0].idList, QList<qint64>({1}));
    EXPECT_TRUE(dm.isLockedRecord(2, QStringLiteral("Zmluva")));
    EXPECT_FALSE(other.lockRecords(1, QStringLiteral("Zmluva")));
}

// The server refuses a release while the session lives: every statement of a transaction that met a
// failure is refused until it ends. The window has let the lock go all the same, and the lock is not
// left held with nothing to release it: it goes as soon as the transaction has ended.
TEST_P(DataModule, PostgresLockWhoseReleaseIsRefusedOnALiveSessionGoesOnceItCan)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite refuses no release of a lock its connection holds";
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_TRUE(dm.lockRecords(2, QStringLiteral("Zmluva")));
    EXPECT_THROW(dm.adsConnTransaction([&] {
        EXPECT_THROW(dm.execInTransaction(SqlStatement(QStringLiteral("INSERT INTO Zmluva (ID) VALUES (1)"))), std::exception);
        EXPECT_THROW(dm.unlockRecords(1, QStringLiteral("Zmluva")), CKolvaryException);
        EXPECT_FALSE(dm.isConnectionLost());
        EXPECT_TRUE(other.isLockedRecord(1, QStringLiteral("Zmluva")));
        EXPECT_FALSE(dm.holdsLock(1, QStringLiteral("Zmluva"))) << "its window let it go";
        throw CKolvaryException(QStringLiteral("the save failed"));
    }), CKolvaryException);
    EXPECT_TRUE(other.lockRecords(1, QStringLiteral("Zmluva")));
    EXPECT_FALSE(other.lockRecords(2, QStringLiteral("Zmluva")));
    ASSERT_EQ(dm.lockTableList().size(), 1);
    EXPECT_EQ(dm.lockTableList()[0].idList, QList<qint64>({2}));
}

TEST_P(DataModule, MissingRowOrUnknownTableTakesNoLock)
{
    EXPECT_FALSE(dm.lockRecords(99, QStringLiteral("Zmluva")));
    EXPECT_TRUE(dm.lockTableList().isEmpty());
    try {
        dm.lockRecords(1, QStringLiteral("Zmluva WHERE 1=1 --"));
        FAIL() << "no exception";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(" >>TDMDefault.lockRecords -riadok1"))) << e.what();
    }
}

TEST_P(DataModule, UnlockAllAndDisconnectReleaseEverything)
{
    EXPECT_FALSE(dm.unlockAllRecords());
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_TRUE(dm.lockRecords(2, QStringLiteral("Lehota")));
    EXPECT_TRUE(dm.unlockAllRecords());
    EXPECT_TRUE(dm.lockTableList().isEmpty());
    EXPECT_FALSE(other.isLockedRecord(1, QStringLiteral("Zmluva")));
    EXPECT_FALSE(other.isLockedRecord(2, QStringLiteral("Lehota")));

    ASSERT_TRUE(dm.lockRecords(3, QStringLiteral("Zmluva")));
    dm.setDisconnect();
    EXPECT_FALSE(other.isLockedRecord(3, QStringLiteral("Zmluva")));
    EXPECT_TRUE(other.lockRecords(3, QStringLiteral("Zmluva")));
}

// Work that replaces the organisation's rows takes the database lock: refused while anyone holds a record
// lock, and while it is held nobody can take one, so no clerk starts editing a row about to be replaced.
TEST_P(DataModule, DatabaseLockIsRefusedByARecordLockAndKeepsNewOnesOut)
{
    auto refused = [&](const QSqlDatabase &on) {
        try {
            CDatabaseLock lock(on);
            return false;
        } catch (const CRefusal &r) {
            EXPECT_EQ(r.number(), 53);
            return true;
        }
    };
    ASSERT_TRUE(other.lockRecords(1, QStringLiteral("Zmluva")));
    EXPECT_TRUE(refused(db));
    // The refusal holds nothing back: record locks go on as before.
    EXPECT_TRUE(dm.lockRecords(2, QStringLiteral("Lehota")));
    EXPECT_TRUE(refused(db)) << "either clerk's lock is enough";
    EXPECT_TRUE(other.unlockRecords(1, QStringLiteral("Zmluva")));
    EXPECT_TRUE(refused(db));
    EXPECT_TRUE(dm.unlockAllRecords());
    {
        CDatabaseLock lock(db);
        EXPECT_FALSE(other.lockRecords(1, QStringLiteral("Zmluva")));
        EXPECT_FALSE(dm.lockRecords(3, QStringLiteral("HroboveMiesta")));
        EXPECT_TRUE(other.lockTableList().isEmpty());
        // Writers that only test a row's lock (deletes, the clean-up of placeholders) keep away as well.
        EXPECT_TRUE(other.isLockedRecord(5, QStringLiteral("Lehota")));
        EXPECT_TRUE(refused(testDb->open(QStringLiteral("second")))) << "one holder at a time";
    }
    EXPECT_FALSE(other.isLockedRecord(5, QStringLiteral("Lehota")));
    EXPECT_TRUE(other.lockRecords(1, QStringLiteral("Zmluva")));
    EXPECT_TRUE(dm.lockRecords(3, QStringLiteral("HroboveMiesta")));
}

TEST_P(DataModule, LockedRowOfADataSetIsFoundAndStoodOn)
{
    ASSERT_TRUE(other.lockRecords(4, QStringLiteral("Zmluva")));
    QSqlQuery ds = dm.getDataSet(SqlStatement(QStringLiteral("SELECT ID, Cislo FROM Zmluva WHERE ID >= ? ORDER BY ID"), {2}));
    EXPECT_TRUE(dm.isLockedRecordInDataSet(ds, QStringLiteral("Zmluva")));
    EXPECT_EQ(ds.value(QStringLiteral("Cislo")).toString(), QStringLiteral("Z4"));
    QSqlQuery none = dm.getDataSet(SqlStatement(QStringLiteral("SELECT ID FROM Zmluva WHERE ID < ?"), {4}));
    EXPECT_FALSE(dm.isLockedRecordInDataSet(none, QStringLiteral("Zmluva")));
}

TEST_P(DataModule, WorkingRowIsCopiedIntoTheLockedRow)
{
    // The working copy carries the shared columns plus one of its own; LehotaID of the older layout is
    // not in it and must keep its value.
    QSqlRecord working;
    const auto add = [&](const QString &name, const QVariant &v) {
        QSqlField f(name, v.metaType());
        f.setValue(v);
        working.append(f);
    };
    add(QStringLiteral("ID"), 2);
    add(QStringLiteral("CintorinCislo"), 7);
    add(QStringLiteral("HrobSekcia"), QStringLiteral("A-1"));
    add(QStringLiteral("Poznamka"), QVariant(QMetaType::fromType<QString>())); // cleared
    add(QStringLiteral("ZmluvaID"), 5);
    add(QStringLiteral("Vybrane"), QStringLiteral("True"));

    EXPECT_THROW(dm.insertintoLockedRecord(working, 2, QStringLiteral("HroboveMiesta")), CKolvaryException);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Poznamka FROM HroboveMiesta WHERE ID = 2")), QStringLiteral("p2"));

    ASSERT_TRUE(dm.lockRecords(2, QStringLiteral("HroboveMiesta")));
    dm.insertintoLockedRecord(working, 2, QStringLiteral("HroboveMiesta"));
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CintorinCislo, HrobSekcia, Poznamka, ZmluvaID, LehotaID FROM HroboveMiesta WHERE ID = 2")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("A-1"));
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(q.value(3).toInt(), 5);
    EXPECT_EQ(q.value(4).toInt(), 2);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Poznamka FROM HroboveMiesta WHERE ID = 3")), QStringLiteral("p3"));
}

TEST_P(DataModule, OneFieldIsWrittenOnlyThroughAHeldLock)
{
    const QString t = QStringLiteral("Lehota");
    EXPECT_THROW(dm.insertIntoLockedRecordByField(QStringLiteral("UhradaEur"), 12.5, 3, t), CKolvaryException);
    ASSERT_TRUE(dm.lockRecords(3, t));
    dm.insertIntoLockedRecordByField(QStringLiteral("UhradaEur"), 12.5, 3, t);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT UhradaEur FROM Lehota WHERE ID = 3")).toDouble(), 12.5);
    try {
        dm.insertIntoLockedRecordByField(QStringLiteral("UhradaEuro"), 1.0, 3, t);
        FAIL() << "a misspelt column must not pass as written";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(" >>TDMDefault.insertIntoLockedRecordByField"))) << e.what();
    }
    // A locked row that has been deleted meanwhile is reported, not silently missed.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Lehota WHERE ID = 3")));
    EXPECT_THROW(dm.insertIntoLockedRecordByField(QStringLiteral("UhradaSKK"), 1.0, 3, t), CKolvaryException);
}

TEST_P(DataModule, NewIdIsAPlaceholderLockedForItsOwner)
{
    const qint64 id = dm.allocateId(QStringLiteral("Zmluva"));
    EXPECT_EQ(id, 6);
    EXPECT_EQ(dm.getId(), 6);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM Zmluva WHERE ID = 6 AND Cislo IS NULL")), QStringLiteral("1"));
    EXPECT_TRUE(other.isLockedRecord(6, QStringLiteral("Zmluva")));
    EXPECT_EQ(other.allocateId(QStringLiteral("Zmluva"), false), 7);
    EXPECT_EQ(dm.allocateId(QStringLiteral("Najomnik")), 1); // empty table
}

TEST_P(DataModule, TwoConnectionsAllocatingAtOnceNeverShareAnId)
{
    other.setDisconnect();
    dm.setDisconnect();
    constexpr int perThread = 40;
    const QString target = connectTarget();
    const auto type = serverType();
    QList<qint64> ids[2];
    QString errors[2];
    QThread *threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = QThread::create([&, t] {
            TDMDefault m;
            if (!m.setConnectToDefDB2(target, type, TestDatabase::pgUser(), QString())) {
                errors[t] = m.lastConnectError();
                return;
            }
            try {
                for (int i = 0; i < perThread; ++i)
                    ids[t] << m.allocateId(QStringLiteral("Zmluva"));
            } catch (const std::exception &e) {
                errors[t] = QString::fromUtf8(e.what());
            }
        });
    }
    for (QThread *th : threads)
        th->start();
    for (QThread *th : threads) {
        th->wait();
        delete th;
    }
    ASSERT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    ASSERT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();
    std::set<qint64> all(ids[0].begin(), ids[0].end());
    all.insert(ids[1].begin(), ids[1].end());
    EXPECT_EQ(all.size(), std::size_t(2 * perThread));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM Zmluva")), QString::number(5 + 2 * perThread));
}

TEST_P(DataModule, LockOfAnotherProcessConflictsAndDiesWithIt)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHolderVar),
               QStringList({GetParam() == DbEngine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres"),
                            connectTarget(), TestDatabase::pgUser(), QStringLiteral("Zmluva"), QStringLiteral("3")})
                   .join(QLatin1Char('|')));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHolderFilter)});
    QByteArray out;
    while (!out.contains("LOCKED") && !out.contains("FAILED") && child.waitForReadyRead(kEventWaitMs))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("LOCKED")) << out.toStdString() << child.readAllStandardError().toStdString();

    EXPECT_TRUE(dm.isLockedRecord(3, QStringLiteral("Zmluva")));
    EXPECT_FALSE(dm.lockRecords(3, QStringLiteral("Zmluva")));
    EXPECT_TRUE(dm.lockRecords(2, QStringLiteral("Zmluva")));

    child.kill(); // SIGKILL: no clean-up runs in the child
    ASSERT_TRUE(child.waitForFinished(kEventWaitMs));
    // The server notices a killed client's closed socket a moment later.
    EXPECT_TRUE(waitUntil([&] { return !dm.isLockedRecord(3, QStringLiteral("Zmluva")); }));
    EXPECT_TRUE(dm.lockRecords(3, QStringLiteral("Zmluva")));
}

// The update after an installation wants the organisation to itself: while any other connection, of
// this process or another, has it open it is refused; once it has it, nobody can open the organisation,
// and sharing it again lets them in. Record and database locks go on beside the share.
TEST_P(DataModule, OrganisationOpenElsewhereIsNotHadAloneAndOneHadAloneCannotBeOpened)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHolderVar),
               QStringList({GetParam() == DbEngine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres"),
                            connectTarget(), TestDatabase::pgUser(), QStringLiteral("Zmluva"), QStringLiteral("4")})
                   .join(QLatin1Char('|')));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHolderFilter)});
    QByteArray out;
    while (!out.contains("LOCKED") && !out.contains("FAILED") && child.waitForReadyRead(kEventWaitMs))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("LOCKED")) << out.toStdString() << child.readAllStandardError().toStdString();

    other.setDisconnect();
    EXPECT_FALSE(dm.tryUseAlone()) << "another process has it open";
    child.kill();
    ASSERT_TRUE(child.waitForFinished(kEventWaitMs));
    // The server notices a killed client's closed socket a moment later; nothing signals it, so the
    // state is waited for, with the suite's bound a loaded machine cannot outrun.
    // Taking the organisation alone is not repeated once it succeeded (a second take would be counted).
    bool alone = false;
    ASSERT_TRUE(waitUntil([&] { return alone || (alone = dm.tryUseAlone()); }));
    // The connection that has the organisation alone takes record locks as before.
    EXPECT_TRUE(dm.lockRecords(2, QStringLiteral("Zmluva")));
    EXPECT_TRUE(dm.unlockAllRecords());

    TDMDefault late;
    EXPECT_FALSE(late.setConnectToDefDB2(connectTarget(), serverType(), TestDatabase::pgUser(), QString()));
    EXPECT_TRUE(late.lastConnectError().contains(QStringLiteral("má práve pre seba iný program"))) << late.lastConnectError().toStdString();

    dm.endUseAlone();
    ASSERT_TRUE(late.setConnectToDefDB2(connectTarget(), serverType(), TestDatabase::pgUser(), QString()))
        << late.lastConnectError().toStdString();
    EXPECT_FALSE(dm.tryUseAlone());
    EXPECT_FALSE(late.tryUseAlone());
    late.setDisconnect();
    // The server ends the closed session's backend a moment after the client has gone: waited for.
    bool aloneAfter = false;
    EXPECT_TRUE(waitUntil([&] { return aloneAfter || (aloneAfter = dm.tryUseAlone()); }));
}

// Another copy of the program opens the database and closes it again while this one works on it: it
// must find the database in use and leave its write-ahead log alone. Before, every further connection
// this program opened to the file (another clerk's data module, a worker's) read its header by a plain
// open and close, which dropped all of this program's file locks on it; the other copy then took the
// database for unused, checkpointed it and deleted the log under the open connections, and what this
// program wrote afterwards went into a deleted file that nobody else saw and that was lost on closing.
TEST_P(DataModule, AnotherProgramOpeningAndClosingTheDatabaseLeavesItInUse)
{
    if (GetParam() != DbEngine::SQLite)
        GTEST_SKIP() << "a database file only";
    const QString file = connectTarget();
    const auto contractsSeenByAnotherProgram = [&] {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kOpenCloseVar), file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHolderFilter)});
        EXPECT_TRUE(child.waitForFinished(kEventWaitMs));
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype at = out.indexOf("ROWS ");
        EXPECT_GE(at, 0) << out.toStdString() << child.readAllStandardError().toStdString();
        return at < 0 ? -1 : out.mid(at + 5).trimmed().toLongLong();
    };
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (900, '900/2026')"))) << q.lastError().text().toStdString();
    const qint64 before = contractsSeenByAnotherProgram();
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (901, '901/2026')"))) << q.lastError().text().toStdString();
    EXPECT_EQ(contractsSeenByAnotherProgram(), before + 1);
}

// A write the disk has no room for is refused in the clerk's words (message 56), whether it runs in a
// script's transaction or alone through a record lock: nothing is written, and neither the refusal nor
// the driver's text it keeps as its cause names a bound value. With room again the same writes land.
TEST_P(DataModule, WriteOnAFullDiskIsRefusedWithoutItsValues)
{
    if (GetParam() != DbEngine::SQLite)
        GTEST_SKIP() << "the server's disk is not this process's";
    const QString typed = QStringLiteral("Kováčová 785112/1234");
    const SqlStatement update(QStringLiteral("UPDATE Zmluva SET Cislo = ? WHERE ID = ?"), {typed, 2});
    ASSERT_TRUE(dm.lockRecords(3, QStringLiteral("HroboveMiesta")));
    // The write-ahead log emptied, so the next write starts at its beginning and runs past the limit.
    SqlStatement(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).exec(dm.getAdsConnection());
    QFile::remove(logPath());
    const std::function<void()> writes[] = {
        [&] { dm.adsConnExecute(update); },
        [&] { dm.insertIntoLockedRecordByField(QStringLiteral("Poznamka"), typed, 3, QStringLiteral("HroboveMiesta")); },
    };
    {
        const FileSizeLimit full(2048);
        for (const auto &write : writes) {
            try {
                write();
                ADD_FAILURE() << "written on a full disk";
            } catch (const CRefusal &r) {
                EXPECT_EQ(r.number(), 56);
                EXPECT_EQ(r.message(), CRefusal::diskFull().message());
                // The driver's text and the statement it stopped at (the script's COMMIT or the UPDATE).
                EXPECT_TRUE(r.cause().contains(QStringLiteral(" - COMMIT")) || r.cause().contains(QStringLiteral(" - UPDATE ")))
                    << r.cause().toStdString();
                EXPECT_FALSE(r.cause().contains(QStringLiteral("785112"))) << r.cause().toStdString();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "not refused as a full disk: " << e.what();
            }
        }
    }
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 2")), QStringLiteral("Z2"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Poznamka FROM HroboveMiesta WHERE ID = 3")), QStringLiteral("p3"));
    for (const auto &write : writes)
        write();
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 2")), typed);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Poznamka FROM HroboveMiesta WHERE ID = 3")), typed);
}

// A statement the database refuses names itself in its failure, never the values bound to it: the server
// quotes a value it cannot take and lists the failing row, key or parameter, and the failure's text
// reaches the error window and the error log.
TEST_P(DataModule, FailedStatementNamesNoBoundValue)
{
    const QString typed = QStringLiteral("Kováčová 785112");
    struct Case {
        const char *what;
        SqlStatement statement;
        bool read;
        bool failsOnSqlite; // SQLite stores any value in any column
    };
    const Case cases[] = {
        {"a text for a date", SqlStatement(QStringLiteral("UPDATE Zmluva SET ZmlOd = ? WHERE ID = ?"), {typed, 2}), false, false},
        {"a text for a number", SqlStatement(QStringLiteral("UPDATE Zmluva SET NajomnikID = ? WHERE ID = ?"), {typed, 2}), false, false},
        {"a row without its key", SqlStatement(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (NULL, ?)"), {typed}), false, false},
        {"a key that exists", SqlStatement(QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (?, ?)"), {785112, typed}), false, true},
        {"a text searched for as a date", SqlStatement(QStringLiteral("SELECT ID FROM Zmluva WHERE ZmlOd = ?"), {typed}), true, false},
    };
    SqlStatement(QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (785112, 'Z785112')")).exec(db);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (GetParam() == DbEngine::SQLite && !c.failsOnSqlite)
            continue;
        QString message;
        QString cause;
        try {
            if (c.read)
                dm.getDataSet(c.statement);
            else
                dm.adsConnExecute(c.statement);
            ADD_FAILURE() << "not refused";
        } catch (const std::exception &e) {
            message = CKolvaryException::messageOf(e);
            cause = CKolvaryException::causeOf(e);
        }
        // The statement is named; what was bound to it is not, in either text.
        EXPECT_TRUE(message.contains(c.statement.sql.left(12))) << message.toStdString();
        for (const QString &text : {message, cause}) {
            EXPECT_FALSE(text.contains(QStringLiteral("785112"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Kováčová"))) << text.toStdString();
        }
    }
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Cislo FROM Zmluva WHERE ID = 2")), QStringLiteral("Z2"));
}

KOLVARY_BOTH_ENGINES(DataModule);

// Refused organisation files: each gives its message, writes nothing and leaves the module disconnected.
TEST(DataModuleLocalFile, BadFilesAreRefusedWithTheirMessage)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("12345678.add"));
    const QString folder = dir.filePath(QStringLiteral("folder.add"));
    QDir().mkpath(folder);
    const QString garbage = dir.filePath(QStringLiteral("garbage.add"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    const QString empty = dir.filePath(QStringLiteral("empty.add"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkempty"));
        db.setDatabaseName(empty);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE Zmluva (ID integer PRIMARY KEY)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mkempty"));

    // Message 4 of the message file, or the module's own words when the file is missing.
    QString text4 = CErrorText::instance().getErrorMsg(4);
    if (text4.isEmpty())
        text4 = QStringLiteral("Databáza organizácie sa nenašla.");
    struct Case {
        QString file;
        QString expected; // the start of the exception text, then a part it must contain
        QString contains;
    };
    const Case cases[] = {
        {missing, text4, QString()},
        {folder, text4, QString()},
        {garbage, QStringLiteral("TDMDefault.setConnectToDefDB Exception - "), garbage},
        {empty, QStringLiteral("TDMDefault.setConnectToDefDB Exception - "), QStringLiteral("tbVerzia")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QFile f(c.file);
        const QByteArray before = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        TDMDefault dm;
        try {
            dm.setConnectToDefDB(c.file, TDMDefault::ServerType::Local, QString(), QString());
            ADD_FAILURE() << "no exception";
        } catch (const CKolvaryException &e) {
            EXPECT_TRUE(e.message().startsWith(c.expected)) << e.what();
            EXPECT_TRUE(e.message().contains(c.contains)) << e.what();
        }
        EXPECT_FALSE(dm.isConnected());
        EXPECT_FALSE(dm.setConnectToDefDB2(c.file, TDMDefault::ServerType::Local, QString(), QString()));
        EXPECT_FALSE(dm.lastConnectError().isEmpty());
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(f.readAll(), before);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(DataModuleLocalFile, DamagedDatabaseStopsTheReindex)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("damaged.add"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkdamaged"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_size = 4096")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE tbVerzia (version varchar(20))")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO tbVerzia VALUES ('1.2.0.1')")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Zosnuly (ID integer PRIMARY KEY, Meno varchar(50))")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE INDEX ix_meno ON Zosnuly (Meno)")));
        db.transaction();
        for (int i = 1; i <= 3000; ++i)
            q.exec(QStringLiteral("INSERT INTO Zosnuly VALUES (%1, 'Meno %1 abcdefghijklmnopqrstuvwxyz')").arg(i));
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mkdamaged"));
    {
        // Scribble over a page in the middle of the table's data.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 40 * 4096);
        f.seek(20 * 4096 + 8);
        f.write(QByteArray(4000, '\xA5'));
    }
    TDMDefault dm;
    ASSERT_TRUE(dm.setConnectToDefDB2(file, TDMDefault::ServerType::Local, QString(), QString())) << dm.lastConnectError().toStdString();
    try {
        dm.setReindex();
        FAIL() << "no exception";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(" >>TDMDefault.setReindex"))) << e.what();
    }
}

// Remote connections that fail name the server, database and role, never the password.
TEST(DataModuleRemotePostgres, FailuresNameServerDatabaseAndRoleButNotThePassword)
{
    if (!TestDatabase::postgresConfigured())
        GTEST_SKIP() << "no PostgreSQL test server";
    TestDatabase empty(DbEngine::PostgreSQL); // a database without the program's tables
    ASSERT_TRUE(empty.available()) << empty.skipReason().toStdString();
    const QString host = TestDatabase::pgHost();
    const QString port = QString::number(TestDatabase::pgPort());
    const QString password = QStringLiteral("Tajne-Heslo-731");
    struct Case {
        QString target;
        QString role;
        QStringList mentions;
    };
    const Case cases[] = {
        {host + QStringLiteral(":1/kolvary"), QStringLiteral("postgres"), {host, QStringLiteral("kolvary"), QStringLiteral("postgres")}},
        {host + QLatin1Char(':') + port + QStringLiteral("/no_such_db"), QStringLiteral("postgres"), {host, QStringLiteral("no_such_db"), QStringLiteral("postgres")}},
        {host + QLatin1Char(':') + port + QLatin1Char('/') + empty.databaseName(), QStringLiteral("no_such_role"), {host, empty.databaseName(), QStringLiteral("no_such_role")}},
        {host + QLatin1Char(':') + port + QLatin1Char('/') + empty.databaseName(), QStringLiteral("postgres"), {host, empty.databaseName(), QStringLiteral("tbVerzia")}},
        {QStringLiteral("no-slash-here"), QStringLiteral("postgres"), {QStringLiteral("no-slash-here")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " " + c.role.toStdString());
        TDMDefault dm;
        EXPECT_FALSE(dm.setConnectToDefDB2(c.target, TDMDefault::ServerType::Remote, c.role, password));
        const QString msg = dm.lastConnectError();
        for (const QString &m : c.mentions)
            EXPECT_TRUE(msg.contains(m)) << msg.toStdString();
        EXPECT_FALSE(msg.contains(password)) << msg.toStdString();
        EXPECT_FALSE(dm.isConnected());
    }
}

TEST(DataModuleRemotePostgres, PasswordIsNotKeptAfterConnecting)
{
    if (!TestDatabase::postgresConfigured())
        GTEST_SKIP() << "no PostgreSQL test server";
    TestDatabase t(DbEngine::PostgreSQL);
    ASSERT_TRUE(t.available());
    {
        QSqlDatabase db = t.open();
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE tbVerzia (version varchar(20))"));
    }
    TDMDefault dm;
    ASSERT_TRUE(dm.setConnectToDefDB2(connectTarget(t), TDMDefault::ServerType::Remote, TestDatabase::pgUser(),
                                      QStringLiteral("Tajne-Heslo-731")))
        << dm.lastConnectError().toStdString();
    EXPECT_TRUE(dm.getAdsConnection().password().isEmpty());
    EXPECT_EQ(dm.getDatabaseVersion(), QString());
}

// A role that owns none of the tables connects and passes the index rebuild; the owner's indexes stay
// the owner's business.
TEST(DataModuleRemotePostgres, RoleThatOwnsNoTableStillPassesTheReindex)
{
    if (!TestDatabase::postgresConfigured())
        GTEST_SKIP() << "no PostgreSQL test server";
    auto t = std::make_unique<TestDatabase>(DbEngine::PostgreSQL);
    ASSERT_TRUE(t->available());
    const QString role = t->databaseName() + QStringLiteral("_clerk");
    {
        QSqlDatabase db = t->open();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE tbVerzia (version varchar(20))")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Zmluva (ID integer PRIMARY KEY, Cislo varchar(50))")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Zmluva VALUES (1, 'Z1')")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("GRANT SELECT, UPDATE ON tbVerzia, Zmluva TO %1").arg(role)));
    }
    {
        TDMDefault clerk;
        ASSERT_TRUE(clerk.setConnectToDefDB2(connectTarget(*t), TDMDefault::ServerType::Remote, role, QString()))
            << clerk.lastConnectError().toStdString();
        EXPECT_NO_THROW(clerk.setReindex());
        EXPECT_TRUE(clerk.lockRecords(1, QStringLiteral("Zmluva")));
        EXPECT_TRUE(clerk.isLockedRecord(1, QStringLiteral("Zmluva")));
    }
    t.reset(); // drops the database and with it the grants
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("droprole"));
        admin.setHostName(TestDatabase::pgHost());
        admin.setPort(TestDatabase::pgPort());
        admin.setUserName(TestDatabase::pgUser());
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open())
            QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("droprole"));
}

TEST(DataModuleRemoteAddress, HostPortAndDatabaseAreReadOrTheTextIsRefused)
{
    struct Case {
        const char *text;
        const char *host; // nullptr: refused
        int port;
        const char *database;
    };
    const Case cases[] = {
        {"server/kolvary", "server", 5432, "kolvary"},
        {" server.obec.sk:5433/kolvary ", "server.obec.sk", 5433, "kolvary"},
        {"192.168.1.10:6543/obec_db", "192.168.1.10", 6543, "obec_db"},
        {"[::1]:5432/kolvary", "::1", 5432, "kolvary"},
        {"[fd00::10]/kolvary", "fd00::10", 5432, "kolvary"},
        {"server", nullptr, 0, nullptr},
        {"server:/kolvary", nullptr, 0, nullptr},
        {"/kolvary", nullptr, 0, nullptr},
        {"server:0/kolvary", nullptr, 0, nullptr},
        {"server:70000/kolvary", nullptr, 0, nullptr},
        {"::1:5432/kolvary", nullptr, 0, nullptr},
        {"server/kol/vary", nullptr, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.host) {
            EXPECT_THROW(TDMDefault::parseRemoteAddress(QString::fromLatin1(c.text)), CKolvaryException);
            continue;
        }
        const TDMDefault::RemoteAddress a = TDMDefault::parseRemoteAddress(QString::fromLatin1(c.text));
        EXPECT_EQ(a.host, QString::fromLatin1(c.host));
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.database, QString::fromLatin1(c.database));
    }
}
