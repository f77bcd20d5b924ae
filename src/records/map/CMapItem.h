#pragma once

#include "CMapLayout.h"

#include <QGraphicsItem>
#include <QList>

class CZone;

// The whole map as one graphics item: a black image with the section frames and the grave symbols of
// the zone. Only what a paint exposes is drawn, found through the zone's rows (graves are laid out
// from top to bottom), so a map of any size scrolls at the same speed.
class CMapItem : public QGraphicsItem {
public:
    explicit CMapItem(const CZone &zone);

    void setImageSize(QSize size);
    QSize imageSize() const { return m_size; }
    void addFrames(const QList<CMapFrame> &frames);
    // The region drawn filled with the highlight colour (-1: none).
    void setHighlight(int region);
    int highlight() const { return m_highlight; }
    const QList<CMapFrame> &frames() const { return m_frames; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    const CZone &m_zone;
    QList<CMapFrame> m_frames;
    QSize m_size;
    int m_highlight = -1;
};
