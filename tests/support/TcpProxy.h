#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// A TCP proxy of the test's own between the program and a server on this machine, run on a thread of
// its own so that it keeps working whatever the test's thread waits for. It forwards, or holds every
// connection (new ones are accepted, nothing is passed on in either direction: the peers' data is
// acknowledged by the system and never answered, as on a network path that went silent), or cuts the
// connections it has without closing them (neither side hears of it; they are closed when the proxy
// ends) and forwards new ones.
class TcpProxy {
public:
    TcpProxy(const char *host, int port);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    // The port it listens on (127.0.0.1); 0 when it could not listen.
    int port() const { return m_port; }
    void forward();
    // Returns once the proxy's thread has taken the hold: what a peer sends from then on is never passed
    // on (the thread would pass on what comes while it still forwards).
    void hold();
    // Returns once the proxy's thread has taken the cut: a connection made after it is a new one and
    // is forwarded, never abandoned with the old ones. False when the thread did not take it within the
    // event wait: what follows would run on connections that were never cut.
    [[nodiscard]] bool cutWithoutClose();
    // Passes on each connection made from now on only ms after it came (held until then, as a slow
    // path or a busy server that signs a connection in late); 0 passes them at once again.
    void delayNew(int ms);
    // Lets every peer that waits go on: held connections are forwarded again, and the ones cut
    // without closing are closed now, so their peers hear of the cut.
    void release();
    // The bytes that the peer at that port of this machine sent and the proxy has not passed on yet
    // (what it sent while its connection was held, or cut without closing); -1 when no connection of
    // the proxy's comes from that port.
    long unsentFrom(int peerPort);

private:
    enum class Mode { Forward, Hold };
    using Clock = std::chrono::steady_clock;
    struct Pair {
        int client = -1;
        int server = -1; // -1 while held before it was connected
        int clientPort = 0;
        Clock::time_point passFrom{}; // not connected to the server before then
    };
    void run();
    void wake();
    bool connectUpstream(Pair &p);
    void closePair(Pair &p);

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    const char *m_host;
    int m_serverPort;
    std::mutex m_mutex; // guards the mode, the flags, and the sockets of m_pairs and m_abandoned as they close
    Mode m_mode = Mode::Forward;
    bool m_cut = false;
    std::condition_variable m_cutTaken;
    unsigned m_holds = 0, m_holdsTaken = 0; // holds asked, and taken by the thread
    std::condition_variable m_holdTaken;
    bool m_closeAbandoned = false;
    Clock::duration m_delay{};
    std::atomic<bool> m_ending{false};
    std::vector<Pair> m_pairs;
    std::vector<int> m_abandoned;
    std::thread m_thread;
};
