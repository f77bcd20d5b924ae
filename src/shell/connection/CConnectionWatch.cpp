#include "CConnectionWatch.h"

#include "CListSynchronizer.h"
#include "CServerPoller.h"
#include "CSessionCut.h"
#include "TDMDefault.h"

#include <QTimer>

CConnectionWatch::CConnectionWatch(TDMDefault &dm, QObject *parent) : QObject(parent), m_dm(dm)
{
    m_thread.setObjectName(QStringLiteral("ServerPoller"));
    m_poller = new CServerPoller(dm.sessionCut());
    m_poller->moveToThread(&m_thread);
    connect(m_poller, &CServerPoller::read, this, &CConnectionWatch::onRead);
    connect(m_poller, &CServerPoller::silent, this, &CConnectionWatch::declareLost);
    connect(m_poller, &CServerPoller::failed, this, [this] {
        // Not the network: the lists poll by themselves, and their own failure is shown as it is.
        if (m_sync)
            m_sync->setToldMode(false);
    });
    connect(m_poller, &CServerPoller::answered, this, &CConnectionWatch::onAnswered);
    connect(m_poller, &CServerPoller::probeFailed, this, &CConnectionWatch::onProbeFailed);
    m_thread.start();
}

CConnectionWatch::~CConnectionWatch()
{
    // A read waiting on a silent server ends at once; the poller's connection closes on its own thread.
    m_poller->cutOwnSession();
    QMetaObject::invokeMethod(m_poller, [p = m_poller] { p->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_poller;
}

QString CConnectionWatch::lostText()
{
    return QStringLiteral("Spojenie s databázou na serveri sa prerušilo (server sa reštartoval alebo je nedostupná sieť). "
                          "Program sa každú sekundu pokúša pripojiť znova; zoznamy sa obnovia, len čo server odpovie. "
                          "Otvorené okná nechajte otvorené: zadané údaje v nich zostávajú a po obnovení spojenia ich môžete "
                          "uložiť. Ak spojenie dlho nenaskočí, skontrolujte sieť alebo sa obráťte na správcu servera; "
                          "pripojenie môžete skúsiť aj tlačidlom „Pripojiť znova“.");
}

void CConnectionWatch::start(CListSynchronizer &sync)
{
    stop();
    m_sync = &sync;
    if (!m_dm.isConnected() || m_dm.connectionTarget().type != TDMDefault::ServerType::Remote)
        return;
    m_polling = true;
    sync.setToldMode(true);
    watchAgain();
}

void CConnectionWatch::watchAgain()
{
    const TDMDefault::ConnectTarget target = m_dm.connectionTarget();
    const CServerPoller::MainSession main{m_dm.sessionProcess(), m_dm.sessionStarted()};
    QMetaObject::invokeMethod(m_poller, [p = m_poller, target, main] { p->watch(target, main); }, Qt::QueuedConnection);
}

void CConnectionWatch::stop()
{
    if (m_sync)
        m_sync->setToldMode(false);
    m_polling = false;
    m_counts = {};
    QMetaObject::invokeMethod(m_poller, [p = m_poller] { p->stop(); }, Qt::QueuedConnection);
}

void CConnectionWatch::onRead(quint32 changedLists, const CStatusPanel::Counts &counts)
{
    if (!m_polling || m_lost)
        return;
    m_counts = counts;
    if (!m_sync)
        return;
    // As long ago as the server answered: the reading may have waited for this thread meanwhile.
    m_sync->serverAnswered(m_poller->sinceLastAnswer());
    // Polled at once, while the server has just answered (each poll aside, one after another).
    // A list told before and not polled yet (its tick came while a piece ran aside) is polled now too.
    for (int i = 0; i < kListCount; ++i) {
        if (changedLists & (1u << i))
            m_sync->markChanged(ListKind(i));
        if (m_sync->isMarkedChanged(ListKind(i)) && m_sync->isTimerActive(ListKind(i)))
            m_sync->tick(ListKind(i));
    }
}

bool CConnectionWatch::checkLost()
{
    if (m_lost)
        return true;
    if (!m_dm.isConnectionLost())
        return false;
    m_lost = true;
    m_lastError.clear();
    if (m_polling)
        QMetaObject::invokeMethod(m_poller, [p = m_poller] { p->probe(); }, Qt::QueuedConnection);
    // Signalled from the event loop: whoever noticed the loss is still inside its failing call.
    m_lostUntold = true;
    QTimer::singleShot(0, this, &CConnectionWatch::tellLost);
    return true;
}

void CConnectionWatch::tellLost()
{
    if (!m_lostUntold)
        return;
    m_lostUntold = false;
    emit lost();
}

void CConnectionWatch::declareLost(const QString &reason)
{
    if (!m_polling)
        return;
    m_dm.sessionCut()->cut();
    if (checkLost())
        m_lastError = reason;
}

void CConnectionWatch::onAnswered()
{
    if (!m_lost) {
        // The poller's own connection failed while the main one holds: it watches again.
        if (m_polling)
            watchAgain();
        return;
    }
    if (m_attempting)
        return;
    // Signed in on a thread of its own: a server or path that lets a connection in slowly holds the
    // window no longer than its own sign-in holds it.
    m_attempting = true;
    if (m_dm.beginReconnect(this, [this] { onSignedIn(); }))
        return;
    m_attempting = false;
    if (!reconnectNow(true))
        QMetaObject::invokeMethod(m_poller, [p = m_poller] { p->probe(); }, Qt::QueuedConnection);
}

void CConnectionWatch::onSignedIn()
{
    if (!m_attempting)
        return;
    const bool back = m_dm.finishReconnect();
    m_attempting = false;
    if (!m_lost)
        return;
    afterAttempt(back);
    if (!back && m_polling)
        QMetaObject::invokeMethod(m_poller, [p = m_poller] { p->probe(); }, Qt::QueuedConnection);
}

void CConnectionWatch::onProbeFailed(const QString &reason)
{
    m_lastError = reason.isEmpty() ? QStringLiteral("server neodpovedá") : reason;
    emit attemptFailed(m_lastError);
}

bool CConnectionWatch::reconnectNow(bool serverAnswered)
{
    if (!m_lost)
        return true;
    if (m_attempting)
        return false;
    m_attempting = true;
    const bool back = m_dm.reconnect(serverAnswered);
    m_attempting = false;
    afterAttempt(back);
    return back;
}

void CConnectionWatch::afterAttempt(bool back)
{
    if (!back) {
        m_lastError = m_dm.lastConnectError();
        emit attemptFailed(m_lastError);
        return;
    }
    // A loss mended before its signal's turn came (the server's answer was handled first, on a busy
    // window's thread) is still told, and before the reconnection: every loss is told once, and the
    // holders of the old connection's state see the loss and then the new connection.
    tellLost();
    m_lost = false;
    m_lastError.clear();
    if (m_polling)
        watchAgain();
    emit reconnected();
}

void CConnectionWatch::requestAttempt()
{
    if (!m_lost)
        return;
    if (!m_polling) {
        reconnectNow();
        return;
    }
    QMetaObject::invokeMethod(m_poller, [p = m_poller] { p->probeNow(); }, Qt::QueuedConnection);
}

void CConnectionWatch::reset()
{
    m_attempting = false;
    m_lost = false;
    m_lostUntold = false;
    m_lastError.clear();
    stop();
}

void CConnectionWatch::setInterval(int ms)
{
    QMetaObject::invokeMethod(m_poller, [p = m_poller, ms] { p->setInterval(ms); }, Qt::QueuedConnection);
}
