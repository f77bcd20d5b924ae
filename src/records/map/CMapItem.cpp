/*
 * Draws the exposed part of the map in layers: black ground, section frames, then grave symbols
 * with the highlight beneath its symbol. The setters only store state and request repaints of the
 * areas they touch. Graves come from the zone, which is held by reference and must outlive the
 * item.
 */
#include "CMapItem.h"

#include "CRajz.h"
#include "CZone.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

CMapItem::CMapItem(const CZone &zone) : m_zone(zone)
{
    // Without this flag Qt passes the whole bounding rectangle as exposedRect, and every paint
    // would cover the full map.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
}

void CMapItem::setImageSize(QSize size)
{
    if (size == m_size)
        return;
    // Must precede the new size, because the scene still needs the old bounding rectangle for its
    // index.
    prepareGeometryChange();
    m_size = size;
}

void CMapItem::addFrames(const QList<CMapFrame> &frames)
{
    m_frames += frames;
    for (const CMapFrame &f : frames)
        update(QRectF(f.extent()).adjusted(0, 0, 400, 20)); // the caption may run past a narrow frame
}

void CMapItem::setHighlight(int region)
{
    // The old index is checked again because the zone may hold fewer regions by now.
    if (m_highlight >= 0 && m_highlight < m_zone.getRegionCount())
        update(CMapGeometry::slot(m_zone.getRRegion(m_highlight).sirhely.kezdoPont));
    m_highlight = region;
    if (region >= 0 && region < m_zone.getRegionCount())
        update(CMapGeometry::slot(m_zone.getRRegion(region).sirhely.kezdoPont));
}

QRectF CMapItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(m_size));
}

void CMapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF exposed = option->exposedRect.intersected(boundingRect());
    if (exposed.isEmpty())
        return;
    painter->fillRect(exposed, Qt::black);
    painter->setClipRect(exposed);
    painter->setPen(QPen(Qt::white, 1));
    for (const CMapFrame &f : m_frames) {
        // The caption can be wider than its frame.
        const QRectF area = QRectF(f.extent()).united(QRectF(f.captionAt, QSizeF(400, 20)));
        if (area.intersects(exposed))
            CRajz::tartomanyFelosztas2(*painter, f);
    }

    const qreal scale = painter->worldTransform().m11();
    const QPixmap &symbol = CRajz::symbolPixmap(scale);
    const QSizeF slot = QSizeF(CMapGeometry::slot(QPoint()).size());
    // The search starts one slot height higher, as a symbol beginning above the exposed area can
    // reach into it: with the top at 100 and a slot of 31, from 69.
    const auto [first, last] = m_zone.rowsBetween(qFloor(exposed.top()) - int(slot.height()), qCeil(exposed.bottom()));
    for (int i = first; i < last; ++i) {
        const RRegion &r = m_zone.getRRegion(i);
        const QRectF at(QPointF(r.sirhely.kezdoPont), slot);
        if (!at.intersects(exposed))
            continue;
        if (i == m_highlight)
            painter->fillRect(r.Rgn, CZone::getBrActiveHrob());
        painter->drawPixmap(at, symbol, QRectF(symbol.rect()));
    }
}
