/*
 * Draws section frames, grave symbols and turned text in whatever pen the painter carries, and
 * keeps a ready pixmap of the grave symbol for each scale. Both the frame and the symbol end in
 * textPaint, which takes its fonts from a cache. The font and pixmap caches are static and have no
 * lock, so calls must stay on one thread.
 */
#include "CRajz.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QtMath>

namespace {
using G = CMapGeometry;

QFont fontOf(int height, int width)
{
    // A Windows-style cell height and average character width; Qt takes the em size and a stretch.
    static QHash<quint32, QFont> fonts;
    // Height sits in the upper 16 bits and width in the lower 16, so both must be from 0 to 65535
    // for keys to stay distinct.
    const quint32 key = quint32(height) << 16 | quint32(width);
    auto it = fonts.find(key);
    if (it != fonts.end())
        return *it;
    QFont f;
    // Integer division: a cell height of 15 gives 12 pixels, 8 gives 6.
    f.setPixelSize(qMax(1, height * 4 / 5));
    const int average = QFontMetrics(f).averageCharWidth();
    if (average > 0 && width > 0)
        f.setStretch(qBound(1, 100 * width / average, 4000));
    return *fonts.insert(key, f);
}
} // namespace

void CRajz::tartomanyFelosztas2(QPainter &painter, const CMapFrame &frame)
{
    const QRect &r = frame.rect;
    // The far corners are x + width and y + height because QRect::right() and bottom() lie one
    // pixel short of them.
    const QPoint corners[] = {r.topLeft(), QPoint(r.x() + r.width(), r.y()), QPoint(r.x() + r.width(), r.y() + r.height()),
                              QPoint(r.x(), r.y() + r.height()), r.topLeft()};
    painter.drawPolyline(corners, 5);
    textPaint(painter, frame.captionAt.x(), frame.captionAt.y(), frame.caption, 15, 5, 0);
}

void CRajz::sirhelyRajzolasa3(QPainter &painter, QPoint p)
{
    const QRect body = G::body(p);
    const int x = p.x(), y = p.y();
    const QPoint topLeft(x, body.y()), topRight(x + G::getSirhelySzelessege(), body.y());
    const QPoint bottomLeft(x, y + G::getSirhelyHossza()), bottomRight(topRight.x(), bottomLeft.y());
    const QPoint sides[] = {topRight, bottomRight, bottomLeft, topLeft};
    painter.drawPolyline(sides, 4);
    // The arch: centre in the middle of the top edge, from the top-right corner counter-clockwise round to
    // the direction of (x, y + 12).
    const QPointF centre(x + G::getSirhelySzelessege() / 2.0, body.y());
    const qreal radius = qRound(QLineF(centre, topRight).length());
    // The y difference is negated because screen y grows downwards while drawArc counts
    // counter-clockwise. qAtan2 gives -180 to 180, so a negative angle gets 360 added: -170
    // becomes a span of 190 degrees, passed as 3040 sixteenths.
    const qreal end = qRadiansToDegrees(qAtan2(-(y + 12 - centre.y()), x - centre.x()));
    const qreal span = end < 0 ? end + 360 : end;
    painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0, qRound(span * 16));
    textPaint(painter, x, y + G::getSirhelyHossza(), QStringLiteral("R.I.P."), 8, 5, 95);
}

void CRajz::textPaint(QPainter &painter, int x, int y, const QString &txt, int height, int width, int angle)
{
    const QFont font = fontOf(height, width);
    painter.save();
    painter.setFont(font);
    painter.translate(x, y);
    // QPainter turns clockwise, hence the minus: 95 becomes 85.5, rounded to 86 degrees
    // counter-clockwise.
    if (angle != 0)
        painter.rotate(-qRound(angle * 0.9)); // whole degrees, as the escapement takes them
    painter.drawText(QPointF(0, QFontMetrics(font).ascent()), txt);
    painter.restore();
}

// The reference is good only until a call with another scale, which may rehash or clear the cache.
const QPixmap &CRajz::symbolPixmap(qreal scale)
{
    static QHash<int, QPixmap> cache;
    const int key = qRound(scale * 1000);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    const QSize logical = G::slot(QPoint()).size();
    QPixmap pm(qCeil(logical.width() * scale), qCeil(logical.height() * scale));
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.scale(scale, scale);
        p.setPen(QPen(Qt::white, 1));
        sirhelyRajzolasa3(p, QPoint());
    }
    // Cleared before the insert, so the pixmap being returned is not dropped with the others.
    if (cache.size() > 32)
        cache.clear();
    return *cache.insert(key, pm);
}
