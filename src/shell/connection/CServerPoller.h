#pragma once

#include "CStatusPanel.h"
#include "TDMDefault.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CWorkerConnection;
class CSessionCut;

// What the program asks the server by itself, on a thread and a connection of its own, so that the
// window never waits on the network: every interval the change stamps of the five lists and the
// panel's counts (one short statement and two counts), handing the main thread only which lists
// changed; while the server is away, whether it lets a connection in again.
//
// A read that gets no answer within answerDeadlineMs (a network that acknowledges and never answers,
// a dropped path) is ended by a watchdog thread, which shuts down this connection's socket and the
// main connection's (mainCut), so a statement the clerk started fails at once as on a lost connection
// instead of hanging. Lives on its own thread; its slots are invoked queued from the main thread.
class CServerPoller : public QObject {
    Q_OBJECT
public:
    static constexpr int answerDeadlineMs = 5000;
    // Opening the poller's own connection signs in twice (whether the server wants a password, then
    // the connection), each as long as any sign-in may take, and asks a few short things (settings).
    static constexpr int openDeadlineMs = 2 * TDMDefault::connectTimeoutSeconds * 1000 + answerDeadlineMs;
    // Ending the session of the connection dropped last: the server waits up to 5 s for it to go.
    static constexpr int endDroppedDeadlineMs = 8000;
    // Whether the server lets a connection in is asked on this thread, so the window never waits on
    // it: it waits as long as the program's sign-in does. A shorter limit would refuse, again and
    // again, a server or a path that signs a connection in slower than that limit but within the
    // sign-in's (a busy server, a slow link), and the program would never connect again by itself.
    static constexpr int probeTimeoutSeconds = TDMDefault::connectTimeoutSeconds;

    // The main connection's server session, as the server names it.
    struct MainSession {
        qint64 process = 0;
        QString started;
    };

    explicit CServerPoller(std::shared_ptr<CSessionCut> mainCut);
    ~CServerPoller() override;

    // Cuts the connection's socket now (from any thread): its statement, if one runs, ends.
    void cutOwnSession();
    // Milliseconds since the server last answered a reading (any thread); read() may be handled later.
    qint64 sinceLastAnswer() const;

public slots:
    // Reads the database every interval on a connection of its own to target, and whether the main
    // connection's session (its server process and start) still lives: one ended by an administrator
    // or the server says nothing to an idle client.
    void watch(const TDMDefault::ConnectTarget &target, const MainSession &main);
    // The server is away: asks every interval whether it lets a connection in (answered()).
    void probe();
    // One probe now (the clerk's button); failed attempts are told by probeFailed().
    void probeNow();
    void stop();
    void setInterval(int ms);

signals:
    // Bit i set: list kind i changed since the last reading (all set after the first).
    void read(quint32 changedLists, const CStatusPanel::Counts &counts);
    // The server did not answer in time, or the session broke under the read.
    void silent(const QString &reason);
    // A read failed with its session intact (not a network fault): the lists poll by themselves.
    void failed(const QString &text);
    void answered();
    void probeFailed(const QString &reason);

private:
    enum class Mode { Stopped, Watching, Probing };
    void step();
    void readOnce();
    bool probeOnce();
    void dropConnection();
    void watchdog();

    Mode m_mode = Mode::Stopped;
    TDMDefault::ConnectTarget m_target;
    MainSession m_main;
    // The session of the connection dropped last: a path cut without closing leaves it on the server,
    // holding the organisation's shared key, so the next connection ends it.
    MainSession m_dropped;
    std::unique_ptr<CWorkerConnection> m_connection;
    bool m_bookkeeping = false;
    QHash<int, QByteArray> m_signatures;
    QTimer *m_timer = nullptr;

    std::shared_ptr<CSessionCut> m_mainCut;
    std::shared_ptr<CSessionCut> m_ownCut; // of the open connection; guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::atomic<qint64> m_lastAnswer{0}; // when the last reading was answered (ms, steady clock)
    std::atomic<qint64> m_deadline{0}; // when the running step must be done (ms, steady clock); 0: none runs
    std::thread m_watchdog;
};
