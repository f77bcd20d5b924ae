#pragma once

#include "CReportDataset.h"
#include "CReportDocument.h"
#include "CReportTemplate.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;

// The preview of a laid-out report: one page at a time with zoom, from which the user prints it or saves it
// as PDF, RTF or CSV. Laying out, writing the PDF and printing show their progress and can be stopped.
class TFReportPreview : public QDialog {
    Q_OBJECT
public:
    TFReportPreview(const CReportTemplate &t, std::shared_ptr<const CReportData> data, QWidget *parent = nullptr);
    // Over a document laid out already (layOut).
    TFReportPreview(const CReportTemplate &t, std::shared_ptr<const CReportData> data, CReportDocument doc,
                    QWidget *parent = nullptr);
    // The rows and pages of a large report are freed off the window's thread.
    ~TFReportPreview() override;

    // Lays the report out page by page with its progress shown over parent; nothing when the clerk
    // stopped it.
    static std::optional<CReportDocument> layOut(const CReportTemplate &t, const CReportData &data, QWidget *parent);

    const CReportDocument &document() const { return m_doc; }
    int currentPage() const { return m_page; }
    void showPage(int page);
    void setZoom(double zoom);

    // Export commands; each asks for a file name (a given name skips the question, for callers and tests).
    // A PDF stopped by the clerk is not written.
    void exportPdf(QString fileName = {});
    void exportRtf(QString fileName = {});
    void exportCsv(QString fileName = {});
    void printReport();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString askFileName(const QString &filter, const QString &suffix);

    CReportTemplate m_template;
    std::shared_ptr<const CReportData> m_data;
    CReportDocument m_doc;
    int m_page = 0;
    double m_zoom = 1.0;
    QScrollArea *m_scroll;
    QLabel *m_pageView;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount;
};
