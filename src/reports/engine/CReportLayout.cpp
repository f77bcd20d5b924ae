#include "CReportLayout.h"

#include "CReportWalker.h"
#include "CRtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <limits>
#include <map>

using namespace Qt::StringLiterals;

namespace {

quint8 borderBits(const QString &b)
{
    quint8 bits = 0;
    for (QChar c : b) {
        if (c == u'l')
            bits |= CReportItem::Left;
        else if (c == u't')
            bits |= CReportItem::Top;
        else if (c == u'r')
            bits |= CReportItem::Right;
        else if (c == u'b')
            bits |= CReportItem::Bottom;
    }
    return bits;
}

// The device the rich texts are laid out on.
QPaintDevice *richDevice()
{
    static QImage device = CReportDocument::fixedResolution(CReportDocument::richDpi());
    return &device;
}

constexpr double kPxPerMm = CReportDocument::richDpi() / 25.4;

// Millimetres of room above and below the lines of a text broken into lines.
constexpr double kWrappedRowRoom = 1.2;

// The lowest place at or above limit (document pixels) where the document can be cut without cutting a
// line in two; from when no line starts below it (a line taller than the page is cut where it must be).
// A paragraph whose lines keep together or that keeps with the next one is not cut, and the paragraphs
// that keep with the next one go to the next page with it (a letter's closing lines stay with its signature), unless that would leave
// nothing above the cut.
double cutAbove(const QTextDocument &doc, double from, double limit)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    double cut = limit;
    // Moving the cut up to a line's top may put it inside a line of a neighbouring table cell, which
    // then moves it again.
    for (bool moved = true; moved;) {
        moved = false;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QRectF br = layout->blockBoundingRect(b);
            if (br.bottom() <= from || br.top() >= cut)
                continue;
            const QTextLayout *tl = b.layout();
            for (int i = 0; i < tl->lineCount(); ++i) {
                const QTextLine line = tl->lineAt(i);
                const double top = br.top() + line.y();
                const double bottom = top + line.height();
                // A line starting right at from counts too: cutting there means nothing fits on this page.
                if (top < cut && bottom > cut && top >= from) {
                    cut = top;
                    moved = true;
                }
            }
        }
    }
    // The paragraph the next page would begin with, or the one the cut falls in.
    QTextBlock next;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (layout->blockBoundingRect(b).bottom() > cut + 0.5) {
            next = b;
            break;
        }
    }
    if (!next.isValid())
        return cut;
    double kept = cut;
    const QRectF nextRect = layout->blockBoundingRect(next);
    const double firstLineTop = nextRect.top() + (next.layout()->lineCount() > 0 ? next.layout()->lineAt(0).y() : 0.0);
    // A paragraph that keeps with the next one is not cut either: its last line alone would begin the
    // page (a letter's closing sentence, whose last word stood above the signature), and word processors
    // move it whole.
    const QTextBlockFormat nextFormat = next.blockFormat();
    if ((nextFormat.nonBreakableLines() || CRtfReader::keepsWithNext(nextFormat)) && firstLineTop < cut - 0.5)
        kept = firstLineTop;
    // The paragraph begins the next page whole (the cut may lie in the space above it): the ones that keep
    // with it go along.
    if (kept <= firstLineTop + 0.5) {
        for (QTextBlock b = next.previous(); b.isValid() && CRtfReader::keepsWithNext(b.blockFormat()); b = b.previous()) {
            const QRectF br = layout->blockBoundingRect(b);
            kept = br.top() + (b.layout()->lineCount() > 0 ? b.layout()->lineAt(0).y() : 0.0);
        }
    }
    return kept > from + 0.5 ? kept : cut;
}

// A text document keeps a paragraph's indents in 1/96 inch, as its tab stops and spacing, but its layout
// takes the indents in its device's dots (the rest it scales): they are scaled to the device, so that a
// paragraph stands as far in as the text (and the RTF of it) says.
void scaleIndents(QTextDocument &doc)
{
    const double dots = CReportDocument::richDpi() / 96;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (f.leftMargin() == 0 && f.rightMargin() == 0 && f.textIndent() == 0)
            continue;
        f.setLeftMargin(f.leftMargin() * dots);
        f.setRightMargin(f.rightMargin() * dots);
        f.setTextIndent(f.textIndent() * dots);
        QTextCursor(b).setBlockFormat(f);
    }
}

// Thrown out of the walk when the progress stops the layout.
struct Stopped {};

class Layout : public CReportWalker::Visitor {
public:
    Layout(const CReportTemplate &t, const CReportData &data, const CReportDocument::Progress &progress = {})
        : m_t(t), m_walker(t, data), m_progress(progress)
    {
        m_doc.pageWidth = t.pageWidth;
        m_doc.pageHeight = t.pageHeight;
        m_doc.marginLeft = t.marginLeft;
        m_doc.marginTop = t.marginTop;
        m_doc.marginRight = t.marginRight;
        m_doc.marginBottom = t.marginBottom;
        m_doc.orientation = t.orientation;
        m_doc.fontFamily = t.fontFamily;
        m_pageHeader = t.band(CReportBand::Type::PageHeader);
        m_pageFooter = t.band(CReportBand::Type::PageFooter);
        m_bottom = t.pageHeight - t.marginBottom - (m_pageFooter ? m_pageFooter->height : 0);
    }

    CReportDocument run()
    {
        startPage();
        m_walker.walk(*this);
        finishPage();
        // Now that the number of pages is known, "[pages]" can be filled in by the painters.
        return std::move(m_doc);
    }

    void band(const CReportBand &b, const CReportWalker::Context &ctx) override
    {
        // The title is placed by the first page itself.
        if (b.type == CReportBand::Type::Title)
            return;
        if (b.type == CReportBand::Type::Data && b.newPage) {
            if (m_seen[b.dataset])
                newPage();
            m_seen[b.dataset] = true;
        }
        place(b, ctx);
        // From now on the group's captions are repeated on each new page; a header that itself moved to a
        // new page was not repeated there before it was placed.
        if (b.type == CReportBand::Type::Header)
            for (qsizetype i = m_open.size() - 1; i >= 0; --i)
                if (m_open[i].dataset == b.dataset) {
                    m_open[i].shown = true;
                    break;
                }
    }

    void groupBegin(int dataset, const CReportWalker::Context &ctx) override
    {
        const CReportBand *h = m_t.band(CReportBand::Type::Header, dataset);
        m_open << Open{dataset, h && h->repeat ? h : nullptr, ctx, false};
    }

    void groupEnd(int dataset) override
    {
        if (!m_open.isEmpty() && m_open.last().dataset == dataset)
            m_open.removeLast();
    }

private:
    struct Open {
        int dataset;
        const CReportBand *repeatHeader;
        CReportWalker::Context ctx;
        bool shown; // the header has been placed once
    };

    CReportPage &page() { return m_doc.pages.last(); }

    void startPage()
    {
        // The pages finished so far; the first page has nothing before it to tell.
        if (m_progress && !m_doc.pages.isEmpty() && !m_progress(int(m_doc.pages.size())))
            throw Stopped{};
        m_doc.pages << CReportPage{};
        m_line = 0;
        m_y = m_t.marginTop;
        m_pageHasBody = false;
        if (m_doc.pages.size() == 1) {
            if (const CReportBand *title = m_t.band(CReportBand::Type::Title))
                m_y += put(*title, {}, m_y, nullptr, title->height);
        }
        if (m_pageHeader)
            m_y += put(*m_pageHeader, {}, m_y, nullptr, m_pageHeader->height);
        // Column captions of the groups still running continue on the new page.
        for (const Open &o : std::as_const(m_open))
            if (o.repeatHeader && o.shown && m_doc.pages.size() > 1)
                m_y += put(*o.repeatHeader, o.ctx, m_y, nullptr, o.repeatHeader->height);
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        if (m_pageFooter) {
            Instance footer = build(*m_pageFooter, {}, nullptr, m_pageFooter->height);
            for (CReportItem &it : footer.items)
                it.pageFooter = true;
            put(std::move(footer), m_t.pageHeight - m_t.marginBottom - m_pageFooter->height);
        }
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    void place(const CReportBand &b, const CReportWalker::Context &ctx)
    {
        // A band with rich text grows to hold it, and may flow over several pages.
        const CReportCell *rich = nullptr;
        for (const CReportCell &c : b.cells)
            if (c.kind == CReportCell::Kind::RichText)
                rich = &c;
        if (!rich) {
            Instance instance = build(b, ctx, nullptr, b.height);
            if (m_y + instance.height > m_bottom + 1e-9 && m_y > m_bodyTop + 1e-9)
                newPage();
            const double height = instance.height;
            put(std::move(instance), m_y);
            m_y += height;
            return;
        }
        placeRich(b, *rich, ctx);
    }

    void placeRich(const CReportBand &b, const CReportCell &cell, const CReportWalker::Context &ctx)
    {
        auto doc = std::make_shared<QTextDocument>();
        doc->documentLayout()->setPaintDevice(richDevice());
        QFont f(m_t.fontFamily);
        f.setPointSizeF(cell.font.size);
        f.setBold(cell.font.bold);
        f.setItalic(cell.font.italic);
        doc->setDefaultFont(f);
        doc->setDocumentMargin(0);
        const QString text = m_walker.cellText(cell, b, ctx);
        CRtfReader::loadText(text, *doc);
        scaleIndents(*doc);
        const double width = cell.w > 0 ? cell.w : m_t.contentWidth() - cell.x;
        doc->setTextWidth(width * kPxPerMm);
        const int index = int(m_doc.richTexts.size());
        m_doc.richTexts << doc;
        const double total = doc->size().height(); // document pixels

        if (m_y + b.height > m_bottom + 1e-9 && m_y > m_bodyTop + 1e-9)
            newPage();
        double done = 0;
        bool first = true;
        for (;;) {
            const double top = first ? cell.y : 0;
            const double room = std::max(0.0, (m_bottom - m_y - top) * kPxPerMm);
            double cut = std::min(total, done + room);
            if (cut < total)
                cut = cutAbove(*doc, done, cut);
            if (cut <= done + 0.01 && total > done) { // not even one line fits here
                // The next page has more room when bands stand above on this one (the first page's title too).
                if (m_y > m_bodyTop + 1e-9 || (m_doc.pages.size() == 1 && m_t.band(CReportBand::Type::Title))) {
                    newPage();
                    continue;
                }
                cut = std::min(total, done + std::max(room, 1.0)); // a line taller than the page
            }
            const double sliceMm = (cut - done) / kPxPerMm;
            if (first)
                put(b, ctx, m_y, &cell, std::max(b.height, top + sliceMm));
            CReportItem it;
            it.kind = CReportItem::Kind::Rich;
            it.rich = index;
            it.richOffset = done / kPxPerMm;
            it.line = m_line - (first ? 1 : 0);
            it.rect = QRectF(m_t.marginLeft + cell.x, m_y + top, width, sliceMm);
            page().items << it;
            if (!first)
                ++m_line;
            m_y += std::max(first ? b.height : 0.0, top + sliceMm);
            done = cut;
            first = false;
            if (done >= total - 0.5)
                break;
            newPage();
        }
    }

    // A font of the document and its metrics where text is measured, made once per layout.
    struct Measure {
        QFont font;
        QFontMetricsF metrics;
        double lineHeight;
    };
    const Measure &measure(quint16 index, const CReportFont &f)
    {
        auto it = m_measures.find(index);
        if (it == m_measures.end()) {
            const QFont font = CReportDocument::qfont(m_t.fontFamily, f);
            const QFontMetricsF metrics = CReportDocument::pdfMetrics(font);
            it = m_measures.emplace(index, Measure{font, metrics, CReportDocument::lineHeight(metrics)}).first;
        }
        return it->second;
    }

    // A band instance's items, placed from y = 0, and the height it takes.
    struct Instance {
        QList<CReportItem> items;
        double height = 0;
    };

    // The band's cells (all but the one skipped) with their texts. A text wider than its cell is broken
    // into lines, and its row of cells grows to hold them, moving the cells below it down: no text is
    // cut at a cell's edge. The rows of a rich band keep their heights (the rich text flows under them).
    Instance build(const CReportBand &b, const CReportWalker::Context &ctx, const CReportCell *skip, double height)
    {
        Instance out;
        const bool mayGrow = !skip;
        // Growth of each row of cells (by its top) and the items before it is known.
        std::map<double, double> growth;
        QList<std::pair<const CReportCell *, CReportItem>> cells;
        for (const CReportCell &c : b.cells) {
            if (&c == skip || c.kind == CReportCell::Kind::RichText)
                continue;
            CReportItem it;
            it.border = borderBits(c.border);
            if (c.kind == CReportCell::Kind::Line) {
                it.kind = CReportItem::Kind::Line;
                cells << std::pair{&c, it};
                continue;
            }
            // Every cell of the band is kept, an empty one too: a row written as a table keeps the
            // band's columns at the same places in every row.
            it.text = m_walker.cellText(c, b, ctx);
            it.font = quint16(m_doc.fontIndex(c.font));
            it.align = c.align;
            it.pageVars = c.kind == CReportCell::Kind::Text && it.text.contains(u'[')
                && (it.text.contains(u"[page]"_s) || it.text.contains(u"[pages]"_s));
            if (!it.text.isEmpty() && !it.pageVars) {
                const Measure &m = measure(it.font, c.font);
                const QStringList lines
                    = CReportDocument::wrapLines(it.text, m.font, m.metrics, c.w - 2 * CReportDocument::cellPadding());
                if (lines.size() > 1) {
                    it.text = lines.join(u'\n');
                    it.wrap = true;
                    const double room = c.h > 0 ? c.h : height - c.y;
                    // The room a row of one line keeps above and below its text, kept by a grown row too.
                    const double need = double(lines.size()) * m.lineHeight + kWrappedRowRoom;
                    if (mayGrow && need > room)
                        growth[c.y] = std::max(growth[c.y], need - room);
                }
            }
            cells << std::pair{&c, it};
        }
        // Rows below a grown one move down by its growth.
        const auto shift = [&growth](double y) {
            double s = 0;
            for (const auto &[top, g] : growth)
                if (top < y - 1e-9)
                    s += g;
            return s;
        };
        out.height = height + shift(std::numeric_limits<double>::max());
        for (auto &[c, it] : cells) {
            const double top = c->y + shift(c->y);
            // A line goes from its top-left to its bottom-right corner: its height is as given (0: level).
            double h = c->h;
            if (c->kind != CReportCell::Kind::Line)
                h = c->h > 0 ? c->h + (growth.contains(c->y) ? growth[c->y] : 0.0) : out.height - top;
            it.rect = QRectF(m_t.marginLeft + c->x, top, c->w, h);
            out.items << it;
        }
        return out;
    }

    // Places an instance at y.
    void put(Instance &&instance, double y)
    {
        CReportPage &p = page();
        for (CReportItem &it : instance.items) {
            it.line = m_line;
            it.rect.translate(0, y);
            p.items << it;
        }
        ++m_line;
        m_pageHasBody = true;
    }

    // Places the band's cells at y (all but the one skipped); returns the height it takes.
    double put(const CReportBand &b, const CReportWalker::Context &ctx, double y, const CReportCell *skip, double height)
    {
        Instance instance = build(b, ctx, skip, height);
        const double taken = instance.height;
        put(std::move(instance), y);
        return taken;
    }

    const CReportTemplate &m_t;
    CReportWalker m_walker;
    const CReportDocument::Progress m_progress;
    CReportDocument m_doc;
    const CReportBand *m_pageHeader = nullptr;
    const CReportBand *m_pageFooter = nullptr;
    QList<Open> m_open;
    bool m_seen[5] = {false, false, false, false, false};
    bool m_pageHasBody = false;
    double m_y = 0, m_bottom = 0, m_bodyTop = 0;
    int m_line = 0;
    std::map<quint16, Measure> m_measures;
};

} // namespace

CReportDocument CReportLayout::layout(const CReportTemplate &t, const CReportData &data)
{
    return Layout(t, data).run();
}

std::optional<CReportDocument> CReportLayout::layout(const CReportTemplate &t, const CReportData &data,
                                                     const CReportDocument::Progress &progress)
{
    try {
        return Layout(t, data, progress).run();
    } catch (const Stopped &) {
        return std::nullopt;
    }
}
