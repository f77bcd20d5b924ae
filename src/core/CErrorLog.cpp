#include "CErrorLog.h"

#include "CHomeFolder.h"
#include "CService.h"

QString CErrorLog::fileName()
{
    return CHomeFolder::filePath(QStringLiteral("ErrorLogFile.log"));
}

QString CErrorLog::line(const QString &text, const QDateTime &when)
{
    return CService::dateTimeToStr(when) + QStringLiteral(" - ") + text;
}

void CErrorLog::append(const QString &text)
{
    append(text, fileName(), QDateTime::currentDateTime());
}

void CErrorLog::append(const QString &text, const QString &logFile, const QDateTime &when)
{
    CService::WriteFile(line(text, when), logFile);
}
