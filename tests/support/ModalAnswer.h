#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal window of type W once it is shown: polls the event loop until
// QApplication::activeModalWidget() is a W, then calls answer with it (which should close it).
// Use before the call that runs the window's exec().
template <class W>
void answerNextModal(std::function<void(W *)> answer, int timeoutMs = 5000)
{
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, waited, timeoutMs] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if ((*waited += 10) > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
