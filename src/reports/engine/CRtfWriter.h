#pragma once

#include "CReportDocument.h"

class QIODevice;
class QTextDocument;

// Writes a laid-out report as RTF that word processors open: each page's rows of cells become table rows
// of the same widths and heights, every row of a band with all the band's cells, each page begins with a page
// break, rich texts become paragraphs with their bold, italic and underlined runs, and a report with rich
// text (a letter) has its page footer as the document's footer. Text outside ASCII is written as \u escapes.
class CRtfWriter {
public:
    static QByteArray toRtf(const CReportDocument &doc);
    // Throws CKolvaryException when the file cannot be written.
    static void writeFile(const CReportDocument &doc, const QString &fileName);
    // A rich text (a letter, a template) as an RTF document: its fonts, sizes, styles, alignment, indents
    // and tab stops, as CRtfReader reads them back.
    static QByteArray toRtf(const QTextDocument &doc);
    static void writeFile(const QTextDocument &doc, const QString &fileName);
    // Writes RTF bytes to a file atomically; throws CKolvaryException when it cannot.
    static void save(const QByteArray &rtf, const QString &fileName);
    // The text escaped for RTF.
    static QByteArray escape(const QString &text);
};
