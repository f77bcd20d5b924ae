#include "OrganisationFrame.h"

#include "CDbConnIni.h"
#include "CDbSchema.h"
#include "CIniFile.h"
#include "COrganizaciaDatabase.h"
#include "COrganizacie.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QUuid>

void OrganisationFrame::SetUp()
{
    FrameFixture::SetUp();
    if (HasFatalFailure())
        return;
    for (const COrganizacie::Organizacia &o : COrganizacie::load(path(QStringLiteral("INI/Organizacie.csv")))) {
        if (o.nazov == QStringLiteral("Obec Lumenorovo"))
            ico = o.ico;
    }
    ASSERT_FALSE(ico.isEmpty());
    const QString ini = path(QStringLiteral("INI/DBConn.ini"));
    m_preparation = QStringLiteral("prepare_") + QUuid::createUuid().toString(QUuid::Id128);
    if (m_engine == DbEngine::PostgreSQL) {
        pg = std::make_unique<TestDatabase>(DbEngine::PostgreSQL);
        if (!pg->available()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << pg->skipReason().toStdString();
            GTEST_SKIP() << pg->skipReason().toStdString();
        }
        QSqlDatabase db = pg->open(m_preparation);
        CDbSchema::createOrganisationDatabase(db);
        CIniFile f(ini);
        f.writeValue(QStringLiteral("ConnectPath"),
                     QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort()).arg(pg->databaseName()));
        f.writeValue(QStringLiteral("connectioType"), QStringLiteral("Remote"));
        f.writeValue(QStringLiteral("userName"), TestDatabase::pgUser());
        f.writeValue(QStringLiteral("ICO"), ico);
        f.save();
    } else {
        const COrganizaciaDatabase databases(home());
        ASSERT_TRUE(databases.ensure(ico));
        ASSERT_TRUE(databases.choose(ico, ini));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_preparation);
        db.setDatabaseName(databases.databaseFile(ico));
        ASSERT_TRUE(db.open());
        for (const QString &sql : CSqlDialect::of(db).connectionSetup())
            SqlStatement(sql).exec(db);
    }
    m_connections << m_preparation;
    prepare(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Cintorín pri kostole')"));
    prepare(QStringLiteral("INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (1, 'H1', 'Jednohrob')"));
    prepare(QStringLiteral("INSERT INTO tbUcetPrijemca (ID, Account, CodeBank) VALUES (1, '123456', '0200')"));
    prepare(QStringLiteral("INSERT INTO tbOrganizacia (ID, Obec, ICO) VALUES (1, 'Lumenorovo', ?)"), {ico});
}

void OrganisationFrame::TearDown()
{
    window.reset();
    dm.setDisconnect();
    for (const QString &c : std::as_const(m_connections)) {
        QSqlDatabase::database(c, false).close();
        QSqlDatabase::removeDatabase(c);
    }
    pg.reset();
    FrameFixture::TearDown();
}

void OrganisationFrame::prepare(const QString &statement, const QVariantList &values)
{
    SqlStatement(statement, values).exec(QSqlDatabase::database(m_preparation, false));
}

void OrganisationFrame::startOnOrganisation()
{
    ModalDriver driver;
    driver.then("TFSignIn", signInAs(QStringLiteral("admin"), adminPassword));
    start(driver);
    ASSERT_EQ(endCode, -1);
    ASSERT_TRUE(dm.isConnected());
}

QSqlDatabase OrganisationFrame::otherClerk(const QString &name)
{
    QSqlDatabase db;
    if (pg) {
        db = pg->open(name);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QSqlDatabase::database(m_preparation, false).databaseName());
        db.open();
        m_connections << name;
    }
    for (const QString &sql : CSqlDialect::of(db).connectionSetup())
        SqlStatement(sql).exec(db);
    return db;
}
