#pragma once

#include <QObject>

class QAbstractButton;
class QApplication;
class QWidget;

// A button that has the focus, in any window of the program:
// - Enter (Return or the keypad's Enter, without Shift, Ctrl or Alt) presses it, as Space does; a clerk
//   who moved to a button with Tab presses it without reaching for the mouse;
// - it shows its focus frame, however the focus came to it (Tab, a click, a window that put it there
//   itself, another window activated by a click). The style draws the frame only in a window marked as
//   moved through by the keyboard, which a click or a focus set by the program leaves unmarked; the
//   button's window is marked whenever a button with the focus paints.
// Installed once on the application; check boxes and radio buttons keep their own keys.
class CButtonFocus : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);
    // The buttons this applies to: push buttons and tool buttons.
    static bool isPressable(const QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CButtonFocus(QObject *parent);
    static void markFocus(QAbstractButton *button);
};
