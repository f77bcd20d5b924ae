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

// Stops fitted to the columns of the lines (cells separated by tabs) in the font, measured where the
// letters' rich texts are laid out, gap blanks apart; in 1/96 inch, as a text document keeps them.
QList<QTextOption::Tab> fittedTabs(const QString &lines, const QFont &font, int gap)
{
    static const QImage device = CReportDocument::fixedResolution(CReportDocument::richDpi());
    const QFontMetricsF fm(font, &device);
    QList<double> widths;
    for (const QString &line : lines.split(u'\n')) {
        const QStringList cells = line.split(u'\t');
        for (qsizetype i = 0; i + 1 < cells.size(); ++i) {
            if (widths.size() <= i)
                widths << 0;
            widths[i] = std::max(widths[i], fm.horizontalAdvance(cells[i]));
        }
    }
    const double room = gap * fm.horizontalAdvance(u' ');
    QList<QTextOption::Tab> tabs;
    double at = 0;
    for (double w : widths) {
        at += w + room;
        tabs << QTextOption::Tab(at * 96.0 / CReportDocument::richDpi(), QTextOption::LeftTab);
    }
    return tabs;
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
        const QString text = paragraphs(it->value->text);
        c.insertText(text, format);
        const int endBlock = c.blockNumber();
        const QList<QTextOption::Tab> tabs = it->value->columnGap > 0
                                                 ? fittedTabs(text, format.font().resolve(doc.defaultFont()), it->value->columnGap)
                                                 : it->value->tabs;
        if (endBlock > startBlock || !tabs.isEmpty()) {
            // The lines of a value stay together: no paragraph spacing between them.
            for (QTextBlock b = doc.findBlockByNumber(startBlock); b.isValid() && b.blockNumber() <= endBlock; b = b.next()) {
                QTextCursor bc(b);
                QTextBlockFormat bf = b.blockFormat();
                if (!tabs.isEmpty())
                    bf.setTabPositions(tabs);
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
