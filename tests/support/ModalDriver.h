#pragma once

#include "EventWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers modal windows as they open, so a test can run code that shows them with exec(). Each step
// names the class it expects (by QMetaObject class name) and acts on it. A modal window that no step
// expects is recorded and closed, so a test never hangs on it.
class ModalDriver {
public:
    using Action = std::function<void(QWidget *)>;

    ModalDriver()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    ModalDriver &then(const char *className, Action action)
    {
        m_steps.append({QString::fromLatin1(className), std::move(action)});
        return *this;
    }

    bool done() const { return m_steps.isEmpty(); }
    // Classes of the windows no step expected, and what each showed.
    const QStringList &unexpected() const { return m_unexpected; }
    QStringList pending() const
    {
        QStringList names;
        for (const auto &s : m_steps)
            names << s.className;
        return names;
    }

private:
    struct Step {
        QString className;
        Action action;
    };

    void tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        // A driver whose steps are all taken leaves later windows to the next driver.
        if (!w || m_steps.isEmpty())
            return;
        if (w == m_last) {
            // A window a step has handled and that neither closed nor opened another one (a window
            // that works before it closes may take a while on a loaded machine).
            if (m_since.hasExpired(kEventWaitMs)) {
                m_unexpected << QStringLiteral("stuck: ") + QString::fromLatin1(w->metaObject()->className());
                w->close();
            }
            return;
        }
        m_last = w;
        m_since.start();
        // A window whose step opened another one is active again once that one closed: its step goes on.
        if (m_handled.contains(w))
            return;
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        if (!m_steps.isEmpty() && m_steps.first().className == cls) {
            m_handled << QPointer<QWidget>(w);
            const Step step = m_steps.takeFirst();
            // Run outside this timer's event: an action that opens another modal window must not
            // block the driver. A driver that ends first takes the pending action with it.
            QPointer<QWidget> target(w);
            QTimer::singleShot(0, &m_timer, [step, target] {
                if (target)
                    step.action(target);
            });
            return;
        }
        m_unexpected << cls + QStringLiteral(": ") + w->windowTitle() + QStringLiteral(" ") + describe(w);
        w->close();
    }

    static QString describe(QWidget *w);

    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_unexpected;
    QPointer<QWidget> m_last;
    QList<QPointer<QWidget>> m_handled;
    QElapsedTimer m_since;
};
