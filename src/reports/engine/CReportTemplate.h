#pragma once

#include <QList>
#include <QtCore/qnamespace.h>
#include <QString>
#include <QStringList>
#include <optional>

// A report template: a page and bands of cells, read from a small JSON file (see src/reports/README.md).
// Lengths are millimetres. A template holds no code: cells show fixed text with variables, a field of a
// dataset, or a sum over a group.
struct CReportFont {
    double size = 8;
    bool bold = false;
    bool italic = false;
    bool operator==(const CReportFont &) const = default;
};

struct CReportCell {
    enum class Kind { Text, Field, Sum, Count, RichText, Line };
    enum class Format { None, Date, Money, Integer };

    Kind kind = Kind::Text;
    double x = 0, y = 0, w = 0, h = 0;
    QString text;        // Text: fixed text, "[name]" replaced by the variable of that name
    QString field;       // Field, Sum, RichText: the column's alias; RichText may also name a variable
    int dataset = 0;     // 0: the band's own dataset
    Format format = Format::None;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    CReportFont font;
    bool wrap = false;
    // Border lines: any of "l", "t", "r", "b" (as in "tb").
    QString border;
};

struct CReportBand {
    enum class Type {
        Title,      // once, at the top of the first page
        PageHeader, // at the top of every page (below the title on the first)
        PageFooter, // at the bottom of every page
        Header,     // before the rows of a dataset (for a detail: before each master row's rows)
        Data,       // once per row of its dataset
        RowFooter,  // after each row of its dataset, once its details are printed
        Footer,     // after the rows of a dataset (for the master: once at the end)
        Summary     // once, after everything
    };

    Type type = Type::Data;
    double height = 5;
    int dataset = 1;      // 1 to 4
    int parent = 0;       // Data bands of datasets 2 to 4: the dataset they hang under (1 by default)
    QString key;          // column of this dataset ...
    QString parentKey;    // ... that equals this column of the parent's current row (default: same name)
    bool repeat = false;  // Header: printed again at the top of each page its rows continue on
    bool newPage = false; // Data: every row after the first starts a new page
    QList<CReportCell> cells;
};

class CReportTemplate {
public:
    enum class Orientation { Portrait, Landscape };

    QString title;
    Orientation orientation = Orientation::Portrait;
    double pageWidth = 210, pageHeight = 297; // A4, as oriented
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    QList<CReportBand> bands;

    // The empty page: what a report without a template shows.
    static CReportTemplate emptyPage();
    // Reads a template file; throws CKolvaryException with the file name and the reason.
    static CReportTemplate load(const QString &fileName);
    // Parses the JSON text; throws CKolvaryException on a fault (unknown band or cell type, a detail band
    // without a key, a dataset outside 1 to 4, a parent that has no data band, ...).
    static CReportTemplate parse(const QByteArray &json);

    // Where the template prints its rich text (a letter): the paper, the room from each of its edges to the
    // text (millimetres), and the font of the text that names none.
    struct RichPage {
        double width = 210, height = 297;
        double left = 0, right = 0, top = 0, bottom = 0;
        QString family;
        double size = 10;
    };
    // The page of the template's first rich-text cell; none when it has none. Below the text are the
    // bottom margin and the page footer.
    std::optional<RichPage> richPage() const;

    double contentWidth() const { return pageWidth - marginLeft - marginRight; }
    const CReportBand *band(CReportBand::Type type, int dataset = 0) const;
    // The data bands whose parent is the dataset, in template order.
    QList<const CReportBand *> children(int dataset) const;
};
