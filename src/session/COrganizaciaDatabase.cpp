/*
 * Builds the paths of an organisation's own database, makes the file by copying a template, and
 * records a chosen organisation as the current one. Paths to an organisation's database go through
 * the ICO check in folder(), so ensure() meets it before it touches the disk. choose() ties the
 * steps together: global values first, then the file, then the connection settings.
 */
#include "COrganizaciaDatabase.h"

#include "CDbConnIni.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "COrganizacie.h"
#include "CHomeLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

COrganizaciaDatabase::COrganizaciaDatabase(QString homePath) : m_home(std::move(homePath)) {}

QString COrganizaciaDatabase::folder(const QString &ico) const
{
    // The ICO becomes both a folder and a file name, so it is checked before a path is built from
    // it; databaseFile() and ensure() throw through this check as well.
    if (!COrganizacie::isValidIco(ico))
        throw CKolvaryException(QStringLiteral("IČO '%1' nie je 1 až 8 číslic >>COrganizaciaDatabase.folder").arg(ico));
    return QDir(m_home).filePath(QStringLiteral("Database/") + ico);
}

QString COrganizaciaDatabase::databaseFile(const QString &ico) const
{
    // For ICO 123 this gives Database/123/123.add below the home folder.
    return folder(ico) + QLatin1Char('/') + ico + QStringLiteral(".add");
}

QString COrganizaciaDatabase::templateFile() const
{
    return QDir(m_home).filePath(CHomeLayout::templateDatabase());
}

bool COrganizaciaDatabase::ensure(const QString &ico) const
{
    const QString target = databaseFile(ico);
    if (QFileInfo::exists(target))
        return false;
    const QString source = templateFile();
    const QString marker = QStringLiteral(" >>COrganizaciaDatabase.ensure");
    if (!QFileInfo(source).isFile())
        throw CKolvaryException(QStringLiteral("Šablóna databázy sa nenašla: ") + source + marker);
    // A template left with an unmerged write-ahead log would be copied incompletely.
    if (QFileInfo(source + QStringLiteral("-wal")).size() > 0)
        throw CKolvaryException(QStringLiteral("Šablóna databázy sa práve používa: ") + source + marker);
    const QString dir = folder(ico);
    if (!QDir().mkpath(dir))
        throw CKolvaryException(QStringLiteral("Nedá sa vytvoriť priečinok ") + dir + marker);
    // The temporary file lies in the target's own folder, so the rename below stays within one
    // file system and needs no second copy.
    const QString temp = dir + QStringLiteral("/.") + ico + QStringLiteral(".add.")
        + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    QFile in(source);
    if (!in.copy(temp)) {
        QFile::remove(temp);
        throw CKolvaryException(QStringLiteral("Šablónu databázy sa nepodarilo skopírovať do ") + temp + QStringLiteral(": ")
                                + in.errorString() + marker);
    }
    QFile out(temp);
    // QFile::rename does not replace an existing file, so of two instances copying at once the
    // later one fails here and keeps the first one's database.
    if (!out.rename(target)) {
        const QString reason = out.errorString();
        QFile::remove(temp);
        if (QFileInfo::exists(target))
            return false; // made meanwhile by another instance
        throw CKolvaryException(QStringLiteral("Databázu sa nepodarilo premenovať na ") + target + QStringLiteral(": ") + reason + marker);
    }
    return true;
}

bool COrganizaciaDatabase::choose(const QString &ico, const QString &dbConnIni) const
{
    if (!COrganizacie::isValidIco(ico))
        return false;
    CGlobalVar &g = CGlobalVar::instance();
    g.setDbFolderName(ico);
    g.setTxtIco(ico);
    g.setDbName(ico + QStringLiteral(".add"));
    // The organisation is set up on a server: choosing it connects to the server again, never to a
    // local database made for the occasion.
    const CDbConnIni::Settings current = CDbConnIni::read(dbConnIni);
    if (!current.isLocal() && current.organisationIco() == ico)
        return true;
    ensure(ico);
    // Written only after ensure() has returned, so the settings are not pointed at a database that
    // could not be made.
    CDbConnIni::writeLocal(folder(ico), dbConnIni);
    return true;
}
