#include "CSingleInstance.h"
#include "EventWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOLVARY_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}
const QString program = QStringLiteral(KOLVARY_BINARY_DIR "/kolvary");
} // namespace

// The set-up from the command line makes the users' database; a second start on the same home while
// the program runs says so on its error output (before its message window) and writes nothing else.
TEST(Program, SetupFromTheCommandLineThenASecondInstanceSaysItRunsAlready)
{
    QTemporaryDir home;
    QProcess setup;
    QProcessEnvironment env = programEnvironment(home.path());
    env.insert(QStringLiteral("KOLVARY_ADMIN_PASSWORD"), QStringLiteral("heslo-z-instalacie"));
    setup.setProcessEnvironment(env);
    setup.start(program, {QStringLiteral("--setup")});
    ASSERT_TRUE(setup.waitForFinished(kEventWaitMs));
    EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Database/DBUsers/DBUsers.add"))));

    // Without a password and without a terminal the set-up of a fresh home fails and says so.
    QTemporaryDir other;
    QProcess refused;
    refused.setProcessEnvironment(programEnvironment(other.path()));
    refused.setStandardInputFile(QProcess::nullDevice());
    refused.start(program, {QStringLiteral("--setup")});
    ASSERT_TRUE(refused.waitForFinished(kEventWaitMs));
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("Database/DBUsers/DBUsers.add"))));

    CSingleInstance first(home.path());
    ASSERT_TRUE(first.acquire());
    QProcess second;
    second.setProcessEnvironment(programEnvironment(home.path()));
    second.start(program);
    // Its message window waits for an OK no one gives here: the test ends it once it has spoken.
    QByteArray err;
    QElapsedTimer t;
    t.start();
    while (!err.contains("už beží") && !t.hasExpired(kEventWaitMs) && second.state() != QProcess::NotRunning) {
        second.waitForReadyRead(200);
        err += second.readAllStandardError();
    }
    err += second.readAllStandardError();
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("Program Kolvary už beží"))) << err.toStdString();
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    second.kill();
    second.waitForFinished(kEventWaitMs);
    CSingleInstance third(home.path());
    EXPECT_FALSE(third.acquire());
}

