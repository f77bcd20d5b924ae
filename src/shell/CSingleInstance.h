#pragma once

#include <QLockFile>
#include <QString>

// One running Kolvary per home folder: a lock file in the home folder. The lock of an instance that
// was killed is stale (its process is gone) and is taken over.
class CSingleInstance {
public:
    explicit CSingleInstance(const QString &homePath);
    static QString lockFileName(const QString &homePath);

    // True when this process now holds the lock; false at once when another running instance does.
    bool acquire();

private:
    QLockFile m_lock;
};
