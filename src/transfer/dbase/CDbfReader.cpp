/*
 * Reads a dBASE table, held in memory as a whole with its memo file if there is one, and gives the
 * fields of one record at a time as text in the program's own forms. open() finds the files and
 * passes their bytes to fromBytes(), where parse() checks the header against the file's size and
 * prepares the decoding table. After that next() steps through the records not marked as deleted
 * and text() reads from the current one. Both index the bytes directly and rely on the checks of
 * parse(); memo() checks its own offsets, because block numbers come from the records.
 */
#include "CDbfReader.h"

#include "CCodePage.h"
#include "CKolvaryException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Never returns, so the code after a failed check may rely on the condition. open() catches the
// exception and adds the file's path, keeping the class name.
[[noreturn]] void bad(const QString &what)
{
    throw CKolvaryException(QStringLiteral("Súbor dBASE je poškodený alebo neúplný: ") + what, QStringLiteral("EDBFError"));
}

// Put together byte by byte, so the result depends neither on the machine's byte order nor on
// alignment: 10 27 00 00 gives 10000. There is no range check here or in the two functions below;
// the caller makes sure that the bytes exist.
quint32 le32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}
// High byte first, as the FoxPro memo file stores its lengths: 00 00 01 00 gives 256.
quint32 be32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// The language byte of the header; 0 and unknown values mean the DOS version's CP852.
const char *codePageOf(uchar languageDriver)
{
    switch (languageDriver) {
    case 0x01: return "CP437";
    case 0x02: return "CP850";
    case 0x03: return "WINDOWS-1252";
    case 0x57: return "WINDOWS-1250";
    case 0x64: return "CP852";
    case 0x65: return "CP865";
    case 0x66: return "CP866";
    case 0x6B: return "CP857";
    case 0x87: return "CP852";
    case 0xC8: return "WINDOWS-1250";
    case 0xC9: return "WINDOWS-1251";
    case 0xCA: return "WINDOWS-1254";
    case 0xCB: return "WINDOWS-1253";
    default: return "CP852";
    }
}

QByteArray readWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CKolvaryException(f.errorString() + QStringLiteral(": ") + path, QStringLiteral("EFOpenError"));
    return f.readAll();
}

} // namespace

// The exact name is tried first and spares listing the folder. Otherwise the first entry that
// differs only in case is taken, so "hroby.dbf" is found for "HROBY.DBF" on a file system that
// tells them apart. An empty result means no such file.
QString CDbfReader::findFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

CDbfReader CDbfReader::open(const QString &folder, const QString &baseName)
{
    const QString path = findFile(folder, baseName + QStringLiteral(".DBF"));
    if (path.isEmpty())
        throw CKolvaryException(QStringLiteral("Nedalo sa nájst súbor: ") + QDir(folder).filePath(baseName + QStringLiteral(".DBF")),
                                QStringLiteral("EFOpenError"));
    QByteArray dbf = readWhole(path);
    QByteArray memo;
    bool fox = false;
    QString memoPath = findFile(folder, baseName + QStringLiteral(".DBT"));
    // A .DBT file takes precedence; the .FPT file is looked for only without one, and finding it
    // selects the FoxPro layout. Having neither is no error yet: memo() complains once a record
    // refers to a note.
    if (memoPath.isEmpty()) {
        memoPath = findFile(folder, baseName + QStringLiteral(".FPT"));
        fox = !memoPath.isEmpty();
    }
    if (!memoPath.isEmpty())
        memo = readWhole(memoPath);
    // fromBytes() knows only bytes, so the path is added to its message here.
    try {
        return fromBytes(std::move(dbf), std::move(memo), fox);
    } catch (const CKolvaryException &e) {
        throw CKolvaryException(e.message() + QStringLiteral(" (") + path + QLatin1Char(')'), e.className());
    }
}

// parse() runs before the reader is handed out, so a caller gets a checked reader or an exception.
// The reader stands in front of the first record; next() has to be called before text() gives
// anything.
CDbfReader CDbfReader::fromBytes(QByteArray dbf, QByteArray memo, bool memoIsFoxPro)
{
    CDbfReader r;
    r.m_dbf = std::move(dbf);
    r.m_memo = std::move(memo);
    r.m_foxMemo = memoIsFoxPro;
    r.parse();
    return r;
}

void CDbfReader::parse()
{
    // 32 fixed bytes and at least the terminator. The fixed offsets read below, up to byte 29, are
    // thereby inside the file.
    if (m_dbf.size() < 33)
        bad(QStringLiteral("hlavička je kratšia ako 33 bajtov"));
    const quint32 count = le32(m_dbf, 4);
    m_headerLength = le16(m_dbf, 8);
    m_recordLength = le16(m_dbf, 10);
    // With the header inside the file, the descriptor loop needs to compare only with the header's
    // length.
    if (m_headerLength < 33 || m_headerLength > m_dbf.size())
        bad(QStringLiteral("dĺžka hlavičky %1").arg(m_headerLength));
    if (m_recordLength < 1)
        bad(QStringLiteral("dĺžka záznamu %1").arg(m_recordLength));
    // Field descriptors of 32 bytes up to the 0x0D terminator, all inside the header.
    qsizetype at = 32;
    // Counted from the byte after the deletion flag; text() adds that one byte back.
    int offset = 0;
    bool terminated = false;
    while (at < m_headerLength) {
        if (uchar(m_dbf.at(at)) == 0x0D) {
            terminated = true;
            break;
        }
        // A descriptor cut off by the header's end is refused before its bytes are read.
        if (at + 32 > m_headerLength)
            bad(QStringLiteral("popis poľa presahuje hlavičku"));
        Field f;
        // The name takes up to 11 bytes and ends at the first NUL; bytes after it do not belong to
        // the name.
        const QByteArray rawName = m_dbf.mid(at, 11);
        const qsizetype nul = rawName.indexOf('\0');
        f.name = QString::fromLatin1(nul >= 0 ? rawName.left(nul) : rawName).trimmed();
        // Stored as a capital, so the switch in text() needs one case per type.
        f.type = char(QChar::toUpper(uint(uchar(m_dbf.at(at + 11)))));
        f.length = uchar(m_dbf.at(at + 16));
        f.decimals = uchar(m_dbf.at(at + 17));
        // A length byte of 44 with a decimal count of 1 means 44 + 256 = 300 characters. The count
        // is cleared only after it has been added.
        if (f.type == 'C') // long character fields keep their length's high byte in the decimal count
            f.length += f.decimals * 256, f.decimals = 0;
        f.offset = offset;
        if (f.length < 1 || f.name.isEmpty())
            bad(QStringLiteral("pole %1").arg(m_fields.size() + 1));
        offset += f.length;
        m_fields << f;
        at += 32;
    }
    if (!terminated || m_fields.isEmpty())
        bad(QStringLiteral("chýba zoznam polí"));
    // The extra byte is the deletion flag in front of each record: fields of 6, 30 and 8 bytes
    // need a record length of 45. A mismatch would shift every field that is read.
    if (offset + 1 != m_recordLength)
        bad(QStringLiteral("súčet dĺžok polí %1 nesedí s dĺžkou záznamu %2").arg(offset + 1).arg(m_recordLength));
    // Calculated in 64 bits, since count and length together can exceed 32. This is what keeps
    // every record inside the buffer for next() and text(); bytes after the last record are
    // allowed.
    if (qint64(count) * m_recordLength > qint64(m_dbf.size()) - m_headerLength)
        bad(QStringLiteral("hlavička uvádza %1 záznamov, súbor je kratší").arg(count));
    m_count = qsizetype(count);
    m_codePage = codePageOf(uchar(m_dbf.at(29)));
    // Single-byte code pages: one decoding table for the whole file.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString decoded = CCodePage::decode(all, m_codePage);
    // If the decoder did not return one character per byte, positions no longer match byte values;
    // then ASCII maps to itself and the upper half to the replacement character.
    for (int i = 0; i < 256; ++i)
        m_chars[size_t(i)] = decoded.size() == 256 ? decoded.at(i) : (i < 128 ? QChar(i) : QChar::ReplacementCharacter);
    m_row = -1;
}

// The first match wins when names repeat. The -1 for an unknown name may go straight to text(),
// which answers with an empty text.
int CDbfReader::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool CDbfReader::next()
{
    while (++m_row < m_count) {
        const char flag = m_dbf.at(m_headerLength + m_row * m_recordLength);
        if (flag != '*')
            return true;
    }
    // Keeps the position at the end when next() is called again after the last record, so it does
    // not run on and text() goes on returning empty texts.
    m_row = m_count;
    return false;
}

QString CDbfReader::decode(const char *data, qsizetype size) const
{
    QString s(size, Qt::Uninitialized);
    QChar *out = s.data();
    // The cast to uchar matters: where char is signed, a byte above 127 would become a negative
    // index.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = m_chars[uchar(data[i])];
    return s;
}

// Follows the block number stored in the record into the memo file, where three layouts are told
// apart. No number gives an empty text, while a number that leads outside the file throws.
QString CDbfReader::memo(const QByteArray &raw) const
{
    bool ok = false;
    qint64 block = 0;
    if (raw.size() == 4 && !raw.trimmed().isEmpty() && !QChar::isDigit(uint(uchar(raw.at(0)))))
        block = qint64(le32(raw, 0)); // Visual FoxPro keeps the block number as a binary integer
    else
        block = raw.trimmed().toLongLong(&ok);
    if (block <= 0)
        return {};
    if (m_memo.isEmpty())
        bad(QStringLiteral("chýba súbor poznámok"));
    // Every block is at least a byte long: a number beyond the file's size points outside it, and
    // multiplied by the block size it could wrap around to an offset in front of the file.
    if (block >= m_memo.size())
        bad(QStringLiteral("poznámka mimo súboru"));
    if (m_foxMemo) {
        if (m_memo.size() < 8)
            bad(QStringLiteral("hlavička súboru poznámok"));
        // FoxPro: the block size in bytes 6-7 of the header, each memo with its type and length.
        const qint64 blockSize = qint64(uchar(m_memo.at(6))) << 8 | uchar(m_memo.at(7));
        // A block size of 0 in the header is taken as 64, so block 8 starts at byte 512.
        const qint64 start = block * (blockSize > 0 ? blockSize : 64);
        // Leaves room for the memo's 8 leading bytes; the size check above keeps this subtraction
        // from going below zero.
        if (start > m_memo.size() - 8)
            bad(QStringLiteral("poznámka mimo súboru"));
        const qint64 length = be32(m_memo, start + 4);
        // This length counts the text alone, unlike the dBASE IV length below.
        if (length > m_memo.size() - start - 8)
            bad(QStringLiteral("poznámka presahuje súbor"));
        return decode(m_memo.constData() + start + 8, length).trimmed();
    }
    // dBASE IV: the block size in the header, each memo starting with FF FF 08 00 and its length.
    qint64 blockSize = 512;
    if (m_memo.size() >= 22) {
        const quint16 size4 = le16(m_memo, 20);
        // Sizes under 64 are ignored, and a table whose first byte is 0x83 keeps 512 whatever the
        // memo header holds.
        if (size4 >= 64 && uchar(m_dbf.at(0)) != 0x83)
            blockSize = size4;
    }
    const qint64 start = block * blockSize;
    if (start >= m_memo.size())
        bad(QStringLiteral("poznámka mimo súboru"));
    // The size test stands first, so the four marker bytes and the length are read only when they
    // lie inside the file.
    if (start + 8 <= m_memo.size() && uchar(m_memo.at(start)) == 0xFF && uchar(m_memo.at(start + 1)) == 0xFF
        && m_memo.at(start + 2) == 0x08 && m_memo.at(start + 3) == 0x00) {
        // The stored length includes the 8 leading bytes: 20 means 12 bytes of text. A value under
        // 8 turns negative and is refused.
        const qint64 length = qint64(le32(m_memo, start + 4)) - 8;
        if (length < 0 || length > m_memo.size() - start - 8)
            bad(QStringLiteral("poznámka presahuje súbor"));
        return decode(m_memo.constData() + start + 8, length).trimmed();
    }
    // dBASE III: the text runs to the 0x1A mark (or the end of the file).
    qint64 end = m_memo.indexOf('\x1A', start);
    if (end < 0)
        end = m_memo.size();
    return decode(m_memo.constData() + start, end - start).trimmed();
}

// An unknown field, or no current record, gives an empty text rather than an error. Otherwise the
// field's type decides the text form.
QString CDbfReader::text(int field) const
{
    if (field < 0 || field >= m_fields.size() || m_row < 0 || m_row >= m_count)
        return {};
    const Field &f = m_fields.at(field);
    const char *raw = m_dbf.constData() + m_headerLength + m_row * m_recordLength + 1 + f.offset;
    switch (f.type) {
    case 'D': {
        // Eight digits read by hand: the general date parser would cost more than the rest of the row.
        if (std::all_of(raw, raw + f.length, [](char c) { return c == ' '; }))
            return {};
        if (f.length == 8) {
            int digits[8];
            bool plain = true;
            // Stops at the first character that is no digit and leaves the rest of the array
            // unset, so digits may be used only while plain is true.
            for (int i = 0; i < 8 && plain; ++i) {
                digits[i] = raw[i] - '0';
                plain = digits[i] >= 0 && digits[i] <= 9;
            }
            if (plain) {
                const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
                const int m = digits[4] * 10 + digits[5], day = digits[6] * 10 + digits[7];
                // "19991231" becomes "31.12.1999". Digits that form no date, such as "19990231",
                // fall through to the general parser and end as an empty text.
                if (QDate::isValid(y, m, day)) {
                    const char16_t out[10] = {char16_t(u'0' + digits[6]), char16_t(u'0' + digits[7]), u'.',
                                              char16_t(u'0' + digits[4]), char16_t(u'0' + digits[5]), u'.',
                                              char16_t(u'0' + digits[0]), char16_t(u'0' + digits[1]),
                                              char16_t(u'0' + digits[2]), char16_t(u'0' + digits[3])};
                    // The QString copies the ten characters, so the local array may go out of
                    // scope.
                    return QString(reinterpret_cast<const QChar *>(out), 10);
                }
            }
        }
        // Any other form goes through the general parser once per distinct text: a file repeats its dates.
        const QByteArray key(raw, f.length);
        auto known = m_otherDates.constFind(key);
        if (known == m_otherDates.constEnd()) {
            // Limits the memory for a file with many odd texts by starting over. The iterator is
            // set again by the insert below, so clearing leaves none in use.
            if (m_otherDates.size() > 4096)
                m_otherDates.clear();
            // An unreadable text is remembered too, as an empty result, and is not parsed again
            // when it repeats.
            const QDate d = QDate::fromString(QString::fromLatin1(key).trimmed(), QStringLiteral("yyyyMMdd"));
            known = m_otherDates.insert(key, d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        }
        return *known;
    }
    case 'L': {
        switch (raw[0]) {
        case 'T': case 't': case 'Y': case 'y': return QStringLiteral("True");
        case 'F': case 'f': case 'N': case 'n': return QStringLiteral("False");
        // A blank or "?" means not filled in and stays empty instead of becoming "False".
        default: return {};
        }
    }
    case 'N':
    case 'F':
        return QString::fromLatin1(raw, f.length).trimmed();
    case 'M':
        return memo(QByteArray(raw, f.length));
    default:
        return decode(raw, f.length).trimmed();
    }
}

// Reads back the form that text() writes; an empty or non-date field gives an invalid QDate, which
// the caller has to test for.
QDate CDbfReader::date(const QString &name) const
{
    return QDate::fromString(text(name), QStringLiteral("dd.MM.yyyy"));
}
