#pragma once

#include <QString>

class QSqlDatabase;
class QSqlError;

// What a failed statement raises, made in one place. The text names the statement without its bound
// values: the values are what the clerk typed (birth numbers, names, addresses), and the trail reaches
// the error window and the error log. A write the disk had no room for raises the refusal saying so in
// the clerk's words (CRefusal::diskFull), the driver's text kept as its cause.
class CStatementFailure {
public:
    [[noreturn]] static void raise(const QSqlError &error, const QString &sql);
    // The same for a statement of db: on SQLite the system's own error of the failed write counts too
    // (a write past a quota or a file size limit, which SQLite reports as an I/O error).
    [[noreturn]] static void raise(const QSqlError &error, const QString &sql, const QSqlDatabase &db);
    // The same for a driver's text alone; diskFull: the engine said so by its code.
    [[noreturn]] static void raise(const QString &driverText, const QString &sql, bool diskFull = false);

    // SQLite's SQLITE_FULL, PostgreSQL's disk_full class, or a driver text that says the disk is full
    // ("database or disk is full", "could not extend file", "No space left on device").
    static bool isDiskFull(const QSqlError &error);
    // SQLite's I/O error or full database whose system error says there is no room (ENOSPC, EDQUOT, EFBIG).
    static bool isSqliteOutOfRoom(int resultCode, int systemErrno);
    static bool isDiskFullText(const QString &text);
    // A driver's text without the values it quotes: the server names a value it could not take in its
    // message ('invalid input syntax for type date: "..."', 'value "..." is out of range') and lists
    // failing rows, keys and parameters in its DETAIL and CONTEXT lines, which are left out.
    static QString withoutValues(const QString &driverText);
};
