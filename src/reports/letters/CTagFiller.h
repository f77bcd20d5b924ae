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
        int columnGap = 0;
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
