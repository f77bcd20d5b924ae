#pragma once

#include <QObject>
#include <QRect>

class QApplication;
class QWidget;

// Keeps every window of the program on the screen it opens on, with its buttons reachable, down to a
// 1366x768 laptop screen. A window larger than the screen's free area gets what lies above its last
// row of buttons put into a scroll area (the buttons stay below it, always visible), is made no larger
// than that area and is moved into it. Windows that fit are left as they are. Installed once on the
// application; it acts when a window is shown.
class CScreenFit : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);

    // Fits one window into available (a screen's free area, in global coordinates); room is kept for
    // the title bar the window manager adds.
    static void fit(QWidget *window, const QRect &available);
    // The height a window manager's title bar and frame take at most, kept free.
    static constexpr int kFrameReserve = 36;
    // The width a window manager's side borders take at most, for a window sized to the screen's width.
    static constexpr int kSideFrameReserve = 8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    // Moves what lies above the window's last row of buttons into a scroll area; false when the
    // window's layout is not a column ending in such a row (it is then left as it is).
    static bool scrollContent(QWidget *window);
};
