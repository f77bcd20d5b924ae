/*
 * Packs an organisation's database into one zip file and unpacks such a file into a staging
 * folder. archive() has snapshot() write the database as a single SQLite file, either by page
 * backup or table by table, puts the folder's other files beside it, zips the lot with zipFolder()
 * and lets moveArchive() bring the result to its place. extract() goes the other way: it gives
 * CZipExtractor a layout rule, then opens the unpacked folder as a CArchiveSource to check its
 * tables. Both turn a standard exception into a CKolvaryException with their own marker appended.
 */
#include "CDatabaseArchive.h"

#include "CArchiveSource.h"
#include "CColumnValue.h"
#include "CGlobalVar.h"
#include "CDbSchema.h"
#include "CHomeLayout.h"
#include "CKolvaryException.h"
#include "COrganizacie.h"
#include "CSqlDialect.h"
#include "CSqliteStatement.h"
#include "CZipExtractor.h"
#include "SqlStatement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <system_error>
#include <zip.h>

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw CKolvaryException(text, QStringLiteral("EArchiveError"));
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (sqlite3 *handle = CSqliteStatement::handleOf(db))
        return handle;
    fail(QStringLiteral("Spojenie s databázou nemá súbor SQLite."));
}

struct SqliteCloser {
    void operator()(sqlite3 *h) const { sqlite3_close(h); }
};

void backupFile(const QSqlDatabase &db, const QString &targetFile)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(targetFile).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it must be closed too, so
    // ownership is taken before rc is checked.
    std::unique_ptr<sqlite3, SqliteCloser> target(raw);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Súbor %1 nemožno vytvoriť: %2").arg(targetFile, QString::fromUtf8(sqlite3_errstr(rc))));
    sqlite3_backup *backup = sqlite3_backup_init(target.get(), "main", handleOf(db), "main");
    if (!backup)
        fail(QStringLiteral("Zálohu databázy nemožno začať: %1").arg(QString::fromUtf8(sqlite3_errmsg(target.get()))));
    // One step copies every page inside one read transaction of the source: a consistent snapshot,
    // while WAL lets the other connections go on writing.
    int step = SQLITE_OK;
    do {
        // -1 asks for all remaining pages at once. BUSY and LOCKED are passing states, so the loop
        // waits 50 ms and tries again; DONE or a real error ends it.
        step = sqlite3_backup_step(backup, -1);
        if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED);
    // Finishing releases the backup object whatever the step returned, so it comes before the
    // check that may throw. Success is SQLITE_DONE for the step but SQLITE_OK for the finish, and
    // the step's code is reported first.
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK)
        fail(QStringLiteral("Zálohu databázy nemožno dokončiť: %1").arg(QString::fromUtf8(sqlite3_errstr(step != SQLITE_DONE ? step : finish))));
    // The snapshot is one file: no write-ahead log beside it.
    char *error = nullptr;
    // The copied pages include the database header, which records WAL mode, so a copy of a WAL
    // database would itself open in WAL mode without this switch.
    if (sqlite3_exec(target.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite: it is copied into a QString before being freed, and freed
        // before fail() throws.
        const QString why = QString::fromUtf8(error);
        sqlite3_free(error);
        fail(QStringLiteral("Zálohu databázy nemožno dokončiť: %1").arg(why));
    }
}

// Reads every table of the organisation's schema inside one snapshot transaction into a new SQLite
// file holding the same tables.
void copyTables(QSqlDatabase db, const QString &targetFile)
{
    // addDatabase() replaces a connection that already has the given name, so each snapshot gets a
    // unique one.
    const QString name = QStringLiteral("snapshot_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase out = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        out.setDatabaseName(targetFile);
        if (!out.open())
            fail(QStringLiteral("Súbor %1 nemožno vytvoriť: %2").arg(targetFile, out.lastError().text()));
        const CSqlDialect sqlite(DbEngine::SQLite);
        const CSqlDialect source = CSqlDialect::of(db);
        bool reading = false;
        try {
            // SQLite cannot change the journal mode to OFF inside a transaction, so this precedes
            // BEGIN. Without a journal the target cannot be rolled back; a failure just closes it
            // and leaves an unfinished file to the caller.
            SqlStatement(QStringLiteral("PRAGMA journal_mode=OFF")).exec(out);
            SqlStatement(QStringLiteral("BEGIN")).exec(out);
            SqlStatement(source.beginSnapshotRead()).exec(db);
            // Tells the handler whether db has a transaction of ours open. It is set only after
            // the begin succeeded and cleared after db's COMMIT, so a failing COMMIT on the target
            // does not roll back a transaction that has already ended.
            reading = true;
            for (const DbTable &table : CDbSchema::organisationTables()) {
                for (const SqlStatement &st : CDbSchema::tableStatements(table, sqlite))
                    st.exec(out);
                const QStringList columns = table.columnNames();
                QStringList marks;
                for (qsizetype i = 0; i < columns.size(); ++i)
                    marks << QStringLiteral("?");
                QSqlQuery insert(out);
                if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(table.name, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
                    fail(insert.lastError().text());
                // The SELECT and the INSERT use the same column list, so position i means the same
                // column in the row, in the placeholders and in table.columns.
                QSqlQuery rows = SqlStatement(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), table.name)).exec(db);
                while (rows.next()) {
                    for (int i = 0; i < table.columns.size(); ++i)
                        insert.bindValue(i, CColumnValue::bindable(rows.value(i), table.columns.at(i)));
                    if (!insert.exec())
                        fail(QStringLiteral("%1: %2").arg(table.name, insert.lastError().text()));
                }
            }
            SqlStatement(QStringLiteral("COMMIT")).exec(db);
            reading = false;
            SqlStatement(QStringLiteral("COMMIT")).exec(out);
        } catch (...) {
            if (reading)
                db.rollback();
            out.close();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        out.close();
    }
    // The block above has ended, so its QSqlDatabase object is gone; Qt expects no such object to
    // be left when a connection is removed.
    QSqlDatabase::removeDatabase(name);
}

struct ZipDiscard {
    void operator()(zip_t *z) const { zip_discard(z); }
};

// libzip reports a fraction from 0 to 1, so 0.5 becomes 50. The text is empty because only the
// percentage changes here; state is the Progress pointer that zipFolder() registered.
void zipProgress(zip_t *, double done, void *state)
{
    auto *progress = static_cast<const CDatabaseArchive::Progress *>(state);
    if (*progress)
        (*progress)(QString(), int(done * 100));
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Copies from into a file made here (QFile::copy would leave a temporary file of its own, unnamed
// anywhere, when killed midway); the percentage copied goes to progress.
void copyWhole(const QString &from, const QString &to, const CDatabaseArchive::Progress &progress)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Archív %1 nemožno zapísať: %2").arg(to, in.isOpen() ? out.errorString() : in.errorString()));
    // Used only as the divisor of the percentage; at least 1 keeps the division defined when the
    // file reports size 0.
    const qint64 size = std::max<qint64>(1, in.size());
    qint64 copied = 0;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            fail(QStringLiteral("Archív %1 nemožno prečítať: %2").arg(from, in.errorString()));
        if (n == 0)
            break;
        // A short write counts as a failure as well, not only a result of -1.
        if (out.write(block.constData(), n) != n)
            fail(QStringLiteral("Archív %1 nemožno zapísať: %2").arg(to, out.errorString()));
        // With blocks of 1 MiB, a file of 3 MiB reports 33, 66 and 100.
        copied += n;
        if (progress)
            progress(QString(), int(copied * 100 / size));
    }
    // QFile buffers its writes, so a full disk may show only at this flush; without the check a
    // cut-off copy could pass for a whole one.
    if (!out.flush())
        fail(QStringLiteral("Archív %1 nemožno zapísať: %2").arg(to, out.errorString()));
}

// Moves the archive made in the staging folder to zipPath, over a file of that name. Onto another file
// system (a removable disk) it is copied beside zipPath under a name of its own first, and that name is
// written into the staging folder for as long as the copy is not whole: a start after a kill removes
// the copy with the staging folder (CHomeLayout::removeLeftStaging).
void moveArchive(const QString &staged, const QString &zipPath, const QString &stagingFolder,
                 const CDatabaseArchive::Progress &progress)
{
    std::error_code error;
    // Within one file system the rename replaces an existing zipPath in a single step. The
    // overload with an error code is used because one particular failure is expected and handled
    // below.
    std::filesystem::rename(fsPath(staged), fsPath(zipPath), error);
    if (!error)
        return;
    // Only a move between file systems can be solved by copying; any other error is reported at
    // once.
    if (error != std::errc::cross_device_link)
        fail(QStringLiteral("Archív %1 nemožno zapísať: %2").arg(zipPath, QString::fromLocal8Bit(error.message())));
    const QString part = zipPath + CHomeLayout::unfinishedArchiveSuffix();
    const QString record = stagingFolder + QLatin1Char('/') + CHomeLayout::unfinishedArchiveRecord();
    {
        // Written, flushed and closed before the copy begins: in the other order, a kill between
        // the two would leave a partial copy that no record names.
        QFile r(record);
        if (!r.open(QIODevice::WriteOnly | QIODevice::Truncate) || r.write(part.toUtf8()) != part.toUtf8().size()
            || !r.flush())
            fail(QStringLiteral("Súbor %1 nemožno zapísať: %2").arg(record, r.errorString()));
    }
    try {
        copyWhole(staged, part, progress);
        // The part file lies in the same folder as zipPath, so this rename does not cross file
        // systems, and zipPath never shows a half-written archive.
        std::filesystem::rename(fsPath(part), fsPath(zipPath), error);
        if (error)
            fail(QStringLiteral("Archív %1 nemožno zapísať: %2").arg(zipPath, QString::fromLocal8Bit(error.message())));
    } catch (...) {
        // The partial copy is removed, but the record stays; it goes with the staging folder.
        QFile::remove(part);
        throw;
    }
    // Removed only after the rename, when no part file is left for it to name.
    QFile::remove(record);
}

} // namespace

// The version loses its dots, so "2.1.0" becomes "210". The time goes down to the second, so two
// archives with the same prefix and version share a name only when made in the same second.
QString CDatabaseArchive::archiveFileName(const QString &namePrefix, const QString &version, const QDateTime &when)
{
    QString v = version;
    v.remove(QLatin1Char('.'));
    return namePrefix + v + QLatin1Char('_') + when.toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss")) + QStringLiteral(".zip");
}

// Only the end of the name counts, in either case: "data.db-WAL" is transient, "locks.txt" is not.
bool CDatabaseArchive::isTransientFile(const QString &fileName)
{
    for (const char *suffix : {"-wal", "-shm", "-journal", "-locks", ".lock"})
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

void CDatabaseArchive::snapshot(QSqlDatabase db, const QString &targetFile)
{
    // Both ways of copying open the target without clearing it, and copyTables() creates its
    // tables there, so a file left from before has to go first.
    if (QFileInfo::exists(targetFile) && !QFile::remove(targetFile))
        fail(QStringLiteral("Súbor %1 nemožno prepísať.").arg(targetFile));
    if (CSqlDialect::of(db).archivesByFileBackup())
        backupFile(db, targetFile);
    else
        copyTables(db, targetFile);
}

void CDatabaseArchive::zipFolder(const QString &folder, const QString &zipPath, const Progress &progress)
{
    int error = 0;
    // Until zip_close() succeeds the handle is owned here, and any throw discards the archive
    // without writing it. A successful zip_close() frees the handle itself, which is why it is
    // released and not discarded at the end.
    std::unique_ptr<zip_t, ZipDiscard> z(zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        fail(QStringLiteral("Archív %1 nemožno vytvoriť: %2").arg(zipPath, why));
    }
    // Entries are named relative to an absolute root: a relative one would leave its own path in them.
    const QDir root(QDir(folder).absolutePath());
    // Only files become entries, hidden ones included; symbolic links are left out and an empty
    // folder leaves no trace in the archive.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString entry = root.relativeFilePath(path);
        if (progress)
            progress(QStringLiteral("Balenie: ") + it.fileName(), 0);
        // This only registers the file, from offset 0 to its end (-1). The data is read during
        // zip_close(), so the files must stay in place and unchanged until then.
        zip_source_t *source = zip_source_file(z.get(), QFile::encodeName(path).constData(), 0, -1);
        if (!source)
            fail(QStringLiteral("Súbor %1 nemožno pridať do archívu: %2").arg(entry, QString::fromUtf8(zip_strerror(z.get()))));
        const QByteArray name = entry.toUtf8();
        if (zip_file_add(z.get(), name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add() takes over the source only when it succeeds; after a failure it still
            // belongs to this function.
            zip_source_free(source);
            fail(QStringLiteral("Súbor %1 nemožno pridať do archívu: %2").arg(entry, QString::fromUtf8(zip_strerror(z.get()))));
        }
    }
    // 0.01 is the smallest advance between two reports, so there are about a hundred at most. The
    // callback keeps a pointer to progress, which stays valid because zip_close() runs within this
    // call.
    zip_register_progress_callback_with_state(z.get(), 0.01, zipProgress, nullptr, const_cast<Progress *>(&progress));
    // The archive is written (to a temporary file, then renamed over zipPath) only now.
    if (zip_close(z.get()) != 0)
        fail(QStringLiteral("Archív %1 nemožno zapísať: %2").arg(zipPath, QString::fromUtf8(zip_strerror(z.get()))));
    (void)z.release();
}

void CDatabaseArchive::archive(QSqlDatabase db, const QString &databaseFolder, const QString &folderName,
                               const QString &fileName, const QString &stagingFolder, const QString &zipPath,
                               const Progress &progress)
{
    try {
        // Its destructor runs on success and on failure alike, before the handler below. It
        // swallows exceptions because one escaping while another is in flight would terminate the
        // program. It is set up before the first reset, so a failure there is covered too.
        struct Cleanup {
            QString folder;
            ~Cleanup()
            {
                try {
                    CZipExtractor::resetFolder(folder, false);
                } catch (...) {
                }
            }
        } cleanup{stagingFolder};
        CZipExtractor::resetFolder(stagingFolder, true);
        // The files to pack lie in a folder of their own, the archive is made beside it and only a
        // whole archive goes to the chosen folder: one stopped midway leaves nothing there.
        const QString content = stagingFolder + QStringLiteral("/obsah");
        const QString staged = stagingFolder + QLatin1Char('/') + QFileInfo(zipPath).fileName();
        const QString inside = content + QLatin1Char('/') + folderName;
        if (!QDir().mkpath(inside))
            fail(QStringLiteral("Priečinok %1 nemožno vytvoriť.").arg(inside));
        if (progress)
            progress(QStringLiteral("Balenie: ") + fileName, 0);
        snapshot(db, inside + QLatin1Char('/') + fileName);
        // An empty path must not reach QDir, which would take it for the current directory and
        // pack the files found there.
        if (!databaseFolder.isEmpty()) {
            const QFileInfoList files = QDir(databaseFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
            for (const QFileInfo &f : files) {
                // The snapshot already stands under fileName. Copying the live file as well would
                // fail, since QFile::copy does not overwrite.
                if (f.fileName().compare(fileName, Qt::CaseInsensitive) == 0 || isTransientFile(f.fileName()))
                    continue;
                if (!QFile::copy(f.absoluteFilePath(), inside + QLatin1Char('/') + f.fileName()))
                    fail(QStringLiteral("Súbor %1 nemožno skopírovať.").arg(f.fileName()));
            }
        }
        // content is zipped and not inside, so the entries begin with the folder's name, as in
        // "<folderName>/<fileName>", the form extract() demands.
        zipFolder(content, staged, progress);
        moveArchive(staged, zipPath, stagingFolder, progress);
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + CKolvaryException::classNameOf(e)
                                    + QStringLiteral(" <<createZipArchive>>"),
                                CKolvaryException::classNameOf(e));
    }
}

void CDatabaseArchive::extract(const QString &zipPath, const QString &stagingFolder, const QString &folderName,
                               const QString &databaseName, const Progress &progress, CZipExtractor::Limits limits)
{
    try {
        try {
            const QString wanted = CZipExtractor::safeRelativeName(folderName);
            // Returns the reason for refusing an entry, or an empty text to accept it. With wanted
            // "klv", the folder "klv" and the file "klv/a.db" pass; the folder "klv/sub", the file
            // "klv/sub/a.db" (two slashes) and a plain file "klv" (none) are refused. wanted is
            // captured by value because the rule is stored in limits.
            limits.layout = [wanted](const QString &relative, bool folder) {
                const QString top = relative.section(QLatin1Char('/'), 0, 0);
                if (top != wanted) {
                    // The message about another organisation needs both names to be valid IČO
                    // numbers; otherwise the entry is simply called foreign.
                    if (COrganizacie::isValidIco(top) && COrganizacie::isValidIco(wanted))
                        return QStringLiteral("Archív patrí inej organizácii (IČO %1), nie organizácii s IČO %2.").arg(top, wanted);
                    return QStringLiteral("Archív obsahuje položku, ktorá doň nepatrí: %1").arg(relative);
                }
                // The database folder itself, and the plain files right inside it.
                if (folder ? relative != top : relative.count(QLatin1Char('/')) != 1)
                    return QStringLiteral("Archív obsahuje položku, ktorá doň nepatrí: %1").arg(relative);
                return QString();
            };
            CZipExtractor::extract(zipPath, stagingFolder, limits, [&](const QString &entry, int percent) {
                if (progress)
                    progress(QStringLiteral("Extracting: ") + QFileInfo(entry).fileName(), percent);
            });
            const QString inside = stagingFolder + QLatin1Char('/') + CZipExtractor::safeRelativeName(folderName);
            // An empty name has to be tested separately: inside would then be the staging folder
            // itself, which exists and would pass isDir().
            if (CZipExtractor::safeRelativeName(folderName).isEmpty() || !QFileInfo(inside).isDir())
                fail(QStringLiteral("Chyba v databáze nedalo sa nájť súbor: ") + CGlobalVar::getkotelezoOregTablak().constFirst());
            // Opened only for the check; on success the unpacked files stay in the staging folder
            // for the caller.
            const CArchiveSource source(inside, databaseName);
            source.requireTables(CGlobalVar::getkotelezoOregTablak(), QStringLiteral("Chyba v databáze nedalo sa nájť súbor: "));
        } catch (...) {
            // Catches whatever is thrown, not only standard exceptions. Unwinding has already
            // destroyed source, so it no longer exists when its folder is emptied.
            CZipExtractor::resetFolder(stagingFolder, true);
            throw;
        }
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + QLatin1Char(' ') + CKolvaryException::classNameOf(e)
                                    + QStringLiteral(" <<extractZipArchive>>"),
                                CKolvaryException::classNameOf(e));
    }
}
