#pragma once

#include <QDateTime>
#include <QString>

// "ErrorLogFile.log" in the home folder: unexpected errors, one line each,
// "dd.MM.yyyy hh:mm:ss - " + text, only ever appended to (UTF-8).
class CErrorLog {
public:
    static QString fileName();
    static QString line(const QString &text, const QDateTime &when);
    // Appends one line stamped with the computer's local time; throws CKolvaryException
    // ("CService.WriteFile ...") when the file cannot be written.
    static void append(const QString &text);
    static void append(const QString &text, const QString &logFile, const QDateTime &when);
};
