#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Writes a file whole or not at all: the bytes go to a temporary file in the same folder, which
// replaces the old file only once every byte is on disk. QSaveFile alone does not notice a write the
// system cut short (a full disk, a file size limit) when the bytes went through its buffer: it renames
// the stump over the old file and reports success. These functions check that every byte arrived.
// A failure throws CKolvaryException("Súbor <name> nemožno zapísať: <why>", className) and leaves the
// old file as it was, with no temporary file beside it.
class CWholeFile {
public:
    static void save(const QString &fileName, const QByteArray &bytes, const QString &className);
    // For writers that stream: open, write to f (directly or through write()), then commit.
    static void open(QSaveFile &f, const QString &className);
    static void write(QSaveFile &f, const QByteArray &bytes, const QString &className);
    static void commit(QSaveFile &f, const QString &className);
};
