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

// The remote commands read a server address as the connection settings do: an IPv6 server in brackets
// gets as far as the server (here a closed port on the loopback), a malformed target is named as such.
TEST(RemoteCommandTarget, BracketedIpv6ServerIsAskedMalformedTargetIsRefused)
{
    const auto failureOf = [](const QString &target) {
        try {
            CSetup::updateRemoteOrganisation(target, QStringLiteral("kolvary"), [] { return std::optional<QString>(); });
        } catch (const CKolvaryException &e) {
            return e.message();
        }
        return QString();
    };
    const QString ipv6 = failureOf(QStringLiteral("[::1]:1/kolvary"));
    EXPECT_TRUE(ipv6.contains(QStringLiteral("Pripojenie k databáze kolvary na serveri [::1]:1"))) << ipv6.toStdString();
    EXPECT_FALSE(ipv6.contains(QStringLiteral("Cieľ má tvar"))) << ipv6.toStdString();
    for (const char *bad : {"server", "server:0/kolvary", "::1:1/kolvary"}) {
        const QString refused = failureOf(QString::fromLatin1(bad));
        EXPECT_TRUE(refused.startsWith(QStringLiteral("Cieľ má tvar server[:port]/databáza: "))) << refused.toStdString();
    }
}
