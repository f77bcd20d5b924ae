/*
 * Creates a database for a test, hands out connections to it and removes both afterwards. On
 * PostgreSQL the constructor creates it over a short-lived admin connection and the destructor
 * drops it over another; on SQLite it is a path in the temporary folder. EngineTest builds on
 * this: SetUp() makes the database and a first connection, the suite creates its tables,
 * connectDataModules() connects the modules added before, and TearDown() undoes it in reverse.
 */
#include "TestDatabase.h"

#include "CConnectionOwner.h"
#include "CConnectionSettings.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

QString TestDatabase::pgHost() { return qEnvironmentVariable("KOLVARY_TEST_PGHOST", QStringLiteral("127.0.0.1")); }
// Gives 0 when the variable is unset or not a number, which postgresConfigured() takes as no
// server.
int TestDatabase::pgPort() { return qEnvironmentVariableIntValue("KOLVARY_TEST_PGPORT"); }
QString TestDatabase::pgUser() { return qEnvironmentVariable("KOLVARY_TEST_PGUSER", QStringLiteral("postgres")); }
bool TestDatabase::postgresConfigured() { return pgPort() > 0; }

// Connects to the server's "postgres" database, because a database cannot be dropped over a
// connection to itself.
static QSqlDatabase pgAdminConnection(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(TestDatabase::pgHost());
    db.setPort(TestDatabase::pgPort());
    db.setUserName(TestDatabase::pgUser());
    db.setDatabaseName(QStringLiteral("postgres"));
    return db;
}

TestDatabase::TestDatabase(DbEngine engine) : m_engine(engine)
{
    if (engine == DbEngine::SQLite) {
        m_dbName = m_dir.filePath(QStringLiteral("test.add"));
        return;
    }
    if (!postgresConfigured()) {
        m_available = false;
        m_skipReason = QStringLiteral("no PostgreSQL test server (KOLVARY_TEST_PGPORT unset)");
        return;
    }
    // "kt_" and 20 hexadecimal digits make 23 characters, starting with a letter and all in lower
    // case, so the name needs no quotes in the statements below.
    m_dbName = QStringLiteral("kt_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    const QString admin = QStringLiteral("admin_") + m_dbName;
    {
        // The inner block destroys the connection object and its query before removeDatabase(),
        // which otherwise warns that the connection is still in use.
        QSqlDatabase db = pgAdminConnection(admin);
        if (!db.open()) {
            m_available = false;
            m_skipReason = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_dbName))) {
                m_available = false;
                m_skipReason = q.lastError().text();
            }
        }
    }
    QSqlDatabase::removeDatabase(admin);
}

QSqlDatabase TestDatabase::open(const QString &connectionName)
{
    // The default name counts the connections opened so far, named ones included: the first ends
    // in _0, the next in _1.
    const QString name = connectionName.isEmpty()
        ? QStringLiteral("test_%1_%2").arg(m_dbName).arg(m_connections.size())
        : connectionName;
    QSqlDatabase db = QSqlDatabase::addDatabase(CSqlDialect(m_engine).driverName(), name);
    db.setDatabaseName(m_dbName);
    if (m_engine == DbEngine::PostgreSQL) {
        db.setHostName(pgHost());
        db.setPort(pgPort());
        db.setUserName(pgUser());
    }
    if (!db.open())
        ADD_FAILURE() << "cannot open test database: " << db.lastError().text().toStdString();
    // Registered as the program's connections are: a use from another thread than the one that opened
    // it is refused, a loan of it (a list's piece aside) is what lets another thread in, and a worker's
    // copy of it opens as a copy of the data module's does.
    CConnectionOwner::registerConnection(name);
    CConnectionSettings::note(db, {});
    m_connections << name;
    return db;
}

TestDatabase::~TestDatabase()
{
    for (const QString &name : std::as_const(m_connections)) {
        {
            // The false keeps Qt from reopening a connection that is already closed just to close
            // it again.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
        CConnectionSettings::forget(name);
        CConnectionOwner::forget(name);
    }
    if (m_engine == DbEngine::PostgreSQL && m_available) {
        const QString admin = QStringLiteral("drop_") + m_dbName;
        {
            QSqlDatabase db = pgAdminConnection(admin);
            if (db.open()) {
                QSqlQuery q(db);
                // FORCE ends sessions still connected to the database, which would otherwise make
                // the drop fail.
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_dbName));
            }
        }
        QSqlDatabase::removeDatabase(admin);
    }
}

void EngineTest::SetUp()
{
    testDb = std::make_unique<TestDatabase>(GetParam());
    if (!testDb->available()) {
        // FAIL and GTEST_SKIP both return from SetUp(), so no connection is opened to a database
        // that is not there.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "PostgreSQL test server required under CI: " << testDb->skipReason().toStdString();
        GTEST_SKIP() << testDb->skipReason().toStdString();
    }
    db = testDb->open();
}

void EngineTest::TearDown()
{
    for (const auto &m : m_dataModules)
        m->setDisconnect();
    // The fixture's own handle must let go before the database object goes, as that object's
    // destructor removes the connection by name.
    db = QSqlDatabase();
    testDb.reset();
}

QString EngineTest::connectTarget() const
{
    if (GetParam() == DbEngine::SQLite)
        return testDb->databaseName();
    return QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort()).arg(testDb->databaseName());
}

TDMDefault::ServerType EngineTest::serverType() const
{
    return GetParam() == DbEngine::SQLite ? TDMDefault::ServerType::Local : TDMDefault::ServerType::Remote;
}

void EngineTest::connect(TDMDefault &m)
{
    // A failed ASSERT returns from this function only, so connectDataModules() checks
    // HasFatalFailure() after each call.
    ASSERT_TRUE(m.setConnectToDefDB2(connectTarget(), serverType(), TestDatabase::pgUser(), QString()))
        << m.lastConnectError().toStdString();
}

TDMDefault &EngineTest::addDataModule()
{
    // Held by pointer, so the reference returned stays valid when the vector grows.
    m_dataModules.push_back(std::make_unique<TDMDefault>());
    return *m_dataModules.back();
}

void EngineTest::connectDataModules()
{
    for (const auto &m : m_dataModules) {
        connect(*m);
        if (HasFatalFailure())
            return;
    }
}

std::string engineParamName(const ::testing::TestParamInfo<DbEngine> &info)
{
    return info.param == DbEngine::PostgreSQL ? "Postgres" : "SQLite";
}
