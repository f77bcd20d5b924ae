/*
 * Watches for windows being shown and fits them into the free area of their screen. fit() measures
 * the window, lets scrollContent() rebuild a layout that ends in a button row if the window is too
 * large, then resizes it and, where Qt will not centre it, moves it. A property on the window
 * records the rebuild, so a later show does not wrap the content twice.
 */
#include "CScreenFit.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

namespace {

const char *const kScrolled = "kolvaryScreenFitScrolled";

// A row of buttons only: a button box, or a layout whose widgets are all buttons.
bool isButtonRow(QLayoutItem *item)
{
    if (QWidget *w = item->widget())
        return qobject_cast<QDialogButtonBox *>(w) != nullptr;
    QLayout *l = item->layout();
    if (!l)
        return false;
    int buttons = 0;
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem *child = l->itemAt(i);
        // Stretches and gaps beside the buttons do not count against the row.
        if (child->spacerItem())
            continue;
        if (!child->widget() || !qobject_cast<QAbstractButton *>(child->widget()))
            return false;
        ++buttons;
    }
    return buttons > 0;
}

// Popups, tooltips, tool windows and splash screens have other window types and stay as they are.
bool isOrdinaryWindow(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

} // namespace

void CScreenFit::install(QApplication &app)
{
    app.installEventFilter(new CScreenFit(&app));
}

bool CScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (isOrdinaryWindow(w) && w->screen())
            fit(w, w->screen()->availableGeometry());
    }
    return QObject::eventFilter(watched, event);
}

bool CScreenFit::scrollContent(QWidget *window)
{
    if (window->property(kScrolled).toBool())
        return true;
    auto *column = qobject_cast<QBoxLayout *>(window->layout());
    if (!column || column->direction() != QBoxLayout::TopToBottom || column->count() < 2
        || !isButtonRow(column->itemAt(column->count() - 1)))
        return false;
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(column->spacing());
    // Items are taken from the top until the button row alone is left.
    while (column->count() > 1) {
        // Read before takeAt(), after which index 0 is the next item.
        const int stretch = column->stretch(0);
        QLayoutItem *item = column->takeAt(0);
        if (QWidget *w = item->widget()) {
            // takeAt() hands over the item; deleting it leaves the widget alive, and addWidget()
            // makes a new item for it.
            delete item;
            inner->addWidget(w, stretch);
        } else if (QLayout *l = item->layout()) {
            inner->addLayout(l, stretch);
        } else {
            inner->addItem(item);
        }
    }
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("ScreenFitScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    column->insertWidget(0, scroll, 1);
    // A second pass would find the scroll area above the buttons and wrap that again.
    window->setProperty(kScrolled, true);
    return true;
}

void CScreenFit::fit(QWidget *window, const QRect &available)
{
    // A free area of 1366x768 leaves room for 1366x732.
    const QSize room(available.width(), available.height() - kFrameReserve);
    if (room.width() <= 0 || room.height() <= 0)
        return;
    // The size the window takes by itself (its layout's minimum at least).
    QSize natural = window->size().expandedTo(window->minimumSizeHint());
    const bool tooLarge = natural.width() > room.width() || natural.height() > room.height();
    if (tooLarge && scrollContent(window)) {
        // Recomputes the layout now, since the old, larger minimum size would otherwise limit the
        // resize below.
        if (QLayout *l = window->layout())
            l->activate();
        // Room for the scroll bar beside the content, so that it needs no scrolling sideways.
        natural.rwidth() += window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    }
    // With that room, 1216x900 becomes 1216x732.
    if (tooLarge)
        window->resize(natural.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room)));
    // A dialog not placed by the program is centred on the screen by Qt after this; any other window
    // is kept inside the free area here.
    if (!window->testAttribute(Qt::WA_Moved) && window->inherits("QDialog"))
        return;
    const QSize frame = window->size() + QSize(0, kFrameReserve);
    QPoint p = window->pos();
    // QRect::right() is left + width - 1, hence the + 1: in an area 1366 wide starting at 0, a
    // window 1000 wide may stand at x 0 to 366. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp requires, when the window is wider than the area.
    p.setX(std::clamp(p.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width())));
    p.setY(std::clamp(p.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height())));
    if (p != window->pos())
        window->move(p);
}
