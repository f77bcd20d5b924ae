#include "CZipExtractor.h"

#include "CKolvaryException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace {

[[noreturn]] void refuse(const QString &text)
{
    throw CKolvaryException(text, QStringLiteral("EZipError"));
}

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

struct Entry {
    zip_uint64_t index = 0;
    QString name;     // as stored
    QString relative; // checked, "/"-separated
    bool folder = false;
    zip_uint64_t size = 0;
};

zip_t *openArchive(const QString &zipPath)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        refuse(QStringLiteral("Súbor %1 nie je platný zip archív (%2).").arg(QFileInfo(zipPath).fileName(), why));
    }
    return z;
}

// A plain file or folder; links, devices and the like are refused by the caller.
bool isPlainEntry(zip_t *z, zip_uint64_t index, bool folder)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return true; // other systems store no file type here
    const mode_t mode = mode_t(attributes >> 16);
    const mode_t type = mode & S_IFMT;
    if (type == 0)
        return true; // no type recorded
    return folder ? type == S_IFDIR : type == S_IFREG;
}

QList<Entry> checkedEntries(zip_t *z, qint64 entryLimit)
{
    const zip_int64_t count = zip_get_num_entries(z, 0);
    QList<Entry> entries;
    QSet<QString> seen;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            refuse(QStringLiteral("Archív obsahuje nečitateľnú položku."));
        Entry e;
        e.index = zip_uint64_t(i);
        e.name = QString::fromUtf8(st.name);
        e.folder = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
        e.relative = CZipExtractor::safeRelativeName(e.name);
        if (e.relative.isEmpty())
            refuse(QStringLiteral("Archív obsahuje nepovolený názov položky: %1").arg(e.name));
        if (!isPlainEntry(z, e.index, e.folder))
            refuse(QStringLiteral("Archív obsahuje odkaz alebo iný nepovolený druh položky: %1").arg(e.name));
        if (!seen.contains(e.relative.toLower()))
            seen.insert(e.relative.toLower());
        else if (!e.folder)
            refuse(QStringLiteral("Archív obsahuje položku %1 viackrát.").arg(e.name));
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (qint64(e.size) > entryLimit || qint64(e.size) < 0)
            refuse(QStringLiteral("Položka %1 archívu je príliš veľká.").arg(e.name));
        total += qint64(e.size);
        if (total > entryLimit)
            refuse(QStringLiteral("Obsah archívu je príliš veľký."));
        entries << e;
    }
    return entries;
}

// Streams one entry into a new file; never reads more than its declared size plus one block.
void unpack(zip_t *z, const Entry &e, const QString &path, qint64 &done, qint64 total,
            const CZipExtractor::Progress &progress)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(z, e.index, 0));
    if (!in)
        refuse(QStringLiteral("Položku %1 archívu nemožno otvoriť: %2").arg(e.name, QString::fromUtf8(zip_strerror(z))));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        refuse(QStringLiteral("Súbor %1 nemožno zapísať: %2").arg(e.relative, out.errorString()));
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            refuse(QStringLiteral("Položka %1 archívu je poškodená: %2")
                       .arg(e.name, QString::fromUtf8(zip_error_strerror(zip_file_get_error(in.get())))));
        if (n == 0)
            break;
        written += zip_uint64_t(n);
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
    if (!out.flush())
        refuse(QStringLiteral("Súbor %1 nemožno zapísať: %2").arg(e.relative, out.errorString()));
}

} // namespace

QString CZipExtractor::safeRelativeName(const QString &entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return {};
    // A drive ("C:") or any other colon has no place in a relative name.
    if (name.contains(QLatin1Char(':')))
        return {};
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return {};
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

void CZipExtractor::resetFolder(const QString &folder, bool recreate)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        if (!QFile::remove(folder))
            refuse(QStringLiteral("Priečinok %1 nemožno vyprázdniť.").arg(folder));
    } else if (info.exists() && !QDir(folder).removeRecursively()) {
        refuse(QStringLiteral("Priečinok %1 nemožno vyprázdniť.").arg(folder));
    }
    if (recreate && !QDir().mkpath(folder))
        refuse(QStringLiteral("Priečinok %1 nemožno vytvoriť.").arg(folder));
}

QStringList CZipExtractor::extract(const QString &zipPath, const QString &targetFolder, qint64 entryLimit,
                                   const Progress &progress)
{
    resetFolder(targetFolder, true);
    std::unique_ptr<zip_t, ZipCloser> z(openArchive(zipPath));
    const QList<Entry> entries = checkedEntries(z.get(), entryLimit);
    qint64 total = 0;
    for (const Entry &e : entries)
        total += qint64(e.size);
    const QString root = QDir(targetFolder).absolutePath();
    QStringList files;
    qint64 done = 0;
    try {
        for (const Entry &e : entries) {
            const QString path = QDir::cleanPath(root + QLatin1Char('/') + e.relative);
            if (!path.startsWith(root + QLatin1Char('/')))
                refuse(QStringLiteral("Archív obsahuje nepovolený názov položky: %1").arg(e.name));
            if (e.folder) {
                if (!QDir().mkpath(path))
                    refuse(QStringLiteral("Priečinok %1 nemožno vytvoriť.").arg(e.relative));
                continue;
            }
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                refuse(QStringLiteral("Priečinok pre %1 nemožno vytvoriť.").arg(e.relative));
            unpack(z.get(), e, path, done, total, progress);
            files << e.relative;
        }
    } catch (...) {
        resetFolder(targetFolder, true);
        throw;
    }
    return files;
}
