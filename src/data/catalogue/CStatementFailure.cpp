/*
 * Turns a failed statement into the exception thrown for it. The overloads taking a QSqlError
 * first decide whether the disk was full, by the engine's code, the error's texts and, on SQLite,
 * the operating system's errno, then hand over to the overload that throws. That one strips quoted
 * values from the driver's text only; the SQL is appended as it stands, so it must hold
 * placeholders and not values.
 */
#include "CStatementFailure.h"

#include "CKolvaryException.h"
#include "CRefusal.h"

#include "CSqliteStatement.h"

#include <QSqlDatabase>
#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>
#include <cerrno>
#include <sqlite3.h>

void CStatementFailure::raise(const QSqlError &error, const QString &sql)
{
    raise(error.text(), sql, isDiskFull(error));
}

void CStatementFailure::raise(const QSqlError &error, const QString &sql, const QSqlDatabase &db)
{
    bool full = isDiskFull(error);
    if (!full) {
        // Without a SQLite handle the verdict of isDiskFull() stands. A native code that is no
        // number becomes 0 in toInt() and matches neither result code.
        if (sqlite3 *handle = CSqliteStatement::handleOf(db))
            full = isSqliteOutOfRoom(error.nativeErrorCode().toInt(), sqlite3_system_errno(handle));
    }
    raise(error.text(), sql, full);
}

bool CStatementFailure::isSqliteOutOfRoom(int resultCode, int systemErrno)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_WRITE is 778,
    // and 778 & 0xff gives 10, SQLITE_IOERR.
    const int primary = resultCode & 0xff;
    return (primary == SQLITE_IOERR || primary == SQLITE_FULL)
           && (systemErrno == ENOSPC || systemErrno == EDQUOT || systemErrno == EFBIG);
}

void CStatementFailure::raise(const QString &driverText, const QString &sql, bool diskFull)
{
    const CKolvaryException failure(withoutValues(driverText) + QStringLiteral(" - ") + sql);
    if (diskFull || isDiskFullText(driverText)) {
        CRefusal refusal = CRefusal::diskFull();
        refusal.replacing(failure);
        throw refusal;
    }
    throw failure;
}

bool CStatementFailure::isDiskFull(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // SQLite's primary code 13 (SQLITE_FULL); the server's SQLSTATE class 53100 (disk_full).
    if (code == QLatin1String("13") || code == QLatin1String("53100"))
        return true;
    return isDiskFullText(error.databaseText()) || isDiskFullText(error.driverText());
}

bool CStatementFailure::isDiskFullText(const QString &text)
{
    return text.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("could not extend file"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive);
}

QString CStatementFailure::withoutValues(const QString &driverText)
{
    // A doubled quote belongs to the value, so the match runs on to the real closing quote: type
    // date: "a""b" becomes type date: "…".
    static const QRegularExpression quotedAfterColon(QStringLiteral(":(\\s*)\"(?:[^\"]|\"\")*\""));
    static const QRegularExpression quotedValue(QStringLiteral("\\bvalue \"(?:[^\"]|\"\")*\""));
    static const QRegularExpression valueLine(QStringLiteral("^\\s*(DETAIL|CONTEXT|HINT|LINE \\d+):"));
    QStringList kept;
    bool inValueLines = false;
    for (const QString &line : driverText.split(QLatin1Char('\n'))) {
        // A DETAIL or CONTEXT section runs on over the lines that do not start a section of their own.
        if (valueLine.match(line).hasMatch()) {
            inValueLines = true;
            continue;
        }
        // Only a line that carries an error or driver message ends the section; it is kept and
        // masked like the lines before the section.
        if (inValueLines && !line.trimmed().startsWith(QLatin1String("ERROR:")) && !line.trimmed().startsWith(QLatin1String("QPSQL:"))
            && !line.contains(QLatin1String("(QPSQL:")))
            continue;
        inValueLines = false;
        QString shown = line;
        shown.replace(quotedAfterColon, QStringLiteral(":\\1\"…\""));
        shown.replace(quotedValue, QStringLiteral("value \"…\""));
        kept << shown;
    }
    return kept.join(QLatin1Char('\n'));
}
