#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The notice of a lost database connection: what happened and what the clerk can do, with a button to
// try to connect again at once. Not modal: the program keeps trying meanwhile and the open windows
// stay usable; the main window closes it when the connection is back.
class TFConnectionLost : public QDialog {
    Q_OBJECT
public:
    explicit TFConnectionLost(const QString &text, QWidget *parent = nullptr);

    // Shows why the last attempt failed (empty: nothing).
    void setAttemptError(const QString &reason);

    QLabel *textLabel = nullptr;
    QLabel *attemptLabel = nullptr;
    QPushButton *btnPripojit = nullptr;

signals:
    void reconnectRequested();
};
