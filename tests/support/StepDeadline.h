#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

// A deadline for a step that may block the test's own thread, where the event wait cannot look: a
// statement on a network path that never answers. It is watched from a thread of its own. Past the
// limit the test fails saying what did not happen, and release (when given) lets the blocked step go
// on (the network answers again), so the test ends within seconds and says why, instead of at the
// test runner's limit. A step still blocked a while after that ends the program with the same words.
class StepDeadline {
public:
    StepDeadline(std::string what, int limitMs, std::function<void()> release = {})
        : m_what(std::move(what)), m_limitMs(limitMs), m_release(std::move(release))
    {
        m_watcher = std::thread([this] { watch(); });
    }
    ~StepDeadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_wake.notify_all();
        m_watcher.join();
    }
    StepDeadline(const StepDeadline &) = delete;
    StepDeadline &operator=(const StepDeadline &) = delete;

    // Whether the limit passed before the step ended.
    bool expired()
    {
        std::lock_guard lock(m_mutex);
        return m_expired;
    }

private:
    // Time the released step has to come back before the program is ended.
    static constexpr int kReleaseGraceMs = 30000;

    void watch()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(m_limitMs), [this] { return m_ended; }))
            return;
        m_expired = true;
        lock.unlock();
        ADD_FAILURE() << m_what << " did not happen within " << m_limitMs / 1000.0 << " s";
        if (m_release)
            m_release();
        lock.lock();
        if (m_wake.wait_for(lock, std::chrono::milliseconds(kReleaseGraceMs), [this] { return m_ended; }))
            return;
        std::fprintf(stderr, "%s did not happen within %g s, and the test's thread is still blocked: ending the test program\n",
                     m_what.c_str(), m_limitMs / 1000.0);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    std::string m_what;
    int m_limitMs;
    std::function<void()> m_release;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;
    bool m_expired = false;
    std::thread m_watcher;
};
