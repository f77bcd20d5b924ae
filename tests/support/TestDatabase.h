#pragma once

#include "CSqlDialect.h"
#include "QtPrinters.h"
#include "TDMDefault.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A fresh, empty database for one test, on either engine.
// SQLite: a file in a temporary folder. PostgreSQL: a new database on the test server named by
// KOLVARY_TEST_PGHOST / KOLVARY_TEST_PGPORT / KOLVARY_TEST_PGUSER (set by scripts/run-tests.sh),
// dropped again at the end. Without a server the PostgreSQL cases are skipped, except under CI.
class TestDatabase {
public:
    explicit TestDatabase(DbEngine engine);
    ~TestDatabase();

    bool available() const { return m_available; }
    QString skipReason() const { return m_skipReason; }
    DbEngine engine() const { return m_engine; }
    // Opens one more connection (a distinct Qt connection name) to the same database.
    QSqlDatabase open(const QString &connectionName = {});
    // SQLite file path, or PostgreSQL database name.
    QString databaseName() const { return m_dbName; }
    QString folder() const { return m_dir.path(); }
    // Connection parameters of the PostgreSQL server, for tests that start clients of their own.
    static QString pgHost();
    static int pgPort();
    static QString pgUser();
    static bool postgresConfigured();

private:
    DbEngine m_engine;
    QTemporaryDir m_dir;
    QString m_dbName;
    bool m_available = true;
    QString m_skipReason;
    QStringList m_connections;
};

// Base for the suites that run on both engines: INSTANTIATE with KOLVARY_BOTH_ENGINES(Suite).
class EngineTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override;
    // Disconnects the data modules, then drops the database.
    void TearDown() override;

    // What a data module connects to for this database.
    QString connectTarget() const;
    TDMDefault::ServerType serverType() const;
    // Connects m to this database (fails the test when it cannot).
    void connect(TDMDefault &m);
    // A data module of the fixture (declare a member "TDMDefault &dm = addDataModule();"): made
    // unconnected, connected by connectDataModules() once the tables exist.
    TDMDefault &addDataModule();
    void connectDataModules();

    std::unique_ptr<TestDatabase> testDb;
    QSqlDatabase db; // first connection, opened in SetUp

private:
    std::vector<std::unique_ptr<TDMDefault>> m_dataModules;
};

inline void PrintTo(DbEngine e, std::ostream *os) { *os << (e == DbEngine::PostgreSQL ? "Postgres" : "SQLite"); }
std::string engineParamName(const ::testing::TestParamInfo<DbEngine> &info);

#define KOLVARY_BOTH_ENGINES(suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL), engineParamName)
