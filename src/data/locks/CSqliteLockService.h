#pragma once

#include "CLockService.h"

// Locks of a SQLite database: open-file-description byte-range locks on a lock file beside the database
// ("<file>-locks"), one byte per (table, ID). The kernel drops them when the descriptor closes or the
// process dies. Tests go through a second descriptor, which conflicts with this connection's own locks too.
class CSqliteLockService : public CLockService {
public:
    explicit CSqliteLockService(const QString &databaseFile);
    ~CSqliteLockService() override;
    CSqliteLockService(const CSqliteLockService &) = delete;
    CSqliteLockService &operator=(const CSqliteLockService &) = delete;

    bool tryLock(int table, qint64 id) override;
    void unlock(int table, qint64 id) override;
    bool isLocked(int table, qint64 id) override;
    // A write lock on every record's byte, through a descriptor of its own.
    bool tryLockDatabase() override;
    void unlockDatabase() override;
    // The organisation's share is a read lock on a byte before every record's, which the database lock
    // does not cover; sole use is a write lock on it through the same descriptor.
    bool tryUseAlone() override;
    void endUseAlone() override;

    static QString lockFilePath(const QString &databaseFile);

private:
    QString m_path;
    int m_fd = -1;      // holds this connection's locks
    int m_probeFd = -1; // only tests
    int m_databaseFd = -1; // holds the database lock while it is taken
};
