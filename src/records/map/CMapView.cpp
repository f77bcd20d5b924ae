/*
 * Turns wheel, mouse and enter/leave events into zoom, scrolling and map positions. Moves and
 * clicks go through mapToScene before they are stored and emitted, so listeners get the same map
 * point at any scroll position or zoom.
 */
#include "CMapView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

CMapView::CMapView(QGraphicsScene *scene, QWidget *parent) : QGraphicsView(scene, parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
}

void CMapView::setZoom(qreal zoom)
{
    // Clamped before it is stored, so repeated steps of 1.25 stop at 4 and 0.25. setTransform
    // replaces the old scale instead of multiplying it, which keeps m_zoom equal to the scale in
    // force.
    m_zoom = qBound(0.25, zoom, 4.0);
    setTransform(QTransform::fromScale(m_zoom, m_zoom));
}

void CMapView::wheelEvent(QWheelEvent *event)
{
    // Accepted before the delta is checked, so an ignored delta is not passed on to the parent
    // widget either.
    event->accept();
    const QPoint delta = event->angleDelta();
    if (delta.x() != 0 || (delta.y() != 120 && delta.y() != -120))
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        setZoom(delta.y() > 0 ? m_zoom * 1.25 : m_zoom / 1.25);
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + (delta.y() < 0 ? kWheelStep : -kWheelStep));
}

void CMapView::mouseMoveEvent(QMouseEvent *event)
{
    m_last = mapToScene(event->position().toPoint()).toPoint();
    m_over = true;
    emit moved(m_last);
    QGraphicsView::mouseMoveEvent(event);
}

void CMapView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_last = mapToScene(event->position().toPoint()).toPoint();
        emit clicked(m_last);
    }
}

bool CMapView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        m_over = true;
    else if (event->type() == QEvent::Leave)
        m_over = false;
    return QGraphicsView::viewportEvent(event);
}
