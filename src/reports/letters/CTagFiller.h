#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTextOption>

class QTextDocument;

// Fills a letter's tags ("#zmluvaCislo#") in one pass over the document: every known tag is replaced by
// its value as plain text in the tag's own format, and what a value brings is never looked at again, so
// "#", "\", "{", "}", "&" and "<" in the data print as they are. A tag the letter does not know stays.
class CTagFiller {
public:
    // A table in place of the tag: columns of fixed widths, a text longer than its column breaking into
    // lines inside it. A row of one text spans every column.
    struct Table {
        QList<double> columns; // widths in points
        QList<QStringList> rows;
    };
    struct Value {
        QString text;
        bool firstOnly = false;              // only the first occurrence (the list of grave places)
        QList<QTextOption::Tab> tabs;        // tab stops for the paragraphs the value fills
        Table table;                         // when it has rows: the table instead of the text
        // Above 0: the value's lines are rows of cells separated by tabs, and its paragraphs get a stop
        // after each column but the last, as far past the column's start as its widest cell in the tag's
        // own font and this many blanks of that font more, so every cell stands under the first line's.
        // Its paragraphs hang at the last column's stop, so a line that goes on past the line's end goes
        // on in the last column, in the program and in a word processor alike.
        int columnGap = 0;
        // With columnGap: the width of the lines the table is set in, in points (the letter's text; the
        // tag's paragraph's own indents are taken off it); 0 when unknown, the columns then as wide as
        // their texts. Columns too wide together for it are narrowed: those narrower than their share
        // keep their widths, the wide ones share the rest alike, and a cell longer than its column breaks
        // into lines inside it, each of them on a line of the table of its own (the row's other cells
        // empty), so its words stay under its heading.
        double lineWidth = 0;
    };
    using Values = QHash<QString, Value>; // by the tag's name without the "#"

    // Line breaks in a value ("\r\n", "\n\r", "\r", "\n") become paragraphs. Returns how many tags were
    // replaced.
    static int fill(QTextDocument &doc, const Values &values);
    // The same for plain text (the search of the editor, tests).
    static QString fillText(const QString &text, const Values &values);

    static Value plain(const QString &text) { return Value{text, false, {}, {}}; }
    // Tab stops in points.
    static QList<QTextOption::Tab> tabsInPoints(const QList<double> &points);
};
