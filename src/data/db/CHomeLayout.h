#pragma once

#include "CHomeFolder.h"

#include <QString>
#include <QStringList>

// The layout of the program's home folder: at first start its folders are made, the shipped
// defaults (message texts, report and letter templates, default INI files) are copied in from
// the data folder, and the organisation template database Database/BasedDB/Based.add is created
// from the schema, and InstallPath.ini names the home as the installation whose organisations the
// update tool (Vestrel) brings up to date. Later starts only fill in what is missing; a file that
// exists, changed or not, is never overwritten.
class CHomeLayout {
public:
    explicit CHomeLayout(QString homePath = CHomeFolder::path(), QString shippedDataPath = defaultShippedDataPath());

    // <exe dir>/../share/kolvary/data of an installation, else the data folder of the source tree
    // the program was built from; empty when neither exists.
    static QString defaultShippedDataPath();
    // The folders every home holds, relative to it.
    static QStringList folders();
    // Relative path of the organisation template database.
    static QString templateDatabase() { return QStringLiteral("Database/BasedDB/Based.add"); }
    // Relative path of the staging folder that an archive or a restore unpacks and copies into; it
    // exists only while one of them runs.
    static QString stagingFolder() { return QStringLiteral("Database2"); }

    // Makes the home folder when it is missing, for its owner only (it holds the users' database and the
    // settings with the register login). False when it is missing and cannot be made.
    static bool makeHomeFolder(const QString &home);

    // Lays the home out and returns what it created (paths relative to the home, "/" separated).
    // Throws CKolvaryException when something cannot be created or the shipped data are missing.
    QStringList ensure();

    // Removes what an archive or a restore that was killed midway left in the staging folder (a whole
    // copy of an organisation database), and the unfinished copy of an archive that its record in the
    // staging folder names. For the program's start only, when no other instance runs; false when
    // something could not be removed.
    bool removeLeftStaging() const;
    // The file in the staging folder that names, while an archive is copied into a folder on another
    // file system, the copy made there under a name of its own: zip name + unfinishedArchiveSuffix().
    static QString unfinishedArchiveRecord() { return QStringLiteral("nedokonceny-archiv.txt"); }
    static QString unfinishedArchiveSuffix() { return QStringLiteral(".nedokonceny"); }

    // Builds a new organisation database (schema and shipped rows) at target under a temporary name
    // and renames it when complete; an existing target is left alone and false is returned. Throws
    // CKolvaryException when it cannot be built.
    static bool buildOrganisationDatabase(const QString &target);

    const QString &homePath() const { return m_home; }
    const QString &shippedDataPath() const { return m_data; }

private:
    void makeFolder(const QString &relative, QStringList &created);
    void copyShippedFiles(QStringList &created);
    void createTemplateDatabase(QStringList &created);
    void writeInstallPath(QStringList &created);

    QString m_home;
    QString m_data;
};
