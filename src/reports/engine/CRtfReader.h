#pragma once

#include <QString>

class QTextDocument;

// A small reader of the RTF that word processors and older versions of the letter templates write:
// paragraphs, tabs and tab stops, line breaks, bold, italic, underline, font and size, alignment,
// indents and spacing, with 8-bit text in the document's or the font's code page (Central European by default) and
// \u characters. Pictures, tables' geometry, styles and other destinations are skipped; table cells
// become tabs. Unknown control words are ignored, so any RTF gives its text.
class CRtfReader {
public:
    // True when the text starts (after blanks) with "{\rtf".
    static bool isRtf(const QString &text);
    // Replaces the document's content with the RTF's.
    static void read(const QString &rtf, QTextDocument &doc);
    // Loads a stored rich text: RTF through this reader, HTML as Qt rich text, anything else as plain text.
    static void loadText(const QString &text, QTextDocument &doc);
    // Tab positions, indents and spacing: RTF counts twips, a text document 1/96 inch.
    static double twipsToTabPosition(int twips) { return twips / 15.0; }
    static int tabPositionToTwips(double position) { return int(position * 15.0 + 0.5); }
};
