/*
 * Keeps the regions in the order they were appended and answers point lookups by narrowing the
 * list by y, then testing the regions in that range one by one. The indexes it returns stay valid
 * until reset, because append only adds at the end.
 */
#include "CZone.h"

#include <algorithm>

void CZone::append(const QList<RRegion> &regions)
{
    for (const RRegion &r : regions) {
        // Equal y values keep the order. One step upwards turns halving off until reset.
        if (!m_regions.isEmpty() && r.sirhely.kezdoPont.y() < m_regions.last().sirhely.kezdoPont.y())
            m_topDown = false;
        m_regions.append(r);
    }
}

std::pair<int, int> CZone::rowsBetween(int top, int bottom) const
{
    if (!m_topDown)
        return {0, int(m_regions.size())};
    const auto y = [](const RRegion &r) { return r.sirhely.kezdoPont.y(); };
    const auto first = std::partition_point(m_regions.begin(), m_regions.end(), [&](const RRegion &r) { return y(r) < top; });
    // Starting from first makes the range empty, not reversed, when top is greater than bottom.
    const auto last = std::partition_point(first, m_regions.end(), [&](const RRegion &r) { return y(r) <= bottom; });
    return {int(first - m_regions.begin()), int(last - m_regions.begin())};
}

int CZone::lastAt(QPoint p) const
{
    // Relies on no region reaching above its slot's start or more than getSirhelyHossza below it.
    const auto [first, last] = rowsBetween(p.y() - CMapGeometry::getSirhelyHossza(), p.y());
    for (int i = last - 1; i >= first; --i)
        if (m_regions[i].Rgn.contains(p))
            return i;
    return -1;
}

int CZone::firstAt(QPoint p) const
{
    const auto [first, last] = rowsBetween(p.y() - CMapGeometry::getSirhelyHossza(), p.y());
    for (int i = first; i < last; ++i)
        if (m_regions[i].Rgn.contains(p))
            return i;
    return -1;
}

int CZone::find(const QString &cintorinCislo, const QString &hrobSekcia, const QString &hrobRad,
                const QString &hrobCislo) const
{
    for (int i = 0; i < int(m_regions.size()); ++i) {
        const RRegion &r = m_regions[i];
        // Numbers are compared as text, so "07" does not find grave 7.
        if (r.HrobSekcia == hrobSekcia && r.HrobRad == hrobRad && QString::number(r.cintorinCislo) == cintorinCislo
            && QString::number(r.sirhely.hrobCisloI) == hrobCislo)
            return i;
    }
    return -1;
}
