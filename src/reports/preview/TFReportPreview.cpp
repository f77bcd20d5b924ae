/*
 * Shows one page of a finished report document as an image and hands that same document to the
 * PDF, RTF and print writers, while CSV is written from the template and the data instead. Page
 * changes from the toolbar, the spin box and the keys all go through showPage, which keeps m_page,
 * the image and the spin box in step; setZoom redraws through it too. A caller that wants progress
 * during a long layout calls layOut first and passes its document to the second constructor.
 */
#include "TFReportPreview.h"

#include "CBackgroundRelease.h"
#include "CDialogFolder.h"
#include "CReportProgress.h"
#include "CReportCsvWriter.h"
#include "CReportLayout.h"
#include "CRtfWriter.h"
#include "TFErrorMsg.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

std::optional<CReportDocument> TFReportPreview::layOut(const CReportTemplate &t, const CReportData &data, QWidget *parent)
{
    // The total is 0 because the number of pages is not known until the layout ends; the text
    // therefore has no second placeholder, unlike the export texts.
    CReportProgress progress(u"Pripravené strany: %1"_s, 0, parent);
    return CReportLayout::layout(t, data, progress.callback());
}

// Lays the report out at once, without progress. The pointer is passed on as a copy, not moved:
// the order in which arguments are evaluated is not fixed, and a move could empty it before *data
// is read. It must not be null.
TFReportPreview::TFReportPreview(const CReportTemplate &t, std::shared_ptr<const CReportData> data, QWidget *parent)
    : TFReportPreview(t, data, CReportLayout::layout(t, *data), parent)
{
}

TFReportPreview::TFReportPreview(const CReportTemplate &t, std::shared_ptr<const CReportData> data, CReportDocument doc,
                                 QWidget *parent)
    : QDialog(parent), m_template(t), m_data(std::move(data)), m_doc(std::move(doc))
{
    setWindowTitle(u"Náhľad - "_s + (t.title.isEmpty() ? u"Tlač"_s : t.title));

    auto *bar = new QToolBar(this);
    bar->addAction(u"Tlačiť"_s, this, [this] { TFErrorMsg::runGuarded(u"TFReportPreview.print"_s, [this] { printReport(); }, this); });
    bar->addAction(u"PDF"_s, this, [this] { TFErrorMsg::runGuarded(u"TFReportPreview.exportPdf"_s, [this] { exportPdf(); }, this); });
    bar->addAction(u"RTF"_s, this, [this] { TFErrorMsg::runGuarded(u"TFReportPreview.exportRtf"_s, [this] { exportRtf(); }, this); });
    bar->addAction(u"CSV"_s, this, [this] { TFErrorMsg::runGuarded(u"TFReportPreview.exportCsv"_s, [this] { exportCsv(); }, this); });
    bar->addSeparator();
    bar->addAction(u"◀"_s, this, [this] { showPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    // The box counts pages from 1, while m_page and showPage count from 0, so page 3 in the box is
    // m_page 2.
    m_pageBox->setRange(1, int(m_doc.pageCount()));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(u" z %1 "_s.arg(m_doc.pageCount()), this);
    bar->addWidget(m_pageCount);
    bar->addAction(u"▶"_s, this, [this] { showPage(m_page + 1); });
    bar->addSeparator();
    bar->addAction(u"−"_s, this, [this] { setZoom(m_zoom / 1.25); });
    bar->addAction(u"100 %"_s, this, [this] { setZoom(1.0); });
    bar->addAction(u"+"_s, this, [this] { setZoom(m_zoom * 1.25); });
    bar->addSeparator();
    bar->addAction(u"Zavrieť"_s, this, &QDialog::accept);
    // Connected after setRange, which moves the box from its initial 0 to 1: with the connection
    // in place earlier, that change would call showPage before m_pageView exists.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });

    m_pageView = new QLabel(this);
    m_pageView->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_pageView);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    // At most 1000 pixels wide: a screen with 1920 available gives 1000, one with 1024 gives 984.
    // Without a screen the dialog keeps its default size.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        resize(std::min(1000, s->availableSize().width() - 40), s->availableSize().height() - 60);
    // Comes last because it draws into m_pageView and sets m_pageBox.
    showPage(0);
}

TFReportPreview::~TFReportPreview()
{
    // Only this window's share of the data is given up here; another holder of the pointer keeps
    // the rows alive.
    CBackgroundRelease::release(std::move(m_data));
    CBackgroundRelease::release(std::move(m_doc.pages));
}

void TFReportPreview::showPage(int page)
{
    // Steps past either end are ignored, so the arrow buttons and keys need no checks of their
    // own. A document without pages always leaves here.
    if (page < 0 || page >= m_doc.pageCount())
        return;
    m_page = page;
    // The zoom goes into the resolution the page is drawn at, not into scaling a ready image: 96
    // dpi at zoom 1.25 asks for 120 dpi.
    const double dpi = logicalDpiX() * m_zoom;
    m_pageView->setPixmap(QPixmap::fromImage(m_doc.pageImage(page, dpi)));
    // Without the blocker, setValue would emit valueChanged and the page would be drawn a second
    // time.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(page + 1);
}

void TFReportPreview::setZoom(double zoom)
{
    // The limits also stop repeated clicks from asking for ever larger images. At a limit the
    // steps no longer cancel out: 3.81 times 1.25 is cut to 4.0, and the next step down gives 3.2.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    showPage(m_page);
}

void TFReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: showPage(m_page + 1); return;
    case Qt::Key_PageUp: showPage(m_page - 1); return;
    case Qt::Key_Home: showPage(0); return;
    case Qt::Key_End: showPage(int(m_doc.pageCount()) - 1); return;
    // Keys not handled above must reach QDialog, which closes the window on Escape.
    default: QDialog::keyPressEvent(event);
    }
}

QString TFReportPreview::askFileName(const QString &filter, const QString &suffix)
{
    QString name = m_template.title.isEmpty() ? u"zostava"_s : m_template.title;
    // The title becomes part of a path, so a slash in it would be read as a folder: "A/B" is
    // offered as "A_B".
    name.replace(u'/', u'_');
    const QString chosen =
        QFileDialog::getSaveFileName(this, u"Uložiť ako"_s, CDialogFolder::start(u"lastExportFolder"_s) + u'/' + name + suffix, filter);
    // A cancelled dialog returns an empty name and leaves the remembered folder as it was.
    if (!chosen.isEmpty())
        CDialogFolder::remember(u"lastExportFolder"_s, QFileInfo(chosen).absolutePath());
    return chosen;
}

void TFReportPreview::exportPdf(QString fileName)
{
    if (fileName.isEmpty())
        fileName = askFileName(u"PDF (*.pdf)"_s, u".pdf"_s);
    // Still empty here means that the user cancelled the question.
    if (fileName.isEmpty())
        return;
    CReportProgress progress(u"Strany zapísané do PDF: %1 z %2"_s, int(m_doc.pageCount()), this);
    m_doc.writePdf(fileName, m_template.title, progress.callback());
}

void TFReportPreview::exportRtf(QString fileName)
{
    if (fileName.isEmpty())
        fileName = askFileName(u"RTF (*.rtf)"_s, u".rtf"_s);
    if (fileName.isEmpty())
        return;
    CReportProgress progress(u"Strany zapísané do RTF: %1 z %2"_s, int(m_doc.pageCount()), this);
    CRtfWriter::writeFile(m_doc, fileName, progress.callback());
}

void TFReportPreview::exportCsv(QString fileName)
{
    if (fileName.isEmpty())
        fileName = askFileName(u"CSV (*.csv)"_s, u".csv"_s);
    if (!fileName.isEmpty())
        CReportCsvWriter::writeFile(m_template, *m_data, fileName);
}

void TFReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, this);
    // The dialog works on the same printer object that is passed to print below, so what the user
    // sets there applies to the output.
    dialog.setMinMax(1, int(m_doc.pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    CReportProgress progress(u"Vytlačené strany: %1 z %2"_s, int(m_doc.pageCount()), this);
    m_doc.print(printer, progress.callback());
}
