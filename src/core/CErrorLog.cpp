#include "CErrorLog.h"

#include "CHomeFolder.h"
#include "CService.h"

#include <QRegularExpression>

QString CErrorLog::fileName()
{
    return CHomeFolder::filePath(QStringLiteral("ErrorLogFile.log"));
}

QString CErrorLog::line(const QString &text, const QDateTime &when)
{
    // The client libraries break their messages over lines and indent them with tabs; an entry stays
    // one line, its pieces joined by single spaces.
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n\\t]+\\s*"));
    return CService::dateTimeToStr(when) + QStringLiteral(" - ") + QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

void CErrorLog::append(const QString &text)
{
    append(text, fileName(), QDateTime::currentDateTime());
}

void CErrorLog::append(const QString &text, const QString &logFile, const QDateTime &when)
{
    CService::WriteFile(line(text, when), logFile);
}
