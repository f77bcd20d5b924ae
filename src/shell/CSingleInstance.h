#pragma once

#include <QLockFile>
#include <QString>

// One running Kolvary per home folder: a lock file in the home folder. The lock of an instance that
// was killed is stale (its process is gone) and is taken over.
class CSingleInstance {
public:
    explicit CSingleInstance(const QString &homePath);
    static QString lockFileName(const QString &homePath);

    // True when this process now holds the lock; false at once when another running instance does,
    // or when the lock file cannot be made at all.
    bool acquire();
    // After a failed acquire(): whether another running instance holds the lock (and not, say, a home
    // folder that cannot be written).
    bool heldByAnother() const { return m_lock.error() == QLockFile::LockFailedError; }
    // What a second start says instead of ending without a word.
    static QString alreadyRunningText(const QString &homePath);

private:
    QLockFile m_lock;
};
