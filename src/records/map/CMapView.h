#pragma once

#include <QGraphicsView>

// The map's scroll area. The wheel scrolls 100 pixels per notch of exactly 120 (with Ctrl it zooms);
// any other delta, such as a high-resolution mouse's or a touchpad's, does nothing. Remembers where
// the mouse last was on the map and reports moves and clicks in map coordinates.
class CMapView : public QGraphicsView {
    Q_OBJECT
public:
    explicit CMapView(QGraphicsScene *scene, QWidget *parent = nullptr);

    QPoint lastPosition() const { return m_last; }
    bool mouseOver() const { return m_over; }
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);

    static constexpr int kWheelStep = 100;

signals:
    void moved(QPoint mapPoint);
    void clicked(QPoint mapPoint);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    QPoint m_last{-1, -1};
    bool m_over = false;
    qreal m_zoom = 1;
};
