#pragma once

#include <QObject>

class QWidget;

// Keys of the small editing windows: Enter or Down in an edit moves to the next control, Up to the
// previous one (without Shift); Esc inside an edit does nothing, so it cannot close the window.
class CFormKeys : public QObject {
    Q_OBJECT
public:
    // Watches every line edit below window.
    static void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CFormKeys(QObject *parent) : QObject(parent) {}
};
