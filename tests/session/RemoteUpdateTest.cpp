#include "CKolvaryException.h"
#include "CSetup.h"
#include "TestDatabase.h"

#include <QSqlQuery>

// "kolvary --update-remote": an organisation made on the server by "--create-remote" is current; one
// that lacks an index gets it back, through the same connection path (password file, time-out).
TEST(RemoteUpdatePostgres, BringsAnOlderOrganisationUpToDate)
{
    if (!TestDatabase::postgresConfigured())
        GTEST_SKIP() << "no PostgreSQL test server";
    TestDatabase pg(DbEngine::PostgreSQL);
    ASSERT_TRUE(pg.available());
    const QString target = QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort()).arg(pg.databaseName());
    try {
        CSetup::createRemoteOrganisation(target, TestDatabase::pgUser());
        EXPECT_FALSE(CSetup::updateRemoteOrganisation(target, TestDatabase::pgUser()).changed());
        {
            QSqlDatabase db = pg.open();
            ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("DROP INDEX ix_Zosnuly_Priezvisko")));
        }
        const CPostgresSchemaUpdate::Summary done = CSetup::updateRemoteOrganisation(target, TestDatabase::pgUser());
        EXPECT_TRUE(done.functions.isEmpty());
        EXPECT_EQ(done.indexes, QStringList{QStringLiteral("ix_Zosnuly_Priezvisko")});
    } catch (const std::exception &e) {
        ADD_FAILURE() << CKolvaryException::messageOf(e).toStdString();
    }
}
