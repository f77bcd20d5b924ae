/*
 * Reads, writes and removes the small INI file that says which organisation database to open, and
 * derives the organisation's ICO and local file name from it. For a local set-up both come from
 * the folder path alone.
 */
#include "CDbConnIni.h"

#include "CGlobalVar.h"
#include "CHomeFolder.h"
#include "CIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString CDbConnIni::defaultFileName()
{
    return CHomeFolder::filePath(QStringLiteral("INI/DBConn.ini"));
}

bool CDbConnIni::exists(const QString &fileName)
{
    return QFileInfo::exists(fileName);
}

QString CDbConnIni::lastPathComponent(const QString &path)
{
    QString p = path;
    while (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    // Without a separator both searches give -1, so the whole text is returned. For "/data/123/"
    // the loop leaves "/data/123" and the result is "123".
    const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
    return p.mid(cut + 1);
}

QString CDbConnIni::Settings::organisationIco() const
{
    return isLocal() ? lastPathComponent(connectPath) : ico;
}

QString CDbConnIni::Settings::localDatabaseFile() const
{
    QString folder = connectPath;
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    // The folder name is used twice: "/data/123/" gives "/data/123/123.add".
    return folder + QLatin1Char('/') + organisationIco() + QStringLiteral(".add");
}

CDbConnIni::Settings CDbConnIni::read(const QString &fileName)
{
    const CIniFile ini(fileName);
    Settings s;
    s.connectPath = ini.readValue(QStringLiteral("ConnectPath"));
    // The default differs from "Local", so a file without this entry counts as remote.
    s.connectionType = ini.readValue(QStringLiteral("connectioType"), QStringLiteral(" "));
    s.userName = ini.readValue(QStringLiteral("userName"));
    s.ico = ini.readValue(QStringLiteral("ICO"));
    return s;
}

void CDbConnIni::writeLocal(const QString &organisationFolder, const QString &fileName)
{
    CIniFile ini(fileName);
    ini.writeString(QStringLiteral("ConnectPath"), QStringLiteral("Value"), QDir::toNativeSeparators(organisationFolder));
    ini.writeString(QStringLiteral("connectioType"), QStringLiteral("value"), QStringLiteral("Local"));
    ini.writeString(QStringLiteral("userName"), QStringLiteral("Value"), CGlobalVar::getClientName());
    ini.writeString(QStringLiteral("passw"), QStringLiteral("Value"), QString());
    // A local set-up takes its ICO from the folder, so the remote one is dropped.
    ini.eraseSection(QStringLiteral("ICO"));
    ini.save();
}

void CDbConnIni::remove(const QString &fileName)
{
    QFile::remove(fileName);
}
