#pragma once

#include "CReportTemplate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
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
    bool wrap = false;      // the text holds the lines it is printed in, separated by "\n"
    bool pageVars = false;  // the text still holds "[page]" or "[pages]"
    bool pageFooter = false; // part of the page footer band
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

    // Told the number of pages done so far after each page; false stops the work.
    using Progress = std::function<bool(int pages)>;

    // A font's size is a whole number of dots (Qt rounds it): at 720 dots per inch every size in half
    // points is a whole number of dots, so text is laid out at the template's own sizes, as a word
    // processor opening the RTF sets it (at 300, 10 points were 10.08).
    static constexpr double richDpi() { return 720; }
    // The dots per inch the cells' text is measured and drawn at, on every device (the painter is scaled
    // to the device's own), so that what fits a cell in the layout fits it in the PDF, the preview and the
    // print, at the template's sizes.
    static constexpr double pdfDpi() { return 720; }
    // Room a cell's text keeps from the cell's left and right sides, in millimetres.
    static constexpr double cellPadding() { return 0.6; }
    // A paint device of a fixed resolution, so that a layout measured on it never depends on the screen.
    static QImage fixedResolution(double dpi);
    // The Qt font of a report font in a family, sized in dots of pdfDpi().
    static QFont qfont(const QString &family, const CReportFont &f);
    // The font's metrics at the PDF's resolution, where text is measured.
    static QFontMetricsF pdfMetrics(const QFont &font);
    // The height of one line of the font, in millimetres at the PDF's resolution.
    static double lineHeight(const QFontMetricsF &pdfMetrics);
    // The text broken into lines no wider than width millimetres: between words where it can, inside a
    // word longer than the width; each of its own lines ("\n") starts a new line.
    static QStringList wrapLines(const QString &text, const QFont &font, const QFontMetricsF &pdfMetrics, double width);
    qsizetype pageCount() const { return pages.size(); }
    int fontIndex(const CReportFont &f);

    // Paints one page with its top-left corner at the painter's origin, at dpi dots per inch.
    void paintPage(int page, QPainter &painter, double dpi) const;
    QImage pageImage(int page, double dpi) const;
    // Writes every page to a PDF file; throws CKolvaryException when the file cannot be written. Stopped
    // by its progress, it writes nothing (an older file of the name stays as it was) and returns false.
    bool writePdf(const QString &fileName, const QString &title = {}, const Progress &progress = {}) const;
    // Prints every page (or the printer's chosen range) on a set-up printer; stopped by its progress, the
    // print job is aborted and it returns false.
    bool print(QPrinter &printer, const Progress &progress = {}) const;
    // The page's texts line by line, in reading order (for tests and searching).
    QString pageText(int page) const;

private:
    bool paintAll(QPagedPaintDevice &device, double dpi, int from, int to, const Progress &progress) const;
};
