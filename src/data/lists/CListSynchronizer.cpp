#include "CListSynchronizer.h"

#include "CConnectionOwner.h"
#include "CKolvaryException.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

CListSynchronizer::CListSynchronizer(QObject *parent) : QObject(parent)
{
    for (int i = 0; i < kListCount; ++i) {
        auto *t = new QTimer(this);
        t->setInterval(kIntervalMs);
        const ListKind kind = ListKind(i);
        connect(t, &QTimer::timeout, this, [this, kind] { tick(kind); });
        m_entries[i].timer = t;
    }
}

// A piece still running aside is awaited by its list, whose thread it is.
CListSynchronizer::~CListSynchronizer() = default;

void CListSynchronizer::setList(ListKind kind, CListCopy *list)
{
    m_entries[int(kind)].list = list;
}

void CListSynchronizer::setInterval(int ms)
{
    for (Entry &e : m_entries)
        e.timer->setInterval(ms);
}

void CListSynchronizer::startAll()
{
    for (Entry &e : m_entries)
        e.timer->start();
}

void CListSynchronizer::stopAll()
{
    for (Entry &e : m_entries)
        e.timer->stop();
}

void CListSynchronizer::setTimerActive(ListKind kind, bool active)
{
    QTimer *t = m_entries[int(kind)].timer;
    if (active)
        t->start();
    else
        t->stop();
}

namespace {
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

void CListSynchronizer::serverAnswered(qint64 agoMs)
{
    m_answeredAt = std::max(m_answeredAt, steadyMs() - std::max<qint64>(0, agoMs));
    if (!m_awaitingAnswer || sinceAnswer() >= kFreshAnswerMs)
        return;
    // Each ticks again and takes the step the answer allows it now, or waits for the next answer.
    const quint32 waiting = std::exchange(m_awaitingAnswer, 0u);
    for (int i = 0; i < kListCount; ++i) {
        if (waiting & (1u << i)) {
            QTimer::singleShot(0, this, [this, i] {
                if (m_entries[i].timer->isActive())
                    tick(ListKind(i));
            });
        }
    }
}

bool CListSynchronizer::betweenPieces(qint64 answeredAgoMs, std::function<void()> resume)
{
    // The piece has just had the server's answer.
    if (answeredAgoMs >= 0)
        serverAnswered(answeredAgoMs);
    // A list's tick that came before this took the connection aside already: the next piece follows it.
    if (m_aside >= 0) {
        m_resume = std::move(resume);
        return true;
    }
    if (m_manual)
        return false;
    for (int n = 0; n < kListCount; ++n) {
        const int i = (m_betweenNext + n) % kListCount;
        const quint32 bit = 1u << i;
        Entry &e = m_entries[i];
        if (!e.list || e.busy || !e.timer->isActive() || !(m_told ? e.changed : (m_lentSkipped & bit) != 0))
            continue;
        m_lentSkipped &= ~bit;
        m_betweenNext = i + 1;
        if (!m_told) {
            pollNow(ListKind(i));
            return false;
        }
        // As a told list's tick does: only right after the server's answer, and aside where it can.
        if (sinceAnswer() >= kJustAnsweredMs) {
            m_awaitingAnswer |= bit;
            continue;
        }
        e.changed = false;
        if (!e.list->canPollAside()) {
            pollNow(ListKind(i));
            return false;
        }
        m_resume = std::move(resume);
        pollAside(ListKind(i));
        return true;
    }
    return false;
}

qint64 CListSynchronizer::sinceAnswer() const
{
    return m_answeredAt < 0 ? std::numeric_limits<qint64>::max() : steadyMs() - m_answeredAt;
}

void CListSynchronizer::setToldMode(bool told)
{
    // The watcher's first reading tells every list, so that what changed before it is polled once.
    m_told = told;
}

void CListSynchronizer::tick(ListKind kind)
{
    Entry &e = m_entries[int(kind)];
    if (m_manual || e.busy || !e.list)
        return;
    // The lists share one connection: while a piece runs aside, a tick would wait for it. It ticks
    // once the piece has ended.
    if (m_aside >= 0) {
        m_skipped |= 1u << int(kind);
        return;
    }
    // Lent to other work (the lists' copies made anew after a reconnection): the next tick asks again.
    if (CConnectionOwner::isLentAway(e.list->database().connectionName())) {
        m_lentSkipped |= 1u << int(kind);
        return;
    }
    // The timer waits while its step runs: an error window's message loop must not re-enter it.
    const bool active = e.timer->isActive();
    e.timer->stop();
    // A tick that found nothing new does one piece of what a rebuild left for later; a rebuild under way
    // takes its piece at every tick, and the next tick follows at once, as soon as the window has
    // answered what waits: the list shows its old rows until the new copy is complete.
    CListCopy::Poll result = CListCopy::Poll::Unchanged;
    bool ok = true;
    // A told list is polled right after the server answered (the watcher's reading, or a piece that ran
    // aside meanwhile, however long it took); later it waits for the next answer, so that its statement
    // does not go into a path that may have fallen silent since. Even then the path may fall silent
    // right after that answer: the poll runs aside as a piece does, its end ticks the list again.
    const bool justAnswered = sinceAnswer() < kJustAnsweredMs;
    if (!m_told || (e.changed && justAnswered)) {
        e.changed = false;
        if (m_told && e.list->canPollAside())
            pollAside(kind);
        else
            ok = pollNow(kind, &result);
    }
    const bool serverFresh = !m_told || sinceAnswer() < kFreshAnswerMs;
    // A step that waits for the server's next answer is taken on it (serverAnswered), not only at the
    // list's next timer tick.
    if (m_told && active && ((e.changed && !justAnswered) || (!serverFresh && e.list && e.list->hasSettleWork() && !m_settlingHeld)))
        m_awaitingAnswer |= 1u << int(kind);
    if (ok && m_aside < 0 && e.list && serverFresh && !m_settlingHeld
        && (result == CListCopy::Poll::Unchanged || e.list->isRebuilding()))
        settleNow(kind);
    if (active) {
        e.timer->start();
        if (m_aside >= 0)
            return; // the piece's (or the poll's) end ticks again
        if (e.list && e.list->isRebuilding() && serverFresh && !m_settlingHeld) {
            QTimer::singleShot(0, this, [this, kind] {
                if (m_entries[int(kind)].timer->isActive())
                    tick(kind);
            });
        }
    }
}

bool CListSynchronizer::pollNow(ListKind kind, CListCopy::Poll *result)
{
    Entry &e = m_entries[int(kind)];
    if (!e.list)
        return true;
    endAside();
    const bool wasBusy = e.busy;
    e.busy = true;
    const bool ok = runPoll(kind, result);
    e.busy = wasBusy;
    return ok;
}

void CListSynchronizer::settleNow(ListKind kind)
{
    Entry &e = m_entries[int(kind)];
    const quint64 revision = e.list->revision();
    if (m_told) {
        if (!e.list->hasSettleWork())
            return;
        // A piece sent to a server whose path falls silent meanwhile waits on its own thread until the
        // connection's watch ends the session; the window goes on answering.
        m_aside = int(kind);
        m_asideRevision = revision;
        e.list->settleAside(this, [this, kind] { settledAside(kind); });
        return;
    }
    const bool wasBusy = e.busy;
    e.busy = true;
    try {
        e.list->settle();
    } catch (const std::exception &ex) {
        report(kind, CKolvaryException::messageOf(ex), CKolvaryException::causeOf(ex));
    }
    e.busy = wasBusy;
    afterSettle(kind, revision);
}

void CListSynchronizer::pollAside(ListKind kind)
{
    m_aside = int(kind);
    m_asidePolls = true;
    m_entries[int(kind)].list->pollAside(this, [this, kind] { settledAside(kind); });
}

void CListSynchronizer::afterSettle(ListKind kind, quint64 revision)
{
    // The last piece of a rebuild puts the new copy in place. It polls on from the stamps read before the
    // first piece, so what was polled into the old copy meanwhile comes again at its next poll: the list
    // counts as told, or a told list would wait for the next change another clerk makes.
    Entry &e = m_entries[int(kind)];
    if (e.list->revision() != revision) {
        e.changed = true;
        if (const QString failed = announceChange(kind); !failed.isEmpty())
            report(kind, failed);
    }
}

void CListSynchronizer::settledAside(ListKind kind)
{
    if (m_aside != int(kind))
        return; // ended already by a list action
    const bool polled = m_asidePolls;
    CListCopy::Poll result = CListCopy::Poll::Unchanged;
    const bool ok = endAside(&result);
    const quint32 skipped = std::exchange(m_skipped, 0u);
    for (int i = 0; i < kListCount; ++i) {
        if ((skipped & (1u << i)) && i != int(kind)) {
            QTimer::singleShot(0, this, [this, i] {
                if (m_entries[i].timer->isActive())
                    tick(ListKind(i));
            });
        }
    }
    Entry &e = m_entries[int(kind)];
    // The rebuild goes on at the next turn of the events, as a piece on the window's thread does; after a
    // poll the list takes the step its tick would have taken after it.
    const bool more = e.list && (polled ? ok && (result == CListCopy::Poll::Unchanged || e.list->isRebuilding())
                                        : e.list->isRebuilding() || (m_told && e.changed));
    if (more && e.timer->isActive()) {
        if (sinceAnswer() < kFreshAnswerMs) {
            QTimer::singleShot(0, this, [this, kind] {
                if (m_entries[int(kind)].timer->isActive())
                    tick(kind);
            });
        } else {
            // The window's thread took the end late: the next answer goes on with it.
            m_awaitingAnswer |= 1u << int(kind);
        }
    }
}

bool CListSynchronizer::endAside(CListCopy::Poll *polled)
{
    if (m_aside < 0)
        return true;
    const ListKind kind = ListKind(std::exchange(m_aside, -1));
    const bool poll = std::exchange(m_asidePolls, false);
    // The copies being made anew go on with their next piece once this has been taken in.
    if (m_resume)
        QTimer::singleShot(0, this, std::exchange(m_resume, {}));
    Entry &e = m_entries[int(kind)];
    if (!e.list)
        return true;
    bool ok = true;
    if (poll) {
        // Taken in as a poll on this thread is, the list busy meanwhile (an error window's message loop
        // must not tick it).
        const bool wasBusy = std::exchange(e.busy, true);
        ok = runPoll(kind, polled, true);
        e.busy = wasBusy;
    } else {
        try {
            e.list->endSettleAside();
        } catch (const std::exception &ex) {
            ok = false;
            report(kind, CKolvaryException::messageOf(ex), CKolvaryException::causeOf(ex));
        }
    }
    // The piece's answer is the server's as the watcher's reading is, as long ago as it came (the
    // window's thread may have taken its end late): a list told meanwhile is polled right after it.
    if (const qint64 ago = e.list->sinceAsideAnswer(); ago >= 0)
        serverAnswered(ago);
    if (!poll)
        afterSettle(kind, m_asideRevision);
    return ok;
}

bool CListSynchronizer::runPoll(ListKind kind, CListCopy::Poll *result, bool takeAside)
{
    Entry &e = m_entries[int(kind)];
    try {
        const CListCopy::Poll r = takeAside ? e.list->endPollAside() : e.list->poll();
        if (result)
            *result = r;
        e.lastError.clear();
        if (r != CListCopy::Poll::Unchanged) {
            if (const QString failed = announceChange(kind); !failed.isEmpty()) {
                report(kind, failed);
                return false;
            }
        }
        return true;
    } catch (const std::exception &ex) {
        // Rows applied before the failure stay: the views re-read them (as far as they can).
        announceChange(kind);
        report(kind, CKolvaryException::messageOf(ex), CKolvaryException::causeOf(ex));
        return false;
    }
}

QString CListSynchronizer::announceChange(ListKind kind)
{
    // A view that cannot read its rows again (the connection is gone) must not take the program down
    // from inside a timer: its failure is reported as a failed poll is.
    try {
        emit listChanged(kind);
        return {};
    } catch (const std::exception &ex) {
        return CKolvaryException::messageOf(ex);
    }
}

void CListSynchronizer::report(ListKind kind, const QString &text, const QString &cause)
{
    Entry &e = m_entries[int(kind)];
    if (text == e.lastError)
        return;
    e.lastError = text;
    if (m_onError)
        m_onError(kind, text, cause);
}

bool CListSynchronizer::refreshManually(ListKind kind, const QDateTime &programClock)
{
    Entry &e = m_entries[int(kind)];
    if (!m_manual || !e.list || e.busy)
        return false;
    endAside();
    const QDateTime clock = programClock.addYears(-1);
    e.list->setLastChange(QDateTime(clock.date(), QTime(clock.time().hour(), clock.time().minute(), clock.time().second())));
    return pollNow(kind);
}

// --- Editor protocol ----------------------------------------------------------------------------------

CListSynchronizer::EditScope CListSynchronizer::beginEdit(ListKind kind, std::initializer_list<ListKind> alsoPause,
                                                          bool pollFirst)
{
    EditScope scope;
    // A list action finds the connection free: a piece running aside ends first.
    endAside();
    Entry &e = m_entries[int(kind)];
    if (e.busy)
        return scope;
    e.busy = true;
    scope.m_sync = this;
    scope.m_kind = kind;
    scope.m_timers.append({kind, e.timer->isActive()});
    for (ListKind other : alsoPause) {
        if (other != kind)
            scope.m_timers.append({other, m_entries[int(other)].timer->isActive()});
    }
    for (const auto &[k, active] : scope.m_timers)
        m_entries[int(k)].timer->stop();
    if (pollFirst && e.list)
        runPoll(kind, nullptr);
    return scope;
}

void CListSynchronizer::endEdit(EditScope &scope)
{
    Entry &e = m_entries[int(scope.m_kind)];
    e.busy = false;
    if (e.list)
        pollNow(scope.m_kind);
    for (const auto &[k, active] : scope.m_timers)
        setTimerActive(k, active);
    scope.m_sync = nullptr;
}

CListSynchronizer::EditScope::EditScope(EditScope &&other) noexcept
    : m_sync(std::exchange(other.m_sync, nullptr)), m_kind(other.m_kind), m_timers(std::move(other.m_timers))
{
}

CListSynchronizer::EditScope &CListSynchronizer::EditScope::operator=(EditScope &&other) noexcept
{
    if (this != &other) {
        finish();
        m_sync = std::exchange(other.m_sync, nullptr);
        m_kind = other.m_kind;
        m_timers = std::move(other.m_timers);
    }
    return *this;
}

CListSynchronizer::EditScope::~EditScope()
{
    finish();
}

void CListSynchronizer::EditScope::finish()
{
    if (m_sync)
        m_sync->endEdit(*this);
}

// --- Pausing every list ---------------------------------------------------------------------------------

CListSynchronizer::PauseScope CListSynchronizer::pauseAll(Resume resume)
{
    PauseScope scope;
    endAside();
    for (const Entry &e : m_entries) {
        if (e.busy)
            return scope;
    }
    scope.m_sync = this;
    scope.m_resume = resume;
    for (int i = 0; i < kListCount; ++i) {
        scope.m_wasActive[i] = m_entries[i].timer->isActive();
        m_entries[i].busy = true;
        m_entries[i].timer->stop();
    }
    return scope;
}

void CListSynchronizer::endPause(PauseScope &scope)
{
    for (int i = 0; i < kListCount; ++i) {
        m_entries[i].busy = false;
        if (scope.m_resume == Resume::StartAll || scope.m_wasActive[i])
            m_entries[i].timer->start();
    }
    scope.m_sync = nullptr;
}

CListSynchronizer::PauseScope::PauseScope(PauseScope &&other) noexcept
    : m_sync(std::exchange(other.m_sync, nullptr)), m_resume(other.m_resume), m_wasActive(other.m_wasActive)
{
}

CListSynchronizer::PauseScope &CListSynchronizer::PauseScope::operator=(PauseScope &&other) noexcept
{
    if (this != &other) {
        finish();
        m_sync = std::exchange(other.m_sync, nullptr);
        m_resume = other.m_resume;
        m_wasActive = other.m_wasActive;
    }
    return *this;
}

CListSynchronizer::PauseScope::~PauseScope()
{
    finish();
}

void CListSynchronizer::PauseScope::finish()
{
    if (m_sync)
        m_sync->endPause(*this);
}
