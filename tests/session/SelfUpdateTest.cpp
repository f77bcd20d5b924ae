/*
 * Drives one start of the self-updater against temporary folders: a marker in the home's INI
 * folder decides whether the updater runs, and a small shell script stands in for it. The first
 * test walks through the outcomes that start nothing, in an order where each step relies on the
 * marker left by the one before. The second starts the script, waits for its record and compares
 * the argument and working folder it saw with the private folder that run reported.
 */
#include "CIniFile.h"
#include "CSelfUpdate.h"
#include "EventWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {
void writeMarker(const QString &home, const QString &value)
{
    CIniFile ini(QDir(home).filePath(QStringLiteral("INI/UpdateVersion.ini")));
    ini.writeString(QStringLiteral("updated"), QStringLiteral("value"), value);
    ini.save();
}

// An updater that records its argument and working folder.
void installUpdater(const QString &programFolder, const QString &record)
{
    QDir().mkpath(programFolder + QStringLiteral("/UpdateViaInternet"));
    QFile f(programFolder + QStringLiteral("/UpdateViaInternet/Tovanel"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Line one of the record is the first argument, line two the working folder. Everything goes
    // to a .tmp name first, so a test polling for the final name cannot read a half-written
    // record.
    f.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1.tmp'\npwd >> '%1.tmp'\nmv '%1.tmp' '%1'\n").arg(record).toUtf8());
    // Closing flushes the buffered script to disk before anything tries to execute it.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

TEST(SelfUpdate, MarkerRules)
{
    QTemporaryDir home, programs;
    // One object serves all the steps: the marker is written after it is built, and run still
    // finds it, so the marker is looked up at each run.
    const CSelfUpdate update(home.path(), programs.path());
    EXPECT_EQ(update.run(false), CSelfUpdate::Outcome::Off);
    // Not installed: nothing happens, also with no marker.
    EXPECT_EQ(update.run(true), CSelfUpdate::Outcome::NotInstalled);
    writeMarker(home.path(), QStringLiteral("True"));
    EXPECT_EQ(update.run(false), CSelfUpdate::Outcome::Off);
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("INI/UpdateVersion.ini"))));
    // The programs folder is still empty here, so a marker other than "False" is cleared even when
    // no updater is installed.
    EXPECT_EQ(update.run(true), CSelfUpdate::Outcome::MarkerCleared);
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("INI/UpdateVersion.ini"))));
    writeMarker(home.path(), QStringLiteral("false")); // only the exact "False" starts the updater
    EXPECT_EQ(update.run(true), CSelfUpdate::Outcome::MarkerCleared);
}

TEST(SelfUpdate, StartsTheInstalledProgramWithAPrivateFolder)
{
    QTemporaryDir home, programs, records;
    const QString record = records.filePath(QStringLiteral("started"));
    installUpdater(programs.path(), record);
    writeMarker(home.path(), QStringLiteral("False"));
    QString work;
    ASSERT_EQ(CSelfUpdate(home.path(), programs.path()).run(true, &work), CSelfUpdate::Outcome::Started);

    const QFileInfo folder(work);
    EXPECT_TRUE(folder.isDir());
    // Masking with the six group and other bits must leave nothing: owner-only rights give an
    // empty set, a single group-read bit would not.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    const CIniFile ini(work + QStringLiteral("/PathToExe.ini"));
    // The stored path ends in '/', which absolutePath() does not add by itself.
    EXPECT_EQ(ini.readString(QStringLiteral("Path"), QStringLiteral("value")), QDir(programs.path()).absolutePath() + QLatin1Char('/'));
    // The program itself was not copied anywhere.
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/Tovanel")));

    // The updater runs on its own; it renames its record into place when it has written it.
    for (const QDeadlineTimer limit(kEventWaitMs); !QFileInfo::exists(record) && !limit.hasExpired();)
        QThread::msleep(20);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // SkipEmptyParts drops the empty piece after the last newline; without it the two lines would
    // split into three parts.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], work + QStringLiteral("/PathToExe.ini"));
    // pwd may print a path with symbolic links resolved, so both sides are made canonical before
    // they are compared.
    EXPECT_EQ(QFileInfo(lines[1]).canonicalFilePath(), folder.canonicalFilePath());
    // The work folder outlives run because the updater uses it, so the test removes it, and only
    // after the record has been read.
    QDir(work).removeRecursively();
}
