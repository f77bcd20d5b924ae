/*
 * One folder per purpose is kept in an INI file: remember() writes it, and start() uses it only if
 * it is still a directory.
 */
#include "CDialogFolder.h"

#include "CHomeFolder.h"
#include "CIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString iniFile()
{
    return CHomeFolder::filePath(QStringLiteral("INI/DialogInitialDir.ini"));
}
} // namespace

QString CDialogFolder::documents()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() can be empty or name a folder that does not exist, so both are tested.
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

QString CDialogFolder::start(const QString &purpose)
{
    const QString last = CIniFile(iniFile()).readValue(purpose, QString()).trimmed();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : documents();
}

void CDialogFolder::remember(const QString &purpose, const QString &folder)
{
    CIniFile ini(iniFile());
    ini.writeValue(purpose, folder);
    ini.save();
}
