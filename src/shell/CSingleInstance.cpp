#include "CSingleInstance.h"

#include "CHomeLayout.h"

#include <QDir>
#include <QFileInfo>

CSingleInstance::CSingleInstance(const QString &homePath) : m_lock(lockFileName(homePath))
{
    // Only a lock whose process is gone is stale; a long-running instance keeps its lock however old.
    m_lock.setStaleLockTime(0);
}

QString CSingleInstance::lockFileName(const QString &homePath)
{
    return QDir(homePath).filePath(QStringLiteral("kolvary.lock"));
}

bool CSingleInstance::acquire()
{
    // The lock is the first thing made in a new home: the home is made as the layout makes it.
    CHomeLayout::makeHomeFolder(QFileInfo(m_lock.fileName()).absolutePath());
    // tryLock takes over the lock of a process that no longer runs before it gives up.
    return m_lock.tryLock(0);
}

QString CSingleInstance::alreadyRunningText(const QString &homePath)
{
    return QStringLiteral("Program Kolvary už beží (priečinok %1). Prepnite sa do jeho okna; druhý raz sa nespustí.")
        .arg(QDir::toNativeSeparators(homePath));
}
