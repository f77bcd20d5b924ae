/*
 * Counts pages for a long job and lets the user cancel it. The job calls the function from
 * callback() with the pages done, and step() opens the window when due, refreshes it, handles
 * waiting events and answers whether to go on.
 */
#include "CReportProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace {
int g_showAfterMs = 400;
// The label is written again at most this often (each page would cost more than the page itself).
constexpr qint64 kLabelEveryMs = 100;
} // namespace

int CReportProgress::showAfterMs()
{
    return g_showAfterMs;
}

void CReportProgress::setShowAfterMs(int ms)
{
    g_showAfterMs = ms;
}

CReportProgress::CReportProgress(const QString &text, int total, QWidget *parent)
    : m_text(text), m_total(total), m_parent(parent)
{
    m_started.start();
}

CReportProgress::~CReportProgress() = default;

CReportDocument::Progress CReportProgress::callback()
{
    // The function holds a pointer to this object, which must outlive the work.
    return [this](int pages) { return step(pages); };
}

bool CReportProgress::step(int pages)
{
    const qint64 now = m_started.elapsed();
    if (!m_dialog && now >= g_showAfterMs) {
        m_dialog = std::make_unique<QProgressDialog>(m_parent);
        m_dialog->setWindowTitle(u"Tlač"_s);
        m_dialog->setCancelButtonText(u"Zrušiť"_s);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // Otherwise reaching the last page would reset and hide the window by itself.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setRange(0, std::max(0, m_total));
        m_dialog->setMinimumWidth(320);
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(), [this] { m_stopped = true; });
        m_dialog->show();
    }
    // The first label is written at once because m_shownAt starts at -1. After one at 400 ms, a
    // page at 450 ms is skipped and one at 500 ms is shown.
    if (m_dialog && (m_shownAt < 0 || now - m_shownAt >= kLabelEveryMs)) {
        m_shownAt = now;
        m_dialog->setLabelText(m_total > 0 ? m_text.arg(pages).arg(m_total) : m_text.arg(pages));
        if (m_total > 0)
            m_dialog->setValue(std::min(pages, m_total));
    }
    // Before the window shows, the clerk's input waits: nothing may start another work meanwhile.
    QCoreApplication::processEvents(m_dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Read after the events, so a click on "Zrušiť" handled just now already stops the work.
    return !m_stopped;
}
