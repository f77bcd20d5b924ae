#pragma once

#include "CReportDocument.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a long report's preparation, export or printing, which runs on the window's thread
// page by page: after each page the events waiting are handled, so the windows keep painting and
// answering; after a moment a window shows the pages done and "Zrušiť", which stops the work at the
// next page. Until that window shows, the clerk's keys and clicks wait, so nothing else starts meanwhile;
// once it shows, it is modal.
class CReportProgress {
public:
    // text: the label with "%1" for the pages done (and "%2" for all of them, when known).
    CReportProgress(const QString &text, int total, QWidget *parent);
    ~CReportProgress();
    CReportProgress(const CReportProgress &) = delete;
    CReportProgress &operator=(const CReportProgress &) = delete;

    // The callback to give the work.
    CReportDocument::Progress callback();
    // Whether the clerk stopped the work.
    bool stopped() const { return m_stopped; }

    // How long the work runs before its window shows, in milliseconds.
    static int showAfterMs();
    static void setShowAfterMs(int ms);

private:
    bool step(int pages);

    QString m_text;
    int m_total;
    QWidget *m_parent;
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_started;
    qint64 m_shownAt = -1;
    bool m_stopped = false;
};
