#pragma once

#include "EventWait.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <source_location>

// Answers the next modal window of type W shown while it lives: polls the event loop until
// QApplication::activeModalWidget() is a W, then calls answer with it (which should close it). Create it
// before the call that runs the window's exec(). It looks only while it lives, so the answer's captures
// never outlive the test; a window that never came fails the test where the answer was set up.
template <class W>
class [[nodiscard]] ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(W *)> answer, std::source_location where = std::source_location::current())
        : m_answer(std::move(answer)), m_where(where)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
                m_timer.stop();
                m_answered = true;
                m_answer(w);
            }
        });
        m_timer.start();
    }
    ~ModalAnswer()
    {
        m_timer.stop();
        if (!m_answered)
            ADD_FAILURE_AT(m_where.file_name(), static_cast<int>(m_where.line()))
                << "no " << W::staticMetaObject.className() << " was shown to be answered";
    }
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    // Whether the window came and was given the answer.
    bool answered() const { return m_answered; }
    // Runs the event loop until the window has been answered; whether it was.
    bool wait(int limitMs = kEventWaitMs)
    {
        return waitUntil([this] { return m_answered; }, limitMs);
    }

private:
    std::function<void(W *)> m_answer;
    std::source_location m_where;
    QTimer m_timer;
    bool m_answered = false;
};

// Answers every modal window of type W shown while it lives (answer, which should close it) and keeps the
// text of each (text), in the order they came: a test that expects refusals reads them back, and one that
// expects none states that shown() stayed empty.
template <class W>
class EveryModalAnswer {
public:
    EveryModalAnswer(std::function<QString(W *)> text, std::function<void(W *)> answer)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, text = std::move(text), answer = std::move(answer)] {
            if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
                m_shown << text(w);
                answer(w);
            }
        });
        m_timer.start();
    }
    EveryModalAnswer(const EveryModalAnswer &) = delete;
    EveryModalAnswer &operator=(const EveryModalAnswer &) = delete;

    QStringList &shown() { return m_shown; }

private:
    QTimer m_timer;
    QStringList m_shown;
};

// The "must not appear" check: while it lives, every modal window shown is recorded (its class, title
// and texts) and closed, so a test states that none came with EXPECT_EQ(none.shown(), QStringList{}).
class NoModalWindow {
public:
    NoModalWindow()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
                QStringList texts{QString::fromLatin1(w->metaObject()->className()), w->windowTitle()};
                for (QLabel *l : w->findChildren<QLabel *>())
                    if (!l->text().isEmpty())
                        texts << l->text();
                m_shown << texts.join(QLatin1Char('|'));
                w->close();
            }
        });
        m_timer.start();
    }
    NoModalWindow(const NoModalWindow &) = delete;
    NoModalWindow &operator=(const NoModalWindow &) = delete;

    const QStringList &shown() const { return m_shown; }

private:
    QTimer m_timer;
    QStringList m_shown;
};
