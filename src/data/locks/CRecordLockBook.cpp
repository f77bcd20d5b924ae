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

void CRecordLockBook::removeLocks(const QList<Record> &records)
{
    if (!records.isEmpty())
        m_locks.removeIf([&](const Lock &l) { return records.contains(l.record); });
}

// ---------------------------------------------------------------------------------------------------------
// Taking and letting go

bool CRecordLockBook::take(const Session &s, const QString &tb, qint64 id, const QVariant &version, bool newRow)
{
    if (!s.locks)
        throw CKolvaryException(QStringLiteral("Databáza nie je pripojená."));
    settle(s);
    const Record record{tb, id};
    if (Lock *lock = find(record); lock && lock->state == State::Held && !lock->listings.isEmpty()) {
        lock->listings << currentScope(); // held already; listed once more
        return true;
    }
    // Let go of by its window, but its release failed: still this session's, and taken as it is.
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
    // A lock lost in an outage and now taken afresh: the record is read anew by the window that takes
    // it, so its saves are no longer refused (the window open across the outage has closed: only one
    // window edits a record of this connection at a time).
    Lock taken{record, {currentScope()}, versions, State::Held};
    if (Lock *lock = find(record))
        *lock = std::move(taken);
    else
        m_locks << std::move(taken);
    return true;
}

bool CRecordLockBook::release(const Session &s, const QString &tb, qint64 id)
{
    settle(s);
    Lock *lock = find({tb, id});
    if (!lock || lock->listings.isEmpty())
        return false;
    lock->listings.removeLast();
    if (!lock->listings.isEmpty())
        return true;
    // A lock of a lost session: its window lets it go, and nothing is left to release.
    if (lock->state != State::Held)
        removeLocks({lock->record});
    else
        letGo(s, {lock->record});
    return true;
}

void CRecordLockBook::releaseEveryListing(const Session &s, const QList<Record> &records)
{
    settle(s);
    QList<Record> lost;
    QList<Record> held;
    for (const Record &r : records) {
        Lock *lock = find(r);
        if (!lock || lock->listings.isEmpty())
            continue;
        lock->listings.clear();
        (lock->state == State::Held ? held : lost) << r;
    }
    removeLocks(lost);
    letGo(s, held);
}

bool CRecordLockBook::releaseAll(const Session &s)
{
    bool listed = false;
    QList<Record> lost;
    QList<Record> held;
    for (Lock &l : m_locks) {
        listed = listed || !l.listings.isEmpty();
        l.listings.clear();
        (l.state == State::Held ? held : lost) << l.record;
    }
    removeLocks(lost);
    letGo(s, held);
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
    QList<Record> lost;
    QList<Record> held;
    for (Lock &l : m_locks) {
        if (only && l.record != *only)
            continue;
        if (l.listings.removeAll(scope) == 0 || !l.listings.isEmpty())
            continue;
        (l.state == State::Held ? held : lost) << l.record;
    }
    removeLocks(lost);
    letGo(s, held);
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
        removeLocks(records);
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
        removeLocks(gone);
        throw;
    }
    removeLocks(records);
}

void CRecordLockBook::settle(const Session &s)
{
    QList<Record> left;
    for (const Lock &l : std::as_const(m_locks)) {
        if (l.state == State::Held && l.listings.isEmpty())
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
        if (l.state != State::Held || l.listings.isEmpty())
            continue;
        const auto &[tb, id] = l.record;
        auto entry = std::find_if(out.begin(), out.end(), [&](const RlockedtbNameID &e) { return e.tb == tb; });
        if (entry == out.end())
            entry = out.insert(out.end(), RlockedtbNameID{tb, {}, {}});
        entry->idList << QList<qint64>(l.listings.size(), id);
        entry->versions.insert(id, l.versions);
    }
    return out;
}

bool CRecordLockBook::isHeld(const QString &tb, qint64 id) const
{
    const Lock *lock = find({tb, id});
    return lock && lock->state == State::Held && !lock->listings.isEmpty();
}

bool CRecordLockBook::isLost(const QString &tb, qint64 id) const
{
    const Lock *lock = find({tb, id});
    return lock && lock->state != State::Held;
}

QList<CRecordLockBook::Record> CRecordLockBook::lost() const
{
    QList<Record> out;
    for (const Lock &l : m_locks) {
        if (l.state == State::Lost)
            out << l.record;
    }
    return out;
}

bool CRecordLockBook::anyLost() const
{
    return std::any_of(m_locks.cbegin(), m_locks.cend(), [](const Lock &l) { return l.state == State::Lost; });
}

void CRecordLockBook::requireHeld(const QString &tb, qint64 id) const
{
    if (isHeld(tb, id))
        return;
    // Lost with the old connection and taken by another clerk (or written by one) meanwhile: every
    // later try fails alike, so the refusal says so and names the record.
    if (isLost(tb, id))
        throw CRefusal::lostLock(tb, id);
    throw CKolvaryException(QStringLiteral("Záznam %1 tabuľky %2 nie je zamknutý týmto spojením.").arg(id).arg(tb));
}

// ---------------------------------------------------------------------------------------------------------
// A session ended and a new one

void CRecordLockBook::orphanHeld()
{
    // The old session's locks wait, with the rows they stand for, for the new connection.
    m_locks.removeIf([](const Lock &l) { return l.state == State::Held && l.listings.isEmpty(); });
    for (Lock &l : m_locks) {
        if (l.state == State::Held)
            l.state = State::Orphaned;
    }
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
            taken = false;
            if (locked) {
                try {
                    s.locks->unlock(table, id);
                } catch (const std::exception &) {
                    // The connection failed again: its locks went with it.
                }
            }
        }
        l.state = taken ? State::Held : State::Lost;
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
        if (l.state != State::Held || l.listings.isEmpty())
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
        if (l.state == State::Lost)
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
