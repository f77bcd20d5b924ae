#pragma once

#include "CWorkerDialog.h"
#include "TDMDefault.h"

class QProgressBar;

// The archive window: the heading "Archivácia" or "Aktualizácia", the file being packed or unpacked
// and the overall percentage. Its worker archives the organisation's database into a zip file, or
// unpacks and checks an archive in the staging folder; a failure is shown with its trail ("???").
class TFArchivacia : public CWorkerDialog {
    Q_OBJECT
public:
    // What an archive is made of: the database, the folder of a local database's file (its other files
    // go along), the folder name inside the archive and the snapshot's file name.
    struct Database {
        TDMDefault::ConnectTarget target;
        QString databaseFolder;
        QString folderName;
        QString fileName;
    };

    // stagingFolder: the working folder ("Database2" below the home folder).
    TFArchivacia(const Database &database, const QString &stagingFolder, QWidget *parent = nullptr);

    static QString createZipArchive() { return QStringLiteral("createZipArchive"); }
    static QString extractZipArchive() { return QStringLiteral("extractZipArchive"); }

    // mode: createZipArchive (ArchDirPath: the destination folder; the file name is
    // CGlobalVar::getZalohaZipFileName) or extractZipArchive (ArchDirPath: the archive file).
    // Any other mode does nothing and closes.
    void start(const QString &mode, const QString &ArchDirPath);

    QLabel *lblFile = nullptr;            // = Label1
    QProgressBar *ProgressBar1 = nullptr; // hidden
    QProgressBar *ProgressBar2 = nullptr;

protected:
    void startWork() override;

private:
    Database m_database;
    QString m_staging;
    QString m_mode;
    QString m_selfArchDirPath;
};
