/*
 * Archives a database into a zip file or unpacks one, with progress shown in a window. start only
 * stores the mode and path, so it must be called before the base class calls startWork, which
 * picks the job and hands it to the worker. Progress returns through onWindow.
 */
#include "TFArchivacia.h"

#include "CDatabaseArchive.h"
#include "CGlobalVar.h"
#include "CWorkerConnection.h"

#include <QLabel>
#include <QProgressBar>

TFArchivacia::TFArchivacia(const Database &database, const QString &stagingFolder, QWidget *parent)
    : CWorkerDialog(parent), m_database(database), m_staging(stagingFolder)
{
    Label2->setText(QStringLiteral("Archivácia"));
    lblFile = Label1;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setRange(0, 100);
    addBars(ProgressBar2, ProgressBar1);
    ProgressBar1->hide();
}

void TFArchivacia::start(const QString &mode, const QString &ArchDirPath)
{
    m_mode = mode;
    m_selfArchDirPath = ArchDirPath;
}

void TFArchivacia::startWork()
{
    const bool create = m_mode == createZipArchive();
    if (!create && m_mode != extractZipArchive()) {
        // Empty work still takes the usual path, so the window closes by itself.
        runWorker([] {}, CWorkerError::Form::Trail);
        return;
    }
    Label2->setText(create ? QStringLiteral("Archivácia") : QStringLiteral("Aktualizácia"));
    // The two parts are joined as they stand, with no separator added.
    const QString zipPath = create ? m_selfArchDirPath + CGlobalVar::instance().getZalohaZipFileName() : m_selfArchDirPath;
    // Copies, so the worker does not read the members while it runs.
    const Database database = m_database;
    const QString staging = m_staging;
    auto progress = [this](const QString &text, int percent) {
        onWindow([this, text, percent] {
            // An empty text keeps the last one on show.
            if (!text.isEmpty())
                lblFile->setText(text);
            ProgressBar2->setValue(percent);
        });
    };
    runWorker(
        [create, zipPath, database, staging, progress] {
            if (create) {
                // Opened inside the worker because a Qt SQL connection belongs to the thread that
                // created it.
                CWorkerConnection connection(database.target);
                CDatabaseArchive::archive(connection.database(), database.databaseFolder, database.folderName,
                                          database.fileName, staging, zipPath, progress);
            } else {
                CDatabaseArchive::extract(zipPath, staging, database.folderName, database.fileName, progress);
            }
        },
        CWorkerError::Form::Trail);
}
