#include "CSqliteFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <unistd.h>

namespace {
bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}
} // namespace

bool CSqliteFile::hasHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray magic("SQLite format 3\0", 16);
    // The header is 100 bytes; a page is at least 512.
    return f.size() >= 512 && f.read(magic.size()) == magic;
}

bool CSqliteFile::isWritable(const QString &path)
{
    if (!writable(path) || !writable(QFileInfo(path).absolutePath()))
        return false;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !writable(companion))
            return false;
    }
    return true;
}

void CSqliteFile::prepareReadOnly(QSqlDatabase &db, const QString &path)
{
    // An immutable file is read without locks and without making "-shm"; that is exact only while the
    // write-ahead log is empty, else SQLite must read the log too.
    const bool logHoldsChanges = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(logHoldsChanges ? QStringLiteral("mode=ro") : QStringLiteral("immutable=1"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
}
