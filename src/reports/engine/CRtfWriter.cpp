#include "CRtfWriter.h"

#include "CCodePage.h"
#include "CWholeFile.h"
#include "CRtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kEmptyParagraph = "\\pard\\plain\\fs2\\sl-1\\slmult0\\par";

int twips(double mm)
{
    return int(std::lround(mm * 1440.0 / 25.4));
}

QByteArray fontCodes(const CReportFont &f)
{
    QByteArray out = "\\fs" + QByteArray::number(int(std::lround(f.size * 2)));
    out += f.bold ? "\\b" : "\\b0";
    out += f.italic ? "\\i" : "\\i0";
    return out;
}

QByteArray alignCode(Qt::Alignment a)
{
    if (a & Qt::AlignJustify)
        return "\\qj";
    if (a & Qt::AlignRight)
        return "\\qr";
    if (a & Qt::AlignHCenter)
        return "\\qc";
    return "\\ql";
}

QByteArray number(double v)
{
    return QByteArray::number(int(std::lround(v)));
}

// Where a paragraph of a report's rich text stands as the report laid it out, in twips: the room above
// and below it, and the offsets of the rich text's cell from the page's margins, added to its indents.
// Word processors add a paragraph's space after to the next one's space before, where the program's
// layout lets them overlap, and leave no room above a table; the room written is the room the layout
// left, so the word processor's lines fall where the program's did.
struct Flow {
    int before = 0, after = 0, left = 0, right = 0;
    bool newPage = false; // the program's page begins with the paragraph
    // The layout's dots per 1/96 inch: it takes a paragraph's indents in its device's dots (its tab stops
    // and spacing in 1/96 inch, as a text document keeps them all).
    double indentDots = 1;
};

// The program's tab stops after a paragraph's own: a text document's default tab distance (80 of 1/96
// inch, 60 points) from the paragraph's left edge. Word processors have defaults of their own (LibreOffice
// every 36 points from the margin), so the program's are written as stops of the paragraph.
int defaultTabTwips()
{
    // A text option without a distance of its own leaves it to the layout, which takes 80.
    const double distance = QTextOption().tabStopDistance();
    return CRtfReader::tabPositionToTwips(distance > 0 ? distance : 80);
}

// The paragraph's own properties: alignment, indents, spacing and tab stops, with the program's default
// stops after its own out to its right edge where the text's width (twips) is known; its room in the flow
// of a laid-out report where given.
QByteArray blockCodes(const QTextBlockFormat &f, const Flow *flow = nullptr, int textWidth = 0)
{
    QByteArray out = alignCode(f.alignment());
    if (flow && flow->newPage)
        out += "\\pagebb";
    if (CRtfReader::keepsWithNext(f))
        out += "\\keepn";
    if (f.nonBreakableLines())
        out += "\\keep";
    const auto indent = [flow](double v) { return int(std::lround(v * 15.0 / (flow ? flow->indentDots : 1))); };
    const int ownLeft = f.leftMargin() > 0 ? indent(f.leftMargin()) : 0;
    const int ownRight = f.rightMargin() > 0 ? indent(f.rightMargin()) : 0;
    const int left = ownLeft + (flow ? flow->left : 0);
    const int right = ownRight + (flow ? flow->right : 0);
    const int before = flow ? flow->before : f.topMargin() > 0 ? CRtfReader::tabPositionToTwips(f.topMargin()) : 0;
    const int after = flow ? flow->after : f.bottomMargin() > 0 ? CRtfReader::tabPositionToTwips(f.bottomMargin()) : 0;
    if (left > 0)
        out += "\\li" + QByteArray::number(left);
    if (right > 0)
        out += "\\ri" + QByteArray::number(right);
    if (before > 0)
        out += "\\sb" + QByteArray::number(before);
    if (after > 0)
        out += "\\sa" + QByteArray::number(after);
    const int first = f.textIndent() != 0 ? indent(f.textIndent()) : 0;
    if (first != 0)
        out += "\\fi" + QByteArray::number(first);
    // The program measures tab stops from where the paragraph's first line starts, word processors from
    // the margin.
    const int start = std::max(0, left + first);
    int last = 0;
    for (const QTextOption::Tab &t : f.tabPositions()) {
        if (t.type == QTextOption::RightTab)
            out += "\\tqr";
        else if (t.type == QTextOption::CenterTab)
            out += "\\tqc";
        else if (t.type == QTextOption::DelimiterTab)
            out += "\\tqdec";
        const int at = CRtfReader::tabPositionToTwips(t.position);
        out += "\\tx" + QByteArray::number(start + at);
        last = std::max(last, at);
    }
    const int grid = defaultTabTwips();
    if (!f.tabPositions().isEmpty() && textWidth > 0)
        for (int at = (last / grid + 1) * grid; at < textWidth - ownLeft - first - ownRight; at += grid)
            out += "\\tx" + QByteArray::number(start + at);
    return out;
}

using FontIndex = std::function<int(const QString &)>;

// A font table's families in the order of their numbers: a family gets the next number when it is
// first asked for.
class FontTable {
public:
    explicit FontTable(const QString &first) : m_families{first} {}
    FontIndex index()
    {
        return [this](const QString &family) {
            qsizetype i = m_families.indexOf(family);
            if (i < 0) {
                m_families << family;
                i = m_families.size() - 1;
            }
            return int(i);
        };
    }
    // The table's entries from number from on.
    QByteArray entries(qsizetype from) const
    {
        QByteArray out;
        for (qsizetype i = from; i < m_families.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset238 " + CRtfWriter::escape(m_families[i]) + ";}";
        return out;
    }

private:
    QStringList m_families;
};

// The font and size of a text as RTF words: the font table's number where fontIndex gives one, the size
// in half points.
QByteArray fontWords(const QFont &font, const FontIndex &fontIndex)
{
    QByteArray out;
    const int f = fontIndex ? fontIndex(font.family()) : -1;
    if (f >= 0)
        out += "\\f" + QByteArray::number(f);
    if (font.pointSizeF() > 0)
        out += "\\fs" + number(font.pointSizeF() * 2);
    return out;
}

// The size of a run of a text not laid out (a template): its own, else size (0: none).
QByteArray sizeWord(const QTextCharFormat &cf, double size)
{
    const double own = cf.fontPointSize() > 0 ? cf.fontPointSize() : size;
    return own > 0 ? "\\fs" + number(own * 2) : QByteArray();
}

// The font a paragraph's mark has as the text's layout sets it: an empty paragraph is as high as its
// block's font, another ends in its last run's. Where the text is not laid out (a template), its size
// (size where it has none of its own).
QByteArray markWords(const QTextBlock &b, const FontIndex &fontIndex, bool laidOut, double size)
{
    QTextCharFormat cf = b.charFormat();
    for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().isValid())
            cf = it.fragment().charFormat();
    if (laidOut)
        return fontWords(cf.font().resolve(b.document()->defaultFont()), fontIndex);
    return sizeWord(cf, size);
}

// Where the layout breaks the paragraph's lines in a way a word processor would not by itself, as
// positions in the paragraph: inside a word (no blank before the break), where it is let break too, or its
// lines run longer than the program's; and after a tab, where a word processor takes the tab along to the
// next line, which then begins at the tab's stop instead of the paragraph's edge.
struct Breaks {
    QList<int> insideWords, afterTabs;
};
Breaks layoutBreaks(const QTextBlock &b)
{
    Breaks out;
    const QTextLayout *layout = b.layout();
    if (!layout)
        return out;
    const QString text = b.text();
    for (int i = 1; i < layout->lineCount(); ++i) {
        const int at = layout->lineAt(i).textStart();
        if (at <= 0 || at >= text.size())
            continue;
        if (text.at(at - 1) == u'\t')
            out.afterTabs << at - 1;
        else if (!text.at(at - 1).isSpace() && text.at(at - 1) != u'-' && !text.at(at).isSpace())
            out.insideWords << at;
    }
    return out;
}

// A paragraph's runs of text with their fonts and styles. fontIndex gives the font table's number of a
// family (-1: leave the font to the paragraph). A laid-out text names each run's font and size as the
// layout sets them and lets a word processor break its lines where the layout did; another gives a run
// without a size of its own size (0: none).
void writeRuns(QByteArray &out, const QTextBlock &b, const FontIndex &fontIndex, bool laidOut, double size = 0)
{
    const Breaks layoutBreak = laidOut ? layoutBreaks(b) : Breaks();
    const QList<int> &breaks = layoutBreak.insideWords;
    qsizetype nextBreak = 0;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat cf = frag.charFormat();
        out += '{';
        if (laidOut) {
            out += fontWords(cf.font().resolve(b.document()->defaultFont()), fontIndex);
        } else {
            const QStringList families = cf.fontFamilies().toStringList();
            const int f = fontIndex && !families.isEmpty() ? fontIndex(families.first()) : -1;
            if (f >= 0)
                out += "\\f" + QByteArray::number(f);
        }
        if (cf.fontWeight() >= QFont::Bold)
            out += "\\b";
        if (cf.fontItalic())
            out += "\\i";
        if (cf.fontUnderline())
            out += "\\ul";
        if (!laidOut)
            out += sizeWord(cf, size);
        // A blank ends a control word; right after the brace it would be text.
        if (!out.endsWith('{'))
            out += ' ';
        // The text, with a zero-width space where the layout breaks inside a word: LibreOffice breaks a line
        // there, and takes no \zwbo. A tab the layout breaks the line after ends the line there.
        const int from = frag.position() - b.position();
        QString text = frag.text();
        for (int at : layoutBreak.afterTabs)
            if (at >= from && at < from + text.size())
                text[at - from] = QChar::LineSeparator;
        int done = 0;
        while (nextBreak < breaks.size() && breaks[nextBreak] < from)
            ++nextBreak;
        while (nextBreak < breaks.size() && breaks[nextBreak] < from + text.size()) {
            const int at = breaks[nextBreak++] - from;
            out += CRtfWriter::escape(text.mid(done, at - done) + QChar(0x200B));
            done = at;
        }
        out += CRtfWriter::escape(text.mid(done)) + '}';
    }
}

// A laid-out rich text of a report and the offsets of its cell from the page's margins (twips): its
// paragraphs and tables are written where the layout put them.
struct Placed {
    const QTextDocument &doc;
    int left = 0, right = 0;
    // Where the pages after the first begin, in the document's pixels.
    QList<double> pageTops;

    double dpi() const
    {
        const QPaintDevice *device = doc.documentLayout()->paintDevice();
        return device ? device->logicalDpiY() : 96;
    }
    // Twips of the document's pixels.
    int twips(double pixels) const { return std::max(0, int(std::lround(pixels * 1440.0 / dpi()))); }
    // The document's pixels per 1/96 inch, the unit of its tab stops.
    double unitDots() const { return dpi() / 96; }
    // A paragraph's flow, its indents in the document's dots.
    Flow flow() const
    {
        Flow f;
        f.indentDots = unitDots();
        return f;
    }
    // A paragraph's lines in the document's pixels.
    QRectF box(const QTextBlock &b) const { return doc.documentLayout()->blockBoundingRect(b); }
    QRectF box(const QTextTable &t) const { return doc.documentLayout()->frameBoundingRect(const_cast<QTextTable *>(&t)); }
};

// The borders of a table cell, top, left, bottom and right, as the definition of an RTF cell begins.
QByteArray cellBorders(const QTextTableCellFormat &f)
{
    const std::pair<const char *, std::pair<double, QTextFrameFormat::BorderStyle>> sides[] = {
        {"t", {f.topBorder(), f.topBorderStyle()}},
        {"l", {f.leftBorder(), f.leftBorderStyle()}},
        {"b", {f.bottomBorder(), f.bottomBorderStyle()}},
        {"r", {f.rightBorder(), f.rightBorderStyle()}}};
    QByteArray out;
    for (const auto &[side, border] : sides)
        if (border.first > 0 && border.second != QTextFrameFormat::BorderStyle_None)
            out += QByteArray("\\clbrdr") + side + CRtfReader::borderWord(border.second) + "\\brdrw"
                + QByteArray::number(std::max(1, CRtfReader::tabPositionToTwips(border.first)));
    return out;
}

// A table of a rich text as RTF rows: each row with the right edges of its cells (a cell spanning
// columns ends where its last column does) and borders, each cell's paragraphs marked as in the table.
// Column widths are the table's fixed widths; others share the text's width.
void writeTable(QByteArray &out, const QTextTable &table, double textWidth,
                const FontIndex &fontIndex, const Placed *placed = nullptr, double size = 0)
{
    const QTextTableFormat tf = table.format();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    const int columns = table.columns();
    QList<double> widths(columns, 0);
    double fixed = 0;
    int open = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength l = constraints.value(c);
        if (l.type() == QTextLength::FixedLength)
            widths[c] = l.rawValue();
        else if (l.type() == QTextLength::PercentageLength)
            widths[c] = textWidth * l.rawValue() / 100;
        else
            ++open;
        fixed += widths[c];
    }
    for (int c = 0; c < columns; ++c)
        if (constraints.value(c).type() == QTextLength::VariableLength)
            widths[c] = std::max(1.0, (textWidth - fixed) / open);
    const int padding = CRtfReader::tabPositionToTwips(tf.cellPadding());
    for (int r = 0; r < table.rows(); ++r) {
        const int left = placed ? placed->left : 0;
        out += "\\trowd\\trgaph" + QByteArray::number(padding) + "\\trleft" + QByteArray::number(left);
        // The padding above and below the cells' text, as the layout keeps it; word processors keep none.
        if (placed && padding > 0)
            out += "\\trpaddt" + QByteArray::number(padding) + "\\trpaddft3\\trpaddb" + QByteArray::number(padding) + "\\trpaddfb3";
        QByteArray cells;
        double right = 0;
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table.cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            for (int k = c; k < c + span && k < columns; ++k)
                right += widths[k];
            out += cellBorders(cell.format().toTableCellFormat()) + "\\cellx" + QByteArray::number(left + CRtfReader::tabPositionToTwips(right));
            // A cell spanning rows from above is left empty here.
            if (cell.row() == r) {
                double above = -1; // the bottom of the cell's paragraph before, in the document's pixels
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock b = it.currentBlock();
                    if (!b.isValid())
                        continue;
                    if (!cells.isEmpty() && !cells.endsWith("\\cell "))
                        cells += "\\par";
                    Flow flow;
                    if (placed) {
                        flow = placed->flow();
                        const QRectF box = placed->box(b);
                        flow.before = above < 0 ? 0 : placed->twips(box.top() - above);
                        above = box.bottom();
                    }
                    cells += "\\pard\\intbl\\plain" + blockCodes(b.blockFormat(), placed ? &flow : nullptr)
                        + markWords(b, fontIndex, placed != nullptr, size) + ' ';
                    writeRuns(cells, b, fontIndex, placed != nullptr, size);
                }
            }
            if (cells.isEmpty() || cells.endsWith("\\cell "))
                cells += "\\pard\\intbl\\plain" + (placed ? fontWords(table.document()->defaultFont(), fontIndex) : QByteArray()) + ' ';
            cells += "\\cell ";
            c += span;
        }
        out += '\n' + cells + "\\row\n";
    }
}

// A rich text written as a document of its own (a template the editor saves, a letter saved to a file),
// as its report prints it: its runs without a size of their own in size, its lines width wide (1/96 inch).
struct Own {
    double size = 0;
    double width = 0;
};

// Paragraphs of a rich text with their runs, and its tables as RTF tables. fontIndex gives the font
// table's number of a family (-1: leave the font to the paragraph). A report's laid-out rich text is
// written as placed, a document of its own as own.
void writeRich(QByteArray &out, const QTextDocument &doc, const FontIndex &fontIndex, bool lastParagraphEnds,
               const Placed *placed = nullptr, const Own *own = nullptr)
{
    const double size = own ? own->size : 0;
    // The text's width in 1/96 inch (a laid-out text's is in its device's dots), where its lines end; a
    // text of an editor is as wide as its window, which its tables share.
    const double lineWidth = placed ? doc.textWidth() / placed->unitDots() : own ? own->width : 0;
    const double textWidth = lineWidth > 0 ? lineWidth : doc.textWidth() > 0 ? doc.textWidth() : doc.pageSize().width();
    // The paragraph a text document keeps before a table is no paragraph of the text when empty.
    const auto beforeTable = [](const QTextBlock &b) {
        return b.text().isEmpty() && b.next().isValid() && QTextCursor(b.next()).currentTable();
    };
    double above = 0; // the bottom of what the text has placed so far, in the document's pixels
    bool afterTable = false;
    qsizetype nextPage = 0;
    QTextBlock paragraphBefore; // the paragraph written last, unless a table came after it
    bool first = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (const QTextTable *table = QTextCursor(b).currentTable()) {
            writeTable(out, *table, textWidth > 0 ? textWidth : 640, fontIndex, placed, size);
            paragraphBefore = QTextBlock();
            first = false;
            if (placed)
                above = placed->box(*table).bottom();
            // Past the table's blocks; a text document has a paragraph after every table.
            b = table->lastCursorPosition().block();
            afterTable = true;
            continue;
        }
        // A hidden paragraph is not printed, nor the empty one after a table, which the layout puts
        // beside the table's last row.
        const bool hidden = placed && (!b.isVisible() || (afterTable && b.text().isEmpty()));
        afterTable = false;
        if (beforeTable(b) || hidden)
            continue;
        Flow flow;
        if (placed) {
            flow = placed->flow();
            const QRectF box = placed->box(b);
            flow.left = placed->left;
            flow.right = placed->right;
            flow.before = placed->twips(box.top() - above);
            above = box.bottom();
            // A page of the program that begins with the paragraph begins with it in the word processor
            // too: its keeping of paragraphs together differs (LibreOffice leaves an article's heading at
            // the foot of a page its closing lines and signature leave), and its lines fall a little
            // differently. A page that begins inside a paragraph or a table is left to it.
            while (nextPage < placed->pageTops.size() && placed->pageTops[nextPage] < box.top() - 0.5)
                ++nextPage;
            if (nextPage < placed->pageTops.size() && placed->pageTops[nextPage] <= box.top() + 0.5) {
                flow.newPage = true;
                flow.before = 0;
            }
            // The room above a table is the room under the paragraph before it.
            QTextBlock next = b.next();
            if (next.isValid() && beforeTable(next))
                next = next.next();
            if (next.isValid())
                if (const QTextTable *table = QTextCursor(next).currentTable())
                    flow.after = placed->twips(placed->box(*table).top() - above);
        } else if (own) {
            // The room between two paragraphs is the larger of the one's space after and the other's space
            // before in the program (a word processor adds them), and none above the text's first.
            const QTextBlockFormat f = b.blockFormat();
            const QTextBlock next = b.next();
            const bool paragraphAfter = next.isValid() && !beforeTable(next) && !QTextCursor(next).currentTable();
            const double before = first                  ? 0
                : paragraphBefore.isValid()              ? std::max(paragraphBefore.blockFormat().bottomMargin(), f.topMargin())
                                                         : f.topMargin();
            flow.before = before > 0 ? CRtfReader::tabPositionToTwips(before) : 0;
            flow.after = !paragraphAfter && f.bottomMargin() > 0 ? CRtfReader::tabPositionToTwips(f.bottomMargin()) : 0;
        }
        paragraphBefore = b;
        first = false;
        out += "\\pard\\plain"
            + blockCodes(b.blockFormat(), placed || own ? &flow : nullptr, lineWidth > 0 ? CRtfReader::tabPositionToTwips(lineWidth) : 0)
            + markWords(b, fontIndex, placed != nullptr, size) + ' ';
        writeRuns(out, b, fontIndex, placed != nullptr, size);
        if (lastParagraphEnds || b.next().isValid())
            out += "\\par";
        out += '\n';
    }
}

// The Windows-1250 byte of a character above ASCII; 0 when the code page has none.
char windows1250(char16_t u)
{
    static const std::map<char16_t, char> table = [] {
        std::map<char16_t, char> t;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString s = CCodePage::decode(QByteArray(1, char(b)), "WINDOWS-1250");
            if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
                t.emplace(s.at(0).unicode(), char(b));
        }
        return t;
    }();
    const auto it = table.find(u);
    return it == table.end() ? 0 : it->second;
}

} // namespace

QByteArray CRtfWriter::escape(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // Characters the code page has no byte for go into a group of their own that asks for no stand-in
    // (\uc0): a reader that knows \u shows them, an older one shows nothing, and none shows a "?" or
    // skips the character after them as the stand-in (pandoc took a date's first digit for it).
    bool bare = false;
    const auto endBare = [&] {
        if (bare)
            out += '}';
        bare = false;
    };
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool lineBreak = u == QChar::LineSeparator || u == QChar::ParagraphSeparator;
        const char byte = u < 0x80 || lineBreak ? 0 : windows1250(u);
        if (u >= 0x80 && !lineBreak && !byte) {
            if (!bare)
                out += "{\\uc0";
            bare = true;
            out += "\\u" + QByteArray::number(int(qint16(u)));
            continue;
        }
        endBare();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n' || lineBreak) {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // RTF takes a signed 16-bit number, followed by a stand-in for readers that do not know \u:
            // the character's Windows-1250 byte (the document's code page, \uc1).
            static const char hex[] = "0123456789abcdef";
            out += "\\u" + QByteArray::number(int(qint16(u))) + "\\'";
            out += hex[uchar(byte) >> 4];
            out += hex[uchar(byte) & 15];
        }
    }
    endBare();
    return out;
}

namespace {

// A text cell's text with the page number and the page count as fields the word processor fills in.
QByteArray pageFields(const QString &text, qsizetype pages)
{
    static const QRegularExpression var(u"\\[(page|pages)\\]"_s);
    QByteArray out;
    qsizetype at = 0;
    for (auto it = var.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += CRtfWriter::escape(text.mid(at, m.capturedStart() - at));
        if (m.captured(1) == u"page"_s)
            out += "{\\chpgn}";
        else
            out += "{\\field{\\*\\fldinst NUMPAGES }{\\fldrslt " + QByteArray::number(pages) + "}}";
        at = m.capturedEnd();
    }
    return out + CRtfWriter::escape(text.mid(at));
}

// A line of the page (a rule of the report) as a drawing object placed on the page where the program
// draws it, 0.2 mm wide as on the page; it is anchored in the page's first paragraph.
QByteArray lineShape(const CReportItem &line)
{
    const QRectF &r = line.rect;
    const auto sp = [](const char *name, int value) {
        return "{\\sp{\\sn " + QByteArray(name) + "}{\\sv " + QByteArray::number(value) + "}}";
    };
    return "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(twips(r.left())) + "\\shptop" + QByteArray::number(twips(r.top()))
        + "\\shpright" + QByteArray::number(twips(r.right())) + "\\shpbottom" + QByteArray::number(twips(r.bottom()))
        + "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz0" + sp("shapeType", 20)
        + sp("posrelh", 1) + sp("posrelv", 1) + sp("fLayoutInCell", 0) + sp("fAllowOverlap", 1) + sp("lineColor", 0)
        + sp("lineWidth", int(std::lround(0.2 * 36000))) + sp("fFilled", 0) + "}}";
}

// The page's size and margins (millimetres), and the program's default tab stops.
QByteArray pageWords(double width, double height, double left, double right, double top, double bottom)
{
    return "\\paperw" + QByteArray::number(twips(width)) + "\\paperh" + QByteArray::number(twips(height)) + "\\margl"
        + QByteArray::number(twips(left)) + "\\margr" + QByteArray::number(twips(right)) + "\\margt"
        + QByteArray::number(twips(top)) + "\\margb" + QByteArray::number(twips(bottom)) + "\\deftab"
        + QByteArray::number(defaultTabTwips());
}

// Gaps between cells narrower than this (millimetres) are no cells of their own: word processors
// merge or drop cells a few twips wide.
constexpr double kNarrowestGap = 0.5;

// A table row's exact height, in twips.
QByteArray rowHeight(int height)
{
    return "\\trrh-" + QByteArray::number(std::max(1, height));
}

// One table row of cells (left to right) of a height (twips); text gives each cell's text.
// anchor: drawing objects the row's first paragraph carries (taken from it).
void writeRow(QByteArray &out, const CReportDocument &doc, const QList<const CReportItem *> &cells, int height,
              const std::function<QByteArray(const CReportItem &)> &text, QByteArray *anchor = nullptr)
{
    const auto anchored = [anchor] {
        QByteArray a;
        if (anchor)
            a.swap(*anchor);
        return a;
    };
    out += "\\trowd\\trgaph28\\trleft0" + rowHeight(height);
    QByteArray defs, texts;
    double x = doc.marginLeft;
    for (const CReportItem *c : cells) {
        if (c->rect.left() > x + kNarrowestGap) { // the gap before the cell
            defs += "\\cellx" + QByteArray::number(twips(c->rect.left() - doc.marginLeft));
            texts += "\\pard\\intbl\\plain" + fontCodes(doc.fonts.value(c->font)) + ' ' + anchored() + "\\cell ";
        }
        if (c->border & CReportItem::Left)
            defs += "\\clbrdrl\\brdrs\\brdrw10";
        if (c->border & CReportItem::Top)
            defs += "\\clbrdrt\\brdrs\\brdrw10";
        if (c->border & CReportItem::Right)
            defs += "\\clbrdrr\\brdrs\\brdrw10";
        if (c->border & CReportItem::Bottom)
            defs += "\\clbrdrb\\brdrs\\brdrw10";
        x = std::max(x + 0.1, c->rect.right());
        defs += "\\cellx" + QByteArray::number(twips(x - doc.marginLeft));
        texts += "\\pard\\intbl" + alignCode(c->align) + "\\plain" + fontCodes(doc.fonts.value(c->font)) + ' ' + anchored()
            + text(*c) + "\\cell ";
    }
    out += defs + '\n' + texts + "\\row\n";
}

// The rows of a page's items: band instance, then height on the page; cells left to right.
QList<QList<const CReportItem *>> rowsOf(const QList<const CReportItem *> &items)
{
    std::map<std::pair<int, double>, QList<const CReportItem *>> rowMap;
    for (const CReportItem *it : items)
        rowMap[{it->line, it->rect.top()}] << it;
    QList<QList<const CReportItem *>> rows;
    for (auto &entry : rowMap) {
        QList<const CReportItem *> cells = entry.second;
        std::stable_sort(cells.begin(), cells.end(),
                         [](const CReportItem *a, const CReportItem *b) { return a->rect.left() < b->rect.left(); });
        rows << cells;
    }
    return rows;
}

} // namespace

QByteArray CRtfWriter::toRtf(const CReportDocument &doc, const CReportDocument::Progress &progress)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset238 "
        + escape(doc.fontFamily.isEmpty() ? u"Arial"_s : doc.fontFamily) + ";}";
    // The families of the rich texts get their numbers as they are written, after the report's own.
    const qsizetype fontTableEnd = out.size();
    out += "}\n";
    FontTable fonts(doc.fontFamily.isEmpty() ? u"Arial"_s : doc.fontFamily);
    const FontIndex fontIndex = fonts.index();
    out += pageWords(doc.pageWidth, doc.pageHeight, doc.marginLeft, doc.marginRight, doc.marginTop, doc.marginBottom);
    if (doc.orientation == CReportTemplate::Orientation::Landscape)
        out += "\\landscape";
    // A document with rich text (a letter) is broken into pages by the word processor, so its page
    // footer becomes the document's own footer, with the page number and count as fields: every page
    // the word processor makes carries it. Reports of rows keep their footers as rows of their pages.
    bool flows = false;
    for (const CReportPage &page : doc.pages)
        for (const CReportItem &it : page.items)
            flows = flows || it.kind == CReportItem::Kind::Rich;
    const auto isFooter = [flows](const CReportItem &it) { return flows && it.pageFooter; };
    if (flows) {
        QList<const CReportItem *> footer;
        for (const CReportPage &page : doc.pages) {
            for (const CReportItem &it : page.items)
                if (it.pageFooter && it.kind != CReportItem::Kind::Line)
                    footer << &it;
            if (!footer.isEmpty())
                break;
        }
        if (!footer.isEmpty()) {
            double top = doc.pageHeight - doc.marginBottom, bottom = top;
            for (const CReportItem *it : footer) {
                top = std::min(top, it->rect.top());
                bottom = std::max(bottom, it->rect.bottom());
            }
            // The footer ends where the page's body ended in the layout: at the bottom margin.
            out += "\\footery" + QByteArray::number(twips(doc.pageHeight - bottom)) + "\n{\\footer ";
            const auto rows = rowsOf(footer);
            for (qsizetype r = 0; r < rows.size(); ++r) {
                double rowBottom = 0;
                for (const CReportItem *c : rows[r])
                    rowBottom = std::max(rowBottom, c->rect.bottom());
                writeRow(out, doc, rows[r], twips(rowBottom) - twips(rows[r].first()->rect.top()),
                         [&doc](const CReportItem &c) { return pageFields(c.text, doc.pages.size()); });
            }
            out += kEmptyParagraph + "}";
        }
    }
    out += "\n";
    // Where a row's edge lies on a page, in twips below the top margin: rounded down where it lies, so that
    // the rows of a page add up to the height its bands take whatever their number, and never further down
    // than the page's body less the twip of the paragraph that keeps its table from the next page's.
    const int body = twips(doc.pageHeight) - twips(doc.marginTop) - twips(doc.marginBottom);
    const auto edge = [&doc, body](double y) {
        return std::clamp(int(std::floor((y - doc.marginTop) * 1440.0 / 25.4)), 0, std::max(0, body - 1));
    };
    // Whether page p shows a continuation of the rich text r.
    const auto continues = [&doc](qsizetype p, int r) {
        if (p >= doc.pages.size())
            return false;
        for (const CReportItem &it : doc.pages[p].items)
            if (it.kind == CReportItem::Kind::Rich && it.rich == r && it.richOffset > 0)
                return true;
        return false;
    };
    for (qsizetype p = 0; p < doc.pages.size(); ++p) {
        // A rich text that flows over pages is written whole where it starts, and the word processor
        // breaks it into pages itself: the pages it flows onto add no page break, and the page bands inside
        // the flow (under a slice that goes on, above a continuation) would land in the middle of its text.
        double from = -1, below = std::numeric_limits<double>::max();
        for (const CReportItem &it : doc.pages[p].items) {
            if (it.kind != CReportItem::Kind::Rich)
                continue;
            if (it.richOffset > 0)
                from = std::max(from, it.rect.top());
            if (continues(p + 1, it.rich))
                below = std::min(below, it.rect.bottom());
        }
        // The page's first paragraph (the first cell of its first row) starts the new page with \pagebb: a
        // page break of its own would leave an empty paragraph at the top of the page, which lifts the
        // first cell of the row after it (LibreOffice). The tables of two pages are kept apart by an empty
        // paragraph one twip high, which fits on a page the rows fill to the last twip.
        qsizetype breakAt = -1;
        if (p && from < 0) {
            out += kEmptyParagraph + "\n";
            breakAt = out.size();
        }
        QList<const CReportItem *> items;
        for (const CReportItem &it : doc.pages[p].items)
            if (it.kind != CReportItem::Kind::Line && !isFooter(it) && it.rect.top() > from - 1e-6 && it.rect.top() < below - 1e-6)
                items << &it;
        const QList<QList<const CReportItem *>> rows = rowsOf(items);
        const double contentWidth = doc.pageWidth - doc.marginLeft - doc.marginRight;
        // The page's rules, drawn where the page has them, go with the first cell of its rows; a page whose
        // rows begin with a letter's text, which the word processor lays out itself, is left without them.
        QByteArray anchor;
        for (const CReportItem &it : doc.pages[p].items)
            if (it.kind == CReportItem::Kind::Line && !isFooter(it))
                anchor += lineShape(it);
        // An empty row standing for the room between bands, which the word processor would close up.
        const auto gapRow = [&](double bottom) {
            out += "\\trowd\\trgaph28\\trleft0" + rowHeight(edge(bottom)) + "\\cellx"
                + QByteArray::number(std::max(1, twips(contentWidth))) + "\n\\pard\\intbl\\plain\\fs2 " + anchor
                + "\\cell\\row\n";
            anchor.clear();
        };
        if (from < 0 && !rows.isEmpty()) {
            const double first = rows.first().first()->rect.top();
            if (first - doc.marginTop > 0.1)
                gapRow(first);
        }
        const QByteArray pageNo = QByteArray::number(p + 1), pageCnt = QByteArray::number(doc.pages.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QList<const CReportItem *> &cells = rows[r];
            if (cells.size() == 1 && cells.first()->kind == CReportItem::Kind::Rich) {
                const CReportItem &it = *cells.first();
                // A rich text broken over pages is written whole where it starts.
                if (it.richOffset == 0)
                    if (const QTextDocument *rich = doc.richTexts.value(it.rich).get()) {
                        Placed placed{*rich, twips(it.rect.left() - doc.marginLeft),
                                      twips(doc.pageWidth - doc.marginRight - it.rect.right()), {}};
                        for (qsizetype q = p + 1; q < doc.pages.size(); ++q)
                            for (const CReportItem &next : doc.pages[q].items)
                                if (next.kind == CReportItem::Kind::Rich && next.rich == it.rich && next.richOffset > 0)
                                    placed.pageTops << next.richOffset * CReportDocument::richDpi() / 25.4;
                        writeRich(out, *rich, fontIndex, true, &placed);
                    }
                continue;
            }
            const double top = cells.first()->rect.top();
            double bottom = top;
            for (const CReportItem *c : cells)
                bottom = std::max(bottom, top + c->rect.height());
            // The row reaches down to the next one, so the room between bands stays as on the page.
            if (r + 1 < rows.size())
                bottom = std::max(bottom, rows[r + 1].first()->rect.top());
            writeRow(out, doc, cells, edge(bottom) - edge(top), [&](const CReportItem &c) {
                QString text = c.text;
                if (c.pageVars)
                    text.replace(u"[pages]"_s, QString::fromLatin1(pageCnt)).replace(u"[page]"_s, QString::fromLatin1(pageNo));
                return escape(text);
            }, &anchor);
        }
        if (breakAt >= 0) {
            const qsizetype first = out.indexOf("\\pard", breakAt);
            if (first >= 0)
                out.insert(first + 5, "\\pagebb");
            else // a page without a row still takes its page
                out += "\\pard\\pagebb\\plain\\fs2\\sl-1\\slmult0 " + anchor + "\\par\n";
            anchor.clear();
        }
        if (progress && !progress(int(p + 1)))
            return {};
    }
    // A document may not end with a table: the paragraph a word processor adds after it would take a
    // line of its own, on a page of its own when the last page is full.
    out += kEmptyParagraph + "\n}\n";
    out.insert(fontTableEnd, fonts.entries(1));
    return out;
}

bool CRtfWriter::writeFile(const CReportDocument &doc, const QString &fileName, const CReportDocument::Progress &progress)
{
    const QByteArray rtf = toRtf(doc, progress);
    if (rtf.isEmpty())
        return false;
    save(rtf, fileName);
    return true;
}

QByteArray CRtfWriter::toRtf(const QTextDocument &doc, const std::optional<CReportTemplate::RichPage> &page)
{
    // Every family the text uses gets its number; the font of the text without one of its own (the
    // page's, else the document's default) is number 0.
    FontTable fonts(page ? page->family : doc.defaultFont().family());
    QByteArray body;
    const Own own{page ? page->size : 0, page ? (page->width - page->left - page->right) * 96 / 25.4 : 0};
    writeRich(body, doc, fonts.index(), false, nullptr, page ? &own : nullptr);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl" + fonts.entries(0) + "}\n";
    if (page)
        out += pageWords(page->width, page->height, page->left, page->right, page->top, page->bottom) + '\n';
    else
        out += "\\deftab" + QByteArray::number(defaultTabTwips()) + '\n';
    const double size = page ? page->size : doc.defaultFont().pointSizeF();
    out += "\\f0\\fs" + number((size > 0 ? size : 10) * 2) + '\n' + body + "}\n";
    return out;
}

void CRtfWriter::writeFile(const QTextDocument &doc, const QString &fileName, const std::optional<CReportTemplate::RichPage> &page)
{
    save(toRtf(doc, page), fileName);
}

void CRtfWriter::save(const QByteArray &rtf, const QString &fileName)
{
    CWholeFile::save(fileName, rtf, u"CRtfWriter"_s);
}
