/*
 * Builds an SQLite users' database for each test: SetUp opens it, creates the table, then adds
 * both accounts through CUserAccounts and keeps their IDs for the cases.
 */
#pragma once

#include "CUserAccounts.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <memory>

// A users' database in a temporary folder with the accounts most cases need:
// 1 "admin" (administrator, password "tajne"), 2 "jana" (ordinary, password "heslo1").
class UsersFixture : public ::testing::Test {
protected:
    static constexpr int fastIterations = 1000;

    void SetUp() override
    {
        testDb = std::make_unique<TestDatabase>(DbEngine::SQLite);
        db = testDb->open();
        createUsersTable(db);
        accounts = std::make_unique<CUserAccounts>(db, fastIterations);
        adminId = accounts->addAdministrator(QStringLiteral("admin"), QStringLiteral("tajne"));
        int id = 0;
        // If this fails, SetUp returns here and janaId stays 0.
        ASSERT_EQ(accounts->save(adminId, -1, QStringLiteral("jana"), QStringLiteral("heslo1"), QStringLiteral("heslo1"), &id),
                  CUserAccounts::Save::Saved);
        janaId = id;
    }
    void TearDown() override
    {
        accounts.reset();
        // Copies of a QSqlDatabase share one connection, so this handle is let go after accounts,
        // which was built on it, and before testDb.
        db = QSqlDatabase();
        testDb.reset();
    }
    static void createUsersTable(QSqlDatabase &db);

    std::unique_ptr<TestDatabase> testDb;
    QSqlDatabase db;
    std::unique_ptr<CUserAccounts> accounts;
    int adminId = 0;
    int janaId = 0;
};
