#pragma once

#include "CMapLayout.h"

#include <QColor>
#include <QList>
#include <utility>

// The click regions of the drawn map in drawing order, for hover, click and search. Filled by one
// layout run and reset at the start of the next. Main thread only.
class CZone {
public:
    void reset()
    {
        m_regions.clear();
        m_topDown = true;
    }
    void append(const QList<RRegion> &regions);
    int getRegionCount() const { return int(m_regions.size()); }
    const RRegion &getRRegion(int item) const { return m_regions.at(item); }
    QRect getRgn(int item) const { return m_regions.at(item).Rgn; }

    // The last region holding the point (where regions overlap the last wins), -1 for none.
    int lastAt(QPoint p) const;
    // The first region holding the point, -1 for none.
    int firstAt(QPoint p) const;
    // The first region whose cemetery number (as text), section, row and grave number (as text) equal
    // the four texts exactly, case included; -1 for none.
    int find(const QString &cintorinCislo, const QString &hrobSekcia, const QString &hrobRad,
             const QString &hrobCislo) const;

    // The index range [first, last) holding every region whose slot starts at a y from top to bottom.
    // The layout draws from top to bottom, so this is found by halving; regions out of that order give
    // the whole list.
    std::pair<int, int> rowsBetween(int top, int bottom) const;

    static QColor getBrInactive() { return QColor(255, 255, 255); }
    static QColor getBrActiveHrob() { return QColor(255, 0, 0); }

private:
    QList<RRegion> m_regions;
    bool m_topDown = true;
};
