#include "CSqliteFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {
bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}
} // namespace

bool CSqliteFile::hasHeader(const QString &path)
{
    // Read through SQLite's own file layer, never by a plain open and close: closing any descriptor of a
    // file drops every POSIX lock this process holds on it, so a database this process already has open
    // would look unused to other programs, and the last of them to close it would delete its
    // write-ahead log under the open connections. SQLite keeps such a descriptor open until its locks go.
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close);
    sqlite3_file *file = nullptr;
    if (rc != SQLITE_OK || sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return false;
    static const QByteArray magic("SQLite format 3\0", 16);
    char head[16] = {};
    sqlite3_int64 size = 0;
    // The header is 100 bytes; a page is at least 512.
    return file->pMethods->xFileSize(file, &size) == SQLITE_OK && size >= 512
           && file->pMethods->xRead(file, head, int(sizeof head), 0) == SQLITE_OK
           && QByteArray(head, int(sizeof head)) == magic;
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
