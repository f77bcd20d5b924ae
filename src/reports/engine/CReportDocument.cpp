#include "CReportDocument.h"

#include "CKolvaryException.h"
#include "CWholeFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

CReportDocument::CReportDocument() = default;
CReportDocument::~CReportDocument() = default;
CReportDocument::CReportDocument(CReportDocument &&) noexcept = default;
CReportDocument &CReportDocument::operator=(CReportDocument &&) noexcept = default;

int CReportDocument::fontIndex(const CReportFont &f)
{
    const qsizetype i = fonts.indexOf(f);
    if (i >= 0)
        return int(i);
    fonts << f;
    return int(fonts.size() - 1);
}

namespace {

// The device text is measured on: the PDF's resolution.
const QPaintDevice *measureDevice()
{
    static const QImage device = CReportDocument::fixedResolution(CReportDocument::pdfDpi());
    return &device;
}

constexpr double kMmPerDot = 25.4 / CReportDocument::pdfDpi();

// Millimetres a rich text's letters may reach out of the slice of a page they are drawn on.
constexpr double kOverhang = 1;

} // namespace

QImage CReportDocument::fixedResolution(double dpi)
{
    QImage img(1, 1, QImage::Format_RGB32);
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
}

QFont CReportDocument::qfont(const QString &family, const CReportFont &f)
{
    QFont q(family);
    q.setPixelSize(std::max(1, int(std::lround(f.size * pdfDpi() / 72))));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    return q;
}

QFontMetricsF CReportDocument::pdfMetrics(const QFont &font)
{
    return QFontMetricsF(font, measureDevice());
}

double CReportDocument::lineHeight(const QFontMetricsF &pdfMetrics)
{
    return pdfMetrics.lineSpacing() * kMmPerDot;
}

QStringList CReportDocument::wrapLines(const QString &text, const QFont &font, const QFontMetricsF &fm, double width)
{
    const double limit = width / kMmPerDot;
    QStringList out;
    for (const QString &paragraph : text.split(u'\n')) {
        if (fm.horizontalAdvance(paragraph) <= limit) {
            out << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font, const_cast<QPaintDevice *>(measureDevice()));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(limit);
            // The blanks a line ends with take no room on the page.
            out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return out;
}

namespace {

// The rich text's share of a page: the lines whose middle lies in the slice, each drawn on this page
// alone. The slices are cut between lines, so every line belongs to exactly one page. The layout's own
// drawing of a clipped document draws more: the line that starts right at the clip's foot and the last
// line above its top of a paragraph that goes on across it. The painter's clip hides them, but the PDF's
// text layer keeps them, where search, copy and screen readers find them on both pages, and a letter
// that rises above its line (the caron of "Č") shows as a mark under the last line of the page. So the
// paragraphs not wholly in the slice are hidden while the layout draws the rest (the tables' borders and
// backgrounds, the lists' markers), and their lines in the slice are drawn one by one.
void paintSlice(QPainter &painter, QTextDocument &doc, const QRectF &slice)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    // A paragraph not wholly in the slice, and its lines that are.
    struct Crossing {
        QTextBlock block;
        QPointF origin; // the block's layout origin in the document; its lines are placed relative to it
        QList<int> lines;
    };
    QList<Crossing> crossing;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!b.isVisible())
            continue;
        const QRectF box = layout->blockBoundingRect(b);
        const QTextLayout *lines = b.layout();
        Crossing c{b, box.topLeft(), {}};
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double middle = box.top() + line.y() + line.height() / 2;
            if (middle >= slice.top() && middle < slice.bottom())
                c.lines << i;
        }
        if (c.lines.size() < lines->lineCount())
            crossing << c;
    }
    // The document is painted from one thread at a time (the preview, the printer and the PDF writer
    // run on the thread that owns it); hiding a block changes no layout, only what is drawn.
    for (Crossing &p : crossing)
        p.block.setVisible(false);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = slice;
    context.palette.setColor(QPalette::Text, painter.pen().color());
    layout->draw(&painter, context);
    for (Crossing &p : crossing)
        p.block.setVisible(true);
    for (const Crossing &p : crossing)
        for (int i : p.lines)
            p.block.layout()->lineAt(i).draw(&painter, p.origin);
}

} // namespace

void CReportDocument::paintPage(int page, QPainter &painter, double dpi) const
{
    if (page < 0 || page >= pages.size())
        return;
    // Drawn in dots of pdfDpi() on any device: the fonts keep the sizes the layout measured them at.
    painter.save();
    painter.scale(dpi / pdfDpi(), dpi / pdfDpi());
    const double k = pdfDpi() / 25.4;
    const double padding = cellPadding() * k;
    const auto px = [k](const QRectF &r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    // QFont per index, made once per page: building fonts per cell would cost more than the drawing.
    QList<QFont> qfonts;
    for (const CReportFont &f : fonts)
        qfonts << qfont(fontFamily, f);
    int current = -1;
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * k);
    painter.setPen(pen);
    const QString pageNo = QString::number(page + 1), pageCnt = QString::number(pages.size());
    for (const CReportItem &it : pages[page].items) {
        const QRectF r = px(it.rect);
        if (it.kind == CReportItem::Kind::Line) {
            painter.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        if (it.border) {
            if (it.border & CReportItem::Left)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (it.border & CReportItem::Top)
                painter.drawLine(r.topLeft(), r.topRight());
            if (it.border & CReportItem::Right)
                painter.drawLine(r.topRight(), r.bottomRight());
            if (it.border & CReportItem::Bottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (it.kind == CReportItem::Kind::Rich) {
            QTextDocument *doc = richTexts.value(it.rich).get();
            if (!doc)
                continue;
            painter.save();
            const double s = pdfDpi() / richDpi();
            painter.translate(r.topLeft());
            painter.scale(s, s);
            const QRectF slice(0, it.richOffset * richDpi() / 25.4, r.width() / s, r.height() / s);
            painter.translate(0, -slice.top());
            // Each line is drawn on one page only, so the clip may leave room for the parts of its letters
            // that reach above or below it (accents over capitals); it still keeps a table row that
            // goes on to the next page from running into the margins.
            const double room = kOverhang * richDpi() / 25.4;
            painter.setClipRect(slice.adjusted(-room, -room, room, room));
            paintSlice(painter, *doc, slice);
            painter.restore();
            painter.setPen(pen);
            current = -1;
            continue;
        }
        if (it.text.isEmpty())
            continue;
        if (it.font != current) {
            current = it.font;
            painter.setFont(qfonts.value(current));
        }
        QString text = it.text;
        if (it.pageVars)
            text.replace(u"[pages]"_s, pageCnt).replace(u"[page]"_s, pageNo);
        // Text keeps a little room from the cell's sides, so neighbouring cells never touch. The layout has
        // broken a text that does not fit into lines of the cell's width, measured at the PDF's resolution;
        // a screen's coarser metrics may make a line a little wider, which then runs into the room beside
        // it instead of being cut.
        painter.drawText(r.adjusted(padding, 0, -padding, 0),
                         int(it.align) | Qt::TextDontClip | (it.wrap ? 0 : int(Qt::TextSingleLine)), text);
    }
    painter.restore();
}

QImage CReportDocument::pageImage(int page, double dpi) const
{
    const double k = dpi / 25.4;
    QImage img(QSize(qRound(pageWidth * k), qRound(pageHeight * k)), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(page, p, dpi);
    return img;
}

bool CReportDocument::paintAll(QPagedPaintDevice &device, double dpi, int from, int to, const Progress &progress) const
{
    QPainter painter;
    if (!painter.begin(&device))
        throw CKolvaryException(u"Zostavu nemožno začať kresliť"_s, u"CReportDocument"_s);
    for (int i = from; i <= to; ++i) {
        if (i > from)
            device.newPage();
        paintPage(i, painter, dpi);
        if (progress && !progress(i - from + 1)) {
            painter.end();
            return false;
        }
    }
    if (!painter.end())
        throw CKolvaryException(u"Zostavu nemožno dokončiť"_s, u"CReportDocument"_s);
    return true;
}

namespace {

// Qt's PDF writer names each glyph of an embedded font by the first character the font draws with it,
// and its font engine draws a tab with the space glyph when a font has no tab of its own (no font here
// has): the text layer then says U+0009 wherever the page shows a blank, and text copied out of the PDF
// holds tabs. The writer keeps these maps (ToUnicode CMaps) uncompressed, so the blank's own code is put
// in place of the tab's, which has the same length and leaves every offset of the file as it was.
void mapBlanksToSpaces(QByteArray &pdf)
{
    static const QByteArray tab = "<0009>", space = "<0020>";
    for (qsizetype at = pdf.indexOf("begincmap"); at >= 0; at = pdf.indexOf("begincmap", at)) {
        const qsizetype end = pdf.indexOf("endcmap", at);
        if (end < 0)
            return;
        // Each line of a map: "<from> <to> <first code>" (a run of codes), "<from> <to> [<code> ...]" or,
        // in a bfchar section, "<glyph> <code>". The glyph numbers come first and stay; a code that starts a
        // run of more than one glyph stands for the run and stays too.
        for (qsizetype line = at; line < end;) {
            qsizetype next = pdf.indexOf('\n', line);
            if (next < 0 || next > end)
                next = end;
            const QByteArray text = pdf.mid(line, next - line);
            const QList<QByteArray> tokens = text.simplified().split(' ');
            const bool range = tokens.size() >= 3 && tokens[0].startsWith('<') && tokens[1].startsWith('<');
            qsizetype from = -1;
            if (range && tokens[2].startsWith('['))
                from = text.indexOf('[');
            else if (range && tokens[2] == tab && tokens[0] == tokens[1])
                from = text.lastIndexOf(tab);
            else if (tokens.size() == 2 && tokens[0].startsWith('<') && tokens[1] == tab)
                from = text.lastIndexOf(tab);
            for (qsizetype i = from >= 0 ? text.indexOf(tab, from) : -1; i >= 0; i = text.indexOf(tab, i + tab.size()))
                pdf.replace(line + i, space.size(), space);
            line = next + 1;
        }
        at = end;
    }
}

} // namespace

bool CReportDocument::writePdf(const QString &fileName, const QString &title, const Progress &progress) const
{
    // Drawn in memory first: the PDF writer does not look at what its device accepted, so the file is
    // written (and the old one replaced) only once the PDF is whole.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(int(pdfDpi()));
        writer.setTitle(title);
        writer.setCreator(u"Kolvary"_s);
        writer.setPageSize(QPageSize(QSizeF(std::min(pageWidth, pageHeight), std::max(pageWidth, pageHeight)),
                                     QPageSize::Millimeter));
        writer.setPageOrientation(orientation == CReportTemplate::Orientation::Landscape ? QPageLayout::Landscape
                                                                                          : QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (!paintAll(writer, writer.resolution(), 0, int(pages.size()) - 1, progress))
            return false;
    }
    QByteArray bytes = pdf.data();
    mapBlanksToSpaces(bytes);
    CWholeFile::save(fileName, bytes, u"CReportDocument"_s);
    return true;
}

bool CReportDocument::print(QPrinter &printer, const Progress &progress) const
{
    printer.setFullPage(true);
    printer.setPageOrientation(orientation == CReportTemplate::Orientation::Landscape ? QPageLayout::Landscape
                                                                                       : QPageLayout::Portrait);
    int from = 0, to = int(pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(0, printer.fromPage() - 1);
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() - 1 : to);
    }
    if (from > to)
        return true;
    if (paintAll(printer, printer.resolution(), from, to, progress))
        return true;
    printer.abort();
    return false;
}

QString CReportDocument::pageText(int page) const
{
    if (page < 0 || page >= pages.size())
        return {};
    // Items of one band instance form a line; within it, left to right.
    std::map<std::pair<int, double>, std::map<double, QString>> lines;
    for (const CReportItem &it : pages[page].items) {
        QString text = it.text;
        if (it.wrap)
            text.replace(u'\n', u' ');
        if (it.kind == CReportItem::Kind::Rich) {
            if (const QTextDocument *doc = richTexts.value(it.rich).get())
                text = doc->toPlainText();
        }
        if (text.isEmpty())
            continue;
        if (it.pageVars)
            text.replace(u"[pages]"_s, QString::number(pages.size())).replace(u"[page]"_s, QString::number(page + 1));
        QString &slot = lines[{it.line, it.rect.top()}][it.rect.left()];
        slot += text;
    }
    QStringList out;
    for (const auto &[key, cells] : lines) {
        QStringList parts;
        for (const auto &[x, t] : cells)
            parts << t;
        out << parts.join(u' ');
    }
    return out.join(u'\n');
}
