/*
 * Runs the update against real SQLite databases in a temporary home and reads back what it left
 * there. The fixture prepares the home and its organisations; a test then changes a database, a
 * script or a setting, starts the run directly or through its window, and compares the version
 * stamp, the templates and the written result flag. Preparation and inspection go through
 * short-lived connections of their own, mostly closed before the run begins. To have a database
 * open elsewhere, the test program starts itself again as a second process, which never gets as
 * far as its tests. The last test instead runs the two built programs as separate processes on an
 * empty home.
 */
#include "TempHome.h"
#include "CHomeLayout.h"
#include "CIniFile.h"
#include "CTemplateDatabase.h"
#include "CSQLCommand.h"
#include "CUpdateRun.h"
#include "CUpdateSettings.h"
#include "EventWait.h"
#include "ModalDriver.h"
#include "TDMDefault.h"
#include "TFUpdateServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QFile>
#include <QListWidget>
#include <QEventLoop>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace {

using Org = COrganizacie::Organizacia;

// A child process with an organisation open, as a running Kolvary has it: the test program started again
// with KOLVARY_ORGANISATION_HOLDER = the database file. It prints OPEN once connected and keeps the
// connection until it is killed.
constexpr const char *kHolderVar = "KOLVARY_ORGANISATION_HOLDER";

// In the child process SetUp never returns, so no test body runs there. It must be a global
// environment because those are set up before the first test and its fixture.
class OrganisationHolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // In an ordinary test run the variable is not set and the environment does nothing.
        if (!qEnvironmentVariableIsSet(kHolderVar))
            return;
        // Lives on the stack of a function that does not return, so its connection stays open
        // until the process is killed.
        TDMDefault dm;
        if (!dm.setConnectToDefDB2(qEnvironmentVariable(kHolderVar), TDMDefault::ServerType::Local, QString(), QString())) {
            // The parent waits for this word as well as for OPEN, so a failed connection ends its
            // wait at once instead of at the timeout. std::endl flushes the text before _Exit,
            // which runs no destructors and need not flush streams.
            std::cout << "FAILED " << dm.lastConnectError().toStdString() << std::endl;
            std::_Exit(1);
        }
        // The flush matters: standard output is a pipe here, and an unflushed OPEN would stay in
        // the buffer while the loop below sleeps.
        std::cout << "OPEN" << std::endl;
        for (;;)
            QThread::sleep(1);
    }
};
// Initialised before main, so the environment is registered before the tests start. GoogleTest
// takes ownership of the object; it must not be deleted here.
const auto *const holderEnvironment = ::testing::AddGlobalTestEnvironment(new OrganisationHolderEnvironment);

// Another process holding the organisation database at path open until the object goes.
class OrganisationHolder {
public:
    // Returns only when the child has reported OPEN or FAILED, has ended, or has been silent for
    // kEventWaitMs. A constructor cannot fail a test, so the caller has to check isOpen().
    explicit OrganisationHolder(const QString &path)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHolderVar), path);
        m_child.setProcessEnvironment(env);
        // GoogleTest sets up global environments only when at least one test is selected, so the
        // filter has to name an existing test. That test does not run in the child. If it is
        // renamed, the name here must follow, or the child ends without printing OPEN.
        m_child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=UpdateRunTest.RefusalsBeforeAnythingIsTouched")});
        QByteArray out;
        // Output is collected because the word may come in pieces or after GoogleTest's own lines.
        // The time limit applies to each wait, not to the loop as a whole.
        while (!out.contains("OPEN") && !out.contains("FAILED") && m_child.waitForReadyRead(kEventWaitMs))
            out += m_child.readAllStandardOutput();
        m_open = out.contains("OPEN");
        if (!m_open)
            std::cout << out.toStdString() << m_child.readAllStandardError().toStdString() << std::endl;
    }
    ~OrganisationHolder() { release(); }
    bool isOpen() const { return m_open; }
    // May be called more than once: a test releases the database early and the destructor calls it
    // again, finding the process no longer running.
    void release()
    {
        if (m_child.state() == QProcess::NotRunning)
            return;
        // The child sleeps in an endless loop, so it is killed. Waiting for its end matters, since
        // the system closes its files and drops its locks only then.
        m_child.kill();
        m_child.waitForFinished(kEventWaitMs);
    }

private:
    QProcess m_child;
    // Tells how the start went; it stays true after release().
    bool m_open = false;
};

// A plain connection for preparing and inspecting an organisation's database.
class Db {
public:
    // Qt keeps connections in a registry by name, and adding a name twice replaces the earlier
    // connection. A fresh UUID for each object lets several be open together, even on the same
    // file.
    explicit Db(const QString &path)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // A failed open shows at the first statement: exec() fails the test and rows() answers
        // ERROR.
        db.open();
    }
    ~Db()
    {
        // removeDatabase() wants no QSqlDatabase handle or query left on the connection. That is
        // why only the name is a member: the handle used here is a temporary that is gone before
        // the next line.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Values are bound by position to the ? marks in sql. The ASSERT leaves only this helper: the
    // failure is recorded, but the calling test goes on.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << qPrintable(sql);
    }
    // Gives one string for each row, its cells joined by a bar, so a row of 1, OznamONedopl, 2 and
    // 0 becomes "1|OznamONedopl|2|0". A NULL cell comes out as empty text.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name));
        // A failed statement answers with a row of its own, so it cannot be taken for a query that
        // found nothing.
        if (!q.exec(sql))
            return {QStringLiteral("ERROR")};
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private:
    QString m_name;
};

// Gives each test a new home with three listed organisations, of which the first and the last have
// a database. The one without stands between them, so a run that stopped there would miss the last
// one.
class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The run takes the installation folder from this value and refuses to start when it is
        // empty.
        CIniFile install(dir.filePath(QStringLiteral("InstallPath.ini")));
        install.writeString(QStringLiteral("Path"), QStringLiteral("Value"), dir.path());
        install.save();
        CIniFile wait(dir.filePath(QStringLiteral("INI/Vestrel.ini")));
        wait.writeValue(QStringLiteral("StepWait"), QStringLiteral("0"));
        wait.save();
        QDir().mkpath(dir.filePath(QStringLiteral("tempDir/UpdateDB")));
        // Has to exist before any run: without the template database the run ends with
        // NoTemplateDatabase.
        ASSERT_TRUE(CTemplateDatabase::ensureCurrent(settings.templateDatabase()));
        for (const Org &o : orgs) {
            if (o.ico == QStringLiteral("33333333"))
                continue; // listed, but without a database
            QDir().mkpath(dir.filePath(QStringLiteral("Database/") + o.ico));
            ASSERT_TRUE(CHomeLayout::buildOrganisationDatabase(dbPath(o.ico)));
            Db db(dbPath(o.ico));
            db.exec(QStringLiteral("UPDATE tbVerzia SET version = '1.2.0.0'"));
        }
    }

    // Both %1 marks take the same value: 11111111 gives Database/11111111/11111111.add.
    QString dbPath(const QString &ico) const { return dir.filePath(QStringLiteral("Database/%1/%1.add").arg(ico)); }
    // Each call makes a new CUpdateRun over the same home and list, so a test can run the update
    // again after changing something.
    CUpdateRun::Result run(CUpdateRun::Events events = {})
    {
        CUpdateRun r(settings, std::move(events));
        return r.run(orgs);
    }
    // Reads the file the run writes, not the returned Result, so it checks what is left on disk:
    // "True" or "False".
    QString resultFlag() const
    {
        return CIniFile(dir.filePath(QStringLiteral("tempDir/UpdateDB/InstallPath.ini")))
            .readString(QStringLiteral("InstallResult"), QStringLiteral("Value"));
    }
    void writeScript(const QString &name, const QByteArray &text) const
    {
        QDir().mkpath(dir.filePath(QStringLiteral("SQL")));
        // Opening for writing empties an existing file. The file is closed when the function
        // returns, so the run that follows finds the whole text.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Takes every template with its text, in ID order, so two equal strings mean that none of
    // these columns changed in any row.
    static QString templates(Db &db)
    {
        return db.rows(QStringLiteral("SELECT ID, formularMeno, groupf, selected, rtf FROM tbEditedFormular ORDER BY ID")).join('\n');
    }

    // INI/Organizacie.csv of the installation: its header line, then rows.
    void writeOrganisations(const QByteArray &rows) const
    {
        QFile csv(dir.filePath(QStringLiteral("INI/Organizacie.csv")));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("ICO;Nazov;Okres;KodObce\r\n" + rows);
    }
    // Shows the window and runs it until its run has ended (at most 60 s); whileRunning is called right
    // after the start. The run's success, none when it did not end.
    static std::optional<bool> runWindow(TFUpdateServer &window, const std::function<void()> &whileRunning = {})
    {
        QEventLoop loop;
        std::optional<bool> success;
        // The loop is the connection's context object: when this function returns, the loop goes
        // and the connection with it, so a later signal cannot reach the captured locals.
        QObject::connect(&window, &TFUpdateServer::finished, &loop, [&](bool ok) {
            success = ok;
            loop.quit();
        });
        // If the time runs out, only the loop ends and success stays empty, which callers tell
        // apart from a run that failed.
        QTimer::singleShot(kEventWaitMs, &loop, &QEventLoop::quit);
        window.show();
        window.start();
        if (whileRunning)
            whileRunning();
        loop.exec();
        return success;
    }
    // The count is checked first, because the loop over an empty list would pass without having
    // looked at anything.
    static void expectEveryEntryTicked(TFUpdateServer &window, int count)
    {
        auto *entries = window.findChild<QListWidget *>();
        ASSERT_NE(entries, nullptr);
        ASSERT_EQ(entries->count(), count);
        for (int i = 0; i < entries->count(); ++i)
            EXPECT_EQ(entries->item(i)->checkState(), Qt::Checked) << i << ' ' << qPrintable(entries->item(i)->text());
    }

    // Must stay above settings, which is initialised from its path; members are constructed in the
    // order they are declared.
    TempHome dir;
    CUpdateSettings settings{dir.path()};
    QList<Org> orgs{{QStringLiteral("11111111"), QStringLiteral("Obec Prvá"), {}, {}},
                    {QStringLiteral("33333333"), QStringLiteral("Obec bez databázy"), {}, {}},
                    {QStringLiteral("22222222"), QStringLiteral("Obec Druhá"), {}, {}}};

};

TEST_F(UpdateRunTest, MissingTemplatesAreCompletedFromTheTemplateDatabaseAndTheVersionStamped)
{
    int maxId = 0;
    {
        Db db(dbPath(QStringLiteral("11111111")));
        db.exec(QStringLiteral("DELETE FROM tbEditedFormular WHERE formularMeno IN ('OznamONedopl','SposPlatHotov','SposPlatNaUct','SposPlatHotovNaUct')"));
        // Read after the deletion, because new templates are numbered from the highest ID still
        // there. Were it 10, they would get 11 to 14, which the query further down turns into 1 to
        // 4.
        maxId = db.rows(QStringLiteral("SELECT MAX(ID) FROM tbEditedFormular")).value(0).toInt();
    }
    {
        Db db(dbPath(QStringLiteral("22222222")));
        // A changed template is the organisation's own: it stays as it is.
        db.exec(QStringLiteral("UPDATE tbEditedFormular SET rtf = 'vlastný text' WHERE formularMeno = 'SposPlatHotov'"));
    }
    // Taken after the text was changed and before the run. The connection closes when the lambda
    // returns.
    const QString before22 = [&] {
        Db db(dbPath(QStringLiteral("22222222")));
        return templates(db);
    }();
    QStringList listed, updated;
    CUpdateRun::Events events;
    events.listed = [&](const QString &n) { listed << n; };
    events.updated = [&](const QString &n) { updated << n; };
    const CUpdateRun::Result r = run(events);
    EXPECT_EQ(r.end, CUpdateRun::End::Finished);
    EXPECT_TRUE(r.failures.isEmpty()) << qPrintable(r.failures.join('\n'));
    // Organisation 33333333 has no database: it is not announced and is no failure either. The
    // others come in the order of the list.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Obec Prvá"), QStringLiteral("Obec Druhá")}));
    EXPECT_EQ(updated, listed);
    EXPECT_EQ(resultFlag(), QStringLiteral("True"));

    Db tpl(settings.templateDatabase());
    Db first(dbPath(QStringLiteral("11111111")));
    // Subtracting maxId makes the expected rows independent of how many templates a new database
    // holds. The CASE brings selected to 1 or 0 however the truth value is stored.
    const QStringList added = first.rows(QStringLiteral(
        "SELECT ID - %1, formularMeno, groupf, CASE WHEN selected THEN 1 ELSE 0 END FROM tbEditedFormular WHERE ID > %1 ORDER BY ID")
                                             .arg(maxId));
    // Group 2 already has its default ("Oznamenie"), so the arrears notice comes in not selected.
    EXPECT_EQ(added, (QStringList{QStringLiteral("1|OznamONedopl|2|0"), QStringLiteral("2|SposPlatHotov|6|1"),
                                  QStringLiteral("3|SposPlatNaUct|6|1"), QStringLiteral("4|SposPlatHotovNaUct|6|1")}));
    for (const QString &name : {QStringLiteral("OznamONedopl"), QStringLiteral("SposPlatHotovNaUct")})
        EXPECT_EQ(first.rows(QStringLiteral("SELECT rtf FROM tbEditedFormular WHERE formularMeno = '%1'").arg(name)),
                  tpl.rows(QStringLiteral("SELECT rtf FROM tbEditedFormular WHERE formularMeno = '%1'").arg(name)));
    EXPECT_EQ(first.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
    Db second(dbPath(QStringLiteral("22222222")));
    // Covers both rules at once: the organisation's own text was not replaced, and no template was
    // added where none was missing.
    EXPECT_EQ(templates(second), before22);
    EXPECT_EQ(second.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
}

TEST_F(UpdateRunTest, EmptyTemplateTableGetsIdsOneToFourAndTheNoticeAsDefault)
{
    {
        Db db(dbPath(QStringLiteral("11111111")));
        // With no template left, numbering starts at 1. Group 2 has no default either, so the
        // notice comes in selected, unlike in the test above.
        db.exec(QStringLiteral("DELETE FROM tbEditedFormular"));
        // Without a version row there is nothing to update, so the run has to insert one.
        db.exec(QStringLiteral("DELETE FROM tbVerzia"));
    }
    {
        Db db(dbPath(QStringLiteral("22222222")));
        db.exec(QStringLiteral("INSERT INTO tbVerzia (version) VALUES ('0.9')"));
    }
    EXPECT_TRUE(run().failures.isEmpty());
    Db first(dbPath(QStringLiteral("11111111")));
    EXPECT_EQ(first.rows(QStringLiteral("SELECT ID, formularMeno, CASE WHEN selected THEN 1 ELSE 0 END FROM tbEditedFormular ORDER BY ID")),
              (QStringList{QStringLiteral("1|OznamONedopl|1"), QStringLiteral("2|SposPlatHotov|1"),
                           QStringLiteral("3|SposPlatNaUct|1"), QStringLiteral("4|SposPlatHotovNaUct|1")}));
    EXPECT_EQ(first.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
    Db second(dbPath(QStringLiteral("22222222")));
    EXPECT_EQ(second.rows(QStringLiteral("SELECT version FROM tbVerzia ORDER BY rowid")),
              (QStringList{QStringLiteral("1.2.0.1"), QStringLiteral("0.9")}));
}

TEST_F(UpdateRunTest, FailingScriptLeavesThatOrganisationAsItWasAndTheOthersAreUpdated)
{
    {
        Db db(dbPath(QStringLiteral("11111111")));
        // Gives the run a template to complete here, so the comparison with before also shows that
        // this part of the update was not kept.
        db.exec(QStringLiteral("DELETE FROM tbEditedFormular WHERE formularMeno = 'SposPlatNaUct'"));
        // This table lacks the column y, so the script's INSERT INTO Blocker (y) fails here. The
        // other organisation gets a Blocker with y, and there the same statement succeeds.
        db.exec(QStringLiteral("CREATE TABLE Blocker (x INTEGER)"));
    }
    const QString before = [&] {
        Db db(dbPath(QStringLiteral("11111111")));
        return templates(db) + db.rows(QStringLiteral("SELECT * FROM Cintorin")).join(',');
    }();
    // The second statement fails only where the table Blocker exists.
    writeScript(QStringLiteral("SQL/sql.txt"),
                "INSERT INTO Cintorin (ID, Cislo, Nazov)\n  VALUES (900, 900, 'Nový; cintorín');\r\n"
                "INSERT INTO Blocker (y) VALUES (1);\n");
    // An empty script adds no statements and must not count as a failure: the second organisation
    // is still updated with it in place.
    writeScript(QStringLiteral("SQL/sql2.txt"), "");
    {
        Db db(dbPath(QStringLiteral("22222222")));
        db.exec(QStringLiteral("CREATE TABLE Blocker (x INTEGER, y INTEGER)"));
    }
    const CUpdateRun::Result r = run();
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures.at(0).contains(QStringLiteral("Obec Prvá"))) << qPrintable(r.failures.at(0));
    EXPECT_TRUE(r.failures.at(0).contains(QStringLiteral("11111111")));
    EXPECT_EQ(r.updated, QStringList{QStringLiteral("Obec Druhá")});
    EXPECT_EQ(resultFlag(), QStringLiteral("False"));
    Db first(dbPath(QStringLiteral("11111111")));
    // The first statement had succeeded before the second failed, so row 900 must be gone again,
    // together with the completed template.
    EXPECT_EQ(templates(first) + first.rows(QStringLiteral("SELECT * FROM Cintorin")).join(','), before);
    EXPECT_EQ(first.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.0")});
    Db second(dbPath(QStringLiteral("22222222")));
    // The semicolon inside the quotes and the line break inside the statement must not split it;
    // the name arrives whole.
    EXPECT_EQ(second.rows(QStringLiteral("SELECT Nazov FROM Cintorin WHERE ID = 900")), QStringList{QStringLiteral("Nový; cintorín")});
    EXPECT_EQ(second.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
    // The failing statement has to be found in the trace, as the log must mention Blocker.
    QFile log(settings.traceFile(QStringLiteral("1adsq")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Blocker"));
}

// An update script written on Windows in its 8-bit code page (Windows-1250) puts its Slovak texts into the
// databases as written, not replaced by marks of undecodable bytes.
TEST_F(UpdateRunTest, ScriptInTheWindowsCodePageKeepsItsDiacritics)
{
    // In this code page 0xED is í, 0xBC is Ľ and 0x8E is Ž; as UTF-8 these bytes would be invalid.
    // In C++ a hex escape runs on as long as hex digits follow, which works here because the next
    // letters are n, u, t and i.
    writeScript(QStringLiteral("SQL/sql.txt"),
                "INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (901, 901, 'Cintor\xEDn pri kostole sv. \xBCudov\xEDta, \x8Eilina');\r\n");
    const CUpdateRun::Result r = run();
    EXPECT_TRUE(r.failures.isEmpty()) << qPrintable(r.failures.join('\n'));
    for (const QString &ico : {QStringLiteral("11111111"), QStringLiteral("22222222")}) {
        Db db(dbPath(ico));
        // Compared as UTF-8 std::string so that GoogleTest prints readable text when they differ.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT Nazov FROM Cintorin WHERE ID = 901")).join('\n').toStdString(),
                  QStringLiteral("Cintorín pri kostole sv. Ľudovíta, Žilina").toStdString());
    }
}

TEST_F(UpdateRunTest, SecondRunWithoutScriptsChangesNothing)
{
    {
        Db db(dbPath(QStringLiteral("11111111")));
        // Gives the first run something to complete, so the second one starts from a database that
        // was really changed.
        db.exec(QStringLiteral("DELETE FROM tbEditedFormular WHERE groupf = 6"));
    }
    ASSERT_TRUE(run().failures.isEmpty());
    // Both snapshots are taken after the first run; they hold the templates and the version rows,
    // so a repeated insert of either would show.
    auto snapshot = [&](const QString &ico) {
        Db db(dbPath(ico));
        return templates(db) + db.rows(QStringLiteral("SELECT * FROM tbVerzia")).join(',');
    };
    const QString a = snapshot(QStringLiteral("11111111")), b = snapshot(QStringLiteral("22222222"));
    const CUpdateRun::Result again = run();
    EXPECT_TRUE(again.failures.isEmpty());
    EXPECT_EQ(snapshot(QStringLiteral("11111111")), a);
    EXPECT_EQ(snapshot(QStringLiteral("22222222")), b);
    EXPECT_FALSE(QFile::exists(settings.traceFile(QStringLiteral("1adsq"))));
}

TEST_F(UpdateRunTest, IndexesMissingFromAnOlderDatabaseAreAdded)
{
    auto indexes = [&](Db &db) {
        return db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix_%' ORDER BY name"));
    };
    QStringList current;
    {
        Db db(dbPath(QStringLiteral("11111111")));
        current = indexes(db);
        // Makes sure the index exists in a new database, otherwise dropping and finding it again
        // would prove nothing.
        ASSERT_TRUE(current.contains(QStringLiteral("ix_PlatobneUdaje_DatumPlatby_LehotaID")));
        // As a database of an older version has it: neither the date index nor the table of a later one.
        db.exec(QStringLiteral("DROP INDEX ix_PlatobneUdaje_DatumPlatby_LehotaID"));
        db.exec(QStringLiteral("DROP INDEX ix_Lehota_ZmluvaID"));
        db.exec(QStringLiteral("DROP INDEX ix_HroboveMiesta_ZmluvaID_Miesto"));
        // SQLite drops a table's indexes with it. The run does not bring the table back, so its
        // index must stay missing without that being a failure; hence it is taken out of the
        // expected list below.
        db.exec(QStringLiteral("DROP TABLE PSC_Obec_Okres"));
    }
    const CUpdateRun::Result r = run();
    EXPECT_TRUE(r.failures.isEmpty()) << qPrintable(r.failures.join('\n'));
    Db db(dbPath(QStringLiteral("11111111")));
    QStringList expected = current;
    expected.removeAll(QStringLiteral("ix_PSC_Obec_Okres_PSC"));
    EXPECT_EQ(indexes(db), expected);
    // The query needs only DatumPlatby and LehotaID. Both are in the index, so SQLite can answer
    // without reading the table and says COVERING INDEX in its plan.
    const QStringList plan = db.rows(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT LehotaID FROM PlatobneUdaje WHERE DatumPlatby >= '2020-01-01' AND DatumPlatby <= '2020-12-31'"));
    EXPECT_TRUE(plan.join(' ').contains(QStringLiteral("COVERING INDEX ix_PlatobneUdaje_DatumPlatby_LehotaID"))) << qPrintable(plan.join('\n'));
    // The free places in their order, from the index alone and without a sort.
    const SqlStatement free = CSQLCommand::selectHroboveMiestaByWithOutZmluva({}, true);
    // Uses the statement CSQLCommand itself builds, so a change of its columns or order that the
    // index no longer serves fails here.
    const QString freePlan = db.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + free.sql).join('\n');
    EXPECT_TRUE(freePlan.contains(QStringLiteral("COVERING INDEX ix_HroboveMiesta_ZmluvaID_Miesto"))) << qPrintable(freePlan);
    // SQLite names a temporary B-tree in the plan when it has to sort rows itself.
    EXPECT_FALSE(freePlan.contains(QStringLiteral("TEMP B-TREE"))) << qPrintable(freePlan);
}

TEST_F(UpdateRunTest, ViewsMissingFromAnOlderDatabaseAreAdded)
{
    auto views = [&](Db &db) { return db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY name")); };
    QStringList current;
    {
        Db db(dbPath(QStringLiteral("11111111")));
        current = views(db);
        // Fixes the number of views in a new database; a view added to the schema needs this
        // number raised.
        ASSERT_EQ(current.size(), 5);
        // An older version had the tenant view alone.
        for (const QString &name : current) {
            if (name != QLatin1String("ViewDataNajomnik"))
                db.exec(QStringLiteral("DROP VIEW ") + name);
        }
    }
    const CUpdateRun::Result r = run();
    EXPECT_TRUE(r.failures.isEmpty()) << qPrintable(r.failures.join('\n'));
    Db db(dbPath(QStringLiteral("11111111")));
    EXPECT_EQ(views(db), current);
    // True for any count, so an empty view also gives 1. The query is there because SQLite
    // resolves a view's tables and columns only when it is used, so a broken view could still be
    // listed by name.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) >= 0 FROM viewDataPlatobneUdaje")), QStringList{QStringLiteral("1")});
}

TEST_F(UpdateRunTest, DamagedDatabaseIsReportedByNameAndTheRunGoesOn)
{
    QFile damaged(dbPath(QStringLiteral("11111111")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file has no SQLite header, so it exists but cannot be read as a database. That is a
    // failure, unlike a missing file, which is passed over.
    damaged.write(QByteArray(4096, '\x5a'));
    damaged.close();
    const CUpdateRun::Result r = run();
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures.at(0).contains(QStringLiteral("Obec Prvá")));
    EXPECT_EQ(r.updated, QStringList{QStringLiteral("Obec Druhá")});
    EXPECT_EQ(resultFlag(), QStringLiteral("False"));
}

// The cases share one home and run in this order, each putting back what the next one needs. The
// last removes the template database for good, so new cases belong before it. OrganisationHolder
// uses this test's name as its filter.
TEST_F(UpdateRunTest, RefusalsBeforeAnythingIsTouched)
{
    // No installation folder: refused, not run against the current folder.
    {
        CIniFile install(dir.filePath(QStringLiteral("InstallPath.ini")));
        install.writeString(QStringLiteral("Path"), QStringLiteral("Value"), QString());
        install.save();
        const CUpdateRun::Result r = run();
        EXPECT_EQ(r.end, CUpdateRun::End::NoInstallPath);
        // With the installation folder unknown, there is no place for the result either.
        EXPECT_FALSE(r.resultWritten);
        CIniFile restore(dir.filePath(QStringLiteral("InstallPath.ini")));
        restore.writeString(QStringLiteral("Path"), QStringLiteral("Value"), dir.path());
        restore.save();
    }
    // No organisation list: "False".
    {
        CUpdateRun r(settings, {});
        // std::nullopt stands for a list that could not be had, as distinct from a list with no
        // organisations in it.
        const CUpdateRun::Result res = r.run(std::nullopt);
        EXPECT_EQ(res.end, CUpdateRun::End::NoOrganisationList);
        EXPECT_EQ(resultFlag(), QStringLiteral("False"));
    }
    // The result folder missing: it is made, and the result written into it.
    {
        QDir(dir.filePath(QStringLiteral("tempDir"))).removeRecursively();
        const CUpdateRun::Result r = run();
        EXPECT_TRUE(r.failures.isEmpty()) << qPrintable(r.failures.join('\n'));
        EXPECT_TRUE(r.resultWritten);
        EXPECT_EQ(r.updated.size(), 2);
        EXPECT_EQ(resultFlag(), QStringLiteral("True"));
    }
    // The result folder cannot be made (a file is in its way): the result is reported as unwritable.
    {
        QDir(dir.filePath(QStringLiteral("tempDir"))).removeRecursively();
        ASSERT_TRUE(dir.write(QStringLiteral("tempDir"), "not a folder"));
        const CUpdateRun::Result r = run();
        EXPECT_FALSE(r.resultWritten);
        EXPECT_FALSE(r.success);
        // The only failure is the unwritable result, not an organisation; it alone is enough to
        // make success false.
        ASSERT_EQ(r.failures.size(), 1);
        EXPECT_TRUE(r.failures.at(0).contains(QStringLiteral("UpdateDB")));
        // Clears the way for the last case, which checks that the run leaves no result file at
        // all.
        QFile::remove(dir.filePath(QStringLiteral("tempDir")));
    }
    // The template database missing: the message, nothing written.
    {
        QFile::remove(settings.templateDatabase());
        const CUpdateRun::Result r = run();
        EXPECT_EQ(r.end, CUpdateRun::End::NoTemplateDatabase);
        EXPECT_EQ(r.failures, QStringList{QStringLiteral("Nedalo sa najst databazu: DBformularOznamONedopl.add")});
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("tempDir/UpdateDB/InstallPath.ini"))));
    }
}

TEST_F(UpdateRunTest, WindowShowsTheOrganisationsAndChecksThoseUpdated)
{
    writeOrganisations("11111111;Obec Prvá;X;1\r\n33333333;Obec bez databázy;X;3\r\n22222222;Obec Druhá;X;2\r\n");
    TFUpdateServer window(dir.path());
    const std::optional<bool> success = runWindow(window);
    ASSERT_TRUE(success.has_value());
    EXPECT_TRUE(*success);
    // Three organisations are listed but only two have a database, and only those get an entry.
    expectEveryEntryTicked(window, 2);
    EXPECT_EQ(resultFlag(), QStringLiteral("True"));
}

// Municipalities of one name exist in several districts: each updated organisation ticks an entry of its
// own, so two of one name both end ticked.
TEST_F(UpdateRunTest, WindowTicksEachOfTwoOrganisationsOfOneName)
{
    // Matching by name alone would tick the first entry twice and leave the second unticked.
    writeOrganisations("11111111;Obec Lúčka;Levoča;1\r\n22222222;Obec Lúčka;Rožňava;2\r\n");
    TFUpdateServer window(dir.path());
    const std::optional<bool> success = runWindow(window);
    ASSERT_TRUE(success.has_value());
    EXPECT_TRUE(*success);
    expectEveryEntryTicked(window, 2);
}

// Closing the window while the run goes on ended the tool at once with exit code 0, whatever the run then
// found: the window stays until the run has ended and its result has been given.
TEST_F(UpdateRunTest, WindowStaysOpenUntilTheRunHasEnded)
{
    CIniFile wait(dir.filePath(QStringLiteral("INI/Vestrel.ini")));
    // With a pause of 0 the run could be over before the window is told to close.
    wait.writeValue(QStringLiteral("StepWait"), QStringLiteral("100"));
    wait.save();
    writeOrganisations("11111111;Obec Prvá;X;1\r\n");
    TFUpdateServer window(dir.path());
    const std::optional<bool> success = runWindow(window, [&] {
        // close() is refused while the run goes on, so the window must still be visible right
        // after it.
        window.close();
        EXPECT_TRUE(window.isVisible());
    });
    ASSERT_TRUE(success.has_value());
    EXPECT_TRUE(*success);
    window.close();
    EXPECT_FALSE(window.isVisible());
}

// Kolvary has the first organisation open: the tool says so and waits, without writing into it, and
// goes on once it has been closed.
TEST_F(UpdateRunTest, WindowWaitsWhileAnotherProgramHasTheOrganisationOpen)
{
    writeOrganisations("11111111;Obec Prvá;X;1\r\n22222222;Obec Druhá;X;2\r\n");
    // Has to hold the database before the window starts, or the run could pass this organisation
    // without waiting.
    OrganisationHolder kolvary(dbPath(QStringLiteral("11111111")));
    ASSERT_TRUE(kolvary.isOpen());
    TFUpdateServer window(dir.path());
    std::optional<bool> success;
    // Connected by hand instead of through runWindow(), because the test has to step in while the
    // run is still waiting.
    QObject::connect(&window, &TFUpdateServer::finished, [&](bool ok) { success = ok; });
    window.show();
    window.start();
    auto *info = window.findChild<QLabel *>(QStringLiteral("Label_Information"));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(waitUntil([&] { return info->text().contains(QStringLiteral("má otvorenú program Kolvary")); }))
        << qPrintable(info->text());
    EXPECT_TRUE(info->text().contains(QStringLiteral("Obec Prvá")));
    {
        // The stamp is still the old one, so nothing was written while waiting. The block closes
        // this connection before the holder is released, and the test itself then no longer has
        // the database open.
        Db db(dbPath(QStringLiteral("11111111")));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.0")});
    }
    // Neither success nor failure yet: the run is held up, not ended.
    EXPECT_FALSE(success.has_value());
    kolvary.release();
    ASSERT_TRUE(waitUntil([&] { return success.has_value(); }));
    EXPECT_TRUE(*success);
    expectEveryEntryTicked(window, 2);
    EXPECT_EQ(resultFlag(), QStringLiteral("True"));
    Db db(dbPath(QStringLiteral("11111111")));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
}

// Closing the window while it waits gives that organisation up untouched, says so plainly, and the run
// goes on with the others; the result is "False".
TEST_F(UpdateRunTest, ClosingTheWindowWhileItWaitsLeavesThatOrganisationUntouched)
{
    writeOrganisations("11111111;Obec Prvá;X;1\r\n22222222;Obec Druhá;X;2\r\n");
    OrganisationHolder kolvary(dbPath(QStringLiteral("11111111")));
    ASSERT_TRUE(kolvary.isOpen());
    TFUpdateServer window(dir.path());
    std::optional<bool> success;
    QObject::connect(&window, &TFUpdateServer::finished, [&](bool ok) { success = ok; });
    QString said;
    ModalDriver driver;
    // Answers the modal message box, which would otherwise wait for a user and hold up the test.
    // The cast relies on the driver calling this for a QMessageBox only.
    driver.then("QMessageBox", [&](QWidget *w) {
        said = static_cast<QMessageBox *>(w)->text();
        w->close();
    });
    window.show();
    window.start();
    auto *info = window.findChild<QLabel *>(QStringLiteral("Label_Information"));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(waitUntil([&] { return info->text().contains(QStringLiteral("má otvorenú program Kolvary")); }));
    // During the wait, closing means giving up this organisation; the run then ends by itself and
    // still reports through finished.
    window.close();
    ASSERT_TRUE(waitUntil([&] { return success.has_value(); }));
    EXPECT_FALSE(*success);
    // Any further dialog would be collected here, so the message is the only one shown.
    EXPECT_TRUE(driver.unexpected().isEmpty()) << qPrintable(driver.unexpected().join('\n'));
    EXPECT_TRUE(said.contains(QStringLiteral("Obec Prvá")) && said.contains(QStringLiteral("Kolvary"))) << qPrintable(said);
    EXPECT_EQ(resultFlag(), QStringLiteral("False"));
    {
        Db db(dbPath(QStringLiteral("11111111")));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.0")});
    }
    Db db(dbPath(QStringLiteral("22222222")));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
}

// Every file and folder below root, relative to it.
QStringList listing(const QString &root)
{
    QStringList out;
    // Hidden and system entries are included, so a stray dot file is found too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting makes the result the same each time.
    out.sort();
    return out;
}

// The two programs as a new user runs them: "kolvary --setup", the sample organisation, then Vestrel
// with nothing made by hand. It updates the organisation, writes "True" and leaves nothing beside its
// result but its own trace folder.
TEST(VestrelProgram, RunsOnAFreshlySetUpHomeAndLeavesNoStrayFiles)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Returns empty text on success and otherwise the reason with the program's error output, so
    // comparing with QString() prints that reason when a program fails.
    auto run = [&](const QString &program, const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOLVARY_HOME"), home.path());
        env.insert(QStringLiteral("KOLVARY_ADMIN_PASSWORD"), QStringLiteral("heslo-spravcu-1"));
        // Lets the programs run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        // A program that asks for input reads end of file at once instead of waiting for an
        // answer.
        p.setStandardInputFile(QProcess::nullDevice());
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(KOLVARY_BINARY_DIR "/") + program, args);
        // Four minutes. A program that takes longer is killed, and the wait after that lets its
        // remaining output be read.
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished(kEventWaitMs);
            return QStringLiteral("did not end: ") + QString::fromUtf8(p.readAllStandardError());
        }
        // The exit code means something only after a normal end, so a crash is checked for
        // separately.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("exit %1: ").arg(p.exitCode()) + QString::fromUtf8(p.readAllStandardError());
        return QString();
    };
    ASSERT_EQ(run(QStringLiteral("kolvary"), {QStringLiteral("--setup")}), QString());
    ASSERT_EQ(run(QStringLiteral("kolvary"), {QStringLiteral("--demo-data"), QStringLiteral("99999999")}), QString());
    const QString org = home.filePath(QStringLiteral("Database/99999999/99999999.add"));
    ASSERT_TRUE(QFileInfo(org).isFile());
    {
        Db db(org);
        db.exec(QStringLiteral("UPDATE tbVerzia SET version = '1.2.0.0'"));
    }
    // Only to keep the test short: the pause that keeps each step visible.
    CIniFile wait(home.filePath(QStringLiteral("INI/Vestrel.ini")));
    wait.writeValue(QStringLiteral("StepWait"), QStringLiteral("0"));
    wait.save();
    // Taken after both setup steps and the test's own settings file, so only what vestrel adds
    // counts as new.
    const QStringList before = listing(home.path());

    ASSERT_EQ(run(QStringLiteral("vestrel"), {}), QString());

    EXPECT_EQ(CIniFile(home.filePath(QStringLiteral("tempDir/UpdateDB/InstallPath.ini")))
                  .readString(QStringLiteral("InstallResult"), QStringLiteral("Value")),
              QStringLiteral("True"));
    Db db(org);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
    QStringList added;
    for (const QString &entry : listing(home.path()))
        if (!before.contains(entry) && !entry.startsWith(QStringLiteral("VestrelLog")) && !entry.startsWith(QStringLiteral("tempDir"))
            && !entry.startsWith(QStringLiteral("Database/Default"))) // the letter templates it completes from
            added << entry;
    // The databases' own companions (write-ahead log, lock file) are no stray files.
    added.removeIf([](const QString &e) { return e.endsWith(QStringLiteral("-wal")) || e.endsWith(QStringLiteral("-shm"))
                                                 || e.endsWith(QStringLiteral("-locks")); });
    EXPECT_TRUE(added.isEmpty()) << qPrintable(added.join('\n'));
    // A trace left in the home by the earlier kolvary runs would already be in before and escape
    // the check above, so these names are looked for directly.
    for (const char *trace : {"11", "1lofFile", "1reindexTDMDefault", "1adsq", "Error.txt"})
        EXPECT_FALSE(QFile::exists(home.filePath(QString::fromLatin1(trace)))) << trace;
    // Shows that the trace was written, but in its own folder and not in the home itself.
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("VestrelLog/1lofFile"))));
}

} // namespace
