#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Writes an export so that the file it replaces is given up only for a whole new one (see CWholeFile).
// A failure (a full disk) throws CKolvaryException naming the file, with the writer as the class, and
// leaves the old file as it was.
class CReportFile {
public:
    static void save(const QString &fileName, const QByteArray &bytes, const QString &writer);
    // For writers that stream: open, write to f, then commit.
    static void open(QSaveFile &f, const QString &writer);
    static void commit(QSaveFile &f, const QString &writer);
};
