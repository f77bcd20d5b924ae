/*
 * Builds dBASE III tables in memory as raw bytes and can store them on disk. makeDbf lays out the
 * header, the field descriptors and the fixed-width records, passing text through encodeCp, and
 * returns table and memo bytes together in a DbfTable. A test can alter those bytes before a
 * reader sees them, or pass them to writeDbf to get real files.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <iconv.h>

// Writes small dBASE III tables (and their .DBT memo files) for the tests of the DOS conversion.
struct DbfField {
    QByteArray name;
    char type;
    int length;
    int decimals = 0;
};

struct DbfRow {
    QStringList values; // in field order; memo fields hold the memo text
    bool deleted = false;
};

// iconv moves dst forward as it writes, so dst minus the start is the encoded length. "Ž" takes
// two bytes in UTF-8 and one in CP852.
inline QByteArray encodeCp(const QString &text, const char *codePage = "CP852")
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(codePage, "UTF-8");
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.truncate(dst - out.data());
    return out;
}

struct DbfTable {
    QByteArray dbf;
    QByteArray dbt;
};

inline DbfTable makeDbf(const QList<DbfField> &fields, const QList<DbfRow> &rows, uchar languageByte = 0x64)
{
    bool hasMemo = false;
    // Starts at 1 for the deletion flag in front of each record: fields of 3, 20, 8, 1, 8 and 10
    // bytes give 51.
    int recordLength = 1;
    for (const DbfField &f : fields) {
        recordLength += f.length;
        hasMemo |= f.type == 'M';
    }
    // The final 1 is the 0x0D terminator; six fields give 32 + 192 + 1 = 225.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray h(32, '\0');
    h[0] = char(hasMemo ? 0x83 : 0x03);
    h[1] = 126, h[2] = 1, h[3] = 1;
    const quint32 n = quint32(rows.size());
    for (int i = 0; i < 4; ++i)
        h[4 + i] = char((n >> (8 * i)) & 0xFF);
    h[8] = char(headerLength & 0xFF), h[9] = char(headerLength >> 8);
    h[10] = char(recordLength & 0xFF), h[11] = char(recordLength >> 8);
    h[29] = char(languageByte);
    QByteArray out = h;
    for (const DbfField &f : fields) {
        QByteArray d(32, '\0');
        // At most ten bytes are copied, so the eleventh stays zero and ends the name.
        for (int i = 0; i < f.name.size() && i < 10; ++i)
            d[i] = f.name.at(i);
        d[11] = f.type;
        d[16] = char(f.length);
        d[17] = char(f.decimals);
        out += d;
    }
    out += '\x0D';
    QByteArray memo(512, '\0');
    memo[0] = 1; // next free block
    for (const DbfRow &r : rows) {
        out += r.deleted ? '*' : ' ';
        for (int i = 0; i < fields.size(); ++i) {
            const DbfField &f = fields.at(i);
            QByteArray v;
            const QString value = r.values.value(i);
            if (f.type == 'M') {
                if (!value.isEmpty()) {
                    // Block 0 is the memo header, so the first text gets block 1. The padding
                    // keeps the size a multiple of 512, which this division relies on.
                    const qsizetype block = memo.size() / 512;
                    QByteArray text = encodeCp(value) + "\x1A\x1A";
                    text.append(QByteArray((512 - text.size() % 512) % 512, '\0'));
                    memo += text;
                    v = QByteArray::number(block).rightJustified(f.length, ' ');
                } else {
                    v = QByteArray(f.length, ' ');
                }
            } else if (f.type == 'N') {
                v = value.toLatin1().rightJustified(f.length, ' ', true);
            } else {
                // Cutting long values keeps every record at recordLength.
                v = encodeCp(value).leftJustified(f.length, ' ', true);
            }
            out += v;
        }
    }
    out += '\x1A';
    return {out, hasMemo ? memo : QByteArray()};
}

inline void writeDbf(const QString &folder, const QString &fileBase, const DbfTable &t)
{
    QFile f(folder + QLatin1Char('/') + fileBase + QStringLiteral(".DBF"));
    f.open(QIODevice::WriteOnly);
    f.write(t.dbf);
    if (!t.dbt.isEmpty()) {
        QFile m(folder + QLatin1Char('/') + fileBase + QStringLiteral(".DBT"));
        m.open(QIODevice::WriteOnly);
        m.write(t.dbt);
    }
}
