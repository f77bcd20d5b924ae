#pragma once

#include "CZipExtractor.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Archives an organisation's database into one zip file, without a window and while the program keeps
// running. The archive holds one top-level folder named after the database folder with
//  - a consistent snapshot of the database as one SQLite file named like the database file: SQLite's
//    backup API copies the file's pages inside one read transaction, so writes other connections make
//    meanwhile are either wholly in it or not at all; a PostgreSQL database has its tables read inside
//    one repeatable-read transaction into such a file;
//  - the other plain files of the database folder, never the journal, write-ahead log, shared-memory
//    or record-lock files.
// Entries are stored as "<folder>/<file>", Zip64 where sizes need it. The staging folder is emptied
// first and removed at the end, also after a failure. The archive is made in the staging folder and
// moved to its place whole, so an archive stopped midway (the program killed) leaves nothing in the
// chosen folder, or only a copy that the next start removes (see CHomeLayout::removeLeftStaging).
class CDatabaseArchive {
public:
    // progress: "Balenie: " + the file being packed, and the percentage done.
    using Progress = std::function<void(const QString &text, int percent)>;

    // "ZalKLV" + folder, the version without dots, "_", the time as dd_MM_yyyy_hh_mm_ss, ".zip".
    static QString archiveFileName(const QString &namePrefix, const QString &version, const QDateTime &when);

    // db: a connection of the calling thread to the organisation's database. databaseFolder: the
    // folder of a local database's file (its other files go along); empty for a remote database.
    // folderName: the folder inside the archive; fileName: the snapshot's name inside it.
    // Replaces an existing zipPath. Raises CKolvaryException with " <<createZipArchive>>" appended.
    static void archive(QSqlDatabase db, const QString &databaseFolder, const QString &folderName,
                        const QString &fileName, const QString &stagingFolder, const QString &zipPath,
                        const Progress &progress = {});

    // Unpacks an archive into stagingFolder (emptied first; CZipExtractor refuses unsafe archives) and
    // requires the nine required tables in the database folder folderName there, else "Chyba v databáze
    // nedalo sa nájť súbor: " + the table. The archive may hold nothing but the files of that one folder:
    // any other entry is refused before anything is written, and a folder named after another
    // organisation's IČO is refused as that organisation's archive. A failure leaves the staging folder
    // empty and raises the cause + " " + class + " <<extractZipArchive>>". progress: "Extracting: " + the
    // entry, percentage. limits: the extractor's, the layout set here.
    static void extract(const QString &zipPath, const QString &stagingFolder, const QString &folderName,
                        const QString &databaseName, const Progress &progress = {},
                        CZipExtractor::Limits limits = {});

    // The snapshot alone: a new SQLite file at targetFile (replaced when it exists).
    static void snapshot(QSqlDatabase db, const QString &targetFile);

    // Packs every plain file below folder into zipPath, entries named relative to folder.
    static void zipFolder(const QString &folder, const QString &zipPath, const Progress &progress = {});

    // True for the files that belong to an open database rather than to its data.
    static bool isTransientFile(const QString &fileName);
};
