#pragma once

#include "FrameFixture.h"
#include "TestDatabase.h"

#include <QSqlDatabase>
#include <memory>

// The main window started on an organisation of either engine: the demo municipality's SQLite file, or
// a PostgreSQL database of the test server entered as a remote set-up. Before the start the test
// fills the organisation through prepare(); startOnOrganisation() then signs in and loads it.
class OrganisationFrame : public FrameFixture {
protected:
    explicit OrganisationFrame(DbEngine engine) : m_engine(engine) {}
    void SetUp() override;
    void TearDown() override;

    DbEngine engine() const { return m_engine; }
    // A statement on the organisation before the start (the code lists are there already).
    void prepare(const QString &statement, const QVariantList &values = {});
    // Signs in as the administrator; the organisation opens without the chooser.
    void startOnOrganisation();
    // One more connection of another clerk to the organisation (SQLite: the same file).
    QSqlDatabase otherClerk(const QString &name);

    std::unique_ptr<TestDatabase> pg;
    QString ico;

private:
    DbEngine m_engine;
    QString m_preparation;
    QStringList m_connections;
};

// OrganisationFrame on the engine of the test's parameter (KOLVARY_BOTH_ENGINES).
class EngineFrame : public OrganisationFrame, public ::testing::WithParamInterface<DbEngine> {
protected:
    EngineFrame() : OrganisationFrame(GetParam()) {}
};

// OrganisationFrame on PostgreSQL: the cases' names hold "Postgres".
class PostgresFrame : public OrganisationFrame {
protected:
    PostgresFrame() : OrganisationFrame(DbEngine::PostgreSQL) {}
};
