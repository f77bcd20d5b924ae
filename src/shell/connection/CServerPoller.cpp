/*
 * Runs one timer through three modes: a tick reads the lists' stamps and the panel's counts while
 * watching, tries a sign-in while probing, and does nothing once stopped. A lost or unopenable
 * connection, or an ended main session, turns watching into probing with the timer left running;
 * an accepted probe ends mode and timer until watch() or probe() is called again. The watchdog
 * thread shares two things with this: the atomic deadline, set before the connection is opened or
 * read and cleared afterwards, and the cut handle, guarded by the mutex.
 */
#include "CServerPoller.h"

#include "CKolvaryException.h"
#include "CListCopy.h"
#include "CListDefinition.h"
#include "CPgProbe.h"
#include "CSessionCut.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"
#include "CWorkerConnection.h"

#include <chrono>

namespace {
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every table whose stamps a list follows.
const QStringList &stampedTables()
{
    static const QStringList all = [] {
        QStringList tables;
        for (int i = 0; i < kListCount; ++i) {
            for (const QString &t : ListDefinition::of(ListKind(i)).stampTables) {
                if (!tables.contains(t))
                    tables << t;
            }
        }
        return tables;
    }();
    return all;
}
} // namespace

CServerPoller::CServerPoller(std::shared_ptr<CSessionCut> mainCut) : m_mainCut(std::move(mainCut))
{
    // As a child it moves to another thread together with the poller; only watch() and probe()
    // start it, on the thread they run on.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CServerPoller::step);
    m_watchdog = std::thread([this] { watchdog(); });
}

CServerPoller::~CServerPoller()
{
    {
        // Under the mutex the flag cannot slip in between the watchdog's check and its wait, which
        // would lose the wake-up. The thread is joined before the members it uses are destroyed.
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_watchdog.join();
    dropConnection();
}

qint64 CServerPoller::sinceLastAnswer() const
{
    return nowMs() - m_lastAnswer.load();
}

void CServerPoller::cutOwnSession()
{
    std::lock_guard lock(m_mutex);
    if (m_ownCut)
        m_ownCut->cut();
}

void CServerPoller::watchdog()
{
    std::unique_lock lock(m_mutex);
    while (!m_ending) {
        // Setting a deadline wakes nobody, so it is looked at every 200 ms: a read allowed 5000 ms
        // is cut after about 5200 ms. The wait frees the mutex for the other threads.
        m_wake.wait_for(lock, std::chrono::milliseconds(200));
        const qint64 deadline = m_deadline.load();
        if (m_ending || deadline == 0 || nowMs() < deadline)
            continue;
        // The server has not answered a short read (or let the poller in): both connections' waits end here.
        m_deadline = 0;
        // Still null while the connection is being opened, so then only the main connection is
        // cut.
        if (m_ownCut)
            m_ownCut->cut();
        m_mainCut->cut();
    }
}

void CServerPoller::watch(const TDMDefault::ConnectTarget &target, const MainSession &main)
{
    dropConnection();
    m_target = target;
    m_main = main;
    m_mode = Mode::Watching;
    // With no known signatures the first reading reports every list, which makes 31 for five
    // lists.
    m_signatures.clear();
    m_timer->start();
    step();
}

void CServerPoller::probe()
{
    dropConnection();
    m_mode = Mode::Probing;
    // Unlike watch(), this asks nothing at once; the first probe comes one interval later.
    m_timer->start();
}

void CServerPoller::probeNow()
{
    if (m_mode != Mode::Probing)
        return;
    if (!probeOnce())
        return;
    m_timer->stop();
}

void CServerPoller::stop()
{
    m_mode = Mode::Stopped;
    m_timer->stop();
    dropConnection();
}

void CServerPoller::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

void CServerPoller::step()
{
    if (m_mode == Mode::Watching)
        readOnce();
    else if (m_mode == Mode::Probing && probeOnce())
        m_timer->stop();
}

void CServerPoller::dropConnection()
{
    {
        std::lock_guard lock(m_mutex);
        // Taken away first, so that neither the watchdog nor cutOwnSession() reaches a connection
        // that is being destroyed.
        m_ownCut.reset();
    }
    if (m_connection && m_connection->dm().sessionProcess() != 0)
        m_dropped = {m_connection->dm().sessionProcess(), m_connection->dm().sessionStarted()};
    m_connection.reset();
}

void CServerPoller::readOnce()
{
    const auto silentNow = [this](const QString &reason) {
        dropConnection();
        m_mode = Mode::Probing;
        emit silent(reason);
    };
    try {
        if (!m_connection) {
            m_deadline = nowMs() + openDeadlineMs;
            m_connection = std::make_unique<CWorkerConnection>(m_target);
            m_deadline = 0;
            m_bookkeeping = CListCopy::keepsBookkeeping(m_connection->database());
            {
                std::lock_guard lock(m_mutex);
                m_ownCut = m_connection->dm().sessionCut();
            }
            // The session before, when the server still keeps it (one closed properly is not found).
            // Its failure is not this read's: a broken connection is told by the read that follows.
            const QString end = CSqlDialect::of(m_connection->database()).endOwnSession();
            if (m_dropped.process != 0 && !end.isEmpty()) {
                try {
                    m_deadline = nowMs() + endDroppedDeadlineMs;
                    SqlStatement(end, {m_dropped.process, m_dropped.started}).exec(m_connection->database());
                } catch (const std::exception &) {
                }
                m_deadline = 0;
            }
            m_dropped = {};
        }
    } catch (const std::exception &e) {
        // Left set, the deadline would pass with no step running and the watchdog would cut the
        // main connection.
        m_deadline = 0;
        silentNow(CKolvaryException::messageOf(e));
        return;
    }
    CListCopy::Stamps st;
    CStatusPanel::Counts counts;
    bool mainAlive = true;
    QString failure;
    bool broken = false;
    {
        // Every handle on the connection is gone before it may be dropped.
        const QSqlDatabase db = m_connection->database();
        try {
            m_deadline = nowMs() + answerDeadlineMs;
            st = CListCopy::readStamps(db, stampedTables(), m_bookkeeping);
            counts = CStatusPanel::readCounts(db);
            if (const QString alive = CSqlDialect::of(db).sessionAlive(); m_main.process != 0 && !alive.isEmpty()) {
                QSqlQuery q = SqlStatement(alive, {m_main.process, m_main.started}).exec(db);
                // No row counts as alive; only a row with 0 or less says that the main session has
                // ended.
                mainAlive = !q.next() || q.value(0).toInt() > 0;
            }
            m_deadline = 0;
        } catch (const std::exception &e) {
            m_deadline = 0;
            failure = CKolvaryException::messageOf(e);
            broken = m_connection->dm().isConnectionLost();
        }
    }
    if (broken) {
        silentNow(failure);
        return;
    }
    if (failure.isEmpty())
        m_lastAnswer = nowMs();
    if (!failure.isEmpty()) {
        // Mode, connection and signatures stay as they are, so the next tick reads again and still
        // reports what changed meanwhile.
        emit failed(failure);
        return;
    }
    if (!mainAlive) {
        silentNow(QStringLiteral("relácia programu na serveri sa skončila"));
        return;
    }
    // A list changed when anything its poll reads moved: its tables' stamps and write counts, or the
    // deletion log. Without the write counts, a change in the clock's own second is told once more
    // in the next, as a poll by stamps alone fetches it.
    quint32 changed = 0;
    for (int i = 0; i < kListCount; ++i) {
        QByteArray sig = QByteArray::number(st.logFirst) + ':' + QByteArray::number(st.logLast);
        bool recent = false;
        for (const QString &t : ListDefinition::of(ListKind(i)).stampTables) {
            sig += '|' + st.change.value(t).toString(Qt::ISODate).toLatin1() + ',' + st.deleted.value(t).toString(Qt::ISODate).toLatin1()
                 + ',' + QByteArray::number(st.counts.value(t, -1));
            // A stamp of 10:00:05 is recent while st.clock reads 10:00:06 and no longer at
            // 10:00:07; a stamp ahead of the clock is recent too.
            recent = recent || (st.change.value(t).isValid() && st.change.value(t).secsTo(st.clock) <= 1);
        }
        const auto known = m_signatures.constFind(i);
        // One bit per list: changes in lists 0 and 3 give 1 + 8 = 9.
        if (known == m_signatures.cend() || *known != sig || (!m_bookkeeping && recent))
            changed |= 1u << i;
        m_signatures.insert(i, sig);
    }
    // Sent with 0 as well, since the counts may have moved without a list.
    emit read(changed, counts);
}

bool CServerPoller::probeOnce()
{
    QString reason;
    try {
        const TDMDefault::RemoteAddress a = TDMDefault::parseRemoteAddress(m_target.fileName);
        const CPgProbe::Result r = CPgProbe::probe(a.host, a.port, a.database, m_target.userName, probeTimeoutSeconds);
        if (r.outcome != CPgProbe::Outcome::Failed) {
            // Set before answered() goes out, so a probeNow() still queued returns without asking
            // again.
            m_mode = Mode::Stopped;
            emit answered();
            return true;
        }
        reason = r.reason;
    } catch (const std::exception &e) {
        reason = CKolvaryException::messageOf(e);
    }
    emit probeFailed(reason);
    return false;
}
