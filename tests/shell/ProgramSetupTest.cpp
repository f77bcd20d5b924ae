#include "CSingleInstance.h"

#include <QDir>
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

TEST(Program, SetupFromTheCommandLineThenASecondInstanceEndsSilently)
{
    QTemporaryDir home;
    QProcess setup;
    QProcessEnvironment env = programEnvironment(home.path());
    env.insert(QStringLiteral("KOLVARY_ADMIN_PASSWORD"), QStringLiteral("heslo-z-instalacie"));
    setup.setProcessEnvironment(env);
    setup.start(program, {QStringLiteral("--setup")});
    ASSERT_TRUE(setup.waitForFinished(60000));
    EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Database/DBUsers/DBUsers.add"))));

    // Without a password and without a terminal the set-up of a fresh home fails and says so.
    QTemporaryDir other;
    QProcess refused;
    refused.setProcessEnvironment(programEnvironment(other.path()));
    refused.setStandardInputFile(QProcess::nullDevice());
    refused.start(program, {QStringLiteral("--setup")});
    ASSERT_TRUE(refused.waitForFinished(60000));
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("Database/DBUsers/DBUsers.add"))));

    CSingleInstance first(home.path());
    ASSERT_TRUE(first.acquire());
    QProcess second;
    second.setProcessEnvironment(programEnvironment(home.path()));
    second.start(program);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
}

