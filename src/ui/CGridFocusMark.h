#pragma once

#include <QFocusFrame>
#include <QObject>
#include <QPointer>

class QApplication;

// A grid holding the focus shows it: a ring in the highlight colour around the grid, whether it has a
// current cell or none (an empty grid has nothing else that could show the focus). The style's own
// focus mark on a cell shows only after some keys and not on an empty grid. Installed once on the
// application; one ring follows the focus from grid to grid.
class CGridFocusMark : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);
    // The grid the ring is around now, if any (of the installed instance).
    static QWidget *markedGrid();

    // The ring's width in pixels.
    static constexpr int kWidth = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CGridFocusMark(QObject *parent);
    class Ring : public QFocusFrame {
    public:
        explicit Ring(QWidget *grid);

    protected:
        void paintEvent(QPaintEvent *event) override;
    };
    void follow(QWidget *grid);

    QPointer<Ring> m_ring;
};
