#pragma once

#include "CReportDocument.h"

#include <optional>

class QIODevice;
class QTextDocument;

// Writes a laid-out report as RTF that word processors open: each page's rows of cells become table rows
// of the same widths and heights, every row of a band with all the band's cells, each page begins with a page
// break, the page's rules are lines drawn where the page has them, rich texts become paragraphs with their
// fonts, sizes and bold, italic and underlined runs as laid out, and a report with rich text (a letter) has
// its page footer as the document's footer. Text outside ASCII is written as \u escapes, each with its
// Windows-1250 byte as the stand-in older readers show, or in a group without a stand-in where the code page
// has none (the zero-width space a letter breaks its lines at).
class CRtfWriter {
public:
    // progress: told the pages written after each page; when it answers false the work stops and the
    // answer is empty.
    static QByteArray toRtf(const CReportDocument &doc, const CReportDocument::Progress &progress = {});
    // Throws CKolvaryException when the file cannot be written; false, with no file written, when the
    // progress stopped the work.
    static bool writeFile(const CReportDocument &doc, const QString &fileName, const CReportDocument::Progress &progress = {});
    // A rich text (a letter, a template) as an RTF document: its fonts, sizes, styles, alignment, indents
    // and tab stops, as CRtfReader reads them back. A text that is a document of its own (a template the
    // editor saves, a letter saved to a file) is given the page its report prints it on: the paper and
    // margins, its font as the document's and every run's size, and the program's default tab stops out
    // to the right margin, so that a word processor sets it as the program prints it.
    static QByteArray toRtf(const QTextDocument &doc, const std::optional<CReportTemplate::RichPage> &page = std::nullopt);
    static void writeFile(const QTextDocument &doc, const QString &fileName,
                          const std::optional<CReportTemplate::RichPage> &page = std::nullopt);
    // Writes RTF bytes to a file atomically; throws CKolvaryException when it cannot.
    static void save(const QByteArray &rtf, const QString &fileName);
    // The text escaped for RTF.
    static QByteArray escape(const QString &text);
};
