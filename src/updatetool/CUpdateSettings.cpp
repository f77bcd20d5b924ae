/*
 * Resolves paths against the program folder and reads the ini values afresh on each call.
 */
#include "CUpdateSettings.h"

#include "CIniFile.h"

#include <QDir>

CUpdateSettings::CUpdateSettings(QString programFolder)
    : m_programFolder(std::move(programFolder))
{
}

QString CUpdateSettings::programFile(const QString &relative) const { return QDir(m_programFolder).filePath(relative); }

QString CUpdateSettings::getInstallPath() const
{
    // A value of blanks only is trimmed to empty, which CUpdateRun::run() refuses as no
    // installation folder.
    return CIniFile(programFile(QStringLiteral("InstallPath.ini"))).readString(QStringLiteral("Path"), QStringLiteral("Value")).trimmed();
}

int CUpdateSettings::stepWaitMs() const
{
    // A negative pause such as -200 becomes 0, and the run then does not pause.
    const int ms = CIniFile(programFile(QStringLiteral("INI/Vestrel.ini"))).readInteger(QStringLiteral("StepWait"), CIniFile::valueKey(), 1500);
    return ms < 0 ? 0 : ms;
}
