#pragma once

#include <QRunnable>
#include <optional>
#include <type_traits>
#include <utility>

// Freeing a large report's rows and pages (hundreds of thousands of values) holds the thread that frees
// them for a few hundred milliseconds: a value handed over here is freed on a thread of its own instead,
// in the order handed over. It must hold nothing that belongs to the window's thread (no QObject, no
// pixmap): plain rows, texts and numbers.
class CBackgroundRelease {
public:
    template <typename T>
    static void release(T &&value)
    {
        start(new Holder<std::decay_t<T>>(std::forward<T>(value)));
    }
    // Until everything handed over is freed (the end of the program waits for it too).
    static void waitForDone();

private:
    template <typename T>
    class Holder : public QRunnable {
    public:
        explicit Holder(T &&value) : m_value(std::move(value)) {}
        void run() override { m_value.reset(); }

    private:
        std::optional<T> m_value;
    };
    static void start(QRunnable *task);
};
