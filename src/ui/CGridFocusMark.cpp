/*
 * Draws a highlight-coloured ring around the item view that has the keyboard focus. One instance,
 * a child of the application, filters the application's events; a focus change on an item view
 * goes to follow(), which moves, creates or detaches the single ring, and the ring paints itself
 * from the place of the grid it is attached to. The file-level pointer serves both the install
 * guard and markedGrid().
 */
#include "CGridFocusMark.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {
CGridFocusMark *g_installed = nullptr;
}

CGridFocusMark::CGridFocusMark(QObject *parent) : QObject(parent) {}

void CGridFocusMark::install(QApplication &app)
{
    if (g_installed)
        return;
    g_installed = new CGridFocusMark(&app);
    app.installEventFilter(g_installed);
    // Cleared when the application deletes its child, so markedGrid() never reads a dead object
    // and a later install() works again.
    connect(g_installed, &QObject::destroyed, [] { g_installed = nullptr; });
}

QWidget *CGridFocusMark::markedGrid()
{
    return g_installed && g_installed->m_ring && g_installed->m_ring->isVisible() ? g_installed->m_ring->widget() : nullptr;
}

CGridFocusMark::Ring::Ring(QWidget *grid) : QFocusFrame(grid)
{
    setWidget(grid);
}

void CGridFocusMark::Ring::paintEvent(QPaintEvent *)
{
    if (!widget())
        return;
    // The frame lies around the grid (as wide as the style's focus margin) and the ring reaches over
    // the grid's own border too, so it shows whatever margin the style gives.
    QPainter p(this);
    // The grid in the ring's own coordinates: a 100x50 grid at (10,10) under a ring at (8,8)
    // becomes (2,2) 100x50. Cutting out (4,4) 96x46 leaves a band 4 pixels wide.
    const QRect grid(widget()->mapTo(parentWidget(), QPoint(0, 0)) - pos(), widget()->size());
    const QRegion ring = QRegion(rect()) - QRegion(grid.adjusted(kWidth, kWidth, -kWidth, -kWidth));
    for (const QRect &r : ring)
        p.fillRect(r, palette().color(QPalette::Active, QPalette::Highlight));
}

void CGridFocusMark::follow(QWidget *grid)
{
    if (!grid) {
        if (m_ring)
            m_ring->setWidget(nullptr);
        return;
    }
    // QFocusFrame moves itself under a parent of the grid and is deleted with that, which empties
    // the QPointer; a new ring is then needed.
    if (!m_ring)
        m_ring = new Ring(grid);
    else
        m_ring->setWidget(grid);
    m_ring->update();
}

bool CGridFocusMark::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (auto *grid = qobject_cast<QAbstractItemView *>(watched)) {
            if (event->type() == QEvent::FocusIn)
                follow(grid);
            else if (m_ring && m_ring->widget() == grid)
                follow(nullptr);
        }
    }
    return QObject::eventFilter(watched, event);
}
