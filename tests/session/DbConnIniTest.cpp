/*
 * Writes INI files by hand, reads them through CDbConnIni and checks which set-up, ICO and
 * database file come out; the second test goes the other way through writeLocal. A local set-up
 * takes the ICO from its folder path, while a remote one takes it from the [ICO] section.
 */
#include "CDbConnIni.h"
#include "CIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DbConnIni, ReadsLocalAndRemoteSetUps)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DBConn.ini"));
    struct Case {
        const char *what;
        QByteArray content;
        bool local;
        QString ico;
        QString localFile;
    };
    // Only the exact value Local counts as local; anything else, or no type at all, is remote and
    // without [ICO] has no ICO. Section and key names match in any letter case. The Windows path
    // loses its trailing backslash, then "/00313271.add" is added.
    const Case cases[] = {
        {"Local", "[ConnectPath]\r\nValue=/h/Database/12345678\r\n[connectioType]\r\nvalue=Local\r\n[userName]\r\nValue=tarvelio\r\n[passw]\r\nValue=\r\n",
         true, QStringLiteral("12345678"), QStringLiteral("/h/Database/12345678/12345678.add")},
        {"local in lower case is remote", "[ConnectPath]\r\nValue=/h/Database/12345678\r\n[connectioType]\r\nvalue=local\r\n",
         false, QString(), QString()},
        {"Windows path and key case", "[connectpath]\r\nVALUE=C:\\Kolvary\\Database\\00313271\\\r\n[connectioType]\r\nValue=Local\r\n",
         true, QStringLiteral("00313271"), QStringLiteral("C:\\Kolvary\\Database\\00313271/00313271.add")},
        {"remote", "[ConnectPath]\r\nValue=db.obec.sk:5432/kolvary\r\n[connectioType]\r\nvalue=Remote\r\n[userName]\r\nValue=clerk\r\n"
                   "[ICO]\r\nvalue=00691135\r\n[passw]\r\nValue=tajne\r\n",
         false, QStringLiteral("00691135"), QString()},
        {"missing type", "[ConnectPath]\r\nValue=/h/Database/1\r\n", false, QString(), QString()},
    };
    for (const Case &c : cases) {
        QFile f(file);
        // Truncate keeps the tail of a longer earlier case out of a shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        const CDbConnIni::Settings s = CDbConnIni::read(file);
        EXPECT_EQ(s.isLocal(), c.local) << c.what;
        EXPECT_EQ(s.organisationIco(), c.ico) << c.what;
        if (c.local) {
            EXPECT_EQ(s.localDatabaseFile(), c.localFile) << c.what;
        }
    }
    // A missing file gives a single space as its type, not an empty string, and so does not count
    // as local.
    EXPECT_EQ(CDbConnIni::read(dir.filePath(QStringLiteral("none.ini"))).connectionType, QStringLiteral(" "));
}

TEST(DbConnIni, LocalSetUpIsWrittenWithoutAPassword)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("INI/DBConn.ini"));
    {
        CIniFile ini(file);
        // Leaves a password and an ICO for writeLocal to clear; the block ends before the file is
        // rewritten.
        ini.writeValue(QStringLiteral("passw"), QStringLiteral("tajne"));
        ini.writeValue(QStringLiteral("ICO"), QStringLiteral("999"));
        ini.save();
    }
    CDbConnIni::writeLocal(QStringLiteral("/home/x/Database/42"), file);
    const CIniFile ini(file);
    EXPECT_EQ(ini.readValue(QStringLiteral("ConnectPath")), QStringLiteral("/home/x/Database/42"));
    EXPECT_EQ(ini.readValue(QStringLiteral("connectioType")), QStringLiteral("Local"));
    EXPECT_EQ(ini.readValue(QStringLiteral("userName")), QStringLiteral("tarvelio"));
    EXPECT_EQ(ini.readValue(QStringLiteral("passw")), QString());
    // The section itself must be gone, so that the ICO can come only from the folder, here 42.
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("ICO")));
    EXPECT_EQ(CDbConnIni::read(file).organisationIco(), QStringLiteral("42"));
}

