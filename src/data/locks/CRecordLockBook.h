#pragma once

#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class CLockService;

// The record locks a connection's windows hold on one real table (a view of CRecordLockBook).
struct RlockedtbNameID {
    QString tb;           // the table's name
    QList<qint64> idList; // the IDs, each as often as it is listed (an ID locked twice is listed twice)
    // Per ID, the rows the lock stands for, "table:ID:version" each (see CRecordLockBook).
    QHash<qint64, QStringList> versions;
};

// The book of one connection's record locks: which records its windows hold and how often each is
// listed, the rows each lock stands for at the versions last seen, the locks lost with a server session
// and their retaking, and their release. The lock service takes and releases; the book decides what.
//
// A lock stands for the rows its window writes with the record (the record's own and, on a server, a
// contract's places, periods, notice, payments and deceased, a place's deceased, a period's payments),
// each as "table:ID:version" (CSqlDialect::rowVersion), read when the lock is taken and again after each
// of this connection's own writes. When the server session ends, its locks die with it: each is taken
// again on the next session only when the same rows are there at the same versions; the others are
// lost, and every save through one is refused with message 53 until the window that took it lets it go.
// A lost lock is kept per listing: when another window (or a save) of this connection takes the record
// afresh, that listing holds the new lock, but the listings lost before stay lost, and every save of
// the record's rows is refused until the windows that took them let them go.
//
// Scopes. A window lets go only of the locks it took, held or lost: one that takes locks through other
// windows and pieces (the contract window) opens a scope, and every listing taken while it is the
// innermost open scope is its own; closing the scope lets go of those listings and of no other window's.
//
// Release. A record's lock goes with its last listing. When the server refuses the release while the
// session lives (a statement in a failed transaction), the lock stays in the book, held by no window,
// and the book lets it go at its next step; a lock whose session is gone went with it and is forgotten.
//
// The book belongs to the data module's connection and is used by whichever thread holds it: the owner,
// or the thread the connection is lent to while it signs in again (CConnectionOwner).
class CRecordLockBook {
public:
    using Record = QPair<QString, qint64>; // (table as CRecordTables spells it, ID)
    // Per lock, the rows it stands for, read now.
    using CoveredRows = QList<QPair<Record, QStringList>>;

    // The connection's open session as the book reaches it: the lock service (none while disconnected),
    // the engine, the database's tables (an older layout lacks rows a lock would stand for), a read
    // through the connection's kept statements, and whether the session has ended under the connection.
    struct Session {
        CLockService *locks = nullptr;
        CSqlDialect dialect{DbEngine::SQLite};
        QStringList tables;
        std::function<QSqlQuery(const SqlStatement &)> read;
        std::function<bool()> lost;
    };

    // Takes the lock of an existing row at the version the caller has just read or written, listed in
    // the innermost open scope. A record held already is listed once more. A new row (newRow) has no rows
    // of its own yet; of another the rows the lock stands for are read once it is held. Listings of the
    // record that were lost stay lost: the windows that took them read the record before the outage.
    // False when another connection holds it or the row is gone.
    bool take(const Session &s, const QString &tb, qint64 id, const QVariant &version, bool newRow);
    // Removes the latest listing of the record, held or lost (windows close in the order opposite to
    // the one they opened in); the lock goes with the last held one. False when not listed.
    bool release(const Session &s, const QString &tb, qint64 id);
    // Removes every listing of each record, held or lost; the locks go together.
    void releaseEveryListing(const Session &s, const QList<Record> &records);
    // Removes every listing and lets every lock go; true when at least one was listed.
    bool releaseAll(const Session &s);

    quint64 openScope();
    // Removes the scope's listings, held or lost (of one record only, when given), and lets the locks go
    // whose last listing they were. Closing also ends the scope.
    void releaseScope(const Session &s, quint64 scope, const std::optional<Record> &only = std::nullopt);
    void closeScope(const Session &s, quint64 scope);

    // The windows' listings of held locks, per table in the order the tables were first locked.
    QList<RlockedtbNameID> held() const;
    bool isHeld(const QString &tb, qint64 id) const;
    // Lost: a window lists it from before a session ended and it was not taken again for that window
    // (or not yet), whether or not another window has taken it afresh since.
    bool isLost(const QString &tb, qint64 id) const;
    // The records some window lists through a lock that could not be taken again.
    QList<Record> lost() const;
    bool anyLost() const;
    // Raises message 53 for a lost lock (also one another window has taken afresh), message 54 for one
    // still waiting for a session to take it again, and a plain failure for a record no window holds.
    void requireHeld(const QString &tb, qint64 id) const;

    // The session ended: its locks wait, listings and rows kept, for the next one. Those no window held
    // any more went with it.
    void orphanHeld();
    // On the new session: each waiting lock is taken again when its rows are as they were, lost otherwise.
    // When the new session itself ends meanwhile, the locks not taken again wait for the next one.
    void retakeOrphaned(const Session &s);
    // Lets go of the locks no window holds any more whose release failed before. Raises nothing.
    void settle(const Session &s);
    void forgetLost();
    // Forgets every lock without releasing anything (the connection is closed).
    void clear();

    // Own writes: a lock written through is this connection's own change, not another clerk's. noteWrite
    // marks it; versionsAfterWrites() reads again the rows of the locks written through since
    // forgetWrites() and of every lock that stands for other rows; keepVersions() keeps them (once the
    // transaction they were written in has committed).
    void noteWrite(const QString &tb, qint64 id);
    void forgetWrites() { m_written.clear(); }
    CoveredRows versionsAfterWrites(const Session &s);
    void keepVersions(const CoveredRows &versions);
    // The rows of each lost lock now, narrowest first; refuseChangedRows() raises message 53 for the
    // first whose rows differ from before (read in the same transaction after its writes).
    CoveredRows rowsOfLostLocks(const Session &s) const;
    void refuseChangedRows(const Session &s, const CoveredRows &before) const;

private:
    // Held: this session holds the lock. Orphaned: held when the session ended, waiting for the next.
    // Gone: no session of this connection holds it; only lost listings are left.
    enum class State { Held, Orphaned, Gone };
    struct Listing {
        quint64 scope = 0; // 0 outside every scope
        bool lost = false; // taken before a session ended and not taken again for it
    };
    struct Lock {
        Record record;
        // Every listing, in the order taken. A held lock with no listing that is not lost is one whose
        // release failed on a live session (or whose windows all lost it): let go at the next step.
        QList<Listing> listings;
        QStringList versions;
        State state = State::Held;

        bool listedHeld() const;
        bool listedLost() const;
    };

    Lock *find(const Record &r);
    const Lock *find(const Record &r) const;
    quint64 currentScope() const { return m_openScopes.isEmpty() ? 0 : m_openScopes.last(); }
    // After listings were removed: of each record that no window holds any more, a held lock is let go,
    // a lock left only to lost listings waits for nothing, and one with no listing is forgotten.
    void afterRemoval(const Session &s, const QList<Record> &records);
    // Releases the locks of the records (held, no held listing left) together. A refused release keeps
    // the locks that may still be held, for settle(), unless the session is gone; the failure travels up.
    void letGo(const Session &s, const QList<Record> &records);
    // The records' locks are no session's any more: each is forgotten, or kept for its lost listings.
    void dropLocks(const QList<Record> &records);
    static QStringList coveredRowVersions(const Session &s, const QString &tb, qint64 id);

    QList<Lock> m_locks;
    QList<quint64> m_openScopes;
    quint64 m_lastScope = 0;
    QList<Record> m_written;
};
