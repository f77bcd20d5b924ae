/*
 * Writes a report as CSV text by visiting its bands. The constructor sorts each band's cells into
 * lines once; then run() writes the page header and lets m_walker call band() for the others.
 * Fields gather in m_text, which flush() passes to the device as UTF-8 in portions.
 */
#include "CReportCsvWriter.h"

#include "CKolvaryException.h"
#include "CWholeFile.h"
#include "CReportWalker.h"
#include "CRtfReader.h"

#include <QSaveFile>
#include <QTextDocument>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The band's cells as lines: grouped by their top, each group left to right. Worked out once per band.
struct BandLines {
    // Points into the template's cells, so the template must stay alive and unchanged. No inner
    // list is empty.
    QList<QList<const CReportCell *>> lines;
};

// Cells at (x 50, y 0), (x 10, y 0) and (x 0, y 20) give two lines: x 10 and 50, then x 0. Tops
// are compared exactly, so y 20 and y 21 are separate lines.
BandLines linesOf(const CReportBand &b)
{
    QList<const CReportCell *> cells;
    for (const CReportCell &c : b.cells)
        if (c.kind != CReportCell::Kind::Line)
            cells << &c;
    std::stable_sort(cells.begin(), cells.end(), [](const CReportCell *a, const CReportCell *b) {
        return a->y != b->y ? a->y < b->y : a->x < b->x;
    });
    BandLines out;
    for (const CReportCell *c : cells) {
        if (out.lines.isEmpty() || out.lines.last().first()->y != c->y)
            out.lines << QList<const CReportCell *>{};
        out.lines.last() << c;
    }
    return out;
}

class Csv : public CReportWalker::Visitor {
public:
    Csv(const CReportTemplate &t, const CReportData &data, QIODevice &out) : m_t(t), m_walker(t, data), m_out(out)
    {
        // Same order as t.bands, since band() finds a band's lines by its position there.
        for (const CReportBand &b : t.bands)
            m_lines << linesOf(b);
        m_text.reserve(1 << 16);
    }

    void run()
    {
        if (const CReportBand *h = m_t.band(CReportBand::Type::PageHeader))
            band(*h, {});
        m_walker.walk(*this);
        flush();
    }

    void band(const CReportBand &b, const CReportWalker::Context &ctx) override
    {
        if (b.type == CReportBand::Type::Title)
            return;
        // The index is the band's offset in the template's list, so b must be an element of that
        // list and not a copy.
        for (const auto &line : m_lines[&b - m_t.bands.constData()].lines) {
            for (qsizetype i = 0; i < line.size(); ++i) {
                // An empty cell still gets its separator, which keeps the columns in place.
                if (i)
                    m_text += u';';
                QString v = m_walker.cellText(*line[i], b, ctx);
                // A rich text (the letters come as RTF, the editor's texts as HTML) gives its text.
                if (line[i]->kind == CReportCell::Kind::RichText && (CRtfReader::isRtf(v) || Qt::mightBeRichText(v))) {
                    QTextDocument doc;
                    CRtfReader::loadText(v, doc);
                    v = doc.toPlainText();
                } else if (line[i]->kind == CReportCell::Kind::Text && v.contains(u'[')) {
                    v.remove(u"[pages]"_s).remove(u"[page]"_s);
                }
                m_text += CReportCsvWriter::field(v);
            }
            m_text += u"\r\n"_s;
            if (m_text.size() > (1 << 15))
                flush();
        }
    }

private:
    // Emptying m_text here lets the next portion start afresh; a short write throws and so ends
    // the whole export.
    void flush()
    {
        const QByteArray bytes = m_text.toUtf8();
        m_text.truncate(0);
        if (m_out.write(bytes) != bytes.size())
            throw CKolvaryException(u"CSV nemožno zapísať: "_s + m_out.errorString(), u"CReportCsvWriter"_s);
    }

    const CReportTemplate &m_t;
    CReportWalker m_walker;
    QIODevice &m_out;
    QList<BandLines> m_lines;
    QString m_text;
};

} // namespace

QString CReportCsvWriter::field(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString q = text;
    // Inner quotes are doubled before the outer ones are added: 5" x becomes "5"" x".
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}

void CReportCsvWriter::write(const CReportTemplate &t, const CReportData &data, QIODevice &out)
{
    Csv(t, data, out).run();
}

// QSaveFile replaces the target only on commit, so an exception from write() leaves an earlier
// file untouched.
void CReportCsvWriter::writeFile(const CReportTemplate &t, const CReportData &data, const QString &fileName)
{
    QSaveFile f(fileName);
    CWholeFile::open(f, u"CReportCsvWriter"_s);
    write(t, data, f);
    CWholeFile::commit(f, u"CReportCsvWriter"_s);
}
