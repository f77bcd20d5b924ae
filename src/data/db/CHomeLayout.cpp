/*
 * Fills a home folder with whatever it still lacks. ensure() runs the steps in order: the folders
 * first, then the shipped files, the template database and the INI file, since the later steps
 * write into folders the first ones made. Each step skips what is already there and adds what it
 * made to one shared list, which becomes the result. A failure leaves through fail() as an
 * exception, and the next run picks up from what exists. Clearing the staging folder is a separate
 * call that ensure() does not make.
 */
#include "CHomeLayout.h"

#include "CDbSchema.h"
#include "CIniFile.h"
#include "CKolvaryException.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace {
[[noreturn]] void fail(const QString &text)
{
    throw CKolvaryException(text, QStringLiteral("CHomeLayout"));
}

// exists() follows links and is false for one whose target is gone; isSymLink() makes such a link
// count as present too, so nothing is written over or through it.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void removeDatabaseFiles(const QString &path)
{
    // SQLite keeps its journal, WAL and shared memory files beside the database. One left behind
    // could be taken as belonging to the next database of that name, so they go together with it.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}
} // namespace

CHomeLayout::CHomeLayout(QString homePath, QString shippedDataPath)
    : m_home(QDir::cleanPath(std::move(homePath))), m_data(std::move(shippedDataPath))
{
}

QString CHomeLayout::defaultShippedDataPath()
{
    // applicationDirPath() needs an application object; without one only the folder set at build
    // time is tried.
    if (QCoreApplication::instance()) {
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kolvary/data"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
#ifdef KOLVARY_SHIPPED_DATA_DIR
    const QString source = QStringLiteral(KOLVARY_SHIPPED_DATA_DIR);
    if (QFileInfo(source).isDir())
        return source;
#endif
    return {};
}

QStringList CHomeLayout::folders()
{
    // A parent stands before its child: mkpath() would make "Database" along with
    // "Database/BasedDB", and the parent would then be missing from the list of created folders.
    return {QStringLiteral("INI"),        QStringLiteral("Database"), QStringLiteral("Database/BasedDB"),
            QStringLiteral("CSV"),        QStringLiteral("DefReporty"), QStringLiteral("Reporty"),
            QStringLiteral("Email"),      QStringLiteral("Help")};
}

bool CHomeLayout::makeHomeFolder(const QString &home)
{
    if (QFileInfo(home).isDir())
        return true;
    if (!QDir().mkpath(home))
        return false;
    // Reached only for a folder made just now; one that already existed keeps its permissions.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QStringList CHomeLayout::ensure()
{
    // Checked before anything is made, so missing shipped data leave no half-filled home.
    if (m_data.isEmpty() || !QFileInfo(m_data).isDir())
        fail(QStringLiteral("Priečinok s predvolenými súbormi programu sa nenašiel: %1").arg(m_data));
    QStringList created;
    if (!makeHomeFolder(m_home))
        fail(QStringLiteral("Priečinok %1 sa nepodarilo vytvoriť").arg(m_home));
    for (const QString &folder : folders())
        makeFolder(folder, created);
    copyShippedFiles(created);
    createTemplateDatabase(created);
    writeInstallPath(created);
    return created;
}

bool CHomeLayout::removeLeftStaging() const
{
    const QString path = m_home + QLatin1Char('/') + stagingFolder();
    const QFileInfo info(path);
    // A link or plain file in the folder's place is removed itself; what a link points to stays
    // untouched.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    // Read before the folder is removed, because the record lies inside it and is the only pointer
    // here to a copy elsewhere.
    QFile record(path + QLatin1Char('/') + unfinishedArchiveRecord());
    if (record.open(QIODevice::ReadOnly)) {
        // Only a copy of our own naming: the record is never taken as leave to remove anything else.
        const QString copy = QString::fromUtf8(record.readAll()).trimmed();
        const QFileInfo copyInfo(copy);
        // For example "/mnt/x/a.zip.nedokonceny" is removed, while "a.zip.nedokonceny" (relative)
        // or "/mnt/x/a.zip" is passed over. A copy that no longer exists is passed over too, and
        // the staging folder still goes.
        if (copy.endsWith(unfinishedArchiveSuffix()) && copyInfo.isAbsolute() && (copyInfo.isFile() || copyInfo.isSymLink()))
            if (!QFile::remove(copy))
                return false; // the record stays for the next start
    }
    return QDir(path).removeRecursively();
}

void CHomeLayout::makeFolder(const QString &relative, QStringList &created)
{
    const QString path = m_home + QLatin1Char('/') + relative;
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Priečinok %1 sa nepodarilo vytvoriť").arg(path));
    created << relative;
}

void CHomeLayout::copyShippedFiles(QStringList &created)
{
    const QDir data(m_data);
    QDirIterator it(m_data, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        it.next();
        const QString relative = data.relativeFilePath(it.filePath());
        // Folders are made during the walk, so empty ones are carried over too; files wait until
        // it ends.
        if (it.fileInfo().isDir())
            makeFolder(relative, created);
        else
            files << relative;
    }
    // The walk has no fixed order; sorting makes the order of copying, and of the files in the
    // result, repeatable.
    files.sort();
    for (const QString &relative : files) {
        const QString target = m_home + QLatin1Char('/') + relative;
        if (present(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy writes a temporary file and renames it, so a broken copy never looks finished.
        if (!QFile::copy(data.filePath(relative), target)) {
            if (present(target))
                continue; // another instance copied it meanwhile
            fail(QStringLiteral("Súbor %1 sa nepodarilo skopírovať do %2").arg(data.filePath(relative), target));
        }
        // An installation's files may be read-only; the copies are the user's to change.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
        created << relative;
    }
}

void CHomeLayout::createTemplateDatabase(QStringList &created)
{
    // False means the template was already there or another instance made it, so it is not
    // reported as created.
    if (buildOrganisationDatabase(m_home + QLatin1Char('/') + templateDatabase()))
        created << templateDatabase();
}

void CHomeLayout::writeInstallPath(QStringList &created)
{
    const QString relative = QStringLiteral("InstallPath.ini");
    const QString path = m_home + QLatin1Char('/') + relative;
    if (present(path))
        return;
    CIniFile ini(path);
    ini.writeString(QStringLiteral("Path"), QStringLiteral("Value"), m_home);
    ini.save();
    created << relative;
}

bool CHomeLayout::buildOrganisationDatabase(const QString &target)
{
    if (present(target))
        return false;
    // Built under another name and renamed when complete, so that an interrupted first start
    // does not leave a half-made template that later starts would take for a finished one.
    const QString partial = target + QStringLiteral(".partial");
    removeDatabaseFiles(partial);
    // A fresh name for each call, because addDatabase() with a name in use would replace that
    // connection.
    const QString connection = QStringLiteral("homeLayout_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    {
        // db lives in a block of its own: it must be gone before removeDatabase() below, or Qt
        // warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(partial);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            try {
                CDbSchema::createOrganisationDatabase(db);
            } catch (const std::exception &e) {
                // The exception is held as text so that closing, removing the connection and
                // deleting the partial files all happen before fail() throws.
                error = CKolvaryException::messageOf(e);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (error.isEmpty() && !QFile::exists(partial))
        error = QStringLiteral("súbor nevznikol");
    if (!error.isEmpty()) {
        removeDatabaseFiles(partial);
        fail(QStringLiteral("Vzorovú databázu %1 sa nepodarilo vytvoriť: %2").arg(target, error));
    }
    // QFile::rename() does not overwrite an existing target, so when two instances race, the first
    // finished database stays.
    if (!QFile::rename(partial, target)) {
        removeDatabaseFiles(partial);
        if (present(target))
            return false; // another instance finished first
        fail(QStringLiteral("Vzorovú databázu %1 sa nepodarilo vytvoriť").arg(target));
    }
    // The database itself has moved to its final name; this clears side files left under the
    // partial one.
    removeDatabaseFiles(partial);
    return true;
}
