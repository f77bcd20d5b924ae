/*
 * Unpacks a zip archive in two passes: the whole list of entries is checked first, then the
 * accepted entries are streamed to disk in archive order. extract reads the stored names from the
 * file's own bytes, opens the archive with libzip, turns its entries into Entry records and
 * compares their sum with the free space before it writes a file. A fault found here leaves
 * through refuse as an exception, and the unique_ptr closers release the libzip handles on the way
 * out. The target folder is emptied before the first pass and again when the second one fails.
 */
#include "CZipExtractor.h"

#include "CKolvaryException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>
#include <QtEndian>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <zip.h>

namespace {

// Being [[noreturn]], it lets callers go on after a failed check without an else or a return.
[[noreturn]] void refuse(const QString &text)
{
    throw CKolvaryException(text, QStringLiteral("EZipError"));
}

// The archive is only read, so zip_discard frees it without trying to write anything back.
struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// One entry that passed the checks. index is the position by which libzip opens it again, and size
// is the declared length that unpack demands to the byte.
struct Entry {
    zip_uint64_t index = 0;
    QString name;     // as stored
    QString relative; // checked, "/"-separated
    bool folder = false;
    zip_uint64_t size = 0;
};

// The caller owns the returned handle, which is never null.
zip_t *openArchive(const QString &zipPath)
{
    int error = 0;
    // No ZIP_CHECKCONS: it also refuses what the format allows (a local header without sizes in a
    // streamed archive, Zip64 fields in one header only). Names, sizes and checksums are checked here
    // and while unpacking.
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
    if (!z) {
        // Without a zip_t there is only a code to turn into text. The text belongs to ze, so it is
        // copied into why before ze is released.
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        refuse(QStringLiteral("Súbor %1 nie je platný zip archív (%2).").arg(QFileInfo(zipPath).fileName(), why));
    }
    return z;
}

// These readers take unaligned bytes and check no length: the caller must know that 2, 4 or 8
// bytes follow p.
quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint64 u64(const char *p) { return qFromLittleEndian<quint64>(p); }

// The stored names of the central directory, read from the file itself: libzip shows a NUL inside a
// name as a space, and reads every entry into memory before its count can be looked at. Nothing when
// the file holds no readable end of central directory (libzip then names the fault).
std::optional<QList<QByteArray>> storedNames(const QString &zipPath, qint64 entryLimit)
{
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = f.size();
    // The furthest back the end records can begin: 22 bytes of end record, a comment of up to
    // 65535, the 20-byte Zip64 locator and the 56-byte Zip64 end record. A shorter file is read
    // whole.
    const qint64 tailSize = qMin<qint64>(size, 22 + 65535 + 20 + 56);
    if (!f.seek(size - tailSize))
        return std::nullopt;
    const QByteArray tail = f.read(tailSize);
    const char *t = tail.constData();
    // The last end record whose directory reads completely: a comment may hold the signature too.
    for (qsizetype at = tail.lastIndexOf(QByteArray("PK\x05\x06", 4)); at >= 0;
         at = at > 0 ? tail.lastIndexOf(QByteArray("PK\x05\x06", 4), at - 1) : -1) {
        // Too few bytes for an end record, so the search goes on towards the front. The loop stops
        // at position 0 by itself, because lastIndexOf takes -1 as the last character and would
        // start over from the end.
        if (tail.size() - at < 22)
            continue;
        quint64 count = u16(t + at + 10);
        quint64 cdSize = u32(t + at + 12);
        // Position of the end record in the file: with 100000 bytes, a tail of 65633 and at =
        // 65611 it is 99978, the last 22 bytes.
        qint64 cdEnd = size - tailSize + at;
        // A field filled with ones says that the real value stands in the Zip64 end record, which
        // is found through the 20-byte locator right before this record.
        if (count == 0xFFFF || cdSize == 0xFFFFFFFF || u32(t + at + 16) == 0xFFFFFFFF) {
            if (at < 20 || tail.mid(at - 20, 4) != QByteArray("PK\x06\x07", 4))
                continue;
            // The Zip64 end record lies just before its locator, unless data were put in front of the archive.
            qint64 record = cdEnd - 20 - 56;
            QByteArray r;
            if (f.seek(record))
                r = f.read(56);
            if (r.size() < 56 || !r.startsWith(QByteArray("PK\x06\x06", 4))) {
                // The locator's own offset is the second choice. An offset too large for qint64
                // turns negative in the cast and is passed over.
                record = qint64(u64(t + at - 20 + 8));
                if (record < 0 || !f.seek(record) || (r = f.read(56)).size() < 56 || !r.startsWith(QByteArray("PK\x06\x06", 4)))
                    continue;
            }
            count = u64(r.constData() + 32);
            cdSize = u64(r.constData() + 40);
            // With Zip64 the directory ends at the Zip64 record, not at the classic end record.
            cdEnd = record;
        }
        // Judged by the claimed count, before the directory is read: with a limit of 10000, a
        // claim of 10001 is refused here.
        if (count > quint64(entryLimit))
            refuse(QStringLiteral("Archív obsahuje príliš veľa položiek (%1).").arg(count));
        // A directory of 64 MiB would name far more entries than the limit allows.
        if (cdSize > quint64(64) << 20)
            refuse(QStringLiteral("Archív obsahuje príliš veľa položiek."));
        // The directory ends where the end record begins: this also holds when data precede the archive.
        if (cdSize > quint64(cdEnd) || !f.seek(cdEnd - qint64(cdSize)))
            continue;
        const QByteArray cd = f.read(qint64(cdSize));
        QList<QByteArray> names;
        qsizetype pos = 0;
        for (quint64 i = 0; i < count; ++i) {
            // A header has 46 fixed bytes, then name, extra field and comment, whose lengths stand
            // at 28, 30 and 32. A 9-byte name with nothing after it puts the next header 55 bytes
            // on. Stopping early leaves names shorter than count, so this end record is not used.
            if (cd.size() - pos < 46 || !cd.mid(pos, 4).startsWith(QByteArray("PK\x01\x02", 4)))
                break;
            const char *h = cd.constData() + pos;
            const qsizetype nameLength = u16(h + 28);
            const qsizetype next = pos + 46 + nameLength + u16(h + 30) + u16(h + 32);
            if (next > cd.size())
                break;
            names << cd.mid(pos + 46, nameLength);
            pos = next;
        }
        // An archive with no entries returns an empty list here, which is not the same as nullopt.
        if (quint64(names.size()) == count)
            return names;
    }
    return std::nullopt;
}

// A plain file or folder; links, devices and the like are refused by the caller.
bool isPlainEntry(zip_t *z, zip_uint64_t index, bool folder)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as not plain, so the entry is refused.
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return true; // other systems store no file type here
    // Unix keeps the file mode in the upper 16 bits: 0xA1FF0000 gives mode 0120777, whose type is
    // a symbolic link, and the entry is refused.
    const mode_t mode = mode_t(attributes >> 16);
    const mode_t type = mode & S_IFMT;
    if (type == 0)
        return true; // no type recorded
    // The type must also agree with the name: a directory whose name has no closing separator is
    // refused, and so is a regular file with one.
    return folder ? type == S_IFDIR : type == S_IFREG;
}

// Throws at the first entry that breaks a rule, so a returned list means that every entry passed.
// stored may be empty-handed (nullopt); then only libzip's view of the names is checked.
QList<Entry> checkedEntries(zip_t *z, const std::optional<QList<QByteArray>> &stored,
                           const CZipExtractor::Limits &limits)
{
    const zip_int64_t count = zip_get_num_entries(z, 0);
    // Needed although storedNames has the same limit, since that function may have found no
    // directory to count.
    if (count > limits.entries)
        refuse(QStringLiteral("Archív obsahuje príliš veľa položiek (%1).").arg(count));
    QList<Entry> entries;
    QSet<QString> seen;
    qint64 total = 0;
    qint64 packed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            refuse(QStringLiteral("Archív obsahuje nečitateľnú položku."));
        Entry e;
        e.index = zip_uint64_t(i);
        e.name = QString::fromUtf8(st.name);
        // Stored names are matched to libzip's entries by position, which holds only while both
        // lists have the same length.
        if (stored && stored->size() == count && stored->at(i).contains('\0'))
            refuse(QStringLiteral("Archív obsahuje nepovolený názov položky: %1").arg(QString::fromUtf8(stored->at(i)).replace(QChar(0), QStringLiteral("\\0"))));
        // Taken from the raw name because safeRelativeName drops the closing separator: "docs\"
        // becomes the folder "docs".
        e.folder = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
        e.relative = CZipExtractor::safeRelativeName(e.name);
        if (e.relative.isEmpty())
            refuse(QStringLiteral("Archív obsahuje nepovolený názov položky: %1").arg(e.name));
        // layout runs after the name check, so it sees only relative names with "/" and no ".."
        // step.
        if (limits.layout) {
            const QString refusal = limits.layout(e.relative, e.folder);
            if (!refusal.isEmpty())
                refuse(refusal);
        }
        if (!isPlainEntry(z, e.index, e.folder))
            refuse(QStringLiteral("Archív obsahuje odkaz alebo iný nepovolený druh položky: %1").arg(e.name));
        // Lower case makes "A.txt" and "a.txt" the same name, as they are on a disk that ignores
        // case. A repeated folder passes, since making it twice does no harm.
        if (!seen.contains(e.relative.toLower()))
            seen.insert(e.relative.toLower());
        else if (!e.folder)
            refuse(QStringLiteral("Archív obsahuje položku %1 viackrát.").arg(e.name));
        // An entry without a declared size counts as 0, and unpack then refuses it at its first
        // byte. The test for a negative value catches sizes beyond the range of qint64.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (qint64(e.size) > limits.entrySize || qint64(e.size) < 0)
            refuse(QStringLiteral("Položka %1 archívu je príliš veľká.").arg(e.name));
        total += qint64(e.size);
        if (total > limits.totalSize)
            refuse(QStringLiteral("Obsah archívu je príliš veľký."));
        // The packed size is also only a claim. The cap on each entry keeps the product below
        // within qint64 under the default limits.
        packed += (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(qMin<zip_uint64_t>(st.comp_size, zip_uint64_t(limits.totalSize))) : 0;
        entries << e;
    }
    // With the default limits, 1 MB packed may unpack to 200 + 64 = 264 MB. The allowance lets
    // small, highly repetitive files through.
    if (total > packed * limits.ratio + limits.ratioAllowance)
        refuse(QStringLiteral("Archív sa rozbaľuje na neprimerane veľa údajov (%1 MB z %2 MB).")
                   .arg(total >> 20).arg(QLocale(QLocale::Slovak).toString(double(packed) / (1 << 20), 'f', 1)));
    return entries;
}

// Streams one entry into a new file; never reads more than its declared size plus one block.
void unpack(zip_t *z, const Entry &e, const QString &path, qint64 &done, qint64 total,
            const CZipExtractor::Progress &progress)
{
    // done runs on across entries, so the percentage covers the whole archive and not this file.
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(z, e.index, 0));
    if (!in)
        refuse(QStringLiteral("Položku %1 archívu nemožno otvoriť: %2").arg(e.name, QString::fromUtf8(zip_strerror(z))));
    QFile out(path);
    // NewOnly fails on an existing path, so an entry cannot overwrite what an earlier one wrote.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        refuse(QStringLiteral("Súbor %1 nemožno zapísať: %2").arg(e.relative, out.errorString()));
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
        // Damaged data and a wrong checksum both arrive here as a negative count.
        if (n < 0)
            refuse(QStringLiteral("Položka %1 archívu je poškodená: %2")
                       .arg(e.name, QString::fromUtf8(zip_error_strerror(zip_file_get_error(in.get())))));
        if (n == 0)
            break;
        written += zip_uint64_t(n);
        // Tested before the write, so surplus bytes do not reach the disk: with 70000 declared,
        // blocks of 65536 and 4464 pass, but 4465 in the second is refused.
        if (written > e.size)
            refuse(QStringLiteral("Položka %1 archívu je väčšia, ako uvádza.").arg(e.name));
        if (out.write(buffer.constData(), n) != n)
            refuse(QStringLiteral("Súbor %1 nemožno zapísať: %2").arg(e.relative, out.errorString()));
        done += n;
        if (progress)
            progress(e.relative, total > 0 ? int(done * 100 / total) : 100);
    }
    if (written != e.size)
        refuse(QStringLiteral("Položka %1 archívu je poškodená.").arg(e.name));
    // QFile buffers its output. Without this flush, an error on the last bytes would go unnoticed
    // when the destructor closes the file.
    if (!out.flush())
        refuse(QStringLiteral("Súbor %1 nemožno zapísať: %2").arg(e.relative, out.errorString()));
}

} // namespace

QString CZipExtractor::safeRelativeName(const QString &entryName)
{
    // Backslashes go first, so that "\\server\x" becomes "//server/x" and falls to the test for a
    // leading "/".
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return {};
    // A drive ("C:") or any other colon has no place in a relative name.
    if (name.contains(QLatin1Char(':')))
        return {};
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'))) {
        // Empty and "." steps vanish: "a\.\b//c.txt" gives "a/b/c.txt". A name made only of such
        // steps, like "./", comes out empty and so counts as refused.
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // Refused even where the path would stay inside, as in "a/../b".
        if (part == QLatin1String(".."))
            return {};
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

void CZipExtractor::resetFolder(const QString &folder, bool recreate)
{
    const QFileInfo info(folder);
    // The link test comes first because exists() and isDir() follow links: a link to a folder
    // would look like the folder itself, and a dangling one like nothing at all.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        if (!QFile::remove(folder))
            refuse(QStringLiteral("Priečinok %1 nemožno vyprázdniť.").arg(folder));
    } else if (info.exists() && !QDir(folder).removeRecursively()) {
        refuse(QStringLiteral("Priečinok %1 nemožno vyprázdniť.").arg(folder));
    }
    if (recreate && !QDir().mkpath(folder))
        refuse(QStringLiteral("Priečinok %1 nemožno vytvoriť.").arg(folder));
}

CZipExtractor::Limits CZipExtractor::sizeLimits(qint64 limit)
{
    // The entry count, the ratio and its allowance keep their defaults, and no layout is set.
    Limits limits;
    limits.entrySize = limit;
    limits.totalSize = limit;
    return limits;
}

QStringList CZipExtractor::extract(const QString &zipPath, const QString &targetFolder)
{
    return extract(zipPath, targetFolder, Limits());
}

QStringList CZipExtractor::extract(const QString &zipPath, const QString &targetFolder, const Limits &limits,
                                   const Progress &progress)
{
    // Comes before every check, so a refused archive also leaves the folder empty. The archive
    // itself must not lie inside targetFolder, or it is deleted here.
    resetFolder(targetFolder, true);
    // Must stay ahead of openArchive: the entry count is limited here before libzip loads all
    // entries.
    const std::optional<QList<QByteArray>> stored = storedNames(zipPath, limits.entries);
    std::unique_ptr<zip_t, ZipCloser> z(openArchive(zipPath));
    const QList<Entry> entries = checkedEntries(z.get(), stored, limits);
    qint64 total = 0;
    for (const Entry &e : entries)
        total += qint64(e.size);
    // Measured after the folder was emptied, so the space freed there counts. When the volume
    // cannot be determined, the test is skipped.
    const QStorageInfo disk(targetFolder);
    if (disk.isValid() && total > disk.bytesAvailable())
        refuse(QStringLiteral("Na disku nie je dosť miesta na rozbalenie archívu (%1 MB).").arg(total >> 20));
    const QString root = QDir(targetFolder).absolutePath();
    QStringList files;
    qint64 done = 0;
    try {
        for (const Entry &e : entries) {
            const QString path = QDir::cleanPath(root + QLatin1Char('/') + e.relative);
            // The closing "/" matters: without it, "/tmp/stage2/x" would pass for the root
            // "/tmp/stage".
            if (!path.startsWith(root + QLatin1Char('/')))
                refuse(QStringLiteral("Archív obsahuje nepovolený názov položky: %1").arg(e.name));
            if (e.folder) {
                if (!QDir().mkpath(path))
                    refuse(QStringLiteral("Priečinok %1 nemožno vytvoriť.").arg(e.relative));
                continue;
            }
            // An archive may list a file before its folder, or not list the folder at all.
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                refuse(QStringLiteral("Priečinok pre %1 nemožno vytvoriť.").arg(e.relative));
            unpack(z.get(), e, path, done, total, progress);
            files << e.relative;
        }
    } catch (...) {
        // unpack has closed its file by now, so the partial file goes too. An exception thrown by
        // progress also ends here. If the reset itself fails, its exception replaces the first
        // one.
        resetFolder(targetFolder, true);
        throw;
    }
    return files;
}
