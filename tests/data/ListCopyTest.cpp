#include "CConnectionOwner.h"
#include "CDbTriggers.h"
#include "CListCopy.h"
#include "CListSynchronizer.h"
#include "CSessionCut.h"
#include "EventWait.h"
#include "ListContents.h"
#include "LocalPort.h"
#include "OrganisationDbTest.h"
#include "QtPrinters.h"
#include "SqliteStatements.h"
#include "StderrCapture.h"
#include "StepDeadline.h"
#include "TcpProxy.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <thread>
#include <tuple>

namespace {

// Two clerks on one organisation database: A holds the five lists, B writes.
class ListCopies : public OrganisationDbTest {
public:
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        runScript({
            SqlStatement("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Jana Nováková'), (2, 'Peter Horváth')"),
            SqlStatement("INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, Predpis, ZmluvaID) VALUES "
                         "(1, '2020-01-01', '2029-12-31', '2020-01-01', 10, 100, 1), "
                         "(2, '2020-02-01', '2030-01-31', '2020-02-01', 12, 120, 2)"),
            SqlStatement("INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES "
                         "(1, '1/2020', 1, 1, '2020-01-01'), (2, '2/2020', 2, 2, '2020-02-01')"),
            SqlStatement("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES "
                         "(1, 1, 'A', '1', 1, 1), (2, 1, 'A', '1', 2, 1), (3, 1, 'B', '2', 3, NULL), (4, 2, 'c', '10', 4, 2)"),
            SqlStatement("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES "
                         "(1, 'Ján', 'Čierny', 1), (2, 'Eva', 'Cibuľa', 3), (3, 'Juraj', 'Chudý', 4)"),
            SqlStatement("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (1, 1, 10), (2, 2, 20)"),
        });
        other = testDb->open(QStringLiteral("clerkB"));
        for (const QString &sql : CSqlDialect::of(other).connectionSetup())
            SqlStatement(sql).exec(other);
        // The lists are built in a later second than the town, as at a real start.
        waitForNextSecond();
        for (int i = 0; i < kListCount; ++i) {
            lists[i] = std::make_unique<CListCopy>(db, ListKind(i));
            lists[i]->build();
        }
    }

    void TearDown() override
    {
        for (auto &l : lists)
            l.reset();
        other = QSqlDatabase();
        third = QSqlDatabase();
        OrganisationDbTest::TearDown();
    }

    CListCopy &list(ListKind k) { return *lists[int(k)]; }
    // Polls until a poll finds nothing (the build's own second has passed).
    void settle(ListKind k)
    {
        for (int i = 0; i < 4 && list(k).poll() != CListCopy::Poll::Unchanged; ++i)
            waitForNextSecond();
    }
    // Clerk B writes (each statement commits at once).
    void write(const QString &sql) { SqlStatement(sql).exec(other); }
    QDateTime dbClock() { return CListCopy::readStamps(db, {}).clock; }
    void waitForNextSecond()
    {
        const QDateTime start = dbClock();
        ASSERT_TRUE(waitUntil([&] { return dbClock() != start; })) << "the database's clock stood at " << start.toString().toStdString();
    }
    // The rows of a list (its fields by name), in the list's order.
    QList<QVariantMap> rowsOf(ListKind k)
    {
        CListCopy &l = list(k);
        const QStringList names = l.fieldNames();
        QList<QVariantMap> out;
        for (const QVariantList &r : l.rows(0, l.rowCount())) {
            QVariantMap m;
            for (int i = 0; i < names.size(); ++i)
                m.insert(names.at(i), r.at(i));
            out << m;
        }
        return out;
    }
    QVariantMap rowWithId(ListKind k, qint64 id)
    {
        for (const QVariantMap &r : rowsOf(k)) {
            if (r.value("ID").toLongLong() == id)
                return r;
        }
        return {};
    }
    QStringList column(ListKind k, const char *field)
    {
        QStringList out;
        for (const QVariantMap &r : rowsOf(k))
            out << r.value(QLatin1String(field)).toString();
        return out;
    }

    static QStringList contents(CListCopy &l) { return listContents(l); }
    // Rows as text, a row a line.
    static QStringList asText(const QList<QVariantList> &rows)
    {
        QStringList out;
        for (const QVariantList &r : rows) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << cells.join(u'|');
        }
        return out;
    }
    // Every row of a list as text, in the list's order.
    static QStringList inOrder(CListCopy &l) { return asText(l.rows(0, l.rowCount())); }
    // A synchroniser of the contract list alone that only a told tick moves, counting in announced
    // the changes it announces.
    static void tellContractsOnly(CListSynchronizer &sync, CListCopy &zm, int &announced)
    {
        sync.setList(ListKind::Zmluva, &zm);
        sync.setInterval(3600 * 1000);
        sync.setToldMode(true);
        sync.setTimerActive(ListKind::Zmluva, true);
        QObject::connect(&sync, &CListSynchronizer::listChanged, [&announced](ListKind k) { announced += k == ListKind::Zmluva ? 1 : 0; });
    }
    // The contract list's rows as "ID number".
    static QStringList contractNumbers(CListCopy &zm)
    {
        const int cislo = zm.columnOf(QStringLiteral("Cislo")), id = zm.columnOf(QStringLiteral("ID"));
        QStringList numbers;
        for (const QVariantList &r : zm.rows(0, zm.rowCount()))
            numbers << r.at(id).toString() + u' ' + r.at(cislo).toString();
        return numbers;
    }
    QSqlDatabase freshConnection()
    {
        if (!third.isValid()) {
            third = testDb->open(QStringLiteral("fresh"));
            for (const QString &sql : CSqlDialect::of(third).connectionSetup())
                SqlStatement(sql).exec(third);
            CDbFunctions::registerOn(third);
        }
        return third;
    }
    // What a list built now, on a connection of its own, holds.
    QStringList freshBuild(ListKind k) { return freshListContents(freshConnection(), k); }
    // Clerk B's statements in one transaction of its own, committed before the call returns.
    void writeTogether(const QStringList &statements)
    {
        ASSERT_TRUE(other.transaction());
        for (const QString &sql : statements)
            SqlStatement(sql).exec(other);
        ASSERT_TRUE(other.commit());
    }

    // The connection's working table of that name (a list of one, or empty), or its indexes.
    QStringList tempCatalog(bool indexes, const QString &table)
    {
        QString sql;
        QVariantList values{table.toLower()};
        if (CSqlDialect::of(db).isPostgres()) {
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE schemaname = (SELECT nspname FROM pg_namespace WHERE oid = "
                                 "pg_my_temp_schema()) AND tablename = ?")
                      .arg(indexes ? "indexname" : "tablename", indexes ? "pg_indexes" : "pg_tables");
        } else {
            sql = QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = ? AND tbl_name = ? COLLATE NOCASE");
            values.prepend(indexes ? "index" : "table");
        }
        QSqlQuery q = SqlStatement(sql, values).exec(db);
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    bool hasWorkingTable(const QString &name) { return !tempCatalog(false, name).isEmpty(); }
    // Deceased over two pieces and a half of a rebuild (IDs from 101, on the listed places 1 and 3, five
    // surnames with accents and "ch"); how many.
    // The instructions SQLite's engine runs for what the call does on db: a measure of the rows it
    // visits that no machine's speed changes.
    qint64 engineSteps(const std::function<void()> &call)
    {
        sqlite3 *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
        qint64 steps = 0;
        sqlite3_progress_handler(
            handle, 1,
            [](void *counted) {
                ++*static_cast<qint64 *>(counted);
                return 0;
            },
            &steps);
        call();
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        return steps;
    }

    int addManyDeceased()
    {
        const int many = CListCopy::kPieceRows * 2 + CListCopy::kPieceRows / 2;
        SqlStatement(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) SELECT 100 + i, 'M' || CAST(i % 13 AS VARCHAR(8)), "
                                    "CASE i % 5 WHEN 0 THEN 'Čierny' WHEN 1 THEN 'cibuľa' WHEN 2 THEN 'Chudý' WHEN 3 THEN 'Hudák' ELSE 'Ábel' END, "
                                    "CASE WHEN i % 2 = 0 THEN 1 ELSE 3 END FROM n")
                         .arg(many))
            .exec(db);
        return many;
    }

    // Connects clerk to this server database through the proxy.
    void connectThrough(const TcpProxy &proxy, TDMDefault &clerk)
    {
        ASSERT_GT(proxy.port(), 0);
        ASSERT_TRUE(clerk.setConnectToDefDB2(QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(proxy.port()).arg(testDb->databaseName()),
                                             TDMDefault::ServerType::Remote, TestDatabase::pgUser(), QString()))
            << clerk.lastConnectError().toStdString();
    }

    // The copy's own indexes (not PostgreSQL's index of the row key).
    QStringList indexesOf(const QString &table) { return tempCatalog(true, table).filter(QRegularExpression("^ix_")); }

    QSqlDatabase other, third; // third: fresh builds to compare with
    std::unique_ptr<CListCopy> lists[kListCount];
};

} // namespace

TEST_P(ListCopies, BuildShowsTheListedRows)
{
    // Contracts: one row per grave place; places and deceased of free places or open contracts.
    EXPECT_EQ(list(ListKind::Zmluva).rowCount(), 3);
    EXPECT_EQ(list(ListKind::HrobMiesta).rowCount(), 4);
    EXPECT_EQ(rowWithId(ListKind::HrobMiesta, 1).value("Cislo").toString(), "1/2020");
    EXPECT_TRUE(rowWithId(ListKind::HrobMiesta, 3).value("Cislo").toString().isEmpty());
    EXPECT_EQ(list(ListKind::Zosnuly).rowCount(), 3);
    EXPECT_EQ(rowWithId(ListKind::PlatobneUdaje, 2).value("Cislo").toString(), "2/2020");
    EXPECT_EQ(column(ListKind::Najomnik, "MenoPriezvisko"), QStringList({"Horváth Peter", "Nováková Jana"}));
}

// A change, an insert and a delete by clerk B appear in clerk A's list after one tick.
TEST_P(ListCopies, OtherClerksChangesAppearAfterOneTick)
{
    struct Case {
        const char *name;
        ListKind list;
        const char *sql;
        CListCopy::Poll expected;
        std::function<void(ListCopies &)> check;
    } cases[] = {
        {"deceased renamed", ListKind::Zosnuly, "UPDATE Zosnuly SET Priezvisko = 'Biely' WHERE ID = 1",
         CListCopy::Poll::Merged,
         [](ListCopies &t) { EXPECT_EQ(t.rowWithId(ListKind::Zosnuly, 1).value("Priezvisko").toString(), "Biely"); }},
        {"deceased added", ListKind::Zosnuly,
         "INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (9, 'Oto', 'Nový', 3)",
         CListCopy::Poll::Merged,
         [](ListCopies &t) {
             EXPECT_EQ(t.rowWithId(ListKind::Zosnuly, 9).value("HrobSekcia").toString(), "B");
             EXPECT_EQ(t.list(ListKind::Zosnuly).rowCount(), 4);
         }},
        {"deceased deleted", ListKind::Zosnuly, "DELETE FROM Zosnuly WHERE ID = 2", CListCopy::Poll::Merged,
         [](ListCopies &t) {
             EXPECT_TRUE(t.rowWithId(ListKind::Zosnuly, 2).isEmpty());
             EXPECT_EQ(t.list(ListKind::Zosnuly).rowCount(), 3);
         }},
        {"payment changed", ListKind::PlatobneUdaje, "UPDATE PlatobneUdaje SET PlatbaEur = 55 WHERE ID = 1",
         CListCopy::Poll::Merged,
         [](ListCopies &t) { EXPECT_EQ(t.rowWithId(ListKind::PlatobneUdaje, 1).value("PlatbaEur").toDouble(), 55.0); }},
        {"period changed reaches its payments", ListKind::PlatobneUdaje, "UPDATE Lehota SET Predpis = 99 WHERE ID = 2",
         CListCopy::Poll::Merged,
         [](ListCopies &t) { EXPECT_EQ(t.rowWithId(ListKind::PlatobneUdaje, 2).value("Predpis").toDouble(), 99.0); }},
        {"tenant added", ListKind::Najomnik, "INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (7, 'Ivan Adamec')",
         CListCopy::Poll::Merged,
         [](ListCopies &t) {
             EXPECT_EQ(t.column(ListKind::Najomnik, "MenoPriezvisko").value(0), "Adamec Ivan");
         }},
        {"tenant deleted", ListKind::Najomnik, "DELETE FROM Najomnik WHERE ID = 2", CListCopy::Poll::Merged,
         [](ListCopies &t) {
             EXPECT_EQ(t.column(ListKind::Najomnik, "MenoPriezvisko"), QStringList({"Adamec Ivan", "Nováková Jana"}));
         }},
        {"place freed", ListKind::HrobMiesta, "UPDATE HroboveMiesta SET ZmluvaID = NULL WHERE ID = 2",
         CListCopy::Poll::Merged,
         [](ListCopies &t) { EXPECT_TRUE(t.rowWithId(ListKind::HrobMiesta, 2).value("Cislo").toString().isEmpty()); }},
    };
    // One town: each case touches rows of its own.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(QLatin1String(c.sql));
        EXPECT_EQ(list(c.list).poll(), c.expected);
        c.check(*this);
        // The list settles (a later table's stamp may still bring a step) and nothing is lost.
        CListCopy::Poll last = CListCopy::Poll::Merged;
        for (int i = 0; i < 4 && last != CListCopy::Poll::Unchanged; ++i) {
            waitForNextSecond();
            last = list(c.list).poll();
        }
        EXPECT_EQ(last, CListCopy::Poll::Unchanged);
        c.check(*this);
    }
}

// The mended rule: a change in the same second as the poll that saw the previous one is fetched.
TEST_P(ListCopies, TwoChangesInOneSecondBothAppear)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        write("UPDATE Zosnuly SET Meno = NULL WHERE ID IN (1, 2)");
        list(ListKind::Zosnuly).poll();
        waitForNextSecond();
        write("UPDATE Zosnuly SET Meno = 'Prvá' WHERE ID = 1");
        ASSERT_EQ(list(ListKind::Zosnuly).poll(), CListCopy::Poll::Merged);
        write("UPDATE Zosnuly SET Meno = 'Druhá' WHERE ID = 2");
        const QDateTime secondStamp = CListCopy::readStamps(db, {"Zosnuly"}).change.value("Zosnuly");
        list(ListKind::Zosnuly).poll();
        // Where writers do not wait for each other the list keeps its last change a second behind the
        // clock, so the second change is fetched whichever second it fell into.
        const bool behindClock = !CDbTriggers::oldestOpenWriteSql(CSqlDialect::of(db)).isEmpty();
        if (behindClock)
            EXPECT_LT(list(ListKind::Zosnuly).lastChange(), secondStamp);
        else if (secondStamp != list(ListKind::Zosnuly).lastChange())
            continue; // the clock moved on between the two changes: try again
        EXPECT_EQ(rowWithId(ListKind::Zosnuly, 1).value("Meno").toString(), "Prvá");
        EXPECT_EQ(rowWithId(ListKind::Zosnuly, 2).value("Meno").toString(), "Druhá");
        // Once the second has passed, an equal stamp fetches nothing.
        waitForNextSecond();
        list(ListKind::Zosnuly).poll();
        waitForNextSecond();
        EXPECT_EQ(list(ListKind::Zosnuly).poll(), CListCopy::Poll::Unchanged);
        return;
    }
    FAIL() << "the two changes never fell into one second";
}

// A deletion and a change seen by one poll both reach the list, without building it again.
TEST_P(ListCopies, DeletionAndChangeInOnePollBothApply)
{
    write("UPDATE Zosnuly SET Meno = 'Zmenený' WHERE ID = 1");
    write("DELETE FROM Zosnuly WHERE ID = 3");
    EXPECT_EQ(list(ListKind::Zosnuly).poll(), CListCopy::Poll::Merged);
    EXPECT_EQ(rowWithId(ListKind::Zosnuly, 1).value("Meno").toString(), "Zmenený");
    EXPECT_TRUE(rowWithId(ListKind::Zosnuly, 3).isEmpty());
}

// The grave-place list polls tbDataZmluva after its own table: a contract's new number comes through.
TEST_P(ListCopies, LaterTablesChangeStampIsMerged)
{
    const QDateTime placesStamp = CListCopy::readStamps(db, {"HroboveMiesta"}).change.value("HroboveMiesta");
    write("UPDATE Zmluva SET Cislo = '1/2020-A' WHERE ID = 1");
    EXPECT_EQ(CListCopy::readStamps(db, {"HroboveMiesta"}).change.value("HroboveMiesta"), placesStamp);
    EXPECT_EQ(list(ListKind::HrobMiesta).poll(), CListCopy::Poll::Merged);
    EXPECT_EQ(rowWithId(ListKind::HrobMiesta, 1).value("Cislo").toString(), "1/2020-A");
    EXPECT_EQ(rowWithId(ListKind::HrobMiesta, 2).value("Cislo").toString(), "1/2020-A");
}

// Each contract row stands for one grave place: a change renews all of them, none is duplicated.
TEST_P(ListCopies, ContractChangeRenewsEveryRowOfTheContract)
{
    write("UPDATE Najomnik SET MenoPriezvisko = 'Nováková-Kráľová Jana' WHERE ID = 1");
    EXPECT_EQ(list(ListKind::Zmluva).poll(), CListCopy::Poll::Merged);
    QMap<qint64, QStringList> byContract;
    for (const QVariantMap &r : rowsOf(ListKind::Zmluva))
        byContract[r.value("ID").toLongLong()] << r.value("MenoPriezvisko").toString() + "@" + r.value("HrobCislo").toString();
    EXPECT_EQ(byContract.value(1), QStringList({"Nováková-Kráľová Jana@1", "Nováková-Kráľová Jana@2"}));
    EXPECT_EQ(byContract.value(2), QStringList({"Peter Horváth@4"}));
}

// The places of a contract that ends leave the lists at the next poll with their deceased, as a build
// leaves them out, and its payments show the end; opened again, they all come back.
TEST_P(ListCopies, EndedContractsPlacesLeaveAtOnce)
{
    for (const char *zmlDo : {"'2024-01-01'", "NULL"}) {
        SCOPED_TRACE(zmlDo);
        write(QStringLiteral("UPDATE Zmluva SET ZmlDo = %1 WHERE ID = 2").arg(QLatin1String(zmlDo)));
        for (int i = 0; i < kListCount; ++i) {
            const ListKind k = ListKind(i);
            SCOPED_TRACE(ListDefinition::pageName(k).toStdString());
            list(k).poll();
            EXPECT_EQ(contents(list(k)), freshBuild(k));
        }
        EXPECT_EQ(rowWithId(ListKind::HrobMiesta, 4).isEmpty(), QLatin1String(zmlDo) != QLatin1String("NULL"));
        EXPECT_EQ(rowWithId(ListKind::Zosnuly, 3).isEmpty(), QLatin1String(zmlDo) != QLatin1String("NULL"));
    }
}

TEST_P(ListCopies, ManualModeTicksDoNothingRefreshFetches)
{
    CListSynchronizer sync;
    sync.setList(ListKind::Zosnuly, &list(ListKind::Zosnuly));
    sync.setManualMode(true);
    int changed = 0;
    QObject::connect(&sync, &CListSynchronizer::listChanged, [&](ListKind) { ++changed; });
    write("UPDATE Zosnuly SET Meno = 'Ručne' WHERE ID = 1");
    sync.tick(ListKind::Zosnuly);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(rowWithId(ListKind::Zosnuly, 1).value("Meno").toString(), "Ján");
    EXPECT_TRUE(sync.refreshManually(ListKind::Zosnuly, dbClock()));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rowWithId(ListKind::Zosnuly, 1).value("Meno").toString(), "Ručne");
    sync.setManualMode(false);
    EXPECT_FALSE(sync.refreshManually(ListKind::Zosnuly, dbClock()));
}

TEST_P(ListCopies, MissingStampRowIsReportedOnce)
{
    CListSynchronizer sync;
    sync.setList(ListKind::Zosnuly, &list(ListKind::Zosnuly));
    QStringList errors;
    sync.setErrorHandler([&](ListKind, const QString &text, const QString &) { errors << text; });
    settle(ListKind::Zosnuly);
    write("DELETE FROM SynchTables WHERE tbName = 'HroboveMiesta'");
    for (int i = 0; i < 3; ++i)
        sync.tick(ListKind::Zosnuly);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("HroboveMiesta"));
    EXPECT_TRUE(errors.first().endsWith(" - TFKolvary.setZosnulyEVDatasToAdsTableZosnuly2>> "));
    // The row back: polling works again; a later failure is reported again.
    write("INSERT INTO SynchTables (tbName, lstModNum) VALUES ('HroboveMiesta', NULL)");
    EXPECT_TRUE(sync.pollNow(ListKind::Zosnuly));
    write("DELETE FROM SynchTables WHERE tbName = 'HroboveMiesta'");
    sync.tick(ListKind::Zosnuly);
    EXPECT_EQ(errors.size(), 2);
}

// A copy that cannot be filled shows the fixed text of its fill step with the list's trail; the
// driver's message it replaced travels with it as the cause, for the error log.
TEST_P(ListCopies, AFailedFillReportsItsOwnTextAndKeepsTheDriversCause)
{
    CListSynchronizer sync;
    sync.setList(ListKind::PlatobneUdaje, &list(ListKind::PlatobneUdaje));
    QStringList errors, causes;
    sync.setErrorHandler([&](ListKind, const QString &text, const QString &cause) {
        errors << text;
        causes << cause;
    });
    settle(ListKind::PlatobneUdaje);
    write("DELETE FROM PlatobneUdaje WHERE ID = 2"); // a delete builds the copy again
    write("ALTER TABLE PlatobneUdaje RENAME TO PlatobneUdajeStare");
    StderrCapture captured;
    sync.tick(ListKind::PlatobneUdaje);
    // Nothing of the failed transaction is left for the driver to complain of.
    EXPECT_FALSE(captured.text().contains("Unable to free statement"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("CControlFields.setAdsTablePlatobneUdajeEV ")) << errors.first().toStdString();
    // SQLite says "no such table: PlatobneUdaje", PostgreSQL 'relation "platobneudaje" does not exist'.
    for (const char *driver : {"no such table", "does not exist"})
        EXPECT_FALSE(errors.first().contains(driver)) << errors.first().toStdString();
    EXPECT_TRUE(causes.first().contains("platobneudaje", Qt::CaseInsensitive)) << causes.first().toStdString();
    EXPECT_TRUE(causes.first().contains("no such table") || causes.first().contains("does not exist"))
        << causes.first().toStdString();
    write("ALTER TABLE PlatobneUdajeStare RENAME TO PlatobneUdaje");
}

TEST_P(ListCopies, EditorProtocolPausesAndRestores)
{
    CListSynchronizer sync;
    for (int i = 0; i < kListCount; ++i)
        sync.setList(ListKind(i), lists[i].get());
    sync.setTimerActive(ListKind::HrobMiesta, true);
    sync.setTimerActive(ListKind::Zosnuly, false);
    int changed = 0;
    QObject::connect(&sync, &CListSynchronizer::listChanged, [&](ListKind) { ++changed; });
    write("UPDATE HroboveMiesta SET HrobRad = '7' WHERE ID = 3");
    {
        auto edit = sync.beginEdit(ListKind::HrobMiesta, {ListKind::Zosnuly});
        ASSERT_TRUE(edit);
        EXPECT_EQ(changed, 1); // polled before the editor opens
        EXPECT_TRUE(sync.isBusy(ListKind::HrobMiesta));
        EXPECT_FALSE(sync.isTimerActive(ListKind::HrobMiesta));
        EXPECT_FALSE(sync.beginEdit(ListKind::HrobMiesta)); // a second action on the busy list does nothing
        EXPECT_FALSE(sync.pauseAll(CListSynchronizer::Resume::StartAll));
        write("UPDATE HroboveMiesta SET HrobRad = '8' WHERE ID = 3"); // what the editor saves
    }
    EXPECT_FALSE(sync.isBusy(ListKind::HrobMiesta));
    EXPECT_EQ(rowWithId(ListKind::HrobMiesta, 3).value("HrobRad").toString(), "8");
    EXPECT_TRUE(sync.isTimerActive(ListKind::HrobMiesta));
    EXPECT_FALSE(sync.isTimerActive(ListKind::Zosnuly));

    {
        auto pause = sync.pauseAll(CListSynchronizer::Resume::AsFound);
        ASSERT_TRUE(pause);
        for (int i = 0; i < kListCount; ++i) {
            EXPECT_TRUE(sync.isBusy(ListKind(i)));
            EXPECT_FALSE(sync.isTimerActive(ListKind(i)));
        }
    }
    EXPECT_TRUE(sync.isTimerActive(ListKind::HrobMiesta));
    EXPECT_FALSE(sync.isTimerActive(ListKind::Zosnuly));
    sync.pauseAll(CListSynchronizer::Resume::StartAll).finish();
    for (int i = 0; i < kListCount; ++i)
        EXPECT_TRUE(sync.isTimerActive(ListKind(i)));
}

// Slovak order: ch after h, č after c, š after s, ž after z, accents of plain letters ignored.
TEST_P(ListCopies, SortsAndSearchesInSlovakOrder)
{
    runScript({SqlStatement("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES "
                            "(10, 'a', 'Horváth', 3), (11, 'b', 'Šimko', 3), (12, 'c', 'Sýkora', 3), "
                            "(13, 'd', 'Žiak', 3), (14, 'e', 'zeman', 3), (15, 'f', 'Ďurica', 3), (16, 'g', 'Dubová', 3), "
                            "(17, 'h', 'ábel', 3), (18, 'i', 'Adam', 3)")});
    CListCopy &zs = list(ListKind::Zosnuly);
    zs.build();
    ASSERT_TRUE(zs.sortBy(7));
    EXPECT_EQ(column(ListKind::Zosnuly, "Priezvisko"),
              QStringList({"ábel", "Adam", "Cibuľa", "Čierny", "Dubová", "Ďurica", "Horváth", "Chudý", "Sýkora", "Šimko",
                           "zeman", "Žiak"}));
    struct Case {
        const char *typed;
        const char *found; // nullptr: no row
    } cases[] = {{"ch", "Chudý"}, {"ŠI", "Šimko"}, {"cib", "Cibuľa"}, {"ď", "Dubová"}, {"du", "Dubová"}, {"dur", "Ďurica"},
                 {"Ž", "Žiak"}, {"x", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const int at = zs.locate(6, QString::fromUtf8(c.typed));
        if (!c.found) {
            EXPECT_EQ(at, -1);
            continue;
        }
        ASSERT_GE(at, 0);
        EXPECT_EQ(zs.rows(at, 1).value(0).value(zs.columnOf("Priezvisko")).toString(), QString::fromUtf8(c.found));
    }
    // The key of the program and the database's own key agree.
    for (const char *text : {"Čierny", "CHUDÝ", "Ľubomír Ôsmy", "Ärger řeka", "Kňaz Ťahan Ĺ"}) {
        SCOPED_TRACE(text);
        const QString sql = "SELECT " + CSqlDialect::of(db).slovakSortKey("t.x") + " FROM (SELECT CAST(? AS VARCHAR(100)) AS x) t";
        EXPECT_EQ(scalar(sql, {QString::fromUtf8(text)}).toString(), CDbFunctions::slovakSortKey(QString::fromUtf8(text)));
    }
}

TEST_P(ListCopies, LocatesByPositionIdAndTestedColumns)
{
    CListCopy &hm = list(ListKind::HrobMiesta);
    ASSERT_TRUE(hm.sortBy(-1));
    EXPECT_EQ(column(ListKind::HrobMiesta, "ID"), QStringList({"1", "2", "3", "4"}));
    auto idAt = [&](CListCopy &l, int pos) { return pos < 0 ? -1 : l.rows(pos, 1).value(0).value(0).toLongLong(); };
    EXPECT_EQ(idAt(hm, hm.locateByPlace("2", "C", "1", "4")), 4); // section and row as beginnings, any case
    EXPECT_EQ(idAt(hm, hm.locateByPlace("1", "", "", "2")), 2);
    EXPECT_EQ(hm.locateByPlace("1", "A", "1", "9"), -1);
    EXPECT_EQ(hm.locateByPlace("x", "A", "1", "1"), -1);
    EXPECT_EQ(idAt(hm, hm.positionOfId(3)), 3);
    EXPECT_EQ(hm.positionOfId(99), -1);

    CListCopy &pu = list(ListKind::PlatobneUdaje);
    ASSERT_TRUE(pu.sortBy(6));
    write("UPDATE PlatobneUdaje SET PlatbaSkk = 12.5 WHERE ID = 2");
    pu.poll();
    EXPECT_EQ(idAt(pu, pu.locate(6, "12.5")), 2);
    EXPECT_EQ(pu.locate(6, "12,5"), -1); // not a number in the program's format
    EXPECT_EQ(idAt(pu, pu.locate(3, "01.02.2020")), 2);
    EXPECT_EQ(pu.locate(3, "2020"), -1);
    EXPECT_FALSE(pu.sortBy(1)); // no such order: nothing changes
    EXPECT_EQ(pu.order().code, 6);

    CListCopy &zml = list(ListKind::Zmluva);
    EXPECT_EQ(zml.locate(5, "A"), -1); // contracts search sections only by digits
}

// A writer whose transaction stamped its rows in the second of a change the list has already polled,
// and that commits only after the list's first tick of the next second: its edit and its deletion still
// reach the list at the next tick.
TEST_P(ListCopies, WritesCommittedAfterTheNextSecondsTickReachTheList)
{
    struct Case {
        const char *name;
        const char *sql;
        std::function<void(ListCopies &)> check;
    } cases[] = {
        {"edit", "UPDATE Zosnuly SET Priezvisko = 'Neskorý' WHERE ID = 2",
         [](ListCopies &t) { EXPECT_EQ(t.rowWithId(ListKind::Zosnuly, 2).value("Priezvisko").toString(), "Neskorý"); }},
        {"deletion", "DELETE FROM Zosnuly WHERE ID = 3",
         [](ListCopies &t) { EXPECT_TRUE(t.rowWithId(ListKind::Zosnuly, 3).isEmpty()); }},
    };
    CListCopy &zs = list(ListKind::Zosnuly);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool sameSecond = false;
        for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
            settle(ListKind::Zosnuly);
            write(QStringLiteral("UPDATE Zosnuly SET Meno = 'Skorý %1' WHERE ID = 1").arg(attempt));
            ASSERT_EQ(zs.poll(), CListCopy::Poll::Merged);
            const QDateTime seen = CListCopy::readStamps(db, {"Zosnuly"}).change.value("Zosnuly");
            ASSERT_TRUE(other.transaction());
            write(QString::fromUtf8(c.sql));
            // The clock after the write still in the polled change's second: the write is stamped in it.
            sameSecond = CListCopy::readStamps(other, {}).clock == seen;
            if (!sameSecond) {
                other.rollback();
                continue;
            }
            waitForNextSecond();
            zs.poll(); // the list's first tick of the next second sees nothing yet
            ASSERT_TRUE(other.commit());
            EXPECT_NE(zs.poll(), CListCopy::Poll::Unchanged);
            c.check(*this);
            EXPECT_EQ(zs.poll(), CListCopy::Poll::Unchanged);
            c.check(*this);
            EXPECT_EQ(contents(zs), freshBuild(ListKind::Zosnuly));
        }
        ASSERT_TRUE(sameSecond) << "the write never fell into the second of the polled change";
    }
}

// Another clerk's deletions leave every list as a fresh build would, after one poll that builds
// nothing again; the next poll finds nothing.
TEST_P(ListCopies, DeletionsLeaveEveryListAsAFreshBuild)
{
    struct Case {
        const char *name;
        QStringList edit;
        bool nextSecond; // the deletion in a later second than the edit, else in its transaction
        QStringList deletion;
    } cases[] = {
        {"deceased, in the second of an edit", {"UPDATE Zosnuly SET Meno = 'Upravený' WHERE ID = 1"}, false,
         {"DELETE FROM Zosnuly WHERE ID = 2"}},
        {"a place of a contract with two, across a second", {"UPDATE HroboveMiesta SET HrobRad = '5' WHERE ID = 1"}, true,
         {"DELETE FROM HroboveMiesta WHERE ID = 2"}},
        {"a contract with all that hangs on it, in the second of an edit", {"UPDATE Zmluva SET Cislo = '2/2020-B' WHERE ID = 2"},
         false,
         {"DELETE FROM PlatobneUdaje WHERE LehotaID = 2", "DELETE FROM Lehota WHERE ZmluvaID = 2",
          "DELETE FROM Zosnuly WHERE HroboveMiestoID = 4", "DELETE FROM HroboveMiesta WHERE ZmluvaID = 2",
          "DELETE FROM Zmluva WHERE ID = 2"}},
        {"a tenant, across a second", {"UPDATE Najomnik SET MenoPriezvisko = 'Horváth Pavol' WHERE ID = 2"}, true,
         {"DELETE FROM Najomnik WHERE ID = 2"}},
        {"a contract alone, its place left behind", {"UPDATE Zosnuly SET Meno = 'Ešte' WHERE ID = 1"}, true,
         {"DELETE FROM Zmluva WHERE ID = 1"}},
    };
    for (int i = 0; i < kListCount; ++i)
        settle(ListKind(i));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nextSecond) {
            writeTogether(c.edit);
            waitForNextSecond();
            writeTogether(c.deletion);
        } else {
            writeTogether(c.edit + c.deletion);
        }
        for (int i = 0; i < kListCount; ++i) {
            const ListKind k = ListKind(i);
            SCOPED_TRACE(ListDefinition::pageName(k).toStdString());
            EXPECT_NE(list(k).poll(), CListCopy::Poll::Rebuilt);
            EXPECT_EQ(contents(list(k)), freshBuild(k));
            EXPECT_EQ(list(k).poll(), CListCopy::Poll::Unchanged);
        }
    }
    EXPECT_EQ(list(ListKind::Zmluva).rowCount(), 0);
    EXPECT_EQ(list(ListKind::Zosnuly).rowCount(), 0);
}

// A table rewritten as a whole, or a log that no longer reaches back to the list's last entry, leaves
// nothing to apply row by row: the list is built again, once, beside the shown copy, which keeps its
// rows until the new copy replaces it at an idle step.
TEST_P(ListCopies, UnreadableLogBuildsTheListOnce)
{
    CListCopy &zs = list(ListKind::Zosnuly);
    settle(ListKind::Zosnuly);
    auto rebuiltOnce = [&](int shownMeanwhile) {
        EXPECT_EQ(zs.poll(), CListCopy::Poll::Unchanged);
        EXPECT_TRUE(zs.isRebuilding());
        EXPECT_EQ(zs.rowCount(), shownMeanwhile);
        const quint64 revision = zs.revision();
        int steps = 0;
        while (zs.isRebuilding() && ++steps < 10)
            EXPECT_TRUE(zs.settle());
        EXPECT_FALSE(zs.isRebuilding());
        EXPECT_NE(zs.revision(), revision);
        EXPECT_EQ(contents(zs), freshBuild(ListKind::Zosnuly));
        EXPECT_EQ(zs.poll(), CListCopy::Poll::Unchanged);
        EXPECT_FALSE(zs.isRebuilding());
    };
    write("DELETE FROM Zosnuly WHERE ID = 3");
    CDbTriggers::logTableEmptied("Zosnuly", CSqlDialect::of(other)).exec(other);
    rebuiltOnce(3);
    EXPECT_EQ(zs.rowCount(), 2);

    write("DELETE FROM Zosnuly WHERE ID = 2");
    write("DELETE FROM Zosnuly WHERE ID = 1");
    // Everything but the newest entry pruned: the list's last entry and the next one are gone.
    CDbTriggers::pruneDeletionLog(dbClock().addDays(1)).exec(other);
    rebuiltOnce(2);
    EXPECT_EQ(zs.rowCount(), 0);
}

// A list built again while it is shown (its log could not say what went) shows the database's rows in
// its order at once, and finds the row the clerk was on; its old copy and its indexes are left to the
// idle ticks, a piece a tick, after which the copy holds its two indexes and the old copy is gone.
TEST_P(ListCopies, AListBuiltAgainWhileShownLeavesItsIndexesToTheIdleTicks)
{
    CListCopy &zs = list(ListKind::Zosnuly);
    const QString copy = zs.definition().copyName;
    ASSERT_TRUE(zs.sortBy(7)); // by surname
    write("UPDATE Zosnuly SET Priezvisko = 'Adamec' WHERE ID = 3");
    write("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (4, 'Mária', 'Čiernik', 3)");
    zs.build();
    CListCopy fresh(freshConnection(), ListKind::Zosnuly);
    ASSERT_TRUE(fresh.sortBy(7));
    fresh.build();
    ASSERT_TRUE(fresh.isOrderIndexed());
    EXPECT_EQ(inOrder(zs), inOrder(fresh));
    EXPECT_EQ(zs.positionOfId(3), fresh.positionOfId(3));
    EXPECT_EQ(zs.positionOfId(4), fresh.positionOfId(4));
    EXPECT_EQ(zs.positionOfId(3), 0);
    EXPECT_TRUE(hasWorkingTable(copy + "_old"));
    EXPECT_EQ(indexesOf(copy), QStringList());

    CListSynchronizer sync;
    sync.setList(ListKind::Zosnuly, &zs);
    sync.setToldMode(true); // nothing told: the ticks poll nothing
    // Each tick follows a fresh reading of the watcher, which lets the idle work go on; its step runs on a
    // thread of its own, whose end the synchroniser takes between events.
    const auto tickAfterReading = [&sync] {
        sync.serverAnswered();
        sync.tick(ListKind::Zosnuly);
        EXPECT_TRUE(waitUntil([&] { return !sync.isSettlingAside(); }));
    };
    // The old copy goes first, taken apart: its two indexes, then its rows (a range at a step on SQLite)
    // and the table.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(hasWorkingTable(copy + "_old"));
        EXPECT_EQ(indexesOf(copy + "_old").size(), std::max(0, 2 - i)) << "step " << i;
        tickAfterReading();
    }
    EXPECT_FALSE(hasWorkingTable(copy + "_old"));
    EXPECT_EQ(indexesOf(copy + "_old"), QStringList());
    EXPECT_EQ(indexesOf(copy), QStringList());
    tickAfterReading();
    tickAfterReading();
    EXPECT_FALSE(zs.settle());
    EXPECT_EQ(indexesOf(copy).size(), 2);
    EXPECT_TRUE(zs.isOrderIndexed());
    EXPECT_EQ(inOrder(zs), inOrder(fresh));
    EXPECT_EQ(zs.positionOfId(4), fresh.positionOfId(4));
}

// Changes merged into a rebuilt copy before its idle ticks came index its IDs at once; the old copy,
// dropped later, takes none of the new copy's indexes with it. Two rebuilds in a row leave no old copy
// behind either.
TEST_P(ListCopies, ARebuiltCopyKeepsTheIndexesAMergeMadeBeforeItSettled)
{
    CListCopy &zm = list(ListKind::Zmluva);
    const QString copy = zm.definition().copyName;
    settle(ListKind::Zmluva);
    zm.build();
    EXPECT_TRUE(hasWorkingTable(copy + "_old"));
    waitForNextSecond();
    write("UPDATE Zmluva SET Cislo = '2/2020-B' WHERE ID = 2");
    EXPECT_EQ(zm.poll(), CListCopy::Poll::Merged);
    while (zm.settle()) {
    }
    EXPECT_FALSE(hasWorkingTable(copy + "_old"));
    EXPECT_EQ(indexesOf(copy).size(), 2) << indexesOf(copy).join(u' ').toStdString();
    EXPECT_EQ(contents(zm), freshBuild(ListKind::Zmluva));

    zm.build();
    zm.build();
    while (zm.settle()) {
    }
    EXPECT_FALSE(hasWorkingTable(copy + "_old"));
    EXPECT_EQ(indexesOf(copy).size(), 2) << indexesOf(copy).join(u' ').toStdString();
    EXPECT_EQ(contents(zm), freshBuild(ListKind::Zmluva));
}

// A list rebuilt while shown fills its new copy a piece at each idle step. Meanwhile the list shows its
// old copy, into which polls merge what another clerk writes; the new copy replaces it complete, with the
// order's and the IDs' indexes it kept as it filled, and the writes made during the pieces (into rows
// filled already and rows still to come) reach it at the next poll. The synchronizer runs the pieces one
// after another, without waiting for the timer, and tells the views once, when the new copy is shown.
TEST_P(ListCopies, AListRebuiltWhileShownFillsItsNewCopyInPiecesAndMissesNoWrite)
{
    const int many = addManyDeceased();
    CListCopy &zs = list(ListKind::Zosnuly);
    const QString copy = zs.definition().copyName;
    ASSERT_TRUE(zs.sortBy(7)); // by surname
    settle(ListKind::Zosnuly);
    ASSERT_EQ(zs.rowCount(), many + 3);
    const QStringList before = inOrder(zs);

    zs.rebuild();
    EXPECT_TRUE(zs.isRebuilding());
    ASSERT_TRUE(zs.settle()); // the first piece
    EXPECT_TRUE(zs.isRebuilding());
    waitForNextSecond();
    write("UPDATE Zosnuly SET Priezvisko = 'Aaron' WHERE ID = 150"); // filled already
    write("DELETE FROM Zosnuly WHERE ID = 160");
    write(QStringLiteral("DELETE FROM Zosnuly WHERE ID = %1").arg(100 + many - 5)); // still to come
    write("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (50, 'Ida', 'Zúbek', 1)");
    write(QStringLiteral("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (%1, 'Ema', 'Abrahám', 3)").arg(100 + many + 1000));
    // The shown copy takes the writes meanwhile.
    EXPECT_EQ(zs.poll(), CListCopy::Poll::Merged);
    EXPECT_TRUE(zs.isRebuilding());
    EXPECT_EQ(zs.rowCount(), many + 3);
    EXPECT_EQ(rowsOf(ListKind::Zosnuly).value(0).value("Priezvisko").toString(), QStringLiteral("Aaron"));
    EXPECT_NE(inOrder(zs), before);

    CListSynchronizer sync;
    sync.setList(ListKind::Zosnuly, &zs);
    sync.setInterval(3600 * 1000); // only the follow-up ticks run
    sync.setToldMode(true);
    int told = 0;
    QObject::connect(&sync, &CListSynchronizer::listChanged, [&](ListKind k) { told += k == ListKind::Zosnuly ? 1 : 0; });
    sync.setTimerActive(ListKind::Zosnuly, true);
    const quint64 revision = zs.revision();
    // In told mode no piece is sent while the watcher's last reading is not fresh (the server may have
    // stopped answering); a fresh reading lets the pieces go on by the follow-up ticks, the watcher's
    // readings keeping it fresh however long a piece takes.
    const QString pending = copy + "_new";
    const qint64 filled = rowCount(pending);
    sync.tick(ListKind::Zosnuly);
    sync.tick(ListKind::Zosnuly);
    EXPECT_EQ(rowCount(pending), filled) << "a piece went to a server that may not answer";
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &sync, [&sync] { sync.serverAnswered(); });
    watcher.start(200);
    sync.serverAnswered();
    sync.tick(ListKind::Zosnuly);
    ASSERT_TRUE(waitUntil([&] { return !zs.isRebuilding(); })) << "the rebuild stopped half way";
    watcher.stop();
    sync.setTimerActive(ListKind::Zosnuly, false);
    EXPECT_EQ(told, 1);
    EXPECT_NE(zs.revision(), revision);
    // The new copy is in place with the index of its IDs and of every order, the old one waits for an idle step.
    EXPECT_TRUE(zs.isOrderIndexed());
    EXPECT_EQ(indexesOf(copy).size(), 1 + ListDefinition::of(ListKind::Zosnuly).sorts.size()) << indexesOf(copy).join(u' ').toStdString();
    EXPECT_TRUE(hasWorkingTable(copy + "_old"));
    EXPECT_FALSE(hasWorkingTable(copy + "_new"));

    settle(ListKind::Zosnuly);
    while (zs.settle()) {
    }
    EXPECT_FALSE(hasWorkingTable(copy + "_old"));
    CListCopy fresh(freshConnection(), ListKind::Zosnuly);
    ASSERT_TRUE(fresh.sortBy(7));
    fresh.build();
    EXPECT_EQ(zs.rowCount(), many + 3 - 2 + 2);
    EXPECT_EQ(inOrder(zs), inOrder(fresh));
    for (const qint64 id : {qint64(50), qint64(150), qint64(100 + many + 1000), qint64(100 + many - 6)})
        EXPECT_EQ(zs.positionOfId(id), fresh.positionOfId(id)) << id;
    EXPECT_EQ(zs.positionOfId(160), -1);

    // A piece at a step: the rows of the list's own table in pieces, then (on the server) the step that
    // samples the new copy for the planner, then the step that shows them.
    zs.rebuild();
    int steps = 0;
    while (zs.isRebuilding() && steps < 100) {
        zs.settle();
        ++steps;
    }
    // A piece holds fewer rows the more indexes the new copy keeps.
    const qsizetype orders = ListDefinition::of(ListKind::Zosnuly).sorts.size();
    const int pieceRows = CListCopy::kPieceRows * 3 / int(2 + orders) / (GetParam() == DbEngine::PostgreSQL ? 4 : 1);
    EXPECT_EQ(steps, rowCount("Zosnuly") / pieceRows + 1 + (GetParam() == DbEngine::PostgreSQL ? 1 : 0) + 1);
    EXPECT_EQ(inOrder(zs), inOrder(fresh));
}

// A list told of another clerk's change while a piece of another list's rebuild runs aside is polled
// right after that piece, however long ago the watcher's reading came: the piece itself has just had the
// server's answer. Here every reading of the watcher is a second old when it is taken (it waited behind
// a long step of the window): too old for a told list's poll, fresh enough for the rebuild to go on,
// piece after piece; the told list does not wait for the rebuild to end.
TEST_P(ListCopies, AListToldWhileAnotherIsRebuiltIsPolledAfterThePieceThatRanMeanwhile)
{
    addManyDeceased();
    CListCopy &zs = list(ListKind::Zosnuly);
    settle(ListKind::Zosnuly);
    settle(ListKind::Zmluva);
    waitForNextSecond();
    write("UPDATE Zmluva SET Cislo = '1/2020-B' WHERE ID = 1");
    zs.rebuild();
    ASSERT_TRUE(zs.isRebuilding());

    CListSynchronizer sync;
    sync.setInterval(3600 * 1000); // only the follow-up ticks and the told ones run
    sync.setToldMode(true);
    for (const ListKind k : {ListKind::Zosnuly, ListKind::Zmluva}) {
        sync.setList(k, &list(k));
        sync.setTimerActive(k, true);
    }
    constexpr qint64 kReadingAgeMs = 1000;
    static_assert(kReadingAgeMs >= CListSynchronizer::kJustAnsweredMs && kReadingAgeMs < CListSynchronizer::kFreshAnswerMs);
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &sync, [&sync] { sync.serverAnswered(kReadingAgeMs); });
    watcher.start(200);
    sync.serverAnswered(kReadingAgeMs);
    sync.tick(ListKind::Zosnuly);
    // At once, or at the watcher's next reading where this thread was held up past a fresh answer.
    ASSERT_TRUE(waitUntil([&] { return sync.isSettlingAside(); }));
    sync.markChanged(ListKind::Zmluva);
    sync.tick(ListKind::Zmluva); // waits for the piece
    EXPECT_TRUE(sync.isMarkedChanged(ListKind::Zmluva));

    ASSERT_TRUE(waitUntil([&] { return !sync.isMarkedChanged(ListKind::Zmluva) || !zs.isRebuilding(); }));
    EXPECT_FALSE(sync.isMarkedChanged(ListKind::Zmluva)) << "the told list waited for the rebuild to end";
    EXPECT_TRUE(zs.isRebuilding());
    watcher.stop();
    for (const ListKind k : {ListKind::Zosnuly, ListKind::Zmluva})
        sync.setTimerActive(k, false);
    EXPECT_EQ(rowWithId(ListKind::Zmluva, 1).value("Cislo").toString().toStdString(), "1/2020-B");
}

// A told list's poll goes to the server right after the watcher's reading, and the path falls silent
// just then: the poll waits there on a thread of its own while the window's thread goes on turning (a
// timer of its own keeps firing), and once the path answers again the change reaches the list.
TEST_P(ListCopies, PostgresAToldListsPollOnAPathFallenSilentLeavesTheWindowAnswering)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a clerk's own file has no network path";
    const QByteArray host = TestDatabase::pgHost().toLatin1();
    TcpProxy proxy(host.constData(), TestDatabase::pgPort());
    TDMDefault clerk;
    ASSERT_NO_FATAL_FAILURE(connectThrough(proxy, clerk));
    CListCopy zm(clerk.getAdsConnection(), ListKind::Zmluva);
    zm.build();
    for (int i = 0; i < 4 && zm.poll() != CListCopy::Poll::Unchanged; ++i)
        waitForNextSecond();
    waitForNextSecond();
    write("UPDATE Zmluva SET Cislo = '1/2020-B' WHERE ID = 1");

    CListSynchronizer sync;
    int announced = 0;
    tellContractsOnly(sync, zm, announced);
    // Before the copy's end, which waits for a poll still on the path.
    const auto released = qScopeGuard([&] { proxy.release(); });
    const int port = localPortOf(clerk.getAdsConnection());
    ASSERT_GT(port, 0);

    proxy.hold();
    sync.markChanged(ListKind::Zmluva);
    sync.serverAnswered();
    {
        StepDeadline deadline("the window's thread back from the told list's poll", kEventWaitMs, [&] { proxy.release(); });
        sync.tick(ListKind::Zmluva);
        int turns = 0;
        QTimer window;
        QObject::connect(&window, &QTimer::timeout, [&] { ++turns; });
        window.start(10);
        EXPECT_TRUE(waitUntil([&] { return deadline.expired() || (turns >= 3 && proxy.unsentFrom(port) > 0); }));
        EXPECT_FALSE(deadline.expired()) << "the window's thread waited for the silent server";
    }
    EXPECT_TRUE(sync.isSettlingAside());
    EXPECT_EQ(announced, 0);

    proxy.forward();
    EXPECT_TRUE(waitUntil([&] { return announced == 1; }));
    EXPECT_FALSE(sync.isSettlingAside());
    EXPECT_FALSE(sync.isMarkedChanged(ListKind::Zmluva));
    const QStringList numbers = contractNumbers(zm);
    EXPECT_TRUE(numbers.contains(QStringLiteral("1 1/2020-B"))) << numbers.join(u", ").toStdString();
    sync.setTimerActive(ListKind::Zmluva, false);
}

// A told list's poll runs aside on the path that fell silent just then, and the window reads a screen of
// another list meanwhile with a statement it keeps compiled: the read waits for the connection to come
// back from the poll (the path answers again once it waits), and each gets its own answer. Sent beside the
// poll's, on a connection the client library serves to one thread at a time, the read took the poll's
// answer or the poll the read's, and the poll waited for an answer already taken, for ever.
TEST_P(ListCopies, PostgresAScreenReadWhileAnotherListPollsAsideWaitsForTheConnection)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a clerk's own file has no network path";
    const QByteArray host = TestDatabase::pgHost().toLatin1();
    TcpProxy proxy(host.constData(), TestDatabase::pgPort());
    TDMDefault clerk;
    ASSERT_NO_FATAL_FAILURE(connectThrough(proxy, clerk));
    CListCopy zm(clerk.getAdsConnection(), ListKind::Zmluva);
    zm.build();
    CListCopy zs(clerk.getAdsConnection(), ListKind::Zosnuly);
    zs.build();
    for (int i = 0; i < 4 && zm.poll() != CListCopy::Poll::Unchanged; ++i)
        waitForNextSecond();
    const QStringList screen = asText(zs.rows(0, 2)); // its statement is kept from here on
    ASSERT_EQ(screen.size(), 2);
    waitForNextSecond();
    write("UPDATE Zmluva SET Cislo = '1/2020-B' WHERE ID = 1");

    CListSynchronizer sync;
    int announced = 0;
    tellContractsOnly(sync, zm, announced);
    const auto released = qScopeGuard([&] { proxy.release(); });
    const int port = localPortOf(clerk.getAdsConnection());
    ASSERT_GT(port, 0);

    StderrCapture driverWarnings;
    proxy.hold();
    sync.markChanged(ListKind::Zmluva);
    sync.serverAnswered();
    sync.tick(ListKind::Zmluva);
    ASSERT_TRUE(sync.isSettlingAside());
    ASSERT_TRUE(waitUntil([&] { return proxy.unsentFrom(port) > 0; })) << "the poll did not reach the path";

    // The path answers again once the window's thread waits for its connection. A read sent beside the
    // poll waits in the client library instead: then the connection is cut, so that both end.
    const quint64 waitsBefore = CConnectionOwner::waitsForReturn();
    std::atomic<bool> waited = false;
    std::thread path([&] {
        waited = CConnectionOwner::awaitWaitsForReturnAbove(waitsBefore, kEventWaitMs);
        if (!waited)
            (void)proxy.cutWithoutClose();
        proxy.release();
    });
    QStringList read;
    try {
        read = asText(zs.rows(0, 2));
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    path.join();
    EXPECT_TRUE(waited) << "the screen was read on the connection while the poll had it";
    EXPECT_EQ(read, screen);
    EXPECT_TRUE(waitUntil([&] { return !sync.isSettlingAside(); }));
    EXPECT_EQ(announced, 1);
    const QStringList numbers = contractNumbers(zm);
    EXPECT_TRUE(numbers.contains(QStringLiteral("1 1/2020-B"))) << numbers.join(u", ").toStdString();
    const QByteArray warnings = driverWarnings.text();
    EXPECT_FALSE(warnings.contains("lost") || warnings.contains("while idle")) << warnings.toStdString();
    sync.setTimerActive(ListKind::Zmluva, false);
}

// The pieces of a rebuild run aside, the last one putting the new copy in place on the server; the
// window's thread takes each piece's end in, the new copy too, without a word to the server: the compiled
// statements of the copy it lets go (its count and screens) are freed aside, as freeing one asks the
// server. Here the path is held whenever the window's thread takes an end in.
TEST_P(ListCopies, PostgresTheWindowTakesARebuiltCopyInWithoutAWordToTheServer)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a clerk's own file has no network path";
    const int many = addManyDeceased();
    const QByteArray host = TestDatabase::pgHost().toLatin1();
    TcpProxy proxy(host.constData(), TestDatabase::pgPort());
    TDMDefault clerk;
    ASSERT_NO_FATAL_FAILURE(connectThrough(proxy, clerk));
    CListCopy zs(clerk.getAdsConnection(), ListKind::Zosnuly);
    zs.build();
    for (int i = 0; i < 4 && zs.poll() != CListCopy::Poll::Unchanged; ++i)
        waitForNextSecond();
    waitForNextSecond();
    write("UPDATE Zosnuly SET Meno = 'Ida' WHERE ID = 1");
    // A change merged, the count and a screen read as the window reads them: the copy keeps their statements.
    ASSERT_EQ(zs.poll(), CListCopy::Poll::Merged);
    ASSERT_EQ(zs.rowCount(), many + 3);
    ASSERT_FALSE(zs.rows(0, 50).isEmpty());
    const auto released = qScopeGuard([&] { proxy.release(); });
    const int port = localPortOf(clerk.getAdsConnection());
    ASSERT_GT(port, 0);

    zs.rebuild();
    QObject context;
    int pieces = 0;
    while (zs.isRebuilding() && pieces < 100) {
        bool ended = false;
        zs.settleAside(&context, [&] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        proxy.hold();
        {
            StepDeadline deadline("the window's thread back from a piece's end", kEventWaitMs, [&] { proxy.release(); });
            EXPECT_NO_THROW(zs.endSettleAside());
            EXPECT_FALSE(deadline.expired()) << "piece " << pieces << ": the window's thread waited for the silent server";
        }
        EXPECT_EQ(proxy.unsentFrom(port), 0) << "piece " << pieces;
        proxy.forward();
        ++pieces;
    }
    EXPECT_FALSE(zs.isRebuilding());
    EXPECT_EQ(zs.rowCount(), many + 3);
    EXPECT_EQ(zs.rows(zs.positionOfId(1), 1).value(0).value(zs.columnOf(QStringLiteral("Meno"))).toString().toStdString(), "Ida");
}

// A change another clerk makes while a told list is rebuilt in pieces is polled into the copy shown
// meanwhile; the new copy, which follows the stamps read before its first piece, takes it too once it is
// in place, with no further word of the change: the watcher's readings go on, telling nothing new.
TEST_P(ListCopies, AChangePolledWhileAToldListIsRebuiltIsInItsNewCopy)
{
    addManyDeceased();
    CListCopy &zs = list(ListKind::Zosnuly);
    settle(ListKind::Zosnuly);
    const int meno = zs.columnOf(QStringLiteral("Meno"));
    const auto menoOf = [&](qint64 id) { return zs.rows(zs.positionOfId(id), 1).value(0).value(meno).toString(); };
    ASSERT_NE(menoOf(101), QStringLiteral("Ida"));
    zs.rebuild();
    ASSERT_TRUE(zs.settle()); // the first piece, which holds the deceased 101
    ASSERT_TRUE(zs.isRebuilding());
    waitForNextSecond();
    write("UPDATE Zosnuly SET Meno = 'Ida' WHERE ID = 101");

    CListSynchronizer sync;
    sync.setList(ListKind::Zosnuly, &zs);
    sync.setInterval(3600 * 1000); // only the told and the follow-up ticks run
    sync.setToldMode(true);
    sync.setTimerActive(ListKind::Zosnuly, true);
    // What the list showed at each change it announced, and whether the rebuild was still under way.
    QStringList announced;
    QObject::connect(&sync, &CListSynchronizer::listChanged, [&](ListKind) {
        announced << (zs.isRebuilding() ? QStringLiteral("rebuilding ") : QStringLiteral("rebuilt ")) + menoOf(101);
    });
    // The watcher's readings: answers that tell nothing new, each ticking a list still told (as
    // CConnectionWatch does).
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &sync, [&sync] {
        sync.serverAnswered();
        if (sync.isMarkedChanged(ListKind::Zosnuly))
            sync.tick(ListKind::Zosnuly);
    });
    watcher.start(200);
    sync.markChanged(ListKind::Zosnuly);
    sync.serverAnswered();
    sync.tick(ListKind::Zosnuly);
    ASSERT_TRUE(waitUntil([&] { return !zs.isRebuilding() && !sync.isSettlingAside() && !sync.isMarkedChanged(ListKind::Zosnuly); }))
        << "the rebuild stopped half way";
    watcher.stop();
    sync.setTimerActive(ListKind::Zosnuly, false);
    ASSERT_GE(announced.size(), 2) << announced.join(u", ").toStdString();
    EXPECT_EQ(announced.first().toStdString(), "rebuilding Ida") << "the change was not polled into the copy shown";
    EXPECT_EQ(menoOf(101).toStdString(), "Ida") << announced.join(u", ").toStdString();
    EXPECT_EQ(contents(zs).join(u'\n').toStdString(), freshBuild(ListKind::Zosnuly).join(u'\n').toStdString());
}

// A screen read after the last piece of a rebuild aside has put the new copy in place on the server, but
// before the window's thread has taken that piece's end in, is read from one copy: the count, the rows and
// the position of a row all of the copy shown, and all of the new one once it is taken in. Here a deceased
// added by another clerk and not yet polled makes the two copies differ by a row.
TEST_P(ListCopies, AScreenReadBeforeARebuildsLastPieceIsTakenInIsOfOneCopy)
{
    CListCopy &zs = list(ListKind::Zosnuly);
    settle(ListKind::Zosnuly);
    ASSERT_EQ(zs.rowCount(), 3);
    const QStringList shown = inOrder(zs);
    write("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (4, 'Mária', 'Adamcová', 3)");
    zs.rebuild();
    ASSERT_TRUE(zs.isRebuilding());
    QObject context;
    int pieces = 0;
    while (zs.isRebuilding() && pieces < 20) {
        bool ended = false;
        zs.settleAside(&context, [&] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        // The piece has ended aside; its end is not taken in yet.
        const int count = zs.rowCount();
        const QStringList read = asText(zs.rows(0, count + 5));
        const int at = zs.positionOfId(4);
        EXPECT_EQ(read.size(), count) << "piece " << pieces;
        EXPECT_EQ(read.join(u'\n').toStdString(), shown.join(u'\n').toStdString()) << "piece " << pieces;
        EXPECT_EQ(at, -1) << "piece " << pieces << ": found in a copy of " << count << " rows";
        EXPECT_NO_THROW(zs.endSettleAside());
        ++pieces;
    }
    ASSERT_FALSE(zs.isRebuilding());
    EXPECT_EQ(zs.rowCount(), 4);
    const QStringList rebuilt = inOrder(zs);
    EXPECT_EQ(rebuilt.size(), 4);
    CListCopy fresh(freshConnection(), ListKind::Zosnuly);
    fresh.build();
    EXPECT_EQ(rebuilt.join(u'\n').toStdString(), inOrder(fresh).join(u'\n').toStdString());
    EXPECT_GE(zs.positionOfId(4), 0);
    EXPECT_EQ(zs.positionOfId(4), fresh.positionOfId(4));
}

// The same read when the shown copy's count was not read before its last piece ended aside (a poll had
// just changed its rows): the count is counted then, and of the copy whose rows are read.
TEST_P(ListCopies, AScreenReadOfACopyNeverCountedBeforeARebuildsLastPieceIsTakenInIsOfOneCopy)
{
    CListCopy &zs = list(ListKind::Zosnuly);
    settle(ListKind::Zosnuly);
    // The pieces a rebuild of these rows takes, counted on a copy of a connection of its own.
    int steps = 0;
    {
        CListCopy counted(freshConnection(), ListKind::Zosnuly);
        counted.build();
        counted.rebuild();
        while (counted.isRebuilding() && steps < 20) {
            counted.settle();
            ++steps;
        }
        ASSERT_FALSE(counted.isRebuilding());
    }
    ASSERT_GE(steps, 1);
    write("UPDATE Zosnuly SET Meno = 'Jano' WHERE ID = 1");
    ASSERT_EQ(zs.poll(), CListCopy::Poll::Merged); // the count is forgotten, and not read again
    write("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (4, 'Mária', 'Adamcová', 3)");
    zs.rebuild();
    for (int i = 0; i + 1 < steps; ++i)
        ASSERT_TRUE(zs.settle());
    QObject context;
    bool ended = false;
    zs.settleAside(&context, [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // The last piece has put the new copy (4 rows) in place; the one shown (3 rows) is read.
    const int count = zs.rowCount();
    const QStringList read = asText(zs.rows(0, count + 5));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(read.size(), count);
    EXPECT_EQ(zs.positionOfId(4), -1);
    EXPECT_NO_THROW(zs.endSettleAside());
    EXPECT_FALSE(zs.isRebuilding());
    EXPECT_EQ(zs.rowCount(), 4);
    EXPECT_EQ(inOrder(zs).size(), 4);
}

// A told list whose tick came too long after the server's last answer (the window's thread was held up)
// waits for the next answer, and is polled on it without another tick of its timer: a late turn of the
// thread delays its poll, it never leaves the change unfetched. The same holds for a rebuild's pieces.
TEST_P(ListCopies, AStepThatCameTooLateForTheServersAnswerIsTakenAtTheNextAnswer)
{
    CListCopy &zm = list(ListKind::Zmluva);
    settle(ListKind::Zmluva);
    write("UPDATE Zmluva SET Cislo = '1/2020-B' WHERE ID = 1");
    CListSynchronizer sync;
    int announced = 0;
    tellContractsOnly(sync, zm, announced);
    sync.markChanged(ListKind::Zmluva);
    sync.serverAnswered(CListSynchronizer::kFreshAnswerMs + 500); // held up since
    sync.tick(ListKind::Zmluva);
    EXPECT_FALSE(sync.isSettlingAside());
    EXPECT_TRUE(sync.isMarkedChanged(ListKind::Zmluva));
    // The watcher's readings come again (and again, should this thread be held up past one).
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &sync, [&sync] { sync.serverAnswered(); });
    watcher.start(200);
    sync.serverAnswered();
    ASSERT_TRUE(waitUntil([&] { return announced == 1 && !sync.isSettlingAside(); }));
    watcher.stop();
    EXPECT_FALSE(sync.isMarkedChanged(ListKind::Zmluva));
    EXPECT_TRUE(contractNumbers(zm).contains(QStringLiteral("1 1/2020-B"))) << contractNumbers(zm).join(u", ").toStdString();

    // A rebuild: no piece goes to a server whose last answer is old; the next answer sends them on.
    zm.rebuild();
    ASSERT_TRUE(zm.isRebuilding());
    CListSynchronizer later;
    int told = 0;
    tellContractsOnly(later, zm, told);
    later.serverAnswered(CListSynchronizer::kFreshAnswerMs + 500);
    later.tick(ListKind::Zmluva);
    EXPECT_FALSE(later.isSettlingAside());
    EXPECT_TRUE(zm.isRebuilding());
    QObject::connect(&watcher, &QTimer::timeout, &later, [&later] { later.serverAnswered(); });
    watcher.start(200);
    later.serverAnswered();
    ASSERT_TRUE(waitUntil([&] { return !zm.isRebuilding() && !later.isSettlingAside(); })) << "the rebuild waited for a timer tick";
    watcher.stop();
    later.setTimerActive(ListKind::Zmluva, false);
    sync.setTimerActive(ListKind::Zmluva, false);
}

// The end of a told list's poll aside is taken in while the program signs in again on a thread of its
// own: the poll gave the connection back, the session was found lost and the sign-in borrowed the
// connection before the window's thread took the poll's end. That end, and the copy's statements of the
// old session let go meanwhile, keep off the connection the sign-in opens (ThreadSanitizer reads this
// case for a race on the connection's session): the copy is found gone with its session, without a
// failure, and a copy made on the new session lists the rows.
TEST_P(ListCopies, PostgresAPollsEndTakenWhileTheProgramSignsInAgainFindsItsCopyGone)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a clerk's own file is not signed in again";
    const QByteArray host = TestDatabase::pgHost().toLatin1();
    TcpProxy proxy(host.constData(), TestDatabase::pgPort());
    TDMDefault clerk;
    ASSERT_NO_FATAL_FAILURE(connectThrough(proxy, clerk));
    const QString connection = clerk.getAdsConnection().connectionName();
    auto zm = std::make_unique<CListCopy>(clerk.getAdsConnection(), ListKind::Zmluva);
    zm->build();
    ASSERT_FALSE(zm->rows(0, 2).isEmpty()); // the copy keeps its screen's statement
    const QStringList listed = contents(*zm);
    const auto released = qScopeGuard([&] { proxy.release(); });

    QObject context;
    bool polled = false;
    zm->pollAside(&context, [&] { polled = true; });
    ASSERT_TRUE(waitUntil([&] { return polled; }));
    // The path is cut without a word and the watch cuts the session; new connections are held, so that
    // the sign-in waits in the path while the window's thread goes on.
    ASSERT_TRUE(proxy.cutWithoutClose());
    proxy.hold();
    ASSERT_TRUE(clerk.sessionCut()->cut());
    ASSERT_TRUE(clerk.isConnectionLost());
    bool signedIn = false;
    ASSERT_TRUE(clerk.beginReconnect(&context, [&] { signedIn = true; }));
    ASSERT_TRUE(CConnectionOwner::isLentAway(connection));
    {
        StepDeadline deadline("the window's thread back from the poll's end", kEventWaitMs, [&] { proxy.forward(); });
        EXPECT_NO_THROW(zm->endPollAside());
        EXPECT_TRUE(zm->isStale());
        zm.reset();
        EXPECT_FALSE(deadline.expired()) << "the window's thread waited for the sign-in";
    }
    proxy.forward();
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    ASSERT_TRUE(clerk.finishReconnect()) << clerk.lastConnectError().toStdString();
    CListCopy again(clerk.getAdsConnection(), ListKind::Zmluva);
    again.build();
    EXPECT_EQ(contents(again), listed);
}

// A first copy of many rows in the clerk's own file is shown without its indexes, its rows, order and
// positions those of an indexed copy; meanwhile another clerk's writes are merged into it by scans (no
// index is made for a copy about to go), and the idle steps rebuild it in pieces with the index of its IDs
// and of every order, missing no write. On the server the first copy has the indexes of its IDs and its
// order at once, and the idle steps rebuild it the same way; a small copy has its two everywhere.
TEST_P(ListCopies, ALargeFirstCopyIsShownAtOnceAndGetsItsIndexesOnTheIdleSteps)
{
    const bool later = GetParam() == DbEngine::SQLite;
    EXPECT_FALSE(list(ListKind::Zosnuly).isRebuilding());
    EXPECT_EQ(indexesOf(list(ListKind::Zosnuly).definition().copyName).size(), 2);

    const int many = addManyDeceased();
    CListCopy fresh(freshConnection(), ListKind::Zosnuly);
    ASSERT_TRUE(fresh.sortBy(7)); // by surname
    fresh.build();
    while (fresh.settle()) {
    }
    ASSERT_TRUE(fresh.isOrderIndexed());

    // The list as a start opens it: a copy of its own on a connection that holds none.
    auto &slot = lists[int(ListKind::Zosnuly)];
    const QString copy = slot->definition().copyName;
    slot.reset();
    CWorkingTable::drop(db, copy);
    slot = std::make_unique<CListCopy>(db, ListKind::Zosnuly);
    CListCopy &zs = *slot;
    ASSERT_TRUE(zs.sortBy(7));
    zs.build();
    EXPECT_TRUE(zs.isRebuilding());
    EXPECT_EQ(zs.isOrderIndexed(), !later);
    EXPECT_EQ(indexesOf(copy).size(), later ? 0 : 2);
    ASSERT_EQ(zs.rowCount(), many + 3);
    EXPECT_EQ(zs.rows(0, 60), fresh.rows(0, 60));
    for (const qint64 id : {qint64(1), qint64(150), qint64(100 + many)})
        EXPECT_EQ(zs.positionOfId(id), fresh.positionOfId(id)) << id;
    EXPECT_EQ(zs.locate(6, QStringLiteral("hud")), fresh.locate(6, QStringLiteral("hud")));
    EXPECT_EQ(indexesOf(copy).size(), later ? 0 : 2) << "a first screen, a position or a search made an index";
    // Every row, read deep into the order (which may index the order, as a header click's deep reads do).
    EXPECT_EQ(inOrder(zs), inOrder(fresh));

    // Another clerk writes while the rebuild is under way: the shown copy takes it.
    ASSERT_TRUE(zs.settle()); // the first piece
    waitForNextSecond();
    write("UPDATE Zosnuly SET Priezvisko = 'Aaron' WHERE ID = 150"); // in the first piece
    write(QStringLiteral("DELETE FROM Zosnuly WHERE ID = %1").arg(100 + many - 5)); // in a piece still to come
    write("DELETE FROM Zosnuly WHERE ID = 160");
    EXPECT_EQ(zs.poll(), CListCopy::Poll::Merged);
    EXPECT_TRUE(zs.isRebuilding());
    EXPECT_EQ(zs.rowCount(), many + 1);
    EXPECT_EQ(rowsOf(ListKind::Zosnuly).value(0).value("Priezvisko").toString(), QStringLiteral("Aaron"));
    EXPECT_EQ(indexesOf(copy).filter(QStringLiteral("_ID_"), Qt::CaseInsensitive).size(), later ? 0 : 1) << "a merge indexed the IDs of a copy about to be replaced";

    int steps = 0;
    while (zs.settle() && ++steps < 100) {
    }
    EXPECT_LT(steps, 100);
    EXPECT_FALSE(zs.isRebuilding());
    EXPECT_TRUE(zs.isOrderIndexed());
    // The copy the idle steps rebuilt keeps the index of every order.
    EXPECT_EQ(indexesOf(copy).size(), 1 + ListDefinition::of(ListKind::Zosnuly).sorts.size())
        << indexesOf(copy).join(u' ').toStdString();
    if (!later) {
        // The server's planner was told what the rebuilt copy holds: its indexes were made while it was
        // empty, and a few rows' range of its row keys was read by scanning every row.
        QSqlQuery plan(db);
        ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN SELECT COUNT(*) FROM %1 WHERE WorkRowID > %2").arg(copy).arg(many - 3)));
        QString steps;
        while (plan.next())
            steps += plan.value(0).toString() + u'\n';
        EXPECT_FALSE(steps.contains(QStringLiteral("Seq Scan"))) << steps.toStdString();
    }
    EXPECT_FALSE(hasWorkingTable(copy + "_old"));
    EXPECT_FALSE(hasWorkingTable(copy + "_new"));
    settle(ListKind::Zosnuly);
    EXPECT_EQ(zs.rowCount(), many + 1);
    EXPECT_EQ(contents(zs), freshBuild(ListKind::Zosnuly));
    CListCopy after(freshConnection(), ListKind::Zosnuly);
    ASSERT_TRUE(after.sortBy(7));
    after.build();
    EXPECT_EQ(inOrder(zs), inOrder(after));
    EXPECT_EQ(zs.positionOfId(150), 0);
    // A header click: the copy the idle steps brought keeps every order's index, so the first screen and a
    // read deep into the order come from the index, not from a scan of every row.
    ASSERT_TRUE(zs.sortBy(6));
    ASSERT_TRUE(zs.isOrderIndexed());
    zs.rows(0, 60);
    zs.rows(many / 2, 60);
    ASSERT_TRUE(zs.isOrderIndexed());
    if (later) {
        EXPECT_LT(engineSteps([&zs] { zs.rows(0, 60); }), many);
    }

    // Where no idle tick runs (synchronised by hand) the indexes come with the copy.
    slot.reset();
    CWorkingTable::drop(db, copy);
    slot = std::make_unique<CListCopy>(db, ListKind::Zosnuly);
    slot->build(CListCopy::Indexes::WithTheCopy);
    EXPECT_FALSE(slot->isRebuilding());
    EXPECT_TRUE(slot->isOrderIndexed());
    EXPECT_EQ(indexesOf(copy).size(), 2);
    EXPECT_EQ(contents(*slot), contents(after));
}

// Rows read deep into an order near a row found in it (the position of a row, a search) are the rows
// the indexed order holds there, before, across and after the found row and on from the rows read, in
// both directions; no index is built for them, nor for a search.
TEST_P(ListCopies, ReadsNearAFoundRowAreTheIndexedOrdersRows)
{
    // 2,400 deceased with few distinct names (NULLs, accents, "ch", equal keys told apart by the row key).
    SqlStatement(QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2400) "
                     "INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) SELECT 100 + i, "
                     "CASE WHEN i % 11 = 0 THEN NULL ELSE 'M' || CAST(i % 13 AS VARCHAR(8)) END, "
                     "CASE i % 7 WHEN 0 THEN NULL WHEN 1 THEN 'Čierny' WHEN 2 THEN 'cibuľa' WHEN 3 THEN 'Chudý' "
                     "WHEN 4 THEN 'Hudák' WHEN 5 THEN 'CIERNY' ELSE 'Ábel' END, CASE WHEN i % 2 = 0 THEN 1 ELSE 3 END FROM n"))
        .exec(db);
    CListCopy &zs = list(ListKind::Zosnuly);
    zs.build();
    const int total = zs.rowCount();
    ASSERT_EQ(total, 2403);
    third = testDb->open(QStringLiteral("reference"));
    for (const QString &sql : CSqlDialect::of(third).connectionSetup())
        SqlStatement(sql).exec(third);
    CDbFunctions::registerOn(third);
    CListCopy indexed(third, ListKind::Zosnuly);
    indexed.build();

    for (const int code : {7, 6, 5, -1}) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << "order " << code << (descending ? " descending" : ""));
            ASSERT_TRUE(indexed.sortBy(code, descending));
            const QList<QVariantList> all = indexed.rows(0, total);
            ASSERT_EQ(all.size(), total);
            ASSERT_TRUE(indexed.isOrderIndexed());
            // The indexed copy counts a row's place in its index (a row with NULL keys, one among equal
            // keys, the last).
            for (const int p : {3, 700, 1500, total - 1}) {
                SCOPED_TRACE(testing::Message() << "indexed, the row at " << p);
                EXPECT_EQ(indexed.positionOfId(all.at(p).at(0)), p);
            }
            ASSERT_TRUE(zs.sortBy(code, descending));
            // The first screens of an order without its index: from the top and from a few rows on.
            EXPECT_EQ(zs.rows(0, 60), all.mid(0, 60));
            EXPECT_EQ(zs.rows(45, 60), all.mid(45, 60));
            const int at = 1500;
            ASSERT_EQ(zs.positionOfId(all.at(at).at(0)), at);
            struct Read {
                int first, count;
            };
            // Before the found row, across it, after it, on from the last rows read, and to the end.
            for (const Read r : {Read{at - 130, 128}, Read{at - 50, 128}, Read{at + 200, 128}, Read{at + 328, 128},
                                 Read{at + 456, 600}, Read{total - 100, 128}}) {
                SCOPED_TRACE(testing::Message() << "rows " << r.first << " + " << r.count);
                EXPECT_EQ(zs.rows(r.first, r.count), all.mid(r.first, r.count));
            }
            // A search finds the first row of its key in the order, and the rows from it are the order's.
            const int found = zs.locate(6, QStringLiteral("hud"));
            ASSERT_GE(found, 0);
            EXPECT_EQ(zs.rows(found, 128), all.mid(found, 128));
            // The keys are computed cheaply or kept in columns on either engine: nothing of this waited
            // for an index of the order.
            EXPECT_FALSE(zs.isOrderIndexed());
        }
    }
}

// A screen read from a row a search found, deep in an order without its index, is read on from that row
// in one statement (one scan of the copy), even where the ends of a screen read before lie among its
// rows; and the rows are the order's.
TEST_P(ListCopies, AScreenFromAFoundRowIsOneReadOfTheCopy)
{
    SqlStatement(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2400) "
                                "INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) SELECT 100 + i, 'M' || CAST(i % 13 AS VARCHAR(8)), "
                                "'P' || CAST(i % 97 AS VARCHAR(8)), 1 FROM n"))
        .exec(db);
    CListCopy &zs = list(ListKind::Zosnuly);
    zs.build();
    const int total = zs.rowCount();
    ASSERT_TRUE(zs.sortBy(6, false));
    const QList<QVariantList> all = zs.rows(0, total);
    ASSERT_EQ(all.size(), total);
    zs.build(); // a fresh copy: no index of the order, no rows read before
    ASSERT_TRUE(zs.sortBy(6, false));
    ASSERT_FALSE(zs.isOrderIndexed());
    const bool counted = GetParam() == DbEngine::SQLite;

    // The clerk types a name, the screen from the row found is read; a letter more finds a row further
    // on, whose screen starts among the rows just read.
    const int first = 1700, further = first + 20;
    ASSERT_GT(first, CListCopy::kScanRows);
    ASSERT_EQ(zs.positionOfId(all.at(first).at(0)), first);
    EXPECT_EQ(zs.rows(first, 40), all.mid(first, 40));
    ASSERT_EQ(zs.positionOfId(all.at(further).at(0)), further);
    QList<QVariantList> read;
    const int statements = sqliteStatementsRun(db, [&] { read = zs.rows(further, 40); });
    EXPECT_EQ(read, all.mid(further, 40));
    if (counted) {
        EXPECT_EQ(statements, 1);
    }
    // The rows up to a found row, as a screen that ends at it shows them: one read back from it.
    ASSERT_EQ(zs.positionOfId(all.at(2100).at(0)), 2100);
    const int back = sqliteStatementsRun(db, [&] { read = zs.rows(2100 - 128, 128); });
    EXPECT_EQ(read, all.mid(2100 - 128, 128));
    if (counted) {
        EXPECT_EQ(back, 1);
    }
    EXPECT_FALSE(zs.isOrderIndexed());
}

// Rows another clerk changed keep their place among the rows equal in the sorted column: after the
// merge the list is a fresh build in content and in order, and the row the clerk was on is found where
// the fresh build has it.
TEST_P(ListCopies, MergedRowsTakeTheirPlaceInTheOrder)
{
    struct Case {
        const char *name;
        ListKind list;
        int sort;
        const char *sql;
        qint64 current;
    } cases[] = {
        {"grave places by cemetery", ListKind::HrobMiesta, 1, "UPDATE HroboveMiesta SET HrobRad = '7' WHERE ID IN (1, 2)", 3},
        {"deceased by cemetery", ListKind::Zosnuly, 2, "UPDATE Zosnuly SET Meno = 'Iný' WHERE ID IN (1, 3)", 2},
        {"contracts by cemetery", ListKind::Zmluva, 6, "UPDATE HroboveMiesta SET HrobSekcia = 'Z' WHERE ID IN (1, 4)", 1},
    };
    // The town's rows share the stamp of its second: a merge since that stamp would bring every row
    // back in the source's order, which SQLite gives by rowid, that is by ID, and would hide an order
    // without its tie on ID. Each list sees a change of a later second first, so that a merge appends
    // only the rows changed after it.
    writeTogether({"UPDATE HroboveMiesta SET HrobTyp = 'H2' WHERE ID = 4", "UPDATE Zmluva SET Cislo = '2/2020-B' WHERE ID = 2"});
    for (const Case &c : cases)
        settle(c.list);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CListCopy &l = list(c.list);
        ASSERT_TRUE(l.sortBy(c.sort));
        const QStringList before = inOrder(l);
        write(QLatin1String(c.sql));
        ASSERT_EQ(l.poll(), CListCopy::Poll::Merged);
        CListCopy fresh(freshConnection(), c.list);
        ASSERT_TRUE(fresh.sortBy(c.sort));
        fresh.build();
        EXPECT_EQ(inOrder(l), inOrder(fresh));
        EXPECT_NE(inOrder(l), before);
        EXPECT_EQ(l.positionOfId(c.current), fresh.positionOfId(c.current));
        EXPECT_GE(l.positionOfId(c.current), 0);
        // The same in the reversed order.
        ASSERT_TRUE(l.sortBy(c.sort, true));
        ASSERT_TRUE(fresh.sortBy(c.sort, true));
        EXPECT_EQ(inOrder(l), inOrder(fresh));
    }
}

// The contract list sorted by the tenant's name, the section or the row follows a renamed tenant and a
// moved place after one tick. Where the server keeps these keys beside the contract rows, the copy
// takes them from there (none shown as a field of the list); a database without them (not brought up
// to them yet) lists the same, its copy computing the keys itself.
TEST_P(ListCopies, ContractsSortedByNameOrPlaceFollowRenamesWhereverTheKeysAreKept)
{
    const bool keptKeys = CSqlDialect::of(db).keepsSortKeyColumns();
    EXPECT_EQ(CDbTriggers::keepsContractListKeys(db), keptKeys);
    CListCopy &zm = list(ListKind::Zmluva);
    writeTogether({"UPDATE Najomnik SET MenoPriezvisko = 'Ábel Čierny' WHERE ID = 2",
                   "UPDATE HroboveMiesta SET HrobSekcia = 'Ch', HrobRad = 'Č2' WHERE ID = 1"});
    ASSERT_EQ(zm.poll(), CListCopy::Poll::Merged);
    struct Case {
        int sort;
        const char *field;
        QStringList order;
    } const cases[] = {{10, "MenoPriezvisko", {"Ábel Čierny", "Jana Nováková", "Jana Nováková"}},
                       {7, "HrobSekcia", {"A", "c", "Ch"}},
                       {8, "HrobRad", {"1", "10", "Č2"}}};
    auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(zm.fieldNames().filter(QRegularExpression("^sk_", QRegularExpression::CaseInsensitiveOption)).isEmpty())
            << zm.fieldNames().join(", ").toStdString();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.field);
            ASSERT_TRUE(zm.sortBy(c.sort));
            EXPECT_EQ(column(ListKind::Zmluva, c.field), c.order);
            ASSERT_TRUE(zm.sortBy(c.sort, true));
            QStringList reversed = c.order;
            std::reverse(reversed.begin(), reversed.end());
            EXPECT_EQ(column(ListKind::Zmluva, c.field), reversed);
        }
    };
    check("merged");
    zm.build();
    check("built");
    if (!keptKeys)
        return;
    // A server database made before the keys were kept.
    runScript({SqlStatement("ALTER TABLE tbDataZmluva DROP COLUMN aCislo, DROP COLUMN sk_HrobSekcia, "
                            "DROP COLUMN sk_HrobRad, DROP COLUMN sk_MenoPriezvisko")});
    ASSERT_FALSE(CDbTriggers::keepsContractListKeys(db));
    zm.build();
    check("built without kept keys");
    ASSERT_TRUE(zm.sortBy(3));
    EXPECT_EQ(column(ListKind::Zmluva, "Cislo"), QStringList({"1/2020", "1/2020", "2/2020"}));
}

// A place whose contract ended takes a new one, and nothing keeps a position unique: the ended
// contract and the new one stand at one position, where only their IDs order them. Sorted by cemetery
// or by section, either way round, the list holds the two in ID order and reads as a fresh build, when
// built and after each of the two contracts changed.
TEST_P(ListCopies, ContractsAtOnePositionStayInIdOrderAfterMerges)
{
    // The new contract is written first, so that neither the tables' order nor the order in which the
    // merges append rows gives ID order by chance.
    runScript({
        SqlStatement("INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd) VALUES (4, '4/2024', 2, '2024-03-01')"),
        SqlStatement("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES "
                     "(6, 3, 'K', '2', 7, 4)"),
        SqlStatement("INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd, ZmlDo) VALUES (3, '3/2010', 1, '2010-01-01', '2024-01-01')"),
        SqlStatement("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES "
                     "(5, 3, 'K', '2', 7, 3)"),
    });
    CListCopy &zml = list(ListKind::Zmluva);
    zml.build();
    settle(ListKind::Zmluva);
    // The contract IDs of the rows at the shared position, in the list's order.
    auto atThePosition = [this](CListCopy &l) {
        QList<qint64> ids;
        const int id = l.columnOf("ID"), cemetery = l.columnOf("CintorinCislo");
        for (const QVariantList &r : l.rows(0, l.rowCount())) {
            if (r.at(cemetery).toInt() == 3)
                ids << r.at(id).toLongLong();
        }
        return ids;
    };
    auto compare = [&](const char *step) {
        SCOPED_TRACE(step);
        CListCopy fresh(freshConnection(), ListKind::Zmluva);
        fresh.build();
        for (const int sort : {6, 7}) {
            for (const bool descending : {false, true}) {
                SCOPED_TRACE(testing::Message() << "order " << sort << (descending ? " descending" : ""));
                ASSERT_TRUE(zml.sortBy(sort, descending));
                ASSERT_TRUE(fresh.sortBy(sort, descending));
                const QList<qint64> inIdOrder = descending ? QList<qint64>{4, 3} : QList<qint64>{3, 4};
                EXPECT_EQ(atThePosition(fresh), inIdOrder);
                EXPECT_EQ(atThePosition(zml), inIdOrder);
                EXPECT_EQ(inOrder(zml), inOrder(fresh));
            }
        }
    };
    compare("built");
    // The ended contract changes: its row is merged after the new contract's.
    write("UPDATE Zmluva SET Cislo = '3/2010-A' WHERE ID = 3");
    ASSERT_EQ(zml.poll(), CListCopy::Poll::Merged);
    compare("the ended contract changed");
    waitForNextSecond();
    write("UPDATE Zmluva SET Cislo = '4/2024-A' WHERE ID = 4");
    ASSERT_EQ(zml.poll(), CListCopy::Poll::Merged);
    compare("the new contract changed");
}

// Clerk B holds a transaction open on one grave place (the server ends it after 20 s of waiting); the
// program saves another place through its record lock meanwhile. The save finishes while B's transaction
// is still open (B commits afterwards), and both changes reach the list.
TEST_P(ListCopies, PostgresAnOpenTransactionOnOneRowHoldsUpNoSaveOfAnother)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    CListCopy &hm = list(ListKind::HrobMiesta);
    settle(ListKind::HrobMiesta);
    ASSERT_TRUE(other.transaction());
    write("SET LOCAL idle_in_transaction_session_timeout = '20s'");
    write("UPDATE HroboveMiesta SET HrobRad = '8' WHERE ID = 3");
    // The program's save falls into a later second than B's stamp.
    waitForNextSecond();

    std::unique_ptr<TDMDefault> clerk = newUser();
    ASSERT_TRUE(clerk->lockRecords(1, QStringLiteral("HroboveMiesta")));
    QSqlRecord place = row(QStringLiteral("HroboveMiesta"), 1);
    place.setValue(QStringLiteral("HrobRad"), QStringLiteral("5"));
    QElapsedTimer saving;
    saving.start();
    clerk->insertintoLockedRecord(place, 1, QStringLiteral("HroboveMiesta"));
    RecordProperty("save_ms", int(saving.elapsed()));
    EXPECT_EQ(hm.poll(), CListCopy::Poll::Merged);
    EXPECT_EQ(rowWithId(ListKind::HrobMiesta, 1).value("HrobRad").toString(), "5");

    // B's transaction was still open: its commit goes through, and its row, stamped before the
    // program's, reaches the list all the same.
    ASSERT_TRUE(other.commit()) << other.lastError().text().toStdString();
    EXPECT_EQ(hm.poll(), CListCopy::Poll::Merged);
    EXPECT_EQ(rowWithId(ListKind::HrobMiesta, 3).value("HrobRad").toString(), "8");
    EXPECT_EQ(contents(hm), freshBuild(ListKind::HrobMiesta));
    clerk->unlockAllRecords();
}

// A change whose transaction stamped its row before a poll that merged a later change, and committed
// after that poll, reaches the list; so does a deletion committed late.
TEST_P(ListCopies, PostgresAChangeCommittedLateReachesTheList)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    CListCopy &zs = list(ListKind::Zosnuly);
    settle(ListKind::Zosnuly);
    ASSERT_TRUE(other.transaction());
    write("UPDATE Zosnuly SET Priezvisko = 'Neskorý' WHERE ID = 2");
    write("DELETE FROM Zosnuly WHERE ID = 3");
    waitForNextSecond();
    // A third clerk's change, committed at once in a later second, is merged first.
    QSqlDatabase fresh = freshConnection();
    SqlStatement("UPDATE Zosnuly SET Meno = 'Skorý' WHERE ID = 1").exec(fresh);
    ASSERT_EQ(zs.poll(), CListCopy::Poll::Merged);
    EXPECT_EQ(rowWithId(ListKind::Zosnuly, 1).value("Meno").toString(), "Skorý");
    waitForNextSecond();
    EXPECT_EQ(zs.poll(), CListCopy::Poll::Unchanged);
    ASSERT_TRUE(other.commit());
    EXPECT_EQ(zs.poll(), CListCopy::Poll::Merged);
    EXPECT_EQ(rowWithId(ListKind::Zosnuly, 2).value("Priezvisko").toString(), "Neskorý");
    EXPECT_TRUE(rowWithId(ListKind::Zosnuly, 3).isEmpty());
    EXPECT_EQ(contents(zs), freshBuild(ListKind::Zosnuly));
}

// A database made before the lists read write counts and a deletion log polls by its stamps alone, which
// hold whole seconds: a poll in the second of the stamps it saw last takes another clerk's change and
// delete of that same second, whether a change, a delete or both come between the two polls.
TEST_P(ListCopies, AnOlderDatabasesListFollowsWritesInTheSecondOfItsLastPoll)
{
    // Tenants of no contract: their writes touch no other table's stamps.
    write("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (3, 'Jana Tretia'), (4, 'Peter Štvrtý')");
    // What an older version left: no bookkeeping tables, triggers that move the stamps alone.
    const CSqlDialect &dialect = CSqlDialect::of(db);
    if (dialect.isPostgres()) {
        // A trigger function is compiled when it first runs: only the tenants' is written.
        exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_najomnik_synch() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                            "IF TG_OP = 'DELETE' THEN UPDATE DeleteSynchTables SET lstModNum = %1 WHERE tbName = 'Najomnik'; "
                            "ELSE UPDATE SynchTables SET lstModNum = %1 WHERE tbName = 'Najomnik'; END IF; RETURN NULL; END $f$")
                 .arg(dialect.nowTimestampSql()));
    } else {
        // SQLite compiles every trigger a statement may fire when it prepares the statement.
        QList<std::pair<QString, QString>> triggers;
        QSqlQuery q = run("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND (sql LIKE '%SynchCount%' OR sql LIKE '%DeleteSynchLog%')");
        while (q.next())
            triggers.append({q.value(0).toString(), q.value(1).toString()});
        q.finish();
        ASSERT_FALSE(triggers.isEmpty());
        for (auto [name, sql] : triggers) {
            exec(QStringLiteral("DROP TRIGGER %1").arg(name));
            sql.remove(QRegularExpression("(UPDATE SynchCount|INSERT INTO DeleteSynchLog) [^;]*; "));
            exec(sql);
        }
    }
    exec("DROP TABLE SynchCount");
    exec("DROP TABLE DeleteSynchLog");
    ASSERT_FALSE(CListCopy::keepsBookkeeping(db));
    auto &slot = lists[int(ListKind::Najomnik)];
    slot.reset();
    slot = std::make_unique<CListCopy>(db, ListKind::Najomnik);
    CListCopy &tenants = *slot;
    tenants.build();

    struct Case {
        const char *name;
        bool change, remove;
    } const cases[] = {{"a change", true, false}, {"a delete", false, true}, {"a change and a delete", true, true}};
    int attempt = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool sameSecond = false;
        // Each attempt starts at the tick of the database's clock; one whose writes and polls did not
        // all fall into that second is made again with rows of its own.
        for (const QDeadlineTimer limit(kEventWaitMs); !sameSecond && !limit.hasExpired();) {
            ++attempt;
            const int gone[] = {1000 + 2 * attempt, 1001 + 2 * attempt};
            const QString firstName = QStringLiteral("Jana Prvá%1").arg(attempt), secondName = QStringLiteral("Peter Druhý%1").arg(attempt);
            // Written in a second of their own and taken by the list, as a list takes any earlier write.
            ASSERT_NO_FATAL_FAILURE(waitForNextSecond());
            for (int id : gone)
                write(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (%1, 'Odchádza %1')").arg(id));
            ASSERT_NO_FATAL_FAILURE(waitForNextSecond());
            ASSERT_NO_FATAL_FAILURE(settle(ListKind::Najomnik));
            ASSERT_FALSE(rowWithId(ListKind::Najomnik, gone[1]).isEmpty());
            ASSERT_NO_FATAL_FAILURE(waitForNextSecond());
            const QDateTime second = dbClock();
            // Writes of this second that the first poll sees, so the stamps it keeps are this second's.
            if (c.change)
                write(QStringLiteral("UPDATE Najomnik SET MenoPriezvisko = '%1' WHERE ID = 3").arg(firstName));
            if (c.remove)
                write(QStringLiteral("DELETE FROM Najomnik WHERE ID = %1").arg(gone[0]));
            tenants.poll();
            if (c.change)
                write(QStringLiteral("UPDATE Najomnik SET MenoPriezvisko = '%1' WHERE ID = 4").arg(secondName));
            if (c.remove)
                write(QStringLiteral("DELETE FROM Najomnik WHERE ID = %1").arg(gone[1]));
            tenants.poll();
            if (dbClock() != second)
                continue;
            sameSecond = true;
            const CListCopy::Stamps stamps = CListCopy::readStamps(db, {"Najomnik"});
            if (c.change) {
                EXPECT_EQ(stamps.change.value("Najomnik"), second);
                if (!c.remove) { // a poll that builds the list again keeps the change stamp it had
                    EXPECT_EQ(tenants.lastChange(), second);
                }
                EXPECT_TRUE(rowWithId(ListKind::Najomnik, 4).value("MenoPriezvisko").toString().contains(QStringLiteral("Druhý%1").arg(attempt)))
                    << rowWithId(ListKind::Najomnik, 4).value("MenoPriezvisko").toString().toStdString();
            }
            if (c.remove) {
                EXPECT_EQ(stamps.deleted.value("Najomnik"), second);
                EXPECT_EQ(tenants.lastDelete(), second);
                EXPECT_TRUE(rowWithId(ListKind::Najomnik, gone[1]).isEmpty());
            }
            EXPECT_EQ(contents(tenants).join(u'\n').toStdString(), freshBuild(ListKind::Najomnik).join(u'\n').toStdString());
        }
        ASSERT_TRUE(sameSecond) << "the writes and polls never fell into one second of the database's clock";
    }
}

KOLVARY_BOTH_ENGINES(ListCopies);

namespace {

// Names built from every letter of the Slovak alphabet (and the foreign letters the key maps), each in
// lower case, capitalised and in capitals, at the start and inside a word; every name's key is its own,
// so the order holds no ties.
QStringList everySlovakLetter()
{
    const char *const letters[] = {"a", "á", "ä", "b", "c", "č", "d", "ď", "dz", "dž", "e", "é", "f", "g", "h", "ch",
                                   "i", "í", "j", "k", "l", "ĺ", "ľ", "m", "n", "ň", "o", "ó", "ô", "p", "q", "r",
                                   "ŕ", "s", "š", "t", "ť", "u", "ú", "v", "w", "x", "y", "ý", "z", "ž", "ř", "ö",
                                   "ü", "ě", "ů"};
    QStringList names;
    int n = 0;
    for (const char *l : letters) {
        const QString lower = QString::fromUtf8(l);
        const QString capital = lower.left(1).toUpper() + lower.mid(1);
        for (const QString &form : {lower, capital, lower.toUpper()}) {
            const QString tail = QString::number(100 + n++);
            names << form + QStringLiteral("o") + tail << QStringLiteral("K") + form + QStringLiteral("a ") + tail;
        }
    }
    return names;
}

} // namespace

// The deceased list sorted by surname and by first name lists the same names in the same order on
// SQLite and on PostgreSQL, the program's own Slovak order, and a search by a prefix finds the same row.
TEST(SlovakOrderOnBothEngines, PostgresListsInTheOrderSqliteAndTheProgramGive)
{
    TestDatabase sqlite(DbEngine::SQLite), postgres(DbEngine::PostgreSQL);
    if (!postgres.available()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << postgres.skipReason().toStdString();
        GTEST_SKIP() << postgres.skipReason().toStdString();
    }
    const QStringList names = everySlovakLetter();
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return CDbFunctions::slovakSortKey(a) < CDbFunctions::slovakSortKey(b); });
    for (int i = 1; i < expected.size(); ++i)
        ASSERT_NE(CDbFunctions::slovakSortKey(expected.at(i - 1)), CDbFunctions::slovakSortKey(expected.at(i))) << expected.at(i).toStdString();

    struct Sorted {
        QStringList bySurname, byName;
        QList<int> found;
    };
    auto sortedOn = [&](TestDatabase &t) {
        Sorted out;
        QSqlDatabase db = t.open();
        for (const QString &sql : CSqlDialect::of(db).connectionSetup())
            SqlStatement(sql).exec(db);
        CDbFunctions::registerOn(db);
        CDbSchema::createOrganisationDatabase(db);
        SqlStatement("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo) VALUES (1, 1, 'A', '1', 1)").exec(db);
        // Inserted in the reverse of the expected order, so that no order falls out of the row keys.
        for (int i = 0; i < names.size(); ++i)
            SqlStatement("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (?, ?, ?, 1)",
                         {i + 1, names.at(names.size() - 1 - i), names.at(i)})
                .exec(db);
        CListCopy zs(db, ListKind::Zosnuly);
        zs.build();
        for (const auto &[code, field, into] : {std::tuple{7, "Priezvisko", &out.bySurname}, std::tuple{6, "Meno", &out.byName}}) {
            EXPECT_TRUE(zs.sortBy(code));
            const int column = zs.columnOf(field);
            for (const QVariantList &row : zs.rows(0, zs.rowCount()))
                *into << row.value(column).toString();
            for (const char *typed : {"ch", "Č", "dž", "ľ", "ô", "ž", "Ä", "Ko"})
                out.found << zs.locate(code == 7 ? 6 : 5, QString::fromUtf8(typed));
        }
        return out;
    };
    const Sorted onSqlite = sortedOn(sqlite);
    const Sorted onPostgres = sortedOn(postgres);
    EXPECT_EQ(onSqlite.bySurname, expected);
    EXPECT_EQ(onSqlite.byName, expected);
    EXPECT_EQ(onPostgres.bySurname, onSqlite.bySurname);
    EXPECT_EQ(onPostgres.byName, onSqlite.byName);
    EXPECT_EQ(onPostgres.found, onSqlite.found);
    EXPECT_FALSE(onSqlite.found.contains(-1));
}
