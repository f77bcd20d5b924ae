#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class TDMDefault;

// Watches the organisation's connection for the loss of its server session (a server restart, a
// dropped network) and connects again once the server answers. Whoever sees a failure asks
// checkLost(): the first time it is true, lost() is signalled (from the event loop, once per loss) and
// an attempt to connect again runs every interval (reconnectNow() runs one at once, when the clerk
// asks); the first that succeeds signals reconnected(), on which the holders of the old connection's
// state (the lists) build it anew. Window-free; the main window shows the texts.
class CConnectionWatch : public QObject {
    Q_OBJECT
public:
    explicit CConnectionWatch(TDMDefault &dm, QObject *parent = nullptr);

    // True while the connection is lost: noticed now, or earlier and not yet connected again.
    bool checkLost();
    bool isLost() const { return m_lost; }
    // One attempt to connect again now; true when the connection is back (or was never lost).
    bool reconnectNow();
    // Forgets a loss (a new sign-in or organisation opens a connection of its own).
    void reset();
    void setInterval(int ms) { m_retry.setInterval(ms); }
    // Why the last attempt failed (empty when none did).
    QString lastAttemptError() const { return m_lastError; }

    // What the clerk is told once when the connection is lost.
    static QString lostText();

signals:
    void lost();
    void reconnected();

private:
    TDMDefault &m_dm;
    QTimer m_retry;
    bool m_lost = false;
    bool m_attempting = false;
    QString m_lastError;
};
