#pragma once

#include <QSqlDatabase>
#include <QString>

// Questions about a SQLite database file asked before it is opened: opening a file that is no database,
// or a read-only one in WAL mode, either fails late with an unclear text or leaves "-wal"/"-shm" files
// behind (made with the read-only file's mode) that block the database once its mode is fixed.
class CSqliteFile {
public:
    // True when the file starts with the SQLite header (a truncated or overwritten file does not).
    static bool hasHeader(const QString &path);
    // True when the file, its journal files and its folder may be written by this process.
    static bool isWritable(const QString &path);
    // Sets db up to read path without writing anything beside it: read-only, and immutable while no
    // write-ahead log holds changes the file lacks. Call before db.open().
    static void prepareReadOnly(QSqlDatabase &db, const QString &path);
};
