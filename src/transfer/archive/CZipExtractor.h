#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Unpacks a zip archive into one staging folder and nowhere else. Every entry is checked before
// anything is written: a name that is absolute (also "C:..." or "\\server..."), holds a ".." step or
// is empty, a symbolic link or any other entry that is not a plain file or folder, a name given twice
// (letter case aside), and an entry declared larger than the limit refuse the whole archive. While
// unpacking, an entry that yields more bytes than it declares, or fails its checksum, stops it too.
// After a refusal or failure the staging folder is left empty. Names stored with "\" (older Windows
// archives) are read with "\" as the folder separator.
class CZipExtractor {
public:
    // The largest entry, and the largest sum of entries, unpacked by default.
    static constexpr qint64 defaultEntryLimit = qint64(16) << 30;

    // progress: the entry being unpacked and the percentage of bytes done so far.
    using Progress = std::function<void(const QString &entryName, int percent)>;

    // Empties targetFolder (made when missing), then unpacks zipPath into it. Returns the relative
    // paths of the files written. Raises CKolvaryException with a Slovak text naming the fault.
    static QStringList extract(const QString &zipPath, const QString &targetFolder,
                               qint64 entryLimit = defaultEntryLimit, const Progress &progress = {});

    // Removes folder with its contents without following links inside it; a link in its place is
    // removed itself. Creates it again, empty, when recreate.
    static void resetFolder(const QString &folder, bool recreate);

    // The checked relative form of an entry name ("a/b.txt"); empty when the name is refused.
    static QString safeRelativeName(const QString &entryName);
};
