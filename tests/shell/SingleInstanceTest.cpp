/*
 * Checks the lock that lets one instance run per home: a second lock is refused while the first is
 * held, and a lock file naming an ended process is taken over.
 */
#include "CSingleInstance.h"
#include "EventWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SingleInstance, SecondLockFailsAndAStaleLockIsTakenOver)
{
    QTemporaryDir home;
    {
        // The inner scope ends the first lock before a stale file is written by hand.
        CSingleInstance first(home.path());
        ASSERT_TRUE(first.acquire());
        CSingleInstance second(home.path());
        EXPECT_FALSE(second.acquire());
        EXPECT_TRUE(second.heldByAnother());
    }
    // The lock of a process that has ended (as a killed instance leaves it).
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForFinished(kEventWaitMs));
    // processId() gives 0 once the process has ended, so the fallback number is then written.
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    QFile lock(CSingleInstance::lockFileName(home.path()));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadPid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n"
               + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    CSingleInstance third(home.path());
    EXPECT_TRUE(third.acquire());
}
