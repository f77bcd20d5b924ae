#pragma once

#include "CDbSchema.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

// An organisation database on either engine with the data module connected to it, in a fresh home.
class LeasesDbTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("KOLVARY_HOME", home.path().toUtf8());
        CDbSchema::createOrganisationDatabase(db);
        dm = connect();
        conn = dm->getAdsConnection();
    }
    void TearDown() override
    {
        conn = QSqlDatabase();
        dm.reset();
        EngineTest::TearDown();
    }
    // One more data module on the same database (another user).
    std::unique_ptr<TDMDefault> connect() const
    {
        const bool local = GetParam() == DbEngine::SQLite;
        const QString target = local ? testDb->databaseName()
                                     : QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort()).arg(testDb->databaseName());
        auto m = std::make_unique<TDMDefault>();
        m->setConnectToDefDB(target, local ? TDMDefault::ServerType::Local : TDMDefault::ServerType::Remote,
                             TestDatabase::pgUser(), QString());
        return m;
    }
    void exec(const QString &sql, const QVariantList &values = {}) { SqlStatement(sql, values).exec(db); }
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = SqlStatement(sql, values).exec(db);
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant scalarOnConn(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = SqlStatement(sql, values).exec(conn);
        return q.next() ? q.value(0) : QVariant();
    }

    QTemporaryDir home;
    std::unique_ptr<TDMDefault> dm;
    QSqlDatabase conn;
};
