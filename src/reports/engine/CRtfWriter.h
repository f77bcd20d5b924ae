#pragma once

#include "CReportDocument.h"

class QIODevice;
class QTextDocument;

// Writes a laid-out report as RTF that word processors open: each page's rows of cells become table rows
// of the same widths and heights, every row of a band with all the band's cells, each page begins with a page
// break, the page's rules are lines drawn where the page has them, rich texts become paragraphs with their
// fonts, sizes and bold, italic and underlined runs as laid out, and a report with rich text (a letter) has
// its page footer as the document's footer. Text outside ASCII is written as \u escapes.
class CRtfWriter {
public:
    // progress: told the pages written after each page; when it answers false the work stops and the
    // answer is empty.
    static QByteArray toRtf(const CReportDocument &doc, const CReportDocument::Progress &progress = {});
    // Throws CKolvaryException when the file cannot be written; false, with no file written, when the
    // progress stopped the work.
    static bool writeFile(const CReportDocument &doc, const QString &fileName, const CReportDocument::Progress &progress = {});
    // A rich text (a letter, a template) as an RTF document: its fonts, sizes, styles, alignment, indents
    // and tab stops, as CRtfReader reads them back.
    static QByteArray toRtf(const QTextDocument &doc);
    static void writeFile(const QTextDocument &doc, const QString &fileName);
    // Writes RTF bytes to a file atomically; throws CKolvaryException when it cannot.
    static void save(const QByteArray &rtf, const QString &fileName);
    // The text escaped for RTF.
    static QByteArray escape(const QString &text);
};
