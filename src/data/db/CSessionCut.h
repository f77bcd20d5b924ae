#pragma once

#include <QMutex>
#include <atomic>

// Ends a server connection's waits from another thread. A statement that waits on a network that
// stopped answering (packets acknowledged, nothing answered) waits until the system gives up, and
// neither the server's nor the client's timeouts see a peer that only acknowledges; a watcher on
// another thread that finds the server silent shuts the connection's socket down, so the waiting
// statement fails at once as on a broken connection. The owner arms it with each new session's
// socket and disarms it before closing, so a socket number the system has given to another file is
// never touched. All members may be called from any thread.
class CSessionCut {
public:
    void arm(int socket);
    void disarm();
    // Shuts the armed socket down (nothing when none is armed); true when one was.
    bool cut();
    // True when the armed session was cut (until the next arm).
    bool wasCut() const { return m_cut.load(); }

private:
    mutable QMutex m_mutex;
    int m_socket = -1;
    std::atomic<bool> m_cut{false};
};
