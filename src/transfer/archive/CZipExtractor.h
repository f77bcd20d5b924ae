#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Unpacks a zip archive into one staging folder and nowhere else. Every entry is checked before
// anything is written: a name that is absolute (also "C:..." or "\\server..."), holds a ".." step, a NUL
// byte or is empty, a symbolic link or any other entry that is not a plain file or folder, a name given
// twice (letter case aside), an entry the caller's layout does not accept, more entries than the limit,
// an entry or a sum of entries declared larger than the limits or than the free space of the disk, and
// more unpacked bytes than the compression-ratio limit allows refuse the whole archive. While
// unpacking, an entry that yields more bytes than it declares, or fails its checksum, stops it too.
// After a refusal or failure the staging folder is left empty. Names stored with "\" (older Windows
// archives) are read with "\" as the folder separator. Zip64 archives and archives written as a
// stream (sizes in data descriptors) are read like any other.
class CZipExtractor {
public:
    // The largest entry, and the largest sum of entries, unpacked by default.
    static constexpr qint64 defaultEntryLimit = qint64(16) << 30;

    struct Limits {
        qint64 entrySize = defaultEntryLimit;
        qint64 totalSize = defaultEntryLimit;
        qint64 entries = 10000;
        // The unpacked bytes may exceed the packed ones by this factor, plus ratioAllowance: no real
        // file deflates better than about 1:1000, and what an archive holds (databases, pictures)
        // stays far below the factor.
        qint64 ratio = 200;
        qint64 ratioAllowance = qint64(64) << 20;
        // The refusal text for an entry ("a/b.txt", folder or not) outside the expected layout; empty
        // when accepted. No function accepts every entry.
        std::function<QString(const QString &relative, bool folder)> layout;
    };

    // progress: the entry being unpacked and the percentage of bytes done so far.
    using Progress = std::function<void(const QString &entryName, int percent)>;

    // Empties targetFolder (made when missing), then unpacks zipPath into it. Returns the relative
    // paths of the files written. Raises CKolvaryException with a Slovak text naming the fault.
    static QStringList extract(const QString &zipPath, const QString &targetFolder, const Limits &limits,
                               const Progress &progress = {});
    // With the default limits.
    static QStringList extract(const QString &zipPath, const QString &targetFolder);
    // Limits with entrySize and totalSize set to limit.
    static Limits sizeLimits(qint64 limit);

    // Removes folder with its contents without following links inside it; a link in its place is
    // removed itself. Creates it again, empty, when recreate.
    static void resetFolder(const QString &folder, bool recreate);

    // The checked relative form of an entry name ("a/b.txt"); empty when the name is refused.
    static QString safeRelativeName(const QString &entryName);
};
