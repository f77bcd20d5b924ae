#pragma once

#include "CReportDocument.h"

class QIODevice;

// Writes a laid-out report as RTF that word processors open: each page's rows of cells become table rows
// of the same widths and heights, pages end with a page break, rich texts become paragraphs with their
// bold, italic and underlined runs. Text outside ASCII is written as \u escapes.
class CRtfWriter {
public:
    static QByteArray toRtf(const CReportDocument &doc);
    // Throws CKolvaryException when the file cannot be written.
    static void writeFile(const CReportDocument &doc, const QString &fileName);
    // The text escaped for RTF.
    static QByteArray escape(const QString &text);
};
