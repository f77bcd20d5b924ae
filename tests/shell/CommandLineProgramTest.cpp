#include "CSingleInstance.h"
#include "DamagedFiles.h"
#include "EventWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString program = QStringLiteral(KOLVARY_BINARY_DIR "/kolvary");

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
    bool finished = false;
};

// Runs the program as a user on a text console would: no display at all.
ProgramRun runWithoutDisplay(const QString &home, const QStringList &args, int limitMs, const QStringList &extraEnv = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KOLVARY_ADMIN_PASSWORD"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("KOLVARY_HOME"), home);
    for (const QString &kv : extraEnv)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    ProgramRun r;
    r.finished = p.waitForFinished(limitMs);
    r.ms = t.elapsed();
    if (!r.finished) {
        p.kill();
        p.waitForFinished(kEventWaitMs);
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Starts the program with its window on the offscreen platform, its home at home.
void startOffscreen(QProcess &p, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOLVARY_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program);
}

// Runs the program offscreen until its error output holds text (printed before the error window opens,
// which then waits for its OK), ends it and returns all it printed there.
QString errorOutputUntil(const QString &home, const QString &text)
{
    QProcess p;
    startOffscreen(p, home);
    QByteArray err;
    QElapsedTimer t;
    t.start();
    while (!err.contains(text.toUtf8()) && t.elapsed() < kEventWaitMs && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(200);
        err += p.readAllStandardError();
    }
    p.kill();
    p.waitForFinished(kEventWaitMs);
    err += p.readAllStandardError();
    return QString::fromUtf8(err);
}
} // namespace

TEST(CommandLineProgram, HelpVersionAndMisuseEndAtOnceWithoutADisplay)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    struct Case {
        QStringList args;
        int exitCode;
        QString out;
        QString err;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, QStringLiteral("Použitie:"), {}},
        {{QStringLiteral("--version")}, 0, QStringLiteral("kolvary " KOLVARY_VERSION), {}},
        {{QStringLiteral("--create-remote"), QStringLiteral("host/db")}, 2, {}, QStringLiteral("kolvary --create-remote server[:port]/databáza rola")},
        {{QStringLiteral("--update-remote")}, 2, {}, QStringLiteral("kolvary --update-remote server[:port]/databáza rola")},
        {{QStringLiteral("--setupp")}, 2, {}, QStringLiteral("Neznámy prepínač --setupp")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Without a display a program that waited for a window would never end.
        const ProgramRun r = runWithoutDisplay(home, c.args, kEventWaitMs);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        // No window, no single-instance lock, nothing laid out.
        EXPECT_FALSE(QFileInfo::exists(CSingleInstance::lockFileName(home)));
        EXPECT_FALSE(QFileInfo::exists(home));
    }
}

// A server that takes the connection and never says a word: the connection's time-out ends the wait.
TEST(CommandLineProgram, CreateRemoteAgainstASilentServerEndsWithAMessage)
{
    QTcpServer silent; // never accepts; the system completes the handshake and the bytes go unread
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dir;
    const QString target = QStringLiteral("127.0.0.1:%1/kolvary").arg(silent.serverPort());
    const ProgramRun r = runWithoutDisplay(dir.path(), {QStringLiteral("--create-remote"), target, QStringLiteral("clerk")}, kEventWaitMs);
    ASSERT_TRUE(r.finished) << "still waiting after " << kEventWaitMs / 1000 << " s";
    EXPECT_GE(r.ms, 9000); // the ten seconds of the program's own connection
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("clerk"))) << r.err.toStdString();
}

TEST(CommandLineProgram, SetupSaysWhatItRepaired)
{
    QTemporaryDir home;
    const QStringList password{QStringLiteral("KOLVARY_ADMIN_PASSWORD=heslo-z-instalacie")};
    ASSERT_EQ(runWithoutDisplay(home.path(), {QStringLiteral("--setup")}, kEventWaitMs, password).exitCode, 0);
    const QString users = home.filePath(QStringLiteral("Database/DBUsers/DBUsers.add"));
    ASSERT_TRUE(DamagedFiles::writeAll(users, DamagedFiles::noise(8192)));
    const ProgramRun r = runWithoutDisplay(home.path(), {QStringLiteral("--setup")}, kEventWaitMs, password);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("odložená ako ") + users + QStringLiteral(".poskodena-"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Vytvorené: Database/DBUsers/DBUsers.add"))) << r.out.toStdString();
}

// A message file without a numbered line stops the program before its window, naming the file.
TEST(CommandLineProgram, GarbledMessageFileStopsTheProgramNamingTheFile)
{
    QTemporaryDir home;
    const QStringList password{QStringLiteral("KOLVARY_ADMIN_PASSWORD=heslo-z-instalacie")};
    ASSERT_EQ(runWithoutDisplay(home.path(), {QStringLiteral("--setup")}, kEventWaitMs, password).exitCode, 0);
    const QString csv = home.filePath(QStringLiteral("CSV/ErroTextRiesenie.csv"));
    ASSERT_TRUE(DamagedFiles::writeAll(csv, DamagedFiles::noise(5000)));
    const QString err = errorOutputUntil(home.path(), QStringLiteral("ErroTextRiesenie.csv"));
    EXPECT_TRUE(err.contains(csv)) << err.toStdString();
    EXPECT_TRUE(DamagedFiles::readAll(home.filePath(QStringLiteral("ErrorLogFile.log"))).contains("CErrorText.readErrorTextExcel"));
    EXPECT_EQ(DamagedFiles::readAll(csv), DamagedFiles::noise(5000));
}

// A home folder that cannot be made (here: below a plain file) is said, not a silent end.
TEST(CommandLineProgram, HomeThatCannotBeMadeIsReportedNotASilentEnd)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("subor"));
    ASSERT_TRUE(DamagedFiles::writeAll(blocker, "not a folder"));
    const QString home = blocker + QStringLiteral("/kolvary");
    const QString err = errorOutputUntil(home, home);
    EXPECT_TRUE(err.contains(home)) << err.toStdString();
}

// A second start while the program runs on the same home says so and ends, instead of ending without a
// word; the running one keeps its lock.
TEST(CommandLineProgram, SecondStartSaysTheProgramRunsAlready)
{
    QTemporaryDir dir;
    CSingleInstance running(dir.path());
    ASSERT_TRUE(running.acquire());
    const QString err = errorOutputUntil(dir.path(), QStringLiteral("už beží"));
    EXPECT_TRUE(err.contains(QStringLiteral("Program Kolvary už beží"))) << err.toStdString();
    CSingleInstance third(dir.path());
    EXPECT_FALSE(third.acquire());
}

// The home holds the users' database and the register login: the program's first start makes it for its
// owner only, as the set-up does, also though the single-instance lock is the first thing made in it.
TEST(CommandLineProgram, FirstStartMakesTheHomeForItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QProcess p;
    startOffscreen(p, home);
    // Laid out when the message file is in place; the program then waits in its first window.
    const QString laidOut = QDir(home).filePath(QStringLiteral("CSV/ErroTextRiesenie.csv"));
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(laidOut) && t.elapsed() < kEventWaitMs && p.state() != QProcess::NotRunning)
        p.waitForFinished(100);
    p.kill();
    p.waitForFinished(kEventWaitMs);
    ASSERT_TRUE(QFileInfo::exists(laidOut));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(home) & others, QFile::Permissions()) << std::hex << int(QFile::permissions(home));
}
