#pragma once

#include "EventWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal window of type W once it is shown: polls the event loop until
// QApplication::activeModalWidget() is a W, then calls answer with it (which should close it).
// Use before the call that runs the window's exec(). A window that has not come within timeoutMs is
// given up.
template <class W>
void answerNextModal(std::function<void(W *)> answer, int timeoutMs = kEventWaitMs)
{
    auto *timer = new QTimer;
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, waited, timeoutMs] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if (waited->hasExpired(timeoutMs)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
