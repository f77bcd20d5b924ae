/*
 * Checks how an organisation becomes the recorded one: COrganizaciaDatabase validates the ICO,
 * copies the template database if the organisation has none, and writes the connection settings.
 * TFVybratOrganizaciu, the chooser form, is tested on top of that. The failure tests compare whole
 * folder listings, hidden files included, so a forgotten temporary copy is noticed as well as a
 * wrong result.
 */
#include "CDbConnIni.h"
#include "CGlobalVar.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "COrganizaciaDatabase.h"
#include "DamagedFiles.h"
#include "FileSizeLimit.h"
#include "HomeFixture.h"
#include "TFVybratOrganizaciu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>

class OrganizaciaChoice : public HomeFixture {};

TEST_F(OrganizaciaChoice, NewOrganisationGetsACopyOfTheTemplate)
{
    const COrganizaciaDatabase dbs(home());
    const QString ini = path(QStringLiteral("INI/DBConn.ini"));
    ASSERT_TRUE(dbs.choose(QStringLiteral("12345678"), ini));
    const QString made = path(QStringLiteral("Database/12345678/12345678.add"));
    ASSERT_TRUE(QFileInfo::exists(made));
    QFile a(made), b(dbs.templateFile());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, so a difference does not print two whole databases.
    EXPECT_TRUE(a.readAll() == b.readAll());
    EXPECT_EQ(QDir(path(QStringLiteral("Database/12345678"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("12345678.add")});
    EXPECT_EQ(CDbConnIni::read(ini).localDatabaseFile(), made);
    EXPECT_TRUE(CDbConnIni::read(ini).isLocal());
    EXPECT_EQ(CGlobalVar::instance().getTxtIco(), QStringLiteral("12345678"));
    EXPECT_EQ(CGlobalVar::instance().getDbFolderName(), QStringLiteral("12345678"));
}

TEST_F(OrganizaciaChoice, ExistingOrganisationOnlyRewritesTheConnection)
{
    const COrganizaciaDatabase dbs(home());
    // The content is not even a database, so choose passes only if it leaves an existing file
    // alone and does not open or replace it.
    writeFile(QStringLiteral("Database/777/777.add"), "our data");
    ASSERT_TRUE(dbs.choose(QStringLiteral("777"), path(QStringLiteral("INI/DBConn.ini"))));
    QFile f(path(QStringLiteral("Database/777/777.add")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("our data"));
    EXPECT_EQ(CDbConnIni::read(path(QStringLiteral("INI/DBConn.ini"))).organisationIco(), QStringLiteral("777"));
}

TEST_F(OrganizaciaChoice, MalformedIcoIsRefusedBeforeAnyPath)
{
    const COrganizaciaDatabase dbs(home());
    const QString ini = path(QStringLiteral("INI/DBConn.ini"));
    // Noted before the attempts, so the listing at the end shows whether a refused ICO created a
    // folder.
    const QStringList entries = QDir(path(QStringLiteral("Database"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // An ICO is one to eight ASCII digits. Refused are the empty string, a letter, nine digits, a
    // path, a leading space, and Arabic digits, which a Unicode digit test would let through.
    for (const QString &ico : {QString(), QStringLiteral("12a"), QStringLiteral("123456789"), QStringLiteral("../x"),
                               QStringLiteral(" 12"), QStringLiteral("١٢")}) {
        EXPECT_FALSE(dbs.choose(ico, ini)) << ico.toStdString();
        // choose reports a bad ICO by returning false, while folder throws, so no caller can build
        // a path from one.
        EXPECT_THROW(dbs.folder(ico), CKolvaryException) << ico.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(ini));
    EXPECT_EQ(QDir(path(QStringLiteral("Database"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    EXPECT_TRUE(CGlobalVar::instance().getTxtIco().isEmpty());
}

TEST_F(OrganizaciaChoice, FailedCopyIsReportedAndLeavesNothing)
{
    const COrganizaciaDatabase dbs(home());
    QFile::remove(dbs.templateFile());
    try {
        dbs.ensure(QStringLiteral("55"));
        // FAIL returns from the test and does not throw, so it cannot end up in the catch below.
        FAIL() << "no error";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Šablóna databázy sa nenašla"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Database/55/55.add"))));

    // A disk that fills up during the copy, and a target folder that cannot be written (in a way that
    // binds root too): the copy fails and no half-made file stays.
    writeFile(QStringLiteral("Database/BasedDB/Based.add"), QByteArray(256 * 1024, 't'));
    // The folder exists beforehand, so what fails is the copying and not the creation of the
    // folder.
    QDir().mkpath(path(QStringLiteral("Database/77")));
    {
        // The template is 256 KiB and the limit 64 KiB, so writing breaks off after a quarter at
        // most. The block lifts the limit before the folder is examined.
        FileSizeLimit full(64 * 1024);
        EXPECT_THROW(dbs.ensure(QStringLiteral("77")), CKolvaryException);
    }
    EXPECT_TRUE(QDir(path(QStringLiteral("Database/77"))).entryList(QDir::Files | QDir::Hidden).isEmpty());

    QDir().mkpath(path(QStringLiteral("Database/66")));
    {
        // The lock ends with its block, so the listing afterwards reads an ordinary folder.
        DamagedFiles::ReadOnly locked(path(QStringLiteral("Database/66")));
        if (!locked.ok())
            GTEST_SKIP() << "the folder cannot be made unwritable here";
        EXPECT_THROW(dbs.ensure(QStringLiteral("66")), CKolvaryException);
    }
    EXPECT_TRUE(QDir(path(QStringLiteral("Database/66"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Municipalities of one name exist in several districts: the entry the user picks is the organisation
// recorded, not the first one of that name.
TEST_F(OrganizaciaChoice, EntryPickedAmongEqualNamesIsTheOneRecorded)
{
    writeFile(QStringLiteral("INI/Organizacie.csv"), "ICO;Nazov;Okres;KodObce\n"
                                                     "11111111;Obec Lúčka;Levoča;523001\n"
                                                     "22222222;Obec Lúčka;Rožňava;525391\n"
                                                     "33333333;Obec Lumenorovo;Lumenorov;599999\n");
    TFVybratOrganizaciu chooser;
    // Selecting by ICO must reach the second entry, although the first has the same name.
    chooser.setIco(QStringLiteral("22222222"));
    EXPECT_EQ(chooser.Edit_ICO->text(), QStringLiteral("22222222"));
    // Goes to another entry and back, because setting the index that is already current emits no
    // change signal and the fields would not be filled again.
    chooser.ComboBox_Organizacia->setCurrentIndex(2);
    chooser.ComboBox_Organizacia->setCurrentIndex(1);
    EXPECT_EQ(chooser.Edit_ICO->text(), QStringLiteral("22222222"));
    EXPECT_EQ(chooser.Edit_KodObce->text(), QStringLiteral("525391"));
    // Records the entry picked. Looking it up by name would give 11111111, the first Obec Lúčka.
    ASSERT_TRUE(chooser.pripojitOrganizaciu());
    EXPECT_EQ(CDbConnIni::read(path(QStringLiteral("INI/DBConn.ini"))).organisationIco(), QStringLiteral("22222222"));
    // A typed name still finds its organisation.
    chooser.ComboBox_Organizacia->setEditText(QStringLiteral("Obec Lumenorovo"));
    EXPECT_EQ(chooser.Edit_ICO->text(), QStringLiteral("33333333"));
}
