#include "CTagFiller.h"

#include "CReportDocument.h"
#include "CRtfReader.h"

#include <QFontMetricsF>
#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Hit {
    qsizetype start, length;
    const CTagFiller::Value *value;
};

// The known tags of a text, left to right; a "#" that closes an unknown tag may open the next one.
QList<Hit> findTags(const QString &text, const CTagFiller::Values &values)
{
    QList<Hit> hits;
    QSet<QString> usedOnce;
    qsizetype p = text.indexOf(u'#');
    while (p >= 0) {
        const qsizetype q = text.indexOf(u'#', p + 1);
        if (q < 0)
            break;
        const QString name = text.mid(p + 1, q - p - 1);
        const auto v = values.constFind(name);
        if (v != values.cend() && !name.contains(u'\n') && !(v->firstOnly && usedOnce.contains(name))) {
            hits << Hit{p, q - p + 1, &*v};
            if (v->firstOnly)
                usedOnce.insert(name);
            p = text.indexOf(u'#', q + 1);
        } else {
            p = q;
        }
    }
    return hits;
}

QString paragraphs(QString s)
{
    s.replace(u"\r\n"_s, u"\n"_s).replace(u"\n\r"_s, u"\n"_s).replace(u'\r', u'\n');
    return s;
}

// The table at the cursor, its texts in the tag's format, without borders or room between its cells
// but a little inside them.
void insertTable(QTextCursor &c, const CTagFiller::Table &t, const QTextCharFormat &format)
{
    const int columns = int(t.columns.size());
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellSpacing(0);
    tf.setCellPadding(1);
    QList<QTextLength> widths;
    for (double pt : t.columns)
        widths << QTextLength(QTextLength::FixedLength, pt * 96.0 / 72.0);
    tf.setColumnWidthConstraints(widths);
    QTextTable *table = c.insertTable(int(t.rows.size()), columns, tf);
    CRtfReader::hideParagraphBefore(*table);
    for (int r = 0; r < t.rows.size(); ++r) {
        const QStringList &row = t.rows[r];
        if (row.size() == 1 && columns > 1)
            table->mergeCells(r, 0, 1, columns);
        for (int col = 0; col < row.size() && col < columns; ++col) {
            QTextCursor cell = table->cellAt(r, col).firstCursorPosition();
            cell.insertText(row[col], format);
        }
    }
}

// A value of cells separated by tabs set in columns fitted to the font: its lines (a long cell's further
// lines on lines of their own), the stops after its columns but the last and the last column's start,
// in 1/96 inch from the line's start, as a text document keeps them.
struct Columns {
    QString text;
    QList<QTextOption::Tab> tabs;
    double lastColumn = 0;
    QList<bool> keepWithNext; // by line: the next one is its row's further line
};

// The columns of the lines measured in the font where the letters' rich texts are laid out, gap blanks
// apart; room: the line's width in dots of that device (0: unbounded).
Columns fittedColumns(const QString &lines, const QFont &font, int gap, double room)
{
    static const QImage device = CReportDocument::fixedResolution(CReportDocument::richDpi());
    const QFontMetricsF fm(font, &device);
    QList<QStringList> rows;
    qsizetype count = 0;
    for (const QString &line : lines.split(u'\n')) {
        rows << line.split(u'\t');
        count = std::max(count, rows.last().size());
    }
    QList<double> widths(count, 0);
    for (const QStringList &cells : std::as_const(rows))
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], fm.horizontalAdvance(cells[i]));
    const double blank = gap * fm.horizontalAdvance(u' ');
    const double textRoom = room - blank * double(count - 1);
    double total = 0;
    for (double w : std::as_const(widths))
        total += w;
    const bool narrowed = room > 0 && count > 1 && total > textRoom;
    if (narrowed) {
        // The columns narrower than their share of what the others leave keep their widths (the
        // section, row and number); the wide ones (the cemetery's name, the grave's type) share the rest
        // alike. A column is never narrower than a few letters.
        QList<double> sorted = widths;
        std::sort(sorted.begin(), sorted.end());
        double left = textRoom, cap = 0;
        for (qsizetype k = 0; k < sorted.size(); ++k) {
            cap = left / double(sorted.size() - k);
            if (sorted[k] > cap)
                break;
            left -= sorted[k];
        }
        cap = std::max(cap, 4 * fm.averageCharWidth());
        for (double &w : widths)
            w = std::min(w, cap);
    }
    Columns out;
    double at = 0;
    for (qsizetype i = 0; i + 1 < count; ++i) {
        at += widths[i] + blank;
        out.tabs << QTextOption::Tab(at * 96.0 / CReportDocument::richDpi(), QTextOption::LeftTab);
    }
    out.lastColumn = at * 96.0 / CReportDocument::richDpi();
    if (!narrowed) {
        out.text = lines;
        return out;
    }
    // The last column is as wide as the line leaves it.
    widths.last() = std::max(widths.last(), room - at);
    const auto mm = [](double dots) { return dots * 25.4 / CReportDocument::richDpi(); };
    QStringList result;
    for (const QStringList &cells : std::as_const(rows)) {
        QList<QStringList> pieces;
        qsizetype lineCount = 1;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            pieces << (fm.horizontalAdvance(cells[i]) > widths[i] ? CReportDocument::wrapLines(cells[i], font, fm, mm(widths[i]))
                                                                   : QStringList{cells[i]});
            lineCount = std::max(lineCount, pieces.last().size());
        }
        for (qsizetype l = 0; l < lineCount; ++l) {
            QStringList line;
            for (const QStringList &p : std::as_const(pieces))
                line << p.value(l);
            // A further line ends with its last cell that has text.
            while (l > 0 && line.size() > 1 && line.last().isEmpty())
                line.removeLast();
            result << line.join(u'\t');
            out.keepWithNext << (l + 1 < lineCount);
        }
    }
    out.text = result.join(u'\n');
    return out;
}

} // namespace

QList<QTextOption::Tab> CTagFiller::tabsInPoints(const QList<double> &points)
{
    QList<QTextOption::Tab> tabs;
    double at = 0;
    // A text document counts tab positions in 1/96 inch; the stops follow one another.
    for (double pt : points) {
        at += pt * 96.0 / 72.0;
        tabs << QTextOption::Tab(at, QTextOption::LeftTab);
    }
    return tabs;
}

int CTagFiller::fill(QTextDocument &doc, const Values &values)
{
    // Positions in the plain text are the document's positions: a paragraph break counts one there too.
    const QList<Hit> hits = findTags(doc.toPlainText(), values);
    QTextCursor c(&doc);
    c.beginEditBlock();
    // From the end, so the positions of the tags before stay valid.
    for (auto it = hits.crbegin(); it != hits.crend(); ++it) {
        c.setPosition(int(it->start + 1));
        const QTextCharFormat format = c.charFormat(); // the format of the tag's first "#"
        const int startBlock = doc.findBlock(int(it->start)).blockNumber();
        c.setPosition(int(it->start));
        c.setPosition(int(it->start + it->length), QTextCursor::KeepAnchor);
        if (!it->value->table.rows.isEmpty()) {
            c.removeSelectedText();
            insertTable(c, it->value->table, format);
            continue;
        }
        QString text = paragraphs(it->value->text);
        QList<QTextOption::Tab> tabs = it->value->tabs;
        // A table of fitted columns hangs at its last column: its lines start where the tag's paragraph's
        // first line does (1/96 inch), a line that goes on goes on in the last column.
        std::optional<double> start;
        double lastColumn = 0;
        QList<bool> keepWithNext;
        if (it->value->columnGap > 0) {
            const QTextBlockFormat own = doc.findBlockByNumber(startBlock).blockFormat();
            start = own.leftMargin() + own.textIndent();
            const double room = it->value->lineWidth > 0
                ? std::max(0.0, it->value->lineWidth * 96.0 / 72.0 - *start - own.rightMargin()) * CReportDocument::richDpi() / 96.0
                : 0.0;
            const Columns columns = fittedColumns(text, format.font().resolve(doc.defaultFont()), it->value->columnGap, room);
            text = columns.text;
            tabs = columns.tabs;
            lastColumn = columns.lastColumn;
            keepWithNext = columns.keepWithNext;
        }
        c.insertText(text, format);
        const int endBlock = c.blockNumber();
        if (endBlock > startBlock || !tabs.isEmpty()) {
            // The lines of a value stay together: no paragraph spacing between them.
            for (QTextBlock b = doc.findBlockByNumber(startBlock); b.isValid() && b.blockNumber() <= endBlock; b = b.next()) {
                QTextCursor bc(b);
                QTextBlockFormat bf = b.blockFormat();
                if (!tabs.isEmpty())
                    bf.setTabPositions(tabs);
                if (start && !tabs.isEmpty()) {
                    bf.setLeftMargin(*start + lastColumn);
                    bf.setTextIndent(-lastColumn);
                }
                // A row broken into lines is not parted by a page.
                if (keepWithNext.value(b.blockNumber() - startBlock))
                    bf.setProperty(CRtfReader::KeepWithNext, true);
                if (b.blockNumber() > startBlock)
                    bf.setTopMargin(0);
                if (b.blockNumber() < endBlock)
                    bf.setBottomMargin(0);
                bc.setBlockFormat(bf);
            }
        }
    }
    c.endEditBlock();
    return int(hits.size());
}

QString CTagFiller::fillText(const QString &text, const Values &values)
{
    QString out;
    qsizetype done = 0;
    for (const Hit &h : findTags(text, values)) {
        out += QStringView(text).mid(done, h.start - done);
        out += h.value->text;
        done = h.start + h.length;
    }
    out += QStringView(text).mid(done);
    return out;
}
