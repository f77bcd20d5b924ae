#include "CHomeFolder.h"

#include <QDir>
#include <QStandardPaths>

QString CHomeFolder::path()
{
    const QString env = qEnvironmentVariable("KOLVARY_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    // The XDG rules ignore a relative value: a relative home would follow the current folder and be
    // written into archives as it stands.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(QDir(base).absolutePath() + QStringLiteral("/kolvary"));
}

QString CHomeFolder::filePath(const QString &relative)
{
    return QDir::cleanPath(path() + QLatin1Char('/') + relative);
}
