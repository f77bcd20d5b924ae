#pragma once

#include "CReportDataset.h"
#include "CReportTemplate.h"

#include <QList>
#include <QString>

// Goes through a template's bands in printing order for the given data, without pages: the title, the
// master's header, each master row with the rows of its details (each detail only under its own parent
// row), footers, the summary. The page layout and the CSV writer both follow it; it also gives the text
// of every cell.
class CReportWalker {
public:
    // Where the walk stands: the current row of each dataset and the rows of each dataset's current
    // group (what a footer's sum or count runs over).
    struct Context {
        qsizetype row[5] = {-1, -1, -1, -1, -1};
        const QList<qsizetype> *group[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    };

    class Visitor {
    public:
        virtual ~Visitor() = default;
        virtual void band(const CReportBand &band, const Context &ctx) = 0;
        // Around the rows of a dataset under one parent row (the master: once).
        virtual void groupBegin(int dataset, const Context &ctx) {}
        virtual void groupEnd(int dataset) {}
    };

    CReportWalker(const CReportTemplate &t, const CReportData &data);

    const CReportTemplate &reportTemplate() const { return m_t; }
    const CReportData &data() const { return m_data; }

    // Title and summary are visited as well; page headers and footers are the layout's business.
    void walk(Visitor &visitor) const;

    // The cell's text in this place of the walk. "[page]" and "[pages]" stay in the text; other variables
    // are replaced (an unknown one by nothing).
    QString cellText(const CReportCell &cell, const CReportBand &band, const Context &ctx) const;
    // Variables in a text replaced; "[page]" and "[pages]" kept.
    QString substitute(const QString &text) const;
    // A value written by the cell's format: dates "dd.MM.yyyy", money with two decimals and a decimal comma.
    static QString formatValue(const QVariant &v, CReportCell::Format format);

private:
    void walkRows(Visitor &visitor, const CReportBand &data, const QList<qsizetype> &rows, Context ctx) const;
    void walkChildren(Visitor &visitor, int dataset, const Context &ctx) const;
    int columnOf(const CReportCell &cell, const CReportBand &band, int dataset) const;

    const CReportTemplate &m_t;
    const CReportData &m_data;
    QList<qsizetype> m_allMasterRows;
    // The bands of each dataset and the data bands under it, found once: [dataset].
    struct DatasetBands {
        const CReportBand *header = nullptr, *data = nullptr, *rowFooter = nullptr, *footer = nullptr;
        QList<const CReportBand *> children;
        QList<int> keyColumns, parentKeyColumns; // per child
    };
    DatasetBands m_bands[5];
    // Column of each cell's field, resolved once: [band index][cell index].
    QList<QList<int>> m_columns;
};
