// Fuzz target of the dBASE reader, built from the reader's own sources only.
// - With libFuzzer (clang -fsanitize=fuzzer,address): the usual LLVMFuzzerTestOneInput entry.
// - Otherwise: a seeded mutation run of a valid table with its memo file for the given seconds
//   ("fuzz_dbf --seconds 20"), built with AddressSanitizer, that CTest runs.
#include "CDbfReader.h"
#include "CKolvaryException.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void readAll(const QByteArray &dbf, const QByteArray &memo, bool fox)
{
    try {
        CDbfReader r = CDbfReader::fromBytes(dbf, memo, fox);
        while (r.next())
            for (int i = 0; i < r.fields().size(); ++i)
                r.text(i);
    } catch (const CKolvaryException &) {
    }
}

// A table of every field type with two rows (one deleted) and a dBASE III memo file.
void seed(QByteArray &dbf, QByteArray &memo)
{
    const struct { const char *name; char type; int len; } fields[] = {
        {"CLOK", 'N', 3}, {"PRIEZV", 'C', 12}, {"ZMLOD", 'D', 8}, {"VOJHR", 'L', 1}, {"POZN", 'M', 10}};
    const int n = 5, rec = 1 + 3 + 12 + 8 + 1 + 10, head = 32 + 32 * n + 1;
    dbf = QByteArray(32, '\0');
    dbf[0] = char(0x83);
    dbf[4] = 2;
    dbf[8] = char(head), dbf[9] = char(head >> 8);
    dbf[10] = char(rec);
    dbf[29] = 0x64;
    for (const auto &f : fields) {
        QByteArray d(32, '\0');
        std::memcpy(d.data(), f.name, std::strlen(f.name));
        d[11] = f.type;
        d[16] = char(f.len);
        dbf += d;
    }
    dbf += '\x0D';
    dbf += QByteArray(" 12\x8a\x9c""astny     19950301T         1");
    dbf += QByteArray("*  3Zmazany     19960101F          ");
    dbf += '\x1A';
    memo = QByteArray(512, '\0');
    memo[0] = 2;
    memo += QByteArray("Pozn\xa0mka\r\nriadok\x1A\x1A");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte chooses the memo layout; the rest splits into table and memo file.
    if (size < 2)
        return 0;
    const bool fox = data[0] & 1;
    const size_t cut = size_t(data[1]) * (size - 2) / 255;
    const QByteArray all(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    readAll(all.left(qsizetype(cut)), all.mid(qsizetype(cut)), fox);
    readAll(all, QByteArray(), false);
    return 0;
}

#ifndef KOLVARY_LIBFUZZER
int main(int argc, char **argv)
{
    double seconds = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
    QByteArray dbf, memo;
    seed(dbf, memo);
    QRandomGenerator rng(20261213);
    QElapsedTimer timer;
    timer.start();
    long rounds = 0;
    while (timer.elapsed() < qint64(seconds * 1000)) {
        QByteArray d = dbf, m = memo;
        QByteArray &target = rng.bounded(4) == 0 ? m : d;
        const int edits = 1 + int(rng.bounded(8));
        for (int e = 0; e < edits && !target.isEmpty(); ++e) {
            const qsizetype at = rng.bounded(int(target.size()));
            switch (rng.bounded(4)) {
            case 0: target[at] = char(rng.bounded(256)); break;
            case 1: target.truncate(at); break;
            case 2: target.insert(at, QByteArray(int(rng.bounded(64)), char(rng.bounded(256)))); break;
            default: target[at] = char(target.at(at) ^ (1 << rng.bounded(8))); break;
            }
        }
        readAll(d, m, rng.bounded(2) == 0);
        ++rounds;
    }
    std::printf("dbf-fuzz rounds %ld in %.1f s, no crash\n", rounds, timer.elapsed() / 1000.0);
    return 0;
}
#endif
