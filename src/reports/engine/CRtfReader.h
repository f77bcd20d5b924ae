#pragma once

#include <QByteArray>
#include <QString>
#include <QTextFormat>
#include <optional>

class QTextDocument;
class QTextTable;

// A small reader of the RTF that word processors and older versions of the letter templates write:
// paragraphs, tabs and tab stops, line breaks, bold, italic, underline, font and size, alignment,
// indents and spacing, with 8-bit text in the document's or the font's code page (Central European by default) and
// \u characters, and tables (rows of cells of fixed widths, a cell spanning columns, the cells' borders
// in black), and the style sheet's fonts and sizes for the text that uses a style. Tab stops are measured
// from the margin, as RTF does. Pictures and other destinations are skipped. Unknown control words are
// ignored, so any RTF gives its text.
class CRtfReader {
public:
    // True when the text starts (after blanks) with "{\rtf".
    static bool isRtf(const QString &text);
    // Replaces the document's content with the RTF's.
    static void read(const QString &rtf, QTextDocument &doc);
    // Loads a stored rich text: RTF through this reader, HTML as Qt rich text, anything else as plain text.
    static void loadText(const QString &text, QTextDocument &doc);
    // A paragraph kept on the page of the one after it (RTF \keepn), as word processors keep a letter's
    // closing lines with its signature. A paragraph whose lines stay on one page is a block with
    // non-breakable lines (RTF \keep). Stored HTML templates mark both in a paragraph's style with
    // "-qt-user-state:" 1 (keep with next), 2 (keep together) or 3 (both).
    static constexpr int KeepWithNext = QTextFormat::UserProperty + 1;
    static bool keepsWithNext(const QTextBlockFormat &f) { return f.boolProperty(KeepWithNext); }
    // A text document keeps a paragraph before every table; an empty one is none of the text's (RTF and
    // word processors have none there) and is hidden, so the table stands right under the text before it.
    static void hideParagraphBefore(const QTextTable &table);
    // The style of a cell border's RTF word (\brdrs: solid ...); none when the word names no style. And the
    // word of a style.
    static std::optional<QTextFrameFormat::BorderStyle> borderStyle(const QString &word);
    static QByteArray borderWord(QTextFrameFormat::BorderStyle style);
    // Tab positions, indents and spacing: RTF counts twips, a text document 1/96 inch.
    static double twipsToTabPosition(int twips) { return twips / 15.0; }
    static int tabPositionToTwips(double position) { return int(position * 15.0 + 0.5); }
};
