/*
 * Points KOLVARY_HOME at a temporary folder for the object's lifetime and reads and writes files
 * below it, with installShipped() going through write() to copy from the source tree.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempHome::TempHome()
{
    // Kept apart from the value, since qgetenv gives an empty array both for an unset variable and
    // for an empty one.
    m_hadPrevious = qEnvironmentVariableIsSet("KOLVARY_HOME");
    m_previous = qgetenv("KOLVARY_HOME");
    qputenv("KOLVARY_HOME", QFile::encodeName(m_dir.path()));
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("KOLVARY_HOME", m_previous);
    else
        qunsetenv("KOLVARY_HOME");
}

QByteArray TempHome::read(const QString &relative) const
{
    QFile f(filePath(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TempHome::write(const QString &relative, const QByteArray &bytes) const
{
    const QString p = filePath(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // A short write counts as a failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool TempHome::installShipped(const QString &relative) const
{
    QFile f(QStringLiteral(KOLVARY_SOURCE_DIR "/data/") + relative);
    return f.open(QIODevice::ReadOnly) && write(relative, f.readAll());
}
