#pragma once

#include "CReportDataset.h"
#include "CReportDocument.h"
#include "CReportTemplate.h"

#include <optional>

// Lays a template out over its data in pages: the title on the first page, the page header at the top
// and the page footer at the bottom of every page, bands placed one below the other and a band that no
// longer fits moved to the next page. A rich-text cell flows over as many pages as it needs, broken
// between lines.
class CReportLayout {
public:
    static CReportDocument layout(const CReportTemplate &t, const CReportData &data);
    // The same, told each page begun; nothing when the progress stopped it.
    static std::optional<CReportDocument> layout(const CReportTemplate &t, const CReportData &data,
                                                 const CReportDocument::Progress &progress);
};
