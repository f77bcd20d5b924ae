/*
 * Decides whether to launch the separate updater, and hands it the program folder through a small
 * ini file. run() checks the setting, the marker and the installed program in that order, and each
 * can end it with its own outcome before a work folder exists. That folder outlives a successful
 * start and is removed when the start fails.
 */
#include "CSelfUpdate.h"

#include "CIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

CSelfUpdate::CSelfUpdate(QString homePath, QString programFolder)
    : m_home(std::move(homePath)), m_programFolder(std::move(programFolder))
{
}

QString CSelfUpdate::programPath() const
{
    return QDir(m_programFolder).absoluteFilePath(programRelativePath());
}

CSelfUpdate::Outcome CSelfUpdate::run(bool updateViaInternet, QString *workFolder) const
{
    if (!updateViaInternet)
        return Outcome::Off;
    const QString markerFile = QDir(m_home).filePath(QStringLiteral("INI/UpdateVersion.ini"));
    const QString marker = CIniFile(markerFile).readString(QStringLiteral("updated"), QStringLiteral("value"), CIniFile::falseText());
    if (marker != CIniFile::falseText()) {
        QFile::remove(markerFile);
        return Outcome::MarkerCleared;
    }
    const QFileInfo program(programPath());
    if (!program.isFile() || !program.isExecutable())
        return Outcome::NotInstalled;

    // A fresh folder only this user can enter: nobody can swap the file the updater reads.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kolvary-update-XXXXXX"));
    if (!dir.isValid())
        return Outcome::StartFailed;
    // The started program may read the ini after this call has returned, so the folder must not
    // vanish with dir; the failure paths below remove it by hand.
    dir.setAutoRemove(false);
    const QString iniPath = dir.filePath(QStringLiteral("PathToExe.ini"));
    try {
        CIniFile ini(iniPath);
        ini.writeString(QStringLiteral("Path"), QStringLiteral("value"), QDir(m_programFolder).absolutePath() + QLatin1Char('/'));
        ini.save();
    } catch (const std::exception &) {
        dir.remove();
        return Outcome::StartFailed;
    }
    if (workFolder)
        *workFolder = dir.path();
    // Detached, so the updater keeps running when this program ends.
    if (!QProcess::startDetached(program.absoluteFilePath(), {iniPath}, dir.path())) {
        dir.remove();
        return Outcome::StartFailed;
    }
    return Outcome::Started;
}
