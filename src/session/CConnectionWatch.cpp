/*
 * Keeps the state of one connection loss and drives the attempts to end it. checkLost() sets the
 * lost state and starts the timer, whose ticks call reconnectNow(); success or reset() clears the
 * state and stops the timer.
 */
#include "CConnectionWatch.h"

#include "TDMDefault.h"

CConnectionWatch::CConnectionWatch(TDMDefault &dm, QObject *parent) : QObject(parent), m_dm(dm)
{
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, [this] { reconnectNow(); });
}

QString CConnectionWatch::lostText()
{
    return QStringLiteral("Spojenie s databázou na serveri sa prerušilo (server sa reštartoval alebo je nedostupná sieť). "
                          "Program sa každú sekundu pokúša pripojiť znova; zoznamy sa obnovia, len čo server odpovie. "
                          "Otvorené okná nechajte otvorené: zadané údaje v nich zostávajú a po obnovení spojenia ich môžete "
                          "uložiť. Ak spojenie dlho nenaskočí, skontrolujte sieť alebo sa obráťte na správcu servera; "
                          "pripojenie môžete skúsiť aj tlačidlom „Pripojiť znova“.");
}

bool CConnectionWatch::checkLost()
{
    if (m_lost)
        return true;
    if (!m_dm.isConnectionLost())
        return false;
    m_lost = true;
    m_lastError.clear();
    m_retry.start();
    // Signalled from the event loop: whoever noticed the loss is still inside its failing call.
    QTimer::singleShot(0, this, [this] {
        // The connection may be back, or the loss forgotten, before the event loop gets here; then
        // nothing is announced.
        if (m_lost)
            emit lost();
    });
    return true;
}

bool CConnectionWatch::reconnectNow()
{
    if (!m_lost)
        return true;
    // A call during a running attempt returns false instead of starting a second one.
    if (m_attempting)
        return false;
    m_attempting = true;
    const bool back = m_dm.reconnect();
    m_attempting = false;
    if (!back) {
        m_lastError = m_dm.lastConnectError();
        return false;
    }
    // The state is cleared before reconnected() is emitted, so its receivers already see isLost()
    // as false.
    m_lost = false;
    m_lastError.clear();
    m_retry.stop();
    emit reconnected();
    return true;
}

void CConnectionWatch::reset()
{
    m_lost = false;
    m_retry.stop();
    m_lastError.clear();
}
