#pragma once

#include "CMapLayout.h"

#include <QPixmap>
#include <QString>

class QPainter;

// The map's drawing operations: white lines and text on black.
class CRajz {
public:
    // The closed outline of a section frame and its caption.
    static void tartomanyFelosztas2(QPainter &painter, const CMapFrame &frame);
    // One grave symbol with its slot's top-left corner at p: the body open at the top, the arch and
    // "R.I.P." running upwards inside it.
    static void sirhelyRajzolasa3(QPainter &painter, QPoint p);
    // txt at (x, y) (its top-left corner), in a font of that character height and average width, turned
    // by angle (tenths of a right angle, as the layout gives them) counter-clockwise.
    static void textPaint(QPainter &painter, int x, int y, const QString &txt, int height, int width, int angle);

    // A symbol drawn at p on a transparent pixmap for a view scaled by scale, so that a painter
    // scaled the same way draws it at CMapGeometry::slot(p) one pixel to one pixel.
    static const QPixmap &symbolPixmap(qreal scale);
};
