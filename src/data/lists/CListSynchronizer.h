#pragma once

#include "CListCopy.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <initializer_list>

// Keeps the five lists current: one timer per list (kIntervalMs) runs its polling step, unless the manual
// mode is on, in which only a refresh polls. It is also the editor protocol of every list action:
// while an editor of a list is open, that list is busy and its timer (with any other named timer) is
// paused, and the list is polled before the editor opens and after it closes.
//
//   if (auto edit = sync.beginEdit(ListKind::Zmluva)) {
//       editor.exec();
//   } // busy flag cleared, list polled, timers as they were
//
// A failing poll is reported through the error handler (the window shows it), once for as long as
// the same failure repeats: a missing stamp row does not raise a window every second. The next
// successful poll forgets it. Everything runs on the thread of the lists' connection.
class CListSynchronizer : public QObject {
    Q_OBJECT
public:
    // A list's polling interval (setInterval changes it).
    static constexpr int kIntervalMs = 1000;

    explicit CListSynchronizer(QObject *parent = nullptr);
    ~CListSynchronizer() override;

    // The list of a kind (not owned; nullptr leaves the kind out).
    void setList(ListKind kind, CListCopy *list);
    CListCopy *list(ListKind kind) const { return m_entries[int(kind)].list; }

    void setManualMode(bool manual) { m_manual = manual; }
    // Told mode: a tick polls only a list told to have changed (markChanged), by a watcher that reads the
    // database's stamps on a connection of its own, so an idle tick sends nothing on this connection.
    // A told list stays told until a tick polls it, right after the server answered: one of the
    // watcher's readings, or a piece or poll that ran aside while the list was told (a paused timer's
    // list is polled when it runs again). The work a rebuild leaves for the idle ticks goes on only while
    // the server's last answer is fresh (serverAnswered()). Each piece, and each told list's poll, runs on
    // a thread of its own (CListCopy::settleAside, pollAside): one sent into a path that falls silent
    // meanwhile holds that thread, not the window's, until the loss is noticed.
    void setToldMode(bool told);
    bool toldMode() const { return m_told; }
    void markChanged(ListKind kind) { m_entries[int(kind)].changed = true; }
    // The watcher's reading was answered agoMs ago (it may have waited for the window's thread since);
    // an answer older than one known already changes nothing. A list whose step waited for a fresh answer
    // (a told list, or a rebuild, whose tick came too long after the last one) ticks again on it: a late
    // turn of the window's thread delays a list's step, it never ends its chain.
    void serverAnswered(qint64 agoMs = 0);
    // Milliseconds since the server's last answer, to the watcher or to a piece aside (a large number
    // before the first).
    qint64 sinceAnswer() const;
    static constexpr int kFreshAnswerMs = 1500;
    // How soon after the server's answer a told list is polled (see tick()).
    static constexpr int kJustAnsweredMs = 300;
    bool isMarkedChanged(ListKind kind) const { return m_entries[int(kind)].changed; }
    bool manualMode() const { return m_manual; }
    // Text of the failure, with the list's trail, and what that text stands in for when a step replaced
    // the driver's message by its own (for the error log; empty when nothing was replaced); called on the
    // lists' thread.
    using ErrorHandler = std::function<void(ListKind, const QString &text, const QString &cause)>;
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }
    void setInterval(int ms);

    void startAll();
    void stopAll();
    bool isTimerActive(ListKind kind) const { return m_entries[int(kind)].timer->isActive(); }
    void setTimerActive(ListKind kind, bool active);
    bool isBusy(ListKind kind) const { return m_entries[int(kind)].busy; }
    // True while a piece of a list's rebuild, or a told list's poll, runs off the window's thread.
    bool isSettlingAside() const { return m_aside >= 0; }
    // While the lists' copies are made anew after a reconnection (CListBuildQueue) the lists take only
    // their polls, never the pieces of an idle rebuild: the connection goes to the copies still missing.
    void holdSettling(bool held) { m_settlingHeld = held; }
    // Between two pieces of the copies made anew (CListBuildQueue::BetweenPieces): a list handed over
    // already that has a change to fetch (told, or its tick found the connection lent away) polls now,
    // one list a gap, in turn; true when its poll runs aside, and resume then follows its end.
    bool betweenPieces(qint64 answeredAgoMs, std::function<void()> resume);

    // A timer tick: nothing in manual mode, else one polling step (in told mode only for a told list),
    // and where that found nothing new, or a rebuild is under way, one piece of the work a rebuild
    // leaves (CListCopy::settle); while a rebuild is under way the next tick follows at once (after the
    // events waiting), and the piece that puts the new copy in place is announced as a change. Also
    // what the timers call.
    void tick(ListKind kind);
    // One polling step now (busy flag held meanwhile); false when it failed (reported). result: what
    // the poll did.
    bool pollNow(ListKind kind, CListCopy::Poll *result = nullptr);
    // The refresh button: only in manual mode, polls for every change within the year before clock.
    bool refreshManually(ListKind kind, const QDateTime &programClock);

    class EditScope {
    public:
        EditScope() = default;
        EditScope(EditScope &&other) noexcept;
        EditScope &operator=(EditScope &&other) noexcept;
        EditScope(const EditScope &) = delete;
        EditScope &operator=(const EditScope &) = delete;
        ~EditScope();
        // False when the list was busy: the action must do nothing.
        explicit operator bool() const { return m_sync != nullptr; }
        // Ends the edit now: clears the busy flag, polls, puts the timers back.
        void finish();

    private:
        friend class CListSynchronizer;
        CListSynchronizer *m_sync = nullptr;
        ListKind m_kind = ListKind::Zmluva;
        QList<QPair<ListKind, bool>> m_timers; // timers paused, with their state before
    };
    // Starts the editor protocol on a list: refused (false scope) while the list is busy. alsoPause
    // names other lists whose timers pause too (the grave-place actions pause the deceased list);
    // pollFirst = false leaves out the poll before the editor.
    [[nodiscard]] EditScope beginEdit(ListKind kind, std::initializer_list<ListKind> alsoPause = {},
                                      bool pollFirst = true);

    enum class Resume { AsFound, StartAll };
    class PauseScope {
    public:
        PauseScope() = default;
        PauseScope(PauseScope &&other) noexcept;
        PauseScope &operator=(PauseScope &&other) noexcept;
        PauseScope(const PauseScope &) = delete;
        PauseScope &operator=(const PauseScope &) = delete;
        ~PauseScope();
        explicit operator bool() const { return m_sync != nullptr; }
        void finish();

    private:
        friend class CListSynchronizer;
        CListSynchronizer *m_sync = nullptr;
        Resume m_resume = Resume::AsFound;
        std::array<bool, kListCount> m_wasActive{};
    };
    // Sets every busy flag and stops every timer (archive, data update, settings); refused (false
    // scope) while any list is busy. The scope's end clears the flags and starts the timers again,
    // as they were or all of them.
    [[nodiscard]] PauseScope pauseAll(Resume resume);

signals:
    // The rows of a list changed (merged or built again): its views re-read what they show.
    void listChanged(ListKind kind);

private:
    struct Entry {
        CListCopy *list = nullptr;
        QTimer *timer = nullptr;
        bool busy = false;
        bool changed = false;
        QString lastError;
    };
    // takeAside: the outcome of the poll that ran aside (CListCopy::endPollAside), taken in as a poll here is.
    bool runPoll(ListKind kind, CListCopy::Poll *result, bool takeAside = false);
    void settleNow(ListKind kind);
    // In told mode (a server) a piece runs on a thread of its own (CListCopy::settleAside): the window's
    // thread does not wait for its answer, and no list ticks until it has ended.
    void settledAside(ListKind kind);
    // A told list's poll runs aside the same way; its end announces the change.
    void pollAside(ListKind kind);
    // Ends the piece or poll running aside, waiting for it (a list action must find the connection free);
    // false when it failed (reported). polled: what a poll aside did.
    bool endAside(CListCopy::Poll *polled = nullptr);
    void afterSettle(ListKind kind, quint64 revision);
    // Emits listChanged; the failure of a view that could not re-read its rows, empty when none.
    QString announceChange(ListKind kind);
    // Shows the failure through the error handler, unless it is the one shown last.
    void report(ListKind kind, const QString &text, const QString &cause = {});
    void endEdit(EditScope &scope);
    void endPause(PauseScope &scope);

    std::array<Entry, kListCount> m_entries;
    bool m_manual = false;
    bool m_told = false;
    int m_aside = -1; // the list whose piece runs aside, -1: none
    bool m_asidePolls = false; // what runs aside is a poll
    quint32 m_skipped = 0; // lists whose ticks came meanwhile
    quint32 m_lentSkipped = 0; // lists whose ticks found the connection lent away
    quint32 m_awaitingAnswer = 0; // lists whose step waits for a fresh answer of the server
    bool m_settlingHeld = false;
    int m_betweenNext = 0; // the list asked first at the next gap between two pieces
    std::function<void()> m_resume; // the pieces' run, once the poll aside of a gap has ended
    quint64 m_asideRevision = 0;
    qint64 m_answeredAt = -1; // the steady clock's ms at the server's last answer; -1: none yet
    ErrorHandler m_onError;
};
