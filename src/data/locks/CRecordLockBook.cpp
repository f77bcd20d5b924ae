#include "CRecordLockBook.h"

#include "CKolvaryException.h"
#include "CLockService.h"
#include "CRecordTables.h"
#include "CRefusal.h"

#include <algorithm>
#include <utility>

namespace {

// The rows a record's lock stands for besides its own: what an editor holding it writes with it (a
// period's window its payments, the contract window the contract's places, periods, notice, payments
// and deceased, a place's window its deceased). Each condition takes the locked record's ID.
struct Dependents {
    const char *table;
    const char *where;
    const char *through = nullptr; // the table the condition reads besides the dependent one
};
QList<Dependents> coveredBy(const QString &lockedTable)
{
    if (lockedTable == QLatin1String("Zmluva"))
        return {{"HroboveMiesta", "ZmluvaID = ?"},
                {"Lehota", "ZmluvaID = ?"},
                {"Vypoved", "ZmlID = ?"},
                {"PlatobneUdaje", "LehotaID IN (SELECT ID FROM Lehota WHERE ZmluvaID = ?)", "Lehota"},
                {"Zosnuly", "HroboveMiestoID IN (SELECT ID FROM HroboveMiesta WHERE ZmluvaID = ?)", "HroboveMiesta"}};
    if (lockedTable == QLatin1String("HroboveMiesta"))
        return {{"Zosnuly", "HroboveMiestoID = ?"}};
    if (lockedTable == QLatin1String("Lehota"))
        return {{"PlatobneUdaje", "LehotaID = ?"}};
    return {};
}

// One row a lock stands for, as the book keeps it.
QString versionLine(const QString &table, qint64 id, const QVariant &version)
{
    return table + QLatin1Char(':') + QString::number(id) + QLatin1Char(':') + version.toString();
}

} // namespace

bool CRecordLockBook::Lock::listedHeld() const
{
    return state != State::Gone && std::any_of(listings.cbegin(), listings.cend(), [](const Listing &l) { return !l.lost; });
}

bool CRecordLockBook::Lock::listedLost() const
{
    return std::any_of(listings.cbegin(), listings.cend(), [](const Listing &l) { return l.lost; });
}

CRecordLockBook::Lock *CRecordLockBook::find(const Record &r)
{
    const auto it = std::find_if(m_locks.begin(), m_locks.end(), [&](const Lock &l) { return l.record == r; });
    return it == m_locks.end() ? nullptr : &*it;
}

const CRecordLockBook::Lock *CRecordLockBook::find(const Record &r) const
{
    const auto it = std::find_if(m_locks.cbegin(), m_locks.cend(), [&](const Lock &l) { return l.record == r; });
    return it == m_locks.cend() ? nullptr : &*it;
}

void CRecordLockBook::dropLocks(const QList<Record> &records)
{
    if (records.isEmpty())
        return;
    // A lock still listed lost stays in the book for those listings' windows: their saves are refused
    // until they let go.
    for (Lock &l : m_locks) {
        if (records.contains(l.record))
            l.state = State::Gone;
    }
    m_locks.removeIf([&](const Lock &l) { return records.contains(l.record) && l.listings.isEmpty(); });
}

// ---------------------------------------------------------------------------------------------------------
// Taking and letting go

bool CRecordLockBook::take(const Session &s, const QString &tb, qint64 id, const QVariant &version, bool newRow)
{
    if (!s.locks)
        throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
    settle(s);
    const Record record{tb, id};
    if (Lock *lock = find(record); lock && lock->state == State::Held && lock->listedHeld()) {
        lock->listings << Listing{currentScope(), false}; // held already; listed once more
        return true;
    }
    // Let go of by its windows, but its release failed: still this session's, and taken as it is.
    const Lock *left = find(record);
    const bool stillHeld = left && left->state == State::Held;
    const int table = CRecordTables::number(tb);
    if (!stillHeld && !s.locks->tryLock(table, id))
        return false;
    // The rows it stands for are read once it is held: none of them is written by another clerk's
    // window from then on, and the window reads them after.
    QStringList versions{versionLine(tb, id, version)};
    if (!newRow && s.dialect.isPostgres() && !coveredBy(tb).isEmpty()) {
        try {
            versions = coveredRowVersions(s, tb, id);
        } catch (const std::exception &) {
            if (!stillHeld)
                s.locks->unlock(table, id);
            throw;
        }
        if (versions.isEmpty()) { // removed in the meantime
            if (!stillHeld)
                s.locks->unlock(table, id);
            return false;
        }
    }
    // A record some window lost in an outage, now taken afresh: the new listing holds the new lock, and
    // the windows that lost it keep their lost listings. A lock still waiting for a session is never
    // met here: locks wait only while the connection has no live session (they are set waiting as the
    // old one closes, and a new one takes them again or marks them lost before anything else uses it;
    // one that ends meanwhile leaves the rest waiting on a connection that takes no lock).
    Lock *lock = find(record);
    if (!lock) {
        m_locks << Lock{record, {Listing{currentScope(), false}}, versions, State::Held};
        return true;
    }
    lock->listings << Listing{currentScope(), false};
    lock->versions = versions;
    lock->state = State::Held;
    return true;
}

bool CRecordLockBook::release(const Session &s, const QString &tb, qint64 id)
{
    settle(s);
    Lock *lock = find({tb, id});
    if (!lock || lock->listings.isEmpty())
        return false;
    lock->listings.removeLast();
    afterRemoval(s, {lock->record});
    return true;
}

void CRecordLockBook::afterRemoval(const Session &s, const QList<Record> &records)
{
    QList<Record> held;
    QList<Record> dropped;
    for (const Record &r : records) {
        Lock *lock = find(r);
        if (!lock || lock->listedHeld())
            continue;
        if (lock->state == State::Held)
            held << r;
        else // a lock of a lost session: its windows let it go, and nothing is left to release
            dropped << r;
    }
    dropLocks(dropped);
    letGo(s, held);
}

void CRecordLockBook::releaseEveryListing(const Session &s, const QList<Record> &records)
{
    settle(s);
    QList<Record> listed;
    for (const Record &r : records) {
        Lock *lock = find(r);
        if (!lock || lock->listings.isEmpty())
            continue;
        lock->listings.clear();
        listed << r;
    }
    afterRemoval(s, listed);
}

bool CRecordLockBook::releaseAll(const Session &s)
{
    bool listed = false;
    QList<Record> records;
    for (Lock &l : m_locks) {
        listed = listed || !l.listings.isEmpty();
        l.listings.clear();
        records << l.record;
    }
    afterRemoval(s, records);
    return listed;
}

quint64 CRecordLockBook::openScope()
{
    m_openScopes << ++m_lastScope;
    return m_lastScope;
}

void CRecordLockBook::releaseScope(const Session &s, quint64 scope, const std::optional<Record> &only)
{
    settle(s);
    QList<Record> touched;
    for (Lock &l : m_locks) {
        if (only && l.record != *only)
            continue;
        if (l.listings.removeIf([scope](const Listing &g) { return g.scope == scope; }) > 0)
            touched << l.record;
    }
    afterRemoval(s, touched);
}

void CRecordLockBook::closeScope(const Session &s, quint64 scope)
{
    m_openScopes.removeAll(scope);
    releaseScope(s, scope);
}

void CRecordLockBook::letGo(const Session &s, const QList<Record> &records)
{
    if (records.isEmpty())
        return;
    if (!s.locks) { // disconnected: the locks went with the connection
        dropLocks(records);
        return;
    }
    QList<QPair<int, qint64>> keys;
    for (const auto &[tb, id] : records)
        keys << qMakePair(CRecordTables::number(tb), id);
    try {
        s.locks->unlock(keys);
    } catch (const std::exception &) {
        // The locks of a session that is gone went with it. On a live session each stays in the book
        // while it may still be held, so that no lock is held that nothing lets go.
        QList<Record> gone;
        for (const auto &[tb, id] : records) {
            try {
                if ((s.lost && s.lost()) || !s.locks->isLocked(CRecordTables::number(tb), id))
                    gone << qMakePair(tb, id);
            } catch (const std::exception &) {
                // Not to be told now: kept, and tried again at the next step.
            }
        }
        dropLocks(gone);
        throw;
    }
    dropLocks(records);
}

void CRecordLockBook::settle(const Session &s)
{
    QList<Record> left;
    for (const Lock &l : std::as_const(m_locks)) {
        if (l.state == State::Held && !l.listedHeld())
            left << l.record;
    }
    try {
        letGo(s, left);
    } catch (const std::exception &) {
        // Refused again: kept for the next step.
    }
}

void CRecordLockBook::forgetLost()
{
    m_locks.removeIf([](const Lock &l) { return l.state != State::Held; });
    for (Lock &l : m_locks)
        l.listings.removeIf([](const Listing &g) { return g.lost; });
}

void CRecordLockBook::clear()
{
    m_locks.clear();
    m_written.clear();
}

// ---------------------------------------------------------------------------------------------------------
// What is held and lost

QList<RlockedtbNameID> CRecordLockBook::held() const
{
    QList<RlockedtbNameID> out;
    for (const Lock &l : m_locks) {
        if (l.state != State::Held || !l.listedHeld())
            continue;
        const auto &[tb, id] = l.record;
        auto entry = std::find_if(out.begin(), out.end(), [&](const RlockedtbNameID &e) { return e.tb == tb; });
        if (entry == out.end())
            entry = out.insert(out.end(), RlockedtbNameID{tb, {}, {}});
        const qsizetype times = std::count_if(l.listings.cbegin(), l.listings.cend(), [](const Listing &g) { return !g.lost; });
        entry->idList << QList<qint64>(times, id);
        entry->versions.insert(id, l.versions);
    }
    return out;
}

bool CRecordLockBook::isHeld(const QString &tb, qint64 id) const
{
    const Lock *lock = find({tb, id});
    return lock && lock->state == State::Held && lock->listedHeld();
}

bool CRecordLockBook::isLost(const QString &tb, qint64 id) const
{
    const Lock *lock = find({tb, id});
    return lock && (lock->state == State::Orphaned || lock->listedLost());
}

QList<CRecordLockBook::Record> CRecordLockBook::lost() const
{
    QList<Record> out;
    for (const Lock &l : m_locks) {
        if (l.listedLost())
            out << l.record;
    }
    return out;
}

bool CRecordLockBook::anyLost() const
{
    return std::any_of(m_locks.cbegin(), m_locks.cend(), [](const Lock &l) { return l.listedLost(); });
}

void CRecordLockBook::requireHeld(const QString &tb, qint64 id) const
{
    // Lost with the old connection and taken by another clerk (or written by one) meanwhile: every
    // later try fails alike, so the refusal says so and names the record. Also when another window of
    // this connection has taken the record afresh since: the window that lost it wrote what it read
    // before, and which window writes is not told here.
    const Lock *lock = find({tb, id});
    if (lock && lock->listedLost())
        throw CRefusal::lostLock(tb, id);
    // Still waiting for a session to take it again: nothing is written until the connection is back.
    if (lock && lock->state == State::Orphaned)
        throw CRefusal::connectionLost();
    if (isHeld(tb, id))
        return;
    throw CKolvaryException(QStringLiteral("Záznam %1 tabuľky %2 nie je zamknutý týmto spojením.").arg(id).arg(tb));
}

// ---------------------------------------------------------------------------------------------------------
// A session ended and a new one

void CRecordLockBook::orphanHeld()
{
    // The old session's locks wait, with the rows they stand for, for the new connection. Those no
    // window holds any more went with it.
    QList<Record> gone;
    for (Lock &l : m_locks) {
        if (l.state != State::Held)
            continue;
        if (l.listedHeld())
            l.state = State::Orphaned;
        else
            gone << l.record;
    }
    dropLocks(gone);
}

void CRecordLockBook::retakeOrphaned(const Session &s)
{
    // Taken again only over the very rows locked: a record another clerk locked and saved meanwhile,
    // or one of whose rows (a payment of its period, a deceased of its place, a place) another clerk
    // wrote, added or removed from its own window, reads otherwise, and its lock stays lost even when
    // that clerk has let it go: a save would write the window's older copies over them.
    for (Lock &l : m_locks) {
        if (l.state != State::Orphaned)
            continue;
        const auto &[tb, id] = l.record;
        // Locked first, then compared: a clerk who wrote the row between a comparison and the lock
        // would otherwise have his save overwritten.
        const int table = CRecordTables::number(tb);
        bool locked = false;
        bool taken = false;
        try {
            locked = s.locks && s.locks->tryLock(table, id);
            if (locked) {
                const QStringList now = coveredRowVersions(s, tb, id);
                taken = !now.isEmpty() && now == l.versions;
            }
            if (locked && !taken)
                s.locks->unlock(table, id);
        } catch (const std::exception &) {
            // The new session ended too: nothing was compared, and this lock and the ones after it
            // wait for the next session, which tries them again.
            if (s.lost && s.lost())
                return;
            taken = false;
            if (locked) {
                try {
                    s.locks->unlock(table, id);
                } catch (const std::exception &) {
                    // The connection failed again: its locks went with it.
                }
            }
        }
        if (taken) {
            l.state = State::Held;
            continue;
        }
        for (Listing &g : l.listings)
            g.lost = true;
        l.state = State::Gone;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The rows a lock stands for

QStringList CRecordLockBook::coveredRowVersions(const Session &s, const QString &tb, qint64 id)
{
    const QString version = s.dialect.rowVersion();
    // One statement for the record and all its rows: a contract's lock is taken with one round trip.
    QString sql = QStringLiteral("SELECT '%1' AS tb, ID, %2 AS version FROM %1 WHERE ID = ?").arg(tb, version);
    QVariantList values{id};
    // Where locks cannot outlive a lost session (a SQLite file) only the row's own.
    if (s.dialect.isPostgres()) {
        const auto present = [&](const char *table) {
            return !table || s.tables.contains(QLatin1String(table), Qt::CaseInsensitive);
        };
        for (const Dependents &d : coveredBy(tb)) {
            // A database of fewer tables (an older layout) has no such rows to stand for.
            if (!present(d.table) || !present(d.through))
                continue;
            sql += QStringLiteral(" UNION ALL SELECT '%1', ID, %2 FROM %1 WHERE %3")
                       .arg(QString::fromLatin1(d.table), version, QString::fromLatin1(d.where));
            values << id;
        }
    }
    sql += QStringLiteral(" ORDER BY 1, 2");
    QStringList versions;
    bool own = false;
    QSqlQuery q = s.read(SqlStatement(sql, values));
    while (q.next()) {
        const QString table = q.value(0).toString();
        const qint64 rowId = q.value(1).toLongLong();
        own = own || (table == tb && rowId == id);
        versions << versionLine(table, rowId, q.value(2));
    }
    q.finish();
    return own ? versions : QStringList();
}

void CRecordLockBook::noteWrite(const QString &tb, qint64 id)
{
    m_written << qMakePair(tb, id);
}

CRecordLockBook::CoveredRows CRecordLockBook::versionsAfterWrites(const Session &s)
{
    const QList<Record> written = std::exchange(m_written, {});
    CoveredRows rows;
    if (!s.dialect.isPostgres())
        return rows;
    for (const Lock &l : std::as_const(m_locks)) {
        if (l.state != State::Held || !l.listedHeld())
            continue;
        if (!coveredBy(l.record.first).isEmpty() || written.contains(l.record))
            rows << qMakePair(l.record, coveredRowVersions(s, l.record.first, l.record.second));
    }
    return rows;
}

void CRecordLockBook::keepVersions(const CoveredRows &versions)
{
    for (const auto &[record, rows] : versions) {
        if (Lock *lock = find(record); lock && lock->state == State::Held)
            lock->versions = rows;
    }
}

CRecordLockBook::CoveredRows CRecordLockBook::rowsOfLostLocks(const Session &s) const
{
    CoveredRows rows;
    for (const Lock &l : m_locks) {
        if (l.listedLost())
            rows << qMakePair(l.record, coveredRowVersions(s, l.record.first, l.record.second));
    }
    // A write under several lost locks (a payment under its period's and its contract's) is refused
    // naming the narrowest of them, the record nearest to what was written, whatever the list's order.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return std::make_pair(a.second.size(), a.first) < std::make_pair(b.second.size(), b.first);
    });
    return rows;
}

void CRecordLockBook::refuseChangedRows(const Session &s, const CoveredRows &before) const
{
    for (const auto &[record, versions] : before) {
        if (coveredRowVersions(s, record.first, record.second) != versions)
            throw CRefusal::lostLock(record.first, record.second);
    }
}
