/*
 * Runs four writers of user files (settings, CSV table, mail body, zip archive) through one loop,
 * first under a 4096-byte file size limit and then without it. A table gives each writer its
 * target path, a function that writes it and a function that reads it back. The loop plants an old
 * file, expects the limited write to throw and leave that file alone, then repeats the same write
 * and checks the result. The texts, rows and bytes to write are deterministic, so the read-back
 * can compare with freshly built copies.
 */
#include "CCSV.h"
#include "CDatabaseArchive.h"
#include "CEmailSettings.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CZipExtractor.h"
#include "FileSizeLimit.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a missing target fails the comparison with its
// expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed too, so a leftover temporary file is noticed even if its name starts
// with a dot.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Larger than the limit below, smaller than QSaveFile's buffer: the size of a real settings file or body.
QString settingsText()
{
    // Each line takes 50 or 51 bytes in UTF-8, so the 100 lines come to 5090 bytes, just past the
    // limit.
    QString text;
    for (int i = 0; i < 100; ++i)
        text += u"Kľúč %1: hodnota, ktorú nastavil používateľ\n"_s.arg(i);
    return text;
}

QList<QStringList> tableRows()
{
    QList<QStringList> rows;
    for (int i = 0; i < 300; ++i)
        rows << QStringList{QString::number(i), u"Hrobové miesto %1"_s.arg(i)};
    return rows;
}

// Bytes that do not compress, so that the archive is as large as they are.
QByteArray noise(int size)
{
    // The fixed seed gives the same bytes on every run.
    QRandomGenerator random(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace

// Every writer of the user's files, when the disk fills up half-way, reports the failure and keeps the
// file it was to replace; with room it writes the whole new file.
TEST(FullDisk, WritersKeepTheOldFileAndReportTheFailure)
{
    TempHome home;
    QTemporaryDir staging;
    const QByteArray packed = noise(20000);
    // QFile does not create folders, so ORG has to exist before data.bin is opened in it.
    ASSERT_TRUE(QDir().mkpath(staging.filePath(u"ORG"_s)));
    {
        QFile f(staging.filePath(u"ORG/data.bin"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(packed), packed.size());
    }
    // The functions capture home, staging and packed by reference and run later in the loop, so
    // those objects must outlive the table.
    const struct {
        QString file;
        std::function<void()> write;
        std::function<bool(const QString &)> whole;
    } writers[] = {
        {home.filePath(u"INI/Settings.ini"_s),
         [&] {
             CIniFile ini(home.filePath(u"INI/Settings.ini"_s));
             // The text ends with a newline; without SkipEmptyParts the empty last piece would
             // become a 101st key and the count of 100 would fail.
             const QStringList lines = settingsText().split(u'\n', Qt::SkipEmptyParts);
             for (int i = 0; i < lines.size(); ++i)
                 ini.writeString(u"Nastavenia"_s, u"k%1"_s.arg(i), lines.at(i));
             ini.save();
         },
         [&](const QString &file) {
             const CIniFile ini(file);
             return ini.keys(u"Nastavenia"_s).size() == 100
                    && ini.readString(u"Nastavenia"_s, u"k99"_s) == u"Kľúč 99: hodnota, ktorú nastavil používateľ"_s;
         }},
        {home.filePath(u"CSV/HroboveMiesta.csv"_s),
         [&] { CCSV::createCSV(home.filePath(u"CSV/HroboveMiesta.csv"_s), {u"ID"_s, u"Nazov"_s}, tableRows()); },
         [&](const QString &file) { return CCSV::readCSV(file).rows == tableRows(); }},
        {CEmailSettings::bodyPath(), [&] { CEmailSettings::saveBody(settingsText()); },
         [&](const QString &file) { return QString::fromUtf8(readAll(file)) == settingsText(); }},
        {home.filePath(u"Zaloha/ZalKLV.zip"_s), [&] { CDatabaseArchive::zipFolder(staging.path(), home.filePath(u"Zaloha/ZalKLV.zip"_s)); },
         [&](const QString &file) {
             QTemporaryDir out;
             CZipExtractor::extract(file, out.path());
             return readAll(out.filePath(u"ORG/data.bin"_s)) == packed;
         }},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.file.toStdString());
        const QString folder = QFileInfo(w.file).absolutePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray old = "the file saved yesterday";
        {
            QFile f(w.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(old), old.size());
        }
        {
            // The limit is confined to this block because the second write below must get past
            // 4096 bytes.
            const FileSizeLimit full(4096);
            try {
                w.write();
                ADD_FAILURE() << "the failure was not reported";
            } catch (const CKolvaryException &e) {
                EXPECT_TRUE(e.message().contains(w.file)) << e.message().toStdString();
            }
        }
        EXPECT_EQ(readAll(w.file), old);
        // The target's name alone may remain, so a partly written temporary file beside it counts
        // as a failure.
        EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(w.file).fileName()});

        EXPECT_NO_THROW(w.write());
        // A result above 4096 bytes proves that the first attempt really had to hit the limit.
        EXPECT_GT(QFileInfo(w.file).size(), 4096);
        EXPECT_TRUE(w.whole(w.file));
        EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(w.file).fileName()});
    }
}
