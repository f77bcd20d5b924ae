#pragma once

#include "CWorkerError.h"

#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QThread;
class QTimer;
class QVBoxLayout;

// The frame the archive and conversion windows share: no border, 377 x 192, the caption's gradient
// as background, a bold heading and a bold line of text, highlight-coloured panels around a small
// drawn decoration. About a second after it is shown (Timer1) the window runs its work on a worker
// thread; neither a key nor the window manager closes it meanwhile. When the work ends the window
// shows a failure in the given form and closes itself.
class CWorkerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CWorkerDialog(QWidget *parent = nullptr);
    ~CWorkerDialog() override;

    // True when the work ran to its end without a failure.
    bool succeeded() const { return m_succeeded; }

    QLabel *Label2 = nullptr; // the heading
    QLabel *Label1 = nullptr; // what is being done
    QLabel *Image1 = nullptr;
    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    // The window's own widgets go between the text and the first panel.
    void addBars(QWidget *bar1, QWidget *bar2);
    // Runs work on a worker thread (once); done runs on the main thread before the window closes.
    void runWorker(std::function<void()> work, CWorkerError::Form failureForm, std::function<void()> done = {});
    // What Timer1 starts.
    virtual void startWork() = 0;
    // Posts a change of the window from the worker to the main thread.
    void onWindow(std::function<void()> change);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QThread *m_worker = nullptr;
    bool m_succeeded = false;
    bool m_done = false;
};
