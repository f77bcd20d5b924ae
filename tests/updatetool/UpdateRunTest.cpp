#include "TempHome.h"
#include "CHomeLayout.h"
#include "CIniFile.h"
#include "CTemplateDatabase.h"
#include "CUpdateRun.h"
#include "CUpdateSettings.h"
#include "TFUpdateServer.h"

#include <QDir>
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

namespace {

using Org = COrganizacie::Organizacia;

// A plain connection for preparing and inspecting an organisation's database.
class Db {
public:
    explicit Db(const QString &path)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Db()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << qPrintable(sql);
    }
    QStringList rows(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name));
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

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CIniFile install(dir.filePath(QStringLiteral("InstallPath.ini")));
        install.writeString(QStringLiteral("Path"), QStringLiteral("Value"), dir.path());
        install.save();
        CIniFile wait(dir.filePath(QStringLiteral("INI/Vestrel.ini")));
        wait.writeValue(QStringLiteral("StepWait"), QStringLiteral("0"));
        wait.save();
        QDir().mkpath(dir.filePath(QStringLiteral("tempDir/UpdateDB")));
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

    QString dbPath(const QString &ico) const { return dir.filePath(QStringLiteral("Database/%1/%1.add").arg(ico)); }
    CUpdateRun::Result run(CUpdateRun::Events events = {})
    {
        CUpdateRun r(settings, std::move(events));
        return r.run(orgs);
    }
    QString resultFlag() const
    {
        return CIniFile(dir.filePath(QStringLiteral("tempDir/UpdateDB/InstallPath.ini")))
            .readString(QStringLiteral("InstallResult"), QStringLiteral("Value"));
    }
    void writeScript(const QString &name, const QByteArray &text) const
    {
        QDir().mkpath(dir.filePath(QStringLiteral("SQL")));
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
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
        QObject::connect(&window, &TFUpdateServer::finished, &loop, [&](bool ok) {
            success = ok;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        window.show();
        window.start();
        if (whileRunning)
            whileRunning();
        loop.exec();
        return success;
    }
    static void expectEveryEntryTicked(TFUpdateServer &window, int count)
    {
        auto *entries = window.findChild<QListWidget *>();
        ASSERT_NE(entries, nullptr);
        ASSERT_EQ(entries->count(), count);
        for (int i = 0; i < entries->count(); ++i)
            EXPECT_EQ(entries->item(i)->checkState(), Qt::Checked) << i << ' ' << qPrintable(entries->item(i)->text());
    }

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
        maxId = db.rows(QStringLiteral("SELECT MAX(ID) FROM tbEditedFormular")).value(0).toInt();
    }
    {
        Db db(dbPath(QStringLiteral("22222222")));
        // A changed template is the organisation's own: it stays as it is.
        db.exec(QStringLiteral("UPDATE tbEditedFormular SET rtf = 'vlastný text' WHERE formularMeno = 'SposPlatHotov'"));
    }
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
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Obec Prvá"), QStringLiteral("Obec Druhá")}));
    EXPECT_EQ(updated, listed);
    EXPECT_EQ(resultFlag(), QStringLiteral("True"));

    Db tpl(settings.templateDatabase());
    Db first(dbPath(QStringLiteral("11111111")));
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
    EXPECT_EQ(templates(second), before22);
    EXPECT_EQ(second.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
}

TEST_F(UpdateRunTest, EmptyTemplateTableGetsIdsOneToFourAndTheNoticeAsDefault)
{
    {
        Db db(dbPath(QStringLiteral("11111111")));
        db.exec(QStringLiteral("DELETE FROM tbEditedFormular"));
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
        db.exec(QStringLiteral("DELETE FROM tbEditedFormular WHERE formularMeno = 'SposPlatNaUct'"));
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
    EXPECT_EQ(templates(first) + first.rows(QStringLiteral("SELECT * FROM Cintorin")).join(','), before);
    EXPECT_EQ(first.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.0")});
    Db second(dbPath(QStringLiteral("22222222")));
    EXPECT_EQ(second.rows(QStringLiteral("SELECT Nazov FROM Cintorin WHERE ID = 900")), QStringList{QStringLiteral("Nový; cintorín")});
    EXPECT_EQ(second.rows(QStringLiteral("SELECT version FROM tbVerzia")), QStringList{QStringLiteral("1.2.0.1")});
    QFile log(dir.filePath(QStringLiteral("1adsq")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Blocker"));
}

// An update script written on Windows in its 8-bit code page (Windows-1250) puts its Slovak texts into the
// databases as written, not replaced by marks of undecodable bytes.
TEST_F(UpdateRunTest, ScriptInTheWindowsCodePageKeepsItsDiacritics)
{
    writeScript(QStringLiteral("SQL/sql.txt"),
                "INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (901, 901, 'Cintor\xEDn pri kostole sv. \xBCudov\xEDta, \x8Eilina');\r\n");
    const CUpdateRun::Result r = run();
    EXPECT_TRUE(r.failures.isEmpty()) << qPrintable(r.failures.join('\n'));
    for (const QString &ico : {QStringLiteral("11111111"), QStringLiteral("22222222")}) {
        Db db(dbPath(ico));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT Nazov FROM Cintorin WHERE ID = 901")).join('\n').toStdString(),
                  QStringLiteral("Cintorín pri kostole sv. Ľudovíta, Žilina").toStdString());
    }
}

TEST_F(UpdateRunTest, SecondRunWithoutScriptsChangesNothing)
{
    {
        Db db(dbPath(QStringLiteral("11111111")));
        db.exec(QStringLiteral("DELETE FROM tbEditedFormular WHERE groupf = 6"));
    }
    ASSERT_TRUE(run().failures.isEmpty());
    auto snapshot = [&](const QString &ico) {
        Db db(dbPath(ico));
        return templates(db) + db.rows(QStringLiteral("SELECT * FROM tbVerzia")).join(',');
    };
    const QString a = snapshot(QStringLiteral("11111111")), b = snapshot(QStringLiteral("22222222"));
    const CUpdateRun::Result again = run();
    EXPECT_TRUE(again.failures.isEmpty());
    EXPECT_EQ(snapshot(QStringLiteral("11111111")), a);
    EXPECT_EQ(snapshot(QStringLiteral("22222222")), b);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("1adsq"))));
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
        ASSERT_TRUE(current.contains(QStringLiteral("ix_PlatobneUdaje_DatumPlatby_LehotaID")));
        // As a database of an older version has it: neither the date index nor the table of a later one.
        db.exec(QStringLiteral("DROP INDEX ix_PlatobneUdaje_DatumPlatby_LehotaID"));
        db.exec(QStringLiteral("DROP INDEX ix_Lehota_ZmluvaID"));
        db.exec(QStringLiteral("DROP TABLE PSC_Obec_Okres"));
    }
    const CUpdateRun::Result r = run();
    EXPECT_TRUE(r.failures.isEmpty()) << qPrintable(r.failures.join('\n'));
    Db db(dbPath(QStringLiteral("11111111")));
    QStringList expected = current;
    expected.removeAll(QStringLiteral("ix_PSC_Obec_Okres_PSC"));
    EXPECT_EQ(indexes(db), expected);
    const QStringList plan = db.rows(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT LehotaID FROM PlatobneUdaje WHERE DatumPlatby >= '2020-01-01' AND DatumPlatby <= '2020-12-31'"));
    EXPECT_TRUE(plan.join(' ').contains(QStringLiteral("COVERING INDEX ix_PlatobneUdaje_DatumPlatby_LehotaID"))) << qPrintable(plan.join('\n'));
}

TEST_F(UpdateRunTest, DamagedDatabaseIsReportedByNameAndTheRunGoesOn)
{
    QFile damaged(dbPath(QStringLiteral("11111111")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(4096, '\x5a'));
    damaged.close();
    const CUpdateRun::Result r = run();
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures.at(0).contains(QStringLiteral("Obec Prvá")));
    EXPECT_EQ(r.updated, QStringList{QStringLiteral("Obec Druhá")});
    EXPECT_EQ(resultFlag(), QStringLiteral("False"));
}

TEST_F(UpdateRunTest, RefusalsBeforeAnythingIsTouched)
{
    // No installation folder: refused, not run against the current folder.
    {
        CIniFile install(dir.filePath(QStringLiteral("InstallPath.ini")));
        install.writeString(QStringLiteral("Path"), QStringLiteral("Value"), QString());
        install.save();
        const CUpdateRun::Result r = run();
        EXPECT_EQ(r.end, CUpdateRun::End::NoInstallPath);
        EXPECT_FALSE(r.resultWritten);
        CIniFile restore(dir.filePath(QStringLiteral("InstallPath.ini")));
        restore.writeString(QStringLiteral("Path"), QStringLiteral("Value"), dir.path());
        restore.save();
    }
    // No organisation list: "False".
    {
        CUpdateRun r(settings, {});
        const CUpdateRun::Result res = r.run(std::nullopt);
        EXPECT_EQ(res.end, CUpdateRun::End::NoOrganisationList);
        EXPECT_EQ(resultFlag(), QStringLiteral("False"));
    }
    // The result folder missing: everything updated, the result reported as unwritable.
    {
        QDir(dir.filePath(QStringLiteral("tempDir"))).removeRecursively();
        const CUpdateRun::Result r = run();
        EXPECT_FALSE(r.resultWritten);
        EXPECT_EQ(r.updated.size(), 2);
        ASSERT_EQ(r.failures.size(), 1);
        EXPECT_TRUE(r.failures.at(0).contains(QStringLiteral("UpdateDB")));
    }
    // The template database missing: the message, nothing written.
    {
        QFile::remove(settings.templateDatabase());
        QDir().mkpath(dir.filePath(QStringLiteral("tempDir/UpdateDB")));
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
    expectEveryEntryTicked(window, 2);
    EXPECT_EQ(resultFlag(), QStringLiteral("True"));
}

// Municipalities of one name exist in several districts: each updated organisation ticks an entry of its
// own, so two of one name both end ticked.
TEST_F(UpdateRunTest, WindowTicksEachOfTwoOrganisationsOfOneName)
{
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
    wait.writeValue(QStringLiteral("StepWait"), QStringLiteral("100"));
    wait.save();
    writeOrganisations("11111111;Obec Prvá;X;1\r\n");
    TFUpdateServer window(dir.path());
    const std::optional<bool> success = runWindow(window, [&] {
        window.close();
        EXPECT_TRUE(window.isVisible());
    });
    ASSERT_TRUE(success.has_value());
    EXPECT_TRUE(*success);
    window.close();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
