#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CReportFetch.h"
#include "COrganizaciaConnection.h"
#include "CSetup.h"
#include "CWorkerConnection.h"
#include "EventWait.h"
#include "HomeFixture.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TestDatabase.h"

#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>

using Result = COrganizaciaConnection::Result;

// The test server's role that must log in with its password (scram-sha-256); every other local
// connection is trusted.
class RemotePassword : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        role = qEnvironmentVariable("KOLVARY_TEST_PGPWUSER");
        password = qEnvironmentVariable("KOLVARY_TEST_PGPASSWORD");
        if (role.isEmpty() || password.isEmpty() || !TestDatabase::postgresConfigured()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "the test server has no password role";
            GTEST_SKIP() << "no PostgreSQL test server with a password role";
        }
        qunsetenv("PGPASSFILE");
        qputenv("PGPASSFILE", path(QStringLiteral("none.pgpass")).toUtf8()); // never the user's own file
        pg = std::make_unique<TestDatabase>(DbEngine::PostgreSQL);
        ASSERT_TRUE(pg->available()) << pg->skipReason().toStdString();
        {
            QSqlDatabase db = pg->open();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(pg->databaseName(), role)));
        }
        server = QStringLiteral("%1:%2").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort());
        target = server + QLatin1Char('/') + pg->databaseName();
    }
    void TearDown() override
    {
        dm.setDisconnect();
        pg.reset();
        qunsetenv("PGPASSFILE");
        HomeFixture::TearDown();
    }
    void writeRemoteIni(const QString &connectPath)
    {
        CIniFile f(path(QStringLiteral("INI/DBConn.ini")));
        f.writeValue(QStringLiteral("ConnectPath"), connectPath);
        f.writeValue(QStringLiteral("connectioType"), QStringLiteral("Remote"));
        f.writeValue(QStringLiteral("userName"), role);
        f.writeValue(QStringLiteral("ICO"), QStringLiteral("99999999"));
        f.save();
    }
    // Runs the connection with a prompt that answers `given` (nothing when empty) and counts its calls.
    Result connect(const QString &given, int *asked)
    {
        COrganizaciaConnection::Hooks hooks;
        hooks.chooseOrganisation = [](const QString &) {};
        hooks.askPassword = [=](const QString &, const QString &) -> std::optional<QString> {
            ++*asked;
            return given.isEmpty() ? std::nullopt : std::optional<QString>(given);
        };
        COrganizaciaConnection c(dm, home());
        const Result r = c.run(hooks);
        message = c.message();
        return r;
    }
    // True when any file below the home holds text.
    bool homeHolds(const QString &text) const
    {
        QDirIterator it(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
                return true;
        }
        return false;
    }

    QString role, password, server, target, message;
    std::unique_ptr<TestDatabase> pg;
    TDMDefault dm;
};

TEST_F(RemotePassword, PostgresCreateRemoteAsksOnlyWhenTheServerWantsAPassword)
{
    // No password at hand: refused, and said why.
    try {
        CSetup::createRemoteOrganisation(target, role, [] { return std::optional<QString>(); });
        ADD_FAILURE() << "created without a password";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("server žiada heslo"))) << e.what();
    }
    // A wrong one: named server, database and role, never the password.
    const QString wrong = QStringLiteral("zlé-heslo-7781");
    try {
        CSetup::createRemoteOrganisation(target, role, [&] { return std::optional<QString>(wrong); });
        ADD_FAILURE() << "created with a wrong password";
    } catch (const CKolvaryException &e) {
        for (const QString &part : {server, pg->databaseName(), role})
            EXPECT_TRUE(e.message().contains(part)) << e.what();
        EXPECT_FALSE(e.message().contains(wrong)) << e.what();
    }
    int asked = 0;
    CSetup::createRemoteOrganisation(target, role, [&] {
        ++asked;
        return std::optional<QString>(password);
    });
    EXPECT_EQ(asked, 1);
}

TEST_F(RemotePassword, PostgresPasswordAskedWrongThenRightAndKeptNowhere)
{
    CSetup::createRemoteOrganisation(target, role, [&] { return std::optional<QString>(password); });
    writeRemoteIni(target);
    const QString wrong = QStringLiteral("zlé-heslo-7781");
    int asked = 0;
    EXPECT_EQ(connect(wrong, &asked), Result::ConnectionFailed);
    EXPECT_EQ(asked, 2); // once for each attempt, before and after the chooser
    for (const QString &part : {server, pg->databaseName(), role})
        EXPECT_TRUE(message.contains(part)) << message.toStdString();
    EXPECT_FALSE(message.contains(wrong)) << message.toStdString();

    asked = 0;
    ASSERT_EQ(connect(password, &asked), Result::Connected) << message.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dm.isConnected());
    dm.setDisconnect();
    // Nothing below the home (DBConn.ini, the logs, the settings) holds either password.
    EXPECT_FALSE(homeHolds(password));
    EXPECT_FALSE(homeHolds(wrong));
}

TEST_F(RemotePassword, PostgresPasswordFileIsUsedWithoutAsking)
{
    const QString pgpass = path(QStringLiteral("test.pgpass"));
    {
        QFile f(pgpass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("%1:%2:%3:%4:%5\n").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort()).arg(pg->databaseName(), role, password).toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner); // libpq ignores a file others may read
    }
    qputenv("PGPASSFILE", pgpass.toUtf8());
    // The schema command and the connection both take it from the file, without a prompt.
    CSetup::createRemoteOrganisation(target, role, [] {
        ADD_FAILURE() << "asked although the password file holds it";
        return std::optional<QString>();
    });
    writeRemoteIni(target);
    int asked = 0;
    ASSERT_EQ(connect(QString(), &asked), Result::Connected) << message.toStdString();
    EXPECT_EQ(asked, 0);
}

// A worker's connections open with the password typed at sign-in, which no file holds: the copy of the
// main connection (which never holds the password itself) and a worker's own data module alike.
TEST_F(RemotePassword, PostgresWorkerConnectionsOpenWithTheTypedPassword)
{
    CSetup::createRemoteOrganisation(target, role, [&] { return std::optional<QString>(password); });
    writeRemoteIni(target);
    int asked = 0;
    ASSERT_EQ(connect(password, &asked), Result::Connected) << message.toStdString();
    const QString mainConnection = dm.getAdsConnection().connectionName();
    const TDMDefault::ConnectTarget typed = dm.connectionTarget();
    EXPECT_EQ(typed.password, password);
    // So a copy that opens took it from the module's memory, not from the connection.
    EXPECT_TRUE(dm.getAdsConnection().password().isEmpty());

    const auto copies = [&] {
        QString copied, own;
        QThread *worker = QThread::create([&] {
            try {
                CWorkerConnection copy(mainConnection);
                QSqlQuery q = SqlStatement(QStringLiteral("SELECT current_user")).exec(copy.database());
                copied = q.next() ? q.value(0).toString() : QString();
                CWorkerConnection mine(typed);
                own = mine.dm().isConnected() ? mine.dm().getAdsConnection().userName() : QString();
            } catch (const std::exception &e) {
                copied += QStringLiteral(" failed: ") + CKolvaryException::messageOf(e);
            }
        });
        worker->start();
        worker->wait();
        delete worker;
        return std::make_pair(copied, own);
    };
    EXPECT_EQ(copies(), std::make_pair(role, role));

    // The server ends the session: the connection signs in again with the typed password, still holding
    // none itself, and its copies open as before.
    {
        const SqlStatement end(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                              "WHERE datname = ? AND usename = ?"),
                               {pg->databaseName(), role});
        QSqlQuery q = end.exec(pg->open(QStringLiteral("admin")));
        ASSERT_TRUE(q.next() && q.value(0).toBool());
    }
    EXPECT_ANY_THROW(dm.getDataSet(SqlStatement(QStringLiteral("SELECT 1"))));
    ASSERT_TRUE(dm.reconnect()) << dm.lastConnectError().toStdString();
    EXPECT_TRUE(dm.getAdsConnection().password().isEmpty());
    EXPECT_EQ(copies(), std::make_pair(role, role));
}

// A report's rows are read on a thread of their own through a copy of the window's connection, which has
// only its name: the password typed at sign-in is found for it, and forgotten when the connection closes.
TEST_F(RemotePassword, PostgresReportRowsAreReadWithThePasswordTypedAtSignIn)
{
    CSetup::createRemoteOrganisation(target, role, [&] { return std::optional<QString>(password); });
    writeRemoteIni(target);
    int asked = 0;
    ASSERT_EQ(connect(password, &asked), Result::Connected) << message.toStdString();
    const QString mainConnection = dm.getAdsConnection().connectionName();
    EXPECT_EQ(TDMDefault::typedPasswordOf(mainConnection), password);

    CReportFetch fetch(dm.getAdsConnection(), {{1, SqlStatement(QStringLiteral("SELECT current_user AS who"))}});
    fetch.start();
    ASSERT_TRUE(waitUntil([&] { return fetch.isFinished(); }));
    EXPECT_FALSE(fetch.failure());
    CReportData data;
    fetch.moveDataInto(data);
    EXPECT_EQ(data.dataset(1).value(0, 0).toString(), role);

    dm.setDisconnect();
    EXPECT_EQ(TDMDefault::typedPasswordOf(mainConnection), QString());
}

// A server that refuses the connection is reported as it is (unreachable, the organisation kept as it
// is); no password is asked for.
class RemoteRefused : public HomeFixture {};

TEST_F(RemoteRefused, ServerIsReportedWithoutAskingForAPassword)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there now
    CIniFile f(path(QStringLiteral("INI/DBConn.ini")));
    f.writeValue(QStringLiteral("ConnectPath"), QStringLiteral("127.0.0.1:%1/kolvary").arg(port));
    f.writeValue(QStringLiteral("connectioType"), QStringLiteral("Remote"));
    f.writeValue(QStringLiteral("userName"), QStringLiteral("clerk"));
    f.writeValue(QStringLiteral("ICO"), QStringLiteral("99999999"));
    f.save();
    TDMDefault dm;
    int asked = 0;
    COrganizaciaConnection::Hooks hooks;
    hooks.chooseOrganisation = [](const QString &) {};
    hooks.askPassword = [&](const QString &, const QString &) -> std::optional<QString> {
        ++asked;
        return QStringLiteral("x");
    };
    COrganizaciaConnection c(dm, home());
    EXPECT_EQ(c.run(hooks), Result::ServerUnreachable);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(c.message().contains(QStringLiteral("127.0.0.1:%1").arg(port))) << c.message().toStdString();
    EXPECT_TRUE(c.message().contains(QStringLiteral("„kolvary“"))) << c.message().toStdString();
}
