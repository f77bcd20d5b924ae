#pragma once

#include "CReportProgress.h"
#include "TableLockedByAnotherClerk.h"

// The progress windows of the reports show at once while it lives.
class ProgressShownAtOnce {
public:
    ProgressShownAtOnce() : m_kept(CReportProgress::showAfterMs()) { CReportProgress::setShowAfterMs(0); }
    ~ProgressShownAtOnce() { CReportProgress::setShowAfterMs(m_kept); }
    ProgressShownAtOnce(const ProgressShownAtOnce &) = delete;
    ProgressShownAtOnce &operator=(const ProgressShownAtOnce &) = delete;

private:
    int m_kept;
};
