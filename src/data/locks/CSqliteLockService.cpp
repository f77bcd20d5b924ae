/*
 * Turns lock requests into non-waiting byte-range locks on a file beside the database, so the
 * kernel does the arbitration between connections. Construction opens two descriptors and takes a
 * shared lock on byte 0, which marks the database as in use. Record locks go through the first
 * descriptor and tests through the second, while the whole-database lock opens a third for as long
 * as it is held. A conflict comes back as false, and other system errors are thrown.
 */
#include "CSqliteLockService.h"

#include "CKolvaryException.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
off_t offsetOf(int table, qint64 id)
{
    // The table number fills the bits from 32 up, so table 2, ID 5 is byte 8589934597. The cast
    // must come before the shift, since an int is too narrow for it. IDs must stay below 2^32 or
    // they would land in the next table's range.
    return (off_t(table) << 32) + off_t(id);
}

// Table numbers start at 1: the bytes below the first table's are free for the organisation's share.
const off_t kShareByte = 0;
const off_t kFirstRecordByte = offsetOf(1, 0);

// A length of 0 reaches to the end of the file and beyond: every record's byte.
struct flock bytesOf(short type, off_t start, off_t length)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0; // required to be 0 for OFD locks
    return fl;
}

struct flock rangeOf(short type, int table, qint64 id)
{
    return bytesOf(type, offsetOf(table, id), 1);
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}
}

QString CSqliteLockService::lockFilePath(const QString &databaseFile)
{
    return databaseFile + QStringLiteral("-locks");
}

CSqliteLockService::CSqliteLockService(const QString &databaseFile) : m_path(lockFilePath(databaseFile))
{
    const QByteArray path = QFile::encodeName(m_path);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        m_probeFd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0 || m_probeFd < 0) {
        // Saved first because close() may overwrite errno.
        const int err = errno;
        if (m_fd >= 0)
            ::close(m_fd);
        throw CKolvaryException(QStringLiteral("Nedá sa otvoriť súbor zámkov %1: %2").arg(m_path, errnoText(err)));
    }
    // Read locks coexist, so many connections can hold this byte at once; only a sole user's write
    // lock refuses it.
    struct flock share = bytesOf(F_RDLCK, kShareByte, 1);
    if (::fcntl(m_fd, F_OFD_SETLK, &share) != 0) {
        const int err = errno;
        ::close(m_probeFd);
        ::close(m_fd);
        if (err == EAGAIN || err == EACCES)
            throwInSoleUse(databaseFile);
        throw CKolvaryException(QStringLiteral("Zámok sa nedá vziať (%1): %2").arg(m_path, errnoText(err)));
    }
}

CSqliteLockService::~CSqliteLockService()
{
    unlockDatabase();
    ::close(m_probeFd);
    ::close(m_fd); // releases every lock still held
}

bool CSqliteLockService::tryLock(int table, qint64 id)
{
    checkKey(table, id);
    struct flock fl = rangeOf(F_WRLCK, table, id);
    // A byte this descriptor already holds is granted again and not counted, so a single unlock()
    // frees it however often it was taken.
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw CKolvaryException(QStringLiteral("Zámok sa nedá vziať (%1): %2").arg(m_path, errnoText(errno)));
}

void CSqliteLockService::unlock(int table, qint64 id)
{
    checkKey(table, id);
    struct flock fl = rangeOf(F_UNLCK, table, id);
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0)
        throw CKolvaryException(QStringLiteral("Zámok sa nedá uvoľniť (%1): %2").arg(m_path, errnoText(errno)));
}

bool CSqliteLockService::isLocked(int table, qint64 id)
{
    checkKey(table, id);
    struct flock fl = rangeOf(F_WRLCK, table, id);
    // F_OFD_GETLK takes nothing: it overwrites fl with a conflicting lock, or sets l_type to
    // F_UNLCK when there is none.
    if (::fcntl(m_probeFd, F_OFD_GETLK, &fl) != 0)
        throw CKolvaryException(QStringLiteral("Zámok sa nedá zistiť (%1): %2").arg(m_path, errnoText(errno)));
    return fl.l_type != F_UNLCK;
}

bool CSqliteLockService::tryLockDatabase()
{
    // A second attempt would conflict with this connection's own lock and look like another
    // user's.
    if (m_databaseFd >= 0)
        throw CKolvaryException(QStringLiteral("Zámok databázy je už držaný (%1)").arg(m_path));
    // A descriptor of its own: the whole-file lock conflicts with the record locks of every other one,
    // this connection's included, and releasing it cannot release any of them.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw CKolvaryException(QStringLiteral("Nedá sa otvoriť súbor zámkov %1: %2").arg(m_path, errnoText(errno)));
    // Fails while even one record is locked, but not because of the shares on byte 0.
    struct flock fl = bytesOf(F_WRLCK, kFirstRecordByte, 0);
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
        m_databaseFd = fd;
        return true;
    }
    const int err = errno;
    ::close(fd);
    if (err == EAGAIN || err == EACCES)
        return false;
    throw CKolvaryException(QStringLiteral("Zámok databázy sa nedá vziať (%1): %2").arg(m_path, errnoText(err)));
}

void CSqliteLockService::unlockDatabase()
{
    if (m_databaseFd < 0)
        return;
    ::close(m_databaseFd); // drops the whole-file lock
    m_databaseFd = -1;
}

bool CSqliteLockService::tryUseAlone()
{
    struct flock fl = bytesOf(F_WRLCK, kShareByte, 1);
    // Converts the share in place. If another connection still has its share, the call fails and
    // this one's read lock stays as it was.
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw CKolvaryException(QStringLiteral("Zámok sa nedá vziať (%1): %2").arg(m_path, errnoText(errno)));
}

void CSqliteLockService::endUseAlone()
{
    // Turning a write lock into a read lock on the same descriptor never waits.
    struct flock fl = bytesOf(F_RDLCK, kShareByte, 1);
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0)
        throw CKolvaryException(QStringLiteral("Zámok sa nedá uvoľniť (%1): %2").arg(m_path, errnoText(errno)));
}
