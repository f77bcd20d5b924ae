#pragma once

#include "CStatusPanel.h"

#include <QObject>
#include <QString>
#include <QThread>

class CListSynchronizer;
class CServerPoller;
class TDMDefault;

// Watches the organisation's connection, keeps the lists current without the window waiting on the
// network, and connects again once the server answers.
//
// On a server connection, a poller on a thread of its own (CServerPoller) reads the lists' stamps every
// second and tells the lists which of them changed (their synchroniser's told mode), so the window's
// thread sends nothing while nothing changes; a server that stops answering is found within seconds,
// and the main connection's waits are ended with it. A SQLite file needs none of that: its lists poll
// as they are.
//
// Whoever sees a failure asks checkLost(): the first time it is true, lost() is signalled (from the
// event loop, once per loss, always before that loss's reconnected()) and the poller asks the server
// every interval whether it answers again; the first answer connects the main connection again
// (reconnectNow()) and signals reconnected(), on which the holders of the old connection's state (the
// lists) build it anew. requestAttempt() asks once at once, for the clerk. Window-free; the main window
// shows the texts.
class CConnectionWatch : public QObject {
    Q_OBJECT
public:
    explicit CConnectionWatch(TDMDefault &dm, QObject *parent = nullptr);
    ~CConnectionWatch() override;

    // Starts watching the open connection, the lists of sync told by the poller (a SQLite file: nothing).
    void start(CListSynchronizer &sync);
    // Stops the poller; the lists poll by themselves again.
    void stop();
    bool isPolling() const { return m_polling; }

    // True while the connection is lost: noticed now, or earlier and not yet connected again.
    bool checkLost();
    bool isLost() const { return m_lost; }
    // The server did not answer the poller: the main connection's waits are ended and it counts as lost.
    void declareLost(const QString &reason);
    // Connects the lost connection again now, on the window's thread; true when it is back (or was never
    // lost). serverAnswered: the poller has just seen the server let a connection in.
    bool reconnectNow(bool serverAnswered = false);
    // True while the connection signs in again on a thread of its own (the poller saw the server answer).
    bool isReconnecting() const { return m_attempting; }
    // Asks the server once, off the window's thread; a refusal is told by attemptFailed().
    void requestAttempt();
    // Forgets a loss (a new sign-in or organisation opens a connection of its own).
    void reset();
    // How often the server is asked while the connection is lost.
    void setInterval(int ms);
    // Why the last attempt failed (empty when none did).
    QString lastAttemptError() const { return m_lastError; }
    // The panel's counts as the poller read them last (-1 before its first reading).
    CStatusPanel::Counts counts() const { return m_counts; }

    // What the clerk is told once when the connection is lost.
    static QString lostText();

signals:
    void lost();
    void reconnected();
    void attemptFailed(const QString &reason);

private:
    void onRead(quint32 changedLists, const CStatusPanel::Counts &counts);
    void onAnswered();
    // The sign-in off the window's thread has ended: the new session is set up, or the server asked again.
    void onSignedIn();
    void afterAttempt(bool back);
    void onProbeFailed(const QString &reason);
    void watchAgain();
    void tellLost();

    TDMDefault &m_dm;
    QThread m_thread;
    CServerPoller *m_poller = nullptr;
    CListSynchronizer *m_sync = nullptr;
    CStatusPanel::Counts m_counts;
    bool m_polling = false;
    bool m_lost = false;
    bool m_lostUntold = false; // lost() not signalled yet for the current loss
    bool m_attempting = false;
    QString m_lastError;
};
