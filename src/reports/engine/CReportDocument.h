#pragma once

#include "CReportTemplate.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

// One thing placed on a page; positions in millimetres from the page's top-left corner.
struct CReportItem {
    enum class Kind : quint8 { Text, Line, Rich };
    enum Border : quint8 { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    Kind kind = Kind::Text;
    quint8 border = 0;
    quint16 font = 0;       // index into the document's fonts
    bool wrap = false;
    bool pageVars = false;  // the text still holds "[page]" or "[pages]"
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int line = 0;           // the band instance on its page, counted from 0: one row of an RTF table
    int rich = -1;          // Rich: the document's rich text ...
    double richOffset = 0;  // ... shown from this many millimetres below its top
    QRectF rect;
    QString text;
};

struct CReportPage {
    QList<CReportItem> items;
};

// A laid-out report: its pages, ready to be painted on the preview, a printer or a PDF file, or written
// as RTF. Painting turns millimetres into the device's own dots, so text keeps its point size everywhere.
class CReportDocument {
public:
    CReportDocument();
    ~CReportDocument();
    CReportDocument(CReportDocument &&) noexcept;
    CReportDocument &operator=(CReportDocument &&) noexcept;

    double pageWidth = 210, pageHeight = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    CReportTemplate::Orientation orientation = CReportTemplate::Orientation::Portrait;
    QString fontFamily;
    QList<CReportFont> fonts;
    QList<CReportPage> pages;
    // Rich texts laid out at richDpi() for their cell's width; items show slices of them.
    QList<std::shared_ptr<QTextDocument>> richTexts;

    static constexpr double richDpi() { return 300; }
    qsizetype pageCount() const { return pages.size(); }
    int fontIndex(const CReportFont &f);

    // Paints one page with its top-left corner at the painter's origin, at dpi dots per inch.
    void paintPage(int page, QPainter &painter, double dpi) const;
    QImage pageImage(int page, double dpi) const;
    // Writes every page to a PDF file; throws CKolvaryException when the file cannot be written.
    void writePdf(const QString &fileName, const QString &title = {}) const;
    // Prints every page (or the printer's chosen range) on a set-up printer.
    void print(QPrinter &printer) const;
    // The page's texts line by line, in reading order (for tests and searching).
    QString pageText(int page) const;

private:
    void paintAll(QPagedPaintDevice &device, double dpi, int from, int to) const;
};
