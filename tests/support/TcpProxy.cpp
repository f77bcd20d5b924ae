/*
 * Accepts loopback connections and copies bytes between each one and a server, with all the socket
 * traffic done by a single thread in run(). The other methods never touch a connection themselves:
 * they set a mode, counter or flag under m_mutex, then write a byte to a pipe so that the thread's
 * poll returns and reads the change. hold() and cutWithoutClose() also wait until the thread
 * confirms it. The thread changes the list of pairs and closes their sockets under the same mutex,
 * because unsentFrom() reads them from the caller's thread.
 */
#include "TcpProxy.h"

#include "EventWait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

TcpProxy::TcpProxy(const char *host, int port) : m_host(host), m_serverPort(port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The bind asks for port 0, so the system picks a free one and getsockname reads it back. On a
    // failure m_port stays 0 and no thread starts; the destructor closes whatever was opened.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 64) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0 || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy()
{
    // Set before the wake, so that the woken thread finds it when it tests its loop condition.
    // After the join nothing else serves the sockets, so they are closed without the lock.
    m_ending = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
    for (Pair &p : m_pairs)
        closePair(p);
    for (int fd : m_abandoned)
        ::close(fd);
    for (int fd : {m_listen, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TcpProxy::wake()
{
    // The pipe does not block: when it is full the write fails, which loses nothing, since the
    // bytes already in it wake the poll.
    if (m_wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

void TcpProxy::forward()
{
    std::lock_guard lock(m_mutex);
    m_mode = Mode::Forward;
    wake();
}

void TcpProxy::hold()
{
    std::unique_lock lock(m_mutex);
    m_mode = Mode::Hold;
    // A count rather than a flag, so that each caller waits for its own request: the second hold()
    // asks for 2 and is not satisfied by a thread that has taken only 1.
    const unsigned asked = ++m_holds;
    wake();
    if (m_thread.joinable())
        m_holdTaken.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), [&] { return m_holdsTaken >= asked; });
}

bool TcpProxy::cutWithoutClose()
{
    std::unique_lock lock(m_mutex);
    // The thread clears this flag once the old pairs are set aside, and that is what the wait
    // below looks for. Forwarding is switched on in the same step, so a cut also ends a hold.
    m_cut = true;
    m_mode = Mode::Forward;
    wake();
    // Bounded all the same: the thread may be stuck sending to a peer that reads nothing.
    return m_thread.joinable() && m_cutTaken.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), [this] { return !m_cut; });
}

void TcpProxy::delayNew(int ms)
{
    std::lock_guard lock(m_mutex);
    m_delay = std::chrono::milliseconds(ms);
    wake();
}

void TcpProxy::release()
{
    std::lock_guard lock(m_mutex);
    m_mode = Mode::Forward;
    m_closeAbandoned = true;
    wake();
}

long TcpProxy::unsentFrom(int peerPort)
{
    std::lock_guard lock(m_mutex);
    // FIONREAD gives the bytes waiting in the proxy's own receive queue: acknowledged to the peer,
    // but not yet read by run().
    auto queued = [](int fd) {
        int n = 0;
        return ::ioctl(fd, FIONREAD, &n) == 0 ? long(n) : 0L;
    };
    for (const Pair &p : m_pairs) {
        if (p.client >= 0 && p.clientPort == peerPort)
            return queued(p.client);
    }
    return -1;
}

bool TcpProxy::connectUpstream(Pair &p)
{
    // A failed connect can leave the new socket open in p.server, so the caller has to call
    // closePair() then. The connect blocks, and run() calls this without the mutex so that other
    // callers are not kept waiting.
    p.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(m_serverPort));
    ::inet_pton(AF_INET, m_host, &a.sin_addr);
    return p.server >= 0 && ::connect(p.server, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
}

void TcpProxy::closePair(Pair &p)
{
    // The -1 makes a second call harmless and marks the pair for removal in the next pass of
    // run().
    for (int *fd : {&p.client, &p.server}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void TcpProxy::run()
{
    char buffer[65536];
    while (!m_ending) {
        // One copy serves the whole pass, so a change of mode takes effect at the top of the next
        // one. A hold is confirmed there too, when the previous pass has finished its sending.
        Mode mode;
        {
            std::lock_guard lock(m_mutex);
            mode = m_mode;
            if (m_holdsTaken != m_holds) {
                m_holdsTaken = m_holds;
                m_holdTaken.notify_all();
            }
            if (m_cut) {
                // Both ends stay open and unserved: nobody hears of the cut.
                for (Pair &p : m_pairs) {
                    m_abandoned.push_back(p.client);
                    if (p.server >= 0)
                        m_abandoned.push_back(p.server);
                }
                m_pairs.clear();
                m_cut = false;
                m_cutTaken.notify_all();
            }
            if (m_closeAbandoned) {
                for (int fd : m_abandoned)
                    ::close(fd);
                m_abandoned.clear();
                m_closeAbandoned = false;
            }
        }
        // How long the poll below may sleep: until the next delayed connection is due.
        int pollMs = 1000;
        if (mode == Mode::Forward) {
            const Clock::time_point now = Clock::now();
            for (Pair &p : m_pairs) {
                if (p.server >= 0)
                    continue;
                if (p.passFrom > now) {
                    // Rounded up: with 0.4 ms left the poll sleeps 1 ms, where rounding down to 0
                    // would make the loop spin until the connection is due.
                    const auto due = std::chrono::ceil<std::chrono::milliseconds>(p.passFrom - now).count();
                    pollMs = std::min<int>(pollMs, int(due));
                } else if (!connectUpstream(p)) {
                    std::lock_guard lock(m_mutex);
                    closePair(p);
                }
            }
        }
        {
            std::lock_guard lock(m_mutex);
            // Closed pairs go before the poll list is built, because the list and m_pairs are
            // matched by position further down.
            std::erase_if(m_pairs, [](const Pair &p) { return p.client < 0; });
        }
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        if (mode == Mode::Forward) {
            for (const Pair &p : m_pairs) {
                // A delayed connection is not read before it is passed on (its server side is -1, which
                // poll leaves out).
                fds.push_back({p.server < 0 ? -1 : p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
        }
        if (::poll(fds.data(), fds.size(), pollMs) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            // Empties the pipe, so that one wake does not make every later poll return at once.
            // The loop ends because the read end does not block.
            while (::read(m_wake[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int client = ::accept4(m_listen, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
            if (client >= 0) {
                std::lock_guard lock(m_mutex);
                // Accepted while holding as well, so a new peer sees its connection succeed. Added
                // at the end, after the poll list was built, it leaves the earlier positions valid
                // and is first served in the next pass.
                m_pairs.push_back({client, -1, ntohs(peer.sin_port), Clock::now() + m_delay});
            }
        }
        if (mode != Mode::Forward)
            continue;
        // Entries 0 and 1 are the pipe and the listening socket, and each pair takes the next two:
        // entries 4 and 5 belong to pair (4 - 2) / 2 = 1. The test on p.client skips the server's
        // side when the client's side has just closed the pair.
        for (size_t i = 2; i + 1 < fds.size(); i += 2) {
            Pair &p = m_pairs[(i - 2) / 2];
            for (int side = 0; side < 2 && p.client >= 0; ++side) {
                if (!(fds[i + side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = side == 0 ? p.client : p.server;
                const int to = side == 0 ? p.server : p.client;
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                bool ok = n > 0;
                // A send may take only part of the bytes, so it repeats until all n are gone.
                // MSG_NOSIGNAL turns a peer that has left into an error instead of a SIGPIPE. An
                // end of stream or an error on either side closes both.
                for (ssize_t sent = 0; ok && sent < n;) {
                    const ssize_t w = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                    ok = w > 0;
                    sent += w > 0 ? w : 0;
                }
                if (!ok) {
                    std::lock_guard lock(m_mutex);
                    closePair(p);
                }
            }
        }
    }
}
