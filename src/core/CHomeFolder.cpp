#include "CHomeFolder.h"

#include <QDir>
#include <QStandardPaths>

QString CHomeFolder::path()
{
    const QString env = qEnvironmentVariable("KOLVARY_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/kolvary"));
}

QString CHomeFolder::filePath(const QString &relative)
{
    return QDir::cleanPath(path() + QLatin1Char('/') + relative);
}
