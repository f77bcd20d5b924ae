#pragma once

#include "CReportDataset.h"
#include "CReportTemplate.h"

class QIODevice;

// The report as CSV for a spreadsheet: UTF-8, ";" between fields, CR LF line ends, a field quoted only
// when it holds ";", a quote or a line break. First the page header's captions, then every header, data
// and footer band in the order the report prints them; each row of cells (cells of one band at one
// height) is one line, its cells from left to right. Titles, page footers and page numbers are left out.
class CReportCsvWriter {
public:
    static void write(const CReportTemplate &t, const CReportData &data, QIODevice &out);
    // Throws CKolvaryException when the file cannot be written.
    static void writeFile(const CReportTemplate &t, const CReportData &data, const QString &fileName);
    static QString field(const QString &text);
};
