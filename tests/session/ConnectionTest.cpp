/*
 * Drives COrganizaciaConnection::run through its results by preparing INI/DBConn.ini and the
 * database folders under the fixture's home and passing hooks that take the place of the user's
 * dialogs. The hooks count their calls, so a test sees both the returned Result and how often the
 * user would have been asked. Within a test the runs share one TDMDefault and the global
 * CGlobalVar, so a later run meets whatever the earlier one left. Remote cases use either a real
 * PostgreSQL server or a loopback socket that nobody serves.
 */
#include "CDbConnIni.h"
#include "CDbSchema.h"
#include "CErrorLog.h"
#include "CGlobalVar.h"
#include "CIniFile.h"
#include "COrganizaciaConnection.h"
#include "COrganizaciaDatabase.h"
#include "HomeFixture.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>

using Result = COrganizaciaConnection::Result;

// GoogleTest builds a new fixture for each test, so dm is fresh at the start of a test but is the
// same object for every connection made inside it.
class OrganizaciaConnection : public HomeFixture {
protected:
    QString ini() const { return path(QStringLiteral("INI/DBConn.ini")); }
    // The chooser as a test stands in for it: picks ico (or nothing when empty) and counts its calls.
    COrganizaciaConnection::Hooks chooser(const QString &ico, int *shown, QString *previous = nullptr)
    {
        COrganizaciaConnection::Hooks hooks;
        // Copies ico and the two pointers into the hook, which may therefore outlive this call.
        // The integers and strings pointed at are not copied and must live until run has returned.
        hooks.chooseOrganisation = [=, this](const QString &prev) {
            ++*shown;
            if (previous)
                *previous = prev;
            // With an empty ico the settings stay as they were, which is how a chooser closed by
            // the user looks to run. Otherwise choose creates the database if needed and rewrites
            // the INI before run looks at it again.
            if (!ico.isEmpty())
                COrganizaciaDatabase(home()).choose(ico, ini());
        };
        return hooks;
    }
    TDMDefault dm;
};

TEST_F(OrganizaciaConnection, DemoMunicipalityIsChosenWhenNoneIsRecorded)
{
    int shown = 0;
    QString previous = QStringLiteral("not called");
    // Only the global value names 11 here; the INI names no organisation. The chooser must still
    // be given 11 as the previous choice, which the "not called" start value tells apart from a
    // hook that never ran.
    CGlobalVar::instance().setTxtIco(QStringLiteral("11"));
    COrganizaciaConnection c(dm, home());
    ASSERT_EQ(c.run(chooser(QStringLiteral("99999999"), &shown, &previous)), Result::Connected) << c.message().toStdString();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(previous, QStringLiteral("11"));
    const CGlobalVar &g = CGlobalVar::instance();
    EXPECT_EQ(g.getTxtIco(), QStringLiteral("99999999"));
    EXPECT_EQ(g.getDbFolderName(), QStringLiteral("99999999"));
    EXPECT_FALSE(g.getTxtOrganizacia().isEmpty());
    EXPECT_FALSE(g.getokresOrganizacie().isEmpty());
    EXPECT_FALSE(g.getkodObce().isEmpty());
    EXPECT_TRUE(g.getZmluvaIndexFileName().startsWith(path(QStringLiteral("Database/99999999/"))));
    EXPECT_TRUE(g.getZmluvaIndexFileName().endsWith(QStringLiteral("_adsqZml")));
    EXPECT_TRUE(dm.isConnected());

    // The next run connects at once, without the chooser.
    COrganizaciaConnection again(dm, home());
    // This chooser would pick nothing, so the run can succeed only from the INI written during the
    // first run. The counter is carried over and must stay at 1.
    ASSERT_EQ(again.run(chooser(QString(), &shown)), Result::Connected);
    EXPECT_EQ(shown, 1);
}

TEST_F(OrganizaciaConnection, ChooserClosedWithoutAChoiceEndsWithAReason)
{
    int shown = 0;
    COrganizaciaConnection c(dm, home());
    EXPECT_EQ(c.run(chooser(QString(), &shown)), Result::ConnectionFailed);
    // An unanswered chooser ends the run. It is not offered a second time, which would trap a user
    // who wants to leave.
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(c.message().isEmpty());
    EXPECT_FALSE(dm.isConnected());
}

TEST_F(OrganizaciaConnection, SettingsFileCases)
{
    // Gives 12345678 a database file, so the cases below differ only in what the INI says about
    // it.
    COrganizaciaDatabase(home()).ensure(QStringLiteral("12345678"));
    const QString folder = path(QStringLiteral("Database/12345678"));
    struct Case {
        const char *what;
        QString type;
        QString connectPath;
        bool connects;
    };
    // The type is compared with its exact letter case, and the ICO is the last part of the path.
    // With "/Database/12345678/" the trailing separator must be dropped first, or the last part
    // would be empty. BasedDB fails because it is no number, 87654321 because that well-formed ICO
    // has no database.
    const Case cases[] = {
        {"Local", QStringLiteral("Local"), folder, true},
        {"Local with a trailing separator", QStringLiteral("Local"), folder + QLatin1Char('/'), true},
        {"local in lower case means the remote server", QStringLiteral("local"), folder, false},
        {"a folder whose name is no ICO", QStringLiteral("Local"), path(QStringLiteral("Database/BasedDB")), false},
        {"a folder without the database", QStringLiteral("Local"), path(QStringLiteral("Database/87654321")), false},
    };
    for (const Case &cs : cases) {
        // Clears the ICO left by the case before; otherwise the check of getTxtIco could pass on
        // an old value.
        CGlobalVar::instance().reset();
        CIniFile f(ini());
        f.writeValue(QStringLiteral("ConnectPath"), cs.connectPath);
        f.writeValue(QStringLiteral("connectioType"), cs.type);
        f.save();
        int shown = 0;
        COrganizaciaConnection c(dm, home());
        const Result r = c.run(chooser(QString(), &shown));
        EXPECT_EQ(r == Result::Connected, cs.connects) << cs.what << ": " << c.message().toStdString();
        // Usable settings never open the chooser. Unusable ones open it once, and as this chooser
        // picks nothing the run then ends.
        EXPECT_EQ(shown, cs.connects ? 0 : 1) << cs.what;
        if (cs.connects) {
            EXPECT_EQ(CGlobalVar::instance().getTxtIco(), QStringLiteral("12345678")) << cs.what;
        }
    }
}

TEST_F(OrganizaciaConnection, OlderDatabaseVersionIsRefusedAndLogged)
{
    COrganizaciaDatabase(home()).choose(QStringLiteral("4242"), ini());
    {
        // The version is changed through a separate TDMDefault, so dm has not been connected
        // before the run under test. It disconnects before that run opens the same file.
        TDMDefault other;
        ASSERT_TRUE(other.setConnectToDefDB2(path(QStringLiteral("Database/4242/4242.add")), TDMDefault::ServerType::Local, QString(), QString()));
        other.adsConnExecute(SqlStatement(QStringLiteral("UPDATE tbVerzia SET version = ?"), {QStringLiteral("1.2.0.0")}));
        other.setDisconnect();
    }
    COrganizaciaConnection c(dm, home());
    int shown = 0;
    EXPECT_EQ(c.run(chooser(QString(), &shown)), Result::VersionMismatch);
    // A version mismatch is final: the settings are sound and the database opens, so another
    // choice of organisation is not offered.
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(c.message().startsWith(QStringLiteral("Verzia databáze: 1.2.0.0, Verzia aplikácie: 1.2.0.1 "))) << c.message().toStdString();
    EXPECT_TRUE(c.message().endsWith(QStringLiteral("TFKolvary.FormCreate>> ")));
    EXPECT_FALSE(dm.isConnected());
}

TEST_F(OrganizaciaConnection, UpdateResultFolderIsDeleted)
{
    // The file also creates its folder, and the run has to remove the folder with its content, not
    // just the file. The result of the run does not matter to this test.
    writeFile(QStringLiteral("UpdateDB/InstallPath.ini"), "[InstallResult]\r\nValue=True\r\n");
    int shown = 0;
    COrganizaciaConnection(dm, home()).run(chooser(QStringLiteral("99999999"), &shown));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("UpdateDB"))));
}

// A remote set-up: PostgreSQL database, the role of [userName], the ICO of [ICO]; a [passw] is ignored.
TEST_F(OrganizaciaConnection, RemotePostgres)
{
    TestDatabase pg(DbEngine::PostgreSQL);
    if (!pg.available()) {
        // A missing server is a failure where CI is set and a skip elsewhere, so a CI run cannot
        // pass without having exercised the remote path.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << pg.skipReason().toStdString();
        GTEST_SKIP() << pg.skipReason().toStdString();
    }
    {
        QSqlDatabase db = pg.open();
        CDbSchema::createOrganisationDatabase(db);
    }
    CIniFile f(ini());
    // Builds host:port/database, the form a remote ConnectPath takes in place of a folder.
    f.writeValue(QStringLiteral("ConnectPath"), QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort()).arg(pg.databaseName()));
    f.writeValue(QStringLiteral("connectioType"), QStringLiteral("Remote"));
    f.writeValue(QStringLiteral("userName"), TestDatabase::pgUser());
    f.writeValue(QStringLiteral("ICO"), QStringLiteral("99999999"));
    f.writeValue(QStringLiteral("passw"), QStringLiteral("never-used"));
    f.save();
    int shown = 0;
    COrganizaciaConnection c(dm, home());
    ASSERT_EQ(c.run(chooser(QString(), &shown)), Result::Connected) << c.message().toStdString();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(CGlobalVar::instance().getTxtIco(), QStringLiteral("99999999"));
    EXPECT_FALSE(CGlobalVar::instance().getTxtOrganizacia().isEmpty());
    // Ends the first session, so the second run cannot look connected merely because dm still was.
    dm.setDisconnect();

    // A malformed ICO is refused before anything is built from it.
    f.writeValue(QStringLiteral("ICO"), QStringLiteral("12/../x"));
    // The object still holds the remote values from above, so the second run differs from the
    // first in the ICO alone.
    f.save();
    COrganizaciaConnection bad(dm, home());
    EXPECT_EQ(bad.run(chooser(QString(), &shown)), Result::ConnectionFailed);
    // The counter was 0 after the good run. The refused ICO leads to the chooser once, and its
    // empty answer ends the run.
    EXPECT_EQ(shown, 1);
}

namespace {

// INI/DBConn.ini of a remote organisation (ICO 99999999) on a server address, and its bytes.
QByteArray writeRemoteIni(const QString &file, const QString &connectPath, const QString &role)
{
    CIniFile f(file);
    f.writeValue(QStringLiteral("ConnectPath"), connectPath);
    f.writeValue(QStringLiteral("connectioType"), QStringLiteral("Remote"));
    f.writeValue(QStringLiteral("userName"), role);
    f.writeValue(QStringLiteral("ICO"), QStringLiteral("99999999"));
    f.save();
    // Reads back what CIniFile really wrote, so later comparisons also notice a changed line
    // ending or section order.
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A file that cannot be opened gives an empty array, so an INI that has vanished differs from the
// bytes noted before the run.
QByteArray bytesOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

// A remote organisation's server that is stopped, or that takes the connection and never answers, at
// sign-in: the clerk is told in Slovak which server cannot be reached, why and what to do, and may try
// again; ending leaves INI/DBConn.ini byte for byte and makes no local database, and no chooser is
// offered meanwhile. The server is asked in one bounded wait during which the window's thread keeps
// handling events.
TEST_F(OrganizaciaConnection, UnreachableServerAtSignInNeverTurnsTheOrganisationLocal)
{
    // The field tries is the number of times the user is asked. With 2, the first answer is 1 < 2,
    // try again, and the second is 2 < 2, stop; with 1 the first answer already ends the run.
    struct Case {
        const char *name;
        bool listening; // takes the connection and never answers
        const char *cause;
        int tries;
    } cases[] = {
        {"server stopped", false, "nepočúva žiadny databázový server", 2},
        {"server silent", true, "neodpovedal", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // The port has to be read while the server listens, because serverPort returns 0 after
        // close. Closing it then leaves an address on which connections are refused.
        const quint16 port = server.serverPort();
        if (!c.listening)
            server.close();
        const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
        const QByteArray before = writeRemoteIni(ini(), address + QStringLiteral("/kolvary"), QStringLiteral("clerk"));

        int shown = 0, asked = 0, waits = 0, ticksWhileWaiting = 0;
        bool waiting = false;
        QString message, waitedFor;
        // This chooser would really pick the organisation, so offering it by mistake shows up in
        // the counter and could also alter the INI or create the local database checked below.
        COrganizaciaConnection::Hooks hooks = chooser(QStringLiteral("99999999"), &shown);
        // Called with true when a wait begins and false when it ends. Only beginnings are counted,
        // so waits must equal the number of attempts, and waiting must be false after the last
        // one.
        hooks.connecting = [&](const QString &server, bool on) {
            waiting = on;
            waitedFor = server;
            waits += on ? 1 : 0;
        };
        hooks.serverUnreachable = [&](const QString &text) {
            message = text;
            return ++asked < c.tries;
        };
        QTimer tick;
        // The timer belongs to this thread and fires only while its event loop runs. A tick
        // counted during a wait therefore proves that the wait did not block the thread.
        QObject::connect(&tick, &QTimer::timeout, [&] { ticksWhileWaiting += waiting ? 1 : 0; });
        tick.start(50);

        COrganizaciaConnection connection(dm, home());
        EXPECT_EQ(connection.run(hooks), Result::ServerUnreachable);
        EXPECT_EQ(asked, c.tries);
        EXPECT_EQ(waits, c.tries);
        EXPECT_FALSE(waiting);
        EXPECT_EQ(waitedFor, address);
        EXPECT_EQ(shown, 0) << "the chooser was offered";
        EXPECT_TRUE(message.contains(address)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("sa nedá dosiahnuť"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.cause))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("skúste pripojenie znova"))) << message.toStdString();
        EXPECT_EQ(connection.message(), message);
        // Only the silent server guarantees a long wait. A refused connection can fail before the
        // first 50 ms tick, so no tick is demanded there.
        if (c.listening) {
            EXPECT_GT(ticksWhileWaiting, 0) << "the window's thread waited on the network";
        }
        EXPECT_EQ(bytesOf(ini()), before);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database/99999999/99999999.add"))));
        EXPECT_FALSE(dm.isConnected());
    }
}

// A server that answers but refuses the connection opens the chooser, as always; choosing the same
// remote organisation connects to the server again instead of making it a local database.
TEST_F(OrganizaciaConnection, PostgresChoosingTheRemoteOrganisationAgainKeepsItOnTheServer)
{
    if (!TestDatabase::postgresConfigured())
        GTEST_SKIP() << "no PostgreSQL test server";
    // The server is real but the database does not exist, so the attempt gets an answer, which is
    // a refusal and not an unreachable server.
    const QString target = QStringLiteral("%1:%2/kolvary_no_such_database").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort());
    const QByteArray before = writeRemoteIni(ini(), target, TestDatabase::pgUser());
    int shown = 0;
    COrganizaciaConnection connection(dm, home());
    // The chooser picks the ICO that the INI already records as remote. choose must keep those
    // settings, so the next attempt meets the same missing database and the run fails after a
    // single chooser call.
    EXPECT_EQ(connection.run(chooser(QStringLiteral("99999999"), &shown)), Result::ConnectionFailed);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(connection.message().contains(QStringLiteral("kolvary_no_such_database"))) << connection.message().toStdString();
    EXPECT_EQ(bytesOf(ini()), before);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database/99999999/99999999.add"))));
    EXPECT_EQ(CGlobalVar::instance().getTxtIco(), QStringLiteral("99999999"));
}
