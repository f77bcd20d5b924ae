#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

// When a question, a message or any other modal window closes, the window that was active when it
// opened gets the focus back, on the control that had it. A window manager gives the focus to whatever
// it chooses when a window goes (a question without a parent is nobody's transient), which may be no
// window of the program, and the clerk's next key would go nowhere until a click. Installed once on
// the application; it acts when a modal window is shown and hidden.
class CFocusReturn : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CFocusReturn(QObject *parent);
    struct Opener {
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
    };
    // Activates the opener's window again, unless it is gone, hidden or waits for another modal window.
    static void giveBack(const Opener &opener);

    QHash<QWidget *, Opener> m_openers; // by the modal window they opened
};
