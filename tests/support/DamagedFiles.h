#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Files made unfit the ways a user meets them: bytes overwritten, cut short, replaced by noise, or denied
// to writers.
namespace DamagedFiles {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Deterministic noise: no SQLite header, no text lines.
inline QByteArray noise(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7919 + 13) % 251);
    return b;
}

// Overwrites one page (4096 bytes, past its first 8) of a SQLite file.
inline bool scribblePage(const QString &path, int page)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < qint64(page + 1) * 4096)
        return false;
    f.seek(qint64(page) * 4096 + 8);
    return f.write(QByteArray(4000, '\xA5')) == 4000;
}

// The path (a file or a folder) may not be written while the object lives: without write bits, or, for
// root, whom modes do not stop, with the file system's immutable flag. ok() is false where neither works.
class ReadOnly {
public:
    explicit ReadOnly(QString path) : m_path(std::move(path))
    {
        if (::geteuid() != 0) {
            m_permissions = QFile::permissions(m_path);
            m_ok = QFile::setPermissions(m_path, m_permissions & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
            return;
        }
        m_ok = setImmutable(true);
    }
    ~ReadOnly() { restore(); }
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;
    bool ok() const { return m_ok; }
    void restore()
    {
        if (!m_ok)
            return;
        if (::geteuid() != 0)
            QFile::setPermissions(m_path, m_permissions);
        else
            setImmutable(false);
        m_ok = false;
    }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    QFile::Permissions m_permissions;
    bool m_ok = false;
};

} // namespace DamagedFiles
