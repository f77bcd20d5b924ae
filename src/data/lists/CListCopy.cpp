#include "CListCopy.h"

#include "CConnectionOwner.h"
#include "CDbFunctions.h"
#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CScopedTransaction.h"
#include "CStatementFailure.h"
#include "CService.h"
#include "CStatementFailure.h"
#include "CWorkingCopies.h"

#include <QObject>
#include <QSqlError>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <functional>
#include <utility>
#include <QSqlRecord>

namespace {

const QString kRowKey = CWorkingTable::rowKeyName();
// Stands for "never": every stamp the database writes is later.
const QDateTime kNever(QDate(1900, 1, 1), QTime(0, 0));

QDateTime toStamp(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return QDateTime(d.date(), QTime(d.time().hour(), d.time().minute(), d.time().second()));
    }
    const QString s = v.toString().trimmed();
    QDateTime d = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return d;
}

bool later(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && (!b.isValid() || a > b);
}

// Message, a blank, the class name and the trail of the list's operation.
CKolvaryException withTrail(const std::exception &e, const QString &trail)
{
    return CKolvaryException(CKolvaryException::messageOf(e) + QLatin1Char(' ') + CKolvaryException::classNameOf(e) + trail);
}

QString placeholders(qsizetype n)
{
    QStringList q;
    for (qsizetype i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

void run(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = SqlStatement(sql, values).exec(db);
    while (q.next()) {
    }
}

// IDs bound in slices: a bulk change must not run past the engines' limit of parameters.
void inSlices(const QList<qint64> &all, const std::function<void(const QVariantList &)> &each)
{
    constexpr int kSlice = 500;
    for (qsizetype i = 0; i < all.size(); i += kSlice) {
        QVariantList part;
        for (qsizetype j = i; j < std::min(all.size(), i + kSlice); ++j)
            part << all.at(j);
        each(part);
    }
}

} // namespace

CListCopy::CListCopy(QSqlDatabase db, ListKind kind)
    : m_db(db), m_dialect(CSqlDialect::of(db)), m_def(&ListDefinition::of(kind)), m_order(m_def->sort(m_def->defaultSort)),
      m_keys(m_order->keys + m_def->tieBreak)
{
}

CListCopy::~CListCopy()
{
    awaitAside();
}

void CListCopy::awaitAside() const
{
    if (m_aside && QThread::currentThread() != m_aside.get())
        m_aside->wait();
}


CListCopy::Stamps CListCopy::readStamps(QSqlDatabase db, const QStringList &tables, bool withBookkeeping, CKeptStatement *kept)
{
    // The clock comes first, so a change stamped after it is never older than the clock read here.
    QString sql = QStringLiteral("SELECT 0 AS k, NULL AS tbName, %1 AS v, CAST(NULL AS bigint) AS n").arg(CSqlDialect::of(db).nowTimestampSql());
    QVariantList values;
    if (!tables.isEmpty()) {
        sql += QStringLiteral(" UNION ALL SELECT 1, tbName, lstModNum, NULL FROM SynchTables WHERE tbName IN (%1) UNION ALL "
                              "SELECT 2, tbName, lstModNum, NULL FROM DeleteSynchTables WHERE tbName IN (%1)")
                   .arg(placeholders(tables.size()));
        for (const QString &t : tables)
            values << t;
        values += values;
    }
    if (withBookkeeping) {
        if (!tables.isEmpty()) {
            sql += QStringLiteral(" UNION ALL SELECT 3, tbName, NULL, lstModCount FROM %1 WHERE tbName IN (%2)")
                       .arg(CDbTriggers::changeCountTable(), placeholders(tables.size()));
            for (const QString &t : tables)
                values << t;
        }
        // Both ends of the log come from its key: no row of it is read.
        sql += QStringLiteral(" UNION ALL SELECT 4, NULL, NULL, MIN(Seq) FROM %1 UNION ALL SELECT 5, NULL, NULL, MAX(Seq) FROM %1")
                   .arg(CDbTriggers::deletionLogTable());
    }
    QSqlQuery own;
    QSqlQuery *read = &own;
    if (kept) {
        // An idle tick is this statement alone: preparing it took most of the tick.
        if (kept->isNull() || !kept->isLive() || kept->query().lastQuery() != sql)
            *kept = CKeptStatement(SqlStatement(sql, values).prepare(db), db);
        else
            for (qsizetype i = 0; i < values.size(); ++i)
                kept->query().bindValue(int(i), values.at(i));
        if (!kept->query().exec()) {
            const QSqlError error = kept->query().lastError();
            kept->reset();
            CStatementFailure::raise(error, sql, db);
        }
        read = &kept->query();
    } else {
        own = SqlStatement(sql, values).exec(db);
    }
    QSqlQuery &q = *read;
    Stamps st;
    while (q.next()) {
        const int kind = q.value(0).toInt();
        switch (kind) {
        case 0: st.clock = toStamp(q.value(2)); break;
        case 1: st.change.insert(q.value(1).toString(), toStamp(q.value(2))); break;
        case 2: st.deleted.insert(q.value(1).toString(), toStamp(q.value(2))); break;
        case 3: st.counts.insert(q.value(1).toString(), q.value(3).toLongLong()); break;
        case 4: st.logFirst = q.value(3).toLongLong(); break;
        case 5: st.logLast = q.value(3).toLongLong(); break;
        }
    }
    q.finish();
    return st;
}

bool CListCopy::keepsBookkeeping(QSqlDatabase db)
{
    const QStringList tables = db.tables();
    return tables.contains(CDbTriggers::changeCountTable(), Qt::CaseInsensitive)
        && tables.contains(CDbTriggers::deletionLogTable(), Qt::CaseInsensitive);
}

void CListCopy::build(Indexes indexes)
{
    takeInPlacedCopy();
    m_session = CKeptStatement::sessionMark(m_db);
    try {
        if (m_logged < 0)
            m_logged = keepsBookkeeping(m_db) ? 1 : 0;
        if (m_logged) {
            const Stamps st = readStamps(m_db, m_def->stampTables, true);
            const QDateTime open = oldestOpenWrite();
            const bool indexesLater = buildCopy(indexes == Indexes::LaterWhereLarge);
            adopt(st, open);
            if (indexesLater)
                startRebuild(st, open);
            return;
        }
        const QString own = m_def->stampTables.first();
        const Stamps st = readStamps(m_db, {own});
        buildCopy();
        m_lastChange = st.change.value(own);
        m_lastDelete = st.deleted.value(own);
        m_lastPollClock = st.clock;
    } catch (const std::exception &e) {
        throw withTrail(e, m_def->buildTrail);
    }
}

QDateTime CListCopy::oldestOpenWrite() const
{
    const QString sql = CDbTriggers::oldestOpenWriteSql(m_dialect);
    if (sql.isEmpty())
        return {};
    QSqlQuery q = SqlStatement(sql).exec(m_db);
    return q.next() ? toStamp(q.value(0)) : QDateTime();
}

void CListCopy::notAfter(const QDateTime &openWrite)
{
    if (openWrite.isValid() && (!m_lastChange.isValid() || openWrite < m_lastChange))
        m_lastChange = openWrite;
}

void CListCopy::adopt(const Stamps &st, const QDateTime &openWrite)
{
    // Every table of the list counts: a write committed after these were read is stamped at or after
    // the latest of them.
    m_lastChange = QDateTime();
    m_lastDelete = QDateTime();
    for (const QString &t : m_def->stampTables) {
        if (later(st.change.value(t), m_lastChange))
            m_lastChange = st.change.value(t);
        if (later(st.deleted.value(t), m_lastDelete))
            m_lastDelete = st.deleted.value(t);
    }
    m_counts = st.counts;
    m_lastSeq = st.logLast;
    m_lastPollClock = st.clock;
    notAfter(openWrite);
}

bool CListCopy::buildCopy(bool indexesLater)
{
    abandonRebuild();
    m_block.reset();
    m_blockSql.clear();
    // A copy the list shows already is set aside, not dropped: its pages are freed, and the new rows
    // indexed, on the idle ticks after (settle), so the list shows its new first screen at once. A copy
    // set aside before and not yet dropped goes now, and so does one a list of this kind left behind.
    const bool shown = isBuilt();
    dropSetAside();
    if (shown) {
        const QString aside = m_def->copyName + QStringLiteral("_old");
        run(m_db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(m_dialect.tempTable(m_def->copyName), aside));
        m_setAside = aside;
    } else {
        CWorkingTable::drop(m_db, m_def->copyName + QStringLiteral("_old"));
        CWorkingTable::drop(m_db, m_def->copyName + QStringLiteral("_new"));
        CWorkingTable::drop(m_db, m_def->copyName);
    }
    m_table = CWorkingTable();
    touched();
    m_idIndexed = false;
    m_allOrdersLater = false;
    // The indexes of a copy set aside keep their names: the new copy's carry its generation.
    ++m_generation;
    // SQLite computes a copy's every generated column as it writes a row, read or not: the columns of the
    // keys computed from the fields come after the fill, which then writes the fields alone (adding a
    // column whose value is computed as read rewrites nothing).
    QStringList keysAfterFill;
    CWorkingTable table = createCopy(m_def->copyName, m_keyColumns, m_fieldNames, m_dialect.isSqlite() ? &keysAfterFill : nullptr);
    m_def->fill(SqlStatement(m_def->source), table);
    for (const QString &sql : std::as_const(keysAfterFill))
        run(m_db, sql);
    m_table = table;
    m_indexedOrders.clear();
    // The IDs that every change of the list looks up and the order the list shows, whose first screen
    // it reads again after every change, are indexed: a scan of the copy at each change would grow with
    // the town, and so would a sort of the whole copy for its first screen. On a first build (the
    // loading window) with the copy, unless it is large (below); on a rebuild of a shown copy on the idle
    // ticks after, its first screen and the row the clerk was on read meanwhile by a scan, as after a
    // header click.
    m_indexesWait = shown;
    if (shown)
        return false;
    // A first copy of many rows in the clerk's own file is shown at once, read by scans meanwhile:
    // building its two indexes would double what the clerk waits for at the start. The new copy a
    // rebuild fills in pieces keeps them, and those of the list's other orders, as it writes, at a piece
    // an idle tick (build).
    const bool large = indexesLater && lastRowKey() > kPieceRows;
    if (large && m_dialect.isSqlite()) {
        m_indexesWait = true;
        return true;
    }
    // On the server the copy is written and indexed by the server: its IDs and its order are indexed
    // with it. A large one is then built again in pieces on the idle ticks, into a copy that keeps
    // every order's index (as above): the server scans a copy several times slower than SQLite does, and
    // a header clicked or a search typed in an order without its index scanned the whole copy two or
    // three times (a third of a second and more on a large town), where it now reads a range of an
    // index. The pieces wait while the server's answers do not (CListSynchronizer), so none is sent into
    // a network path that has stopped answering.
    ensureIdIndex();
    ensureOrderIndex();
    return large;
}

CWorkingTable CListCopy::createCopy(const QString &name, QSet<QString> &keyColumns, QStringList &fieldNames,
                                    QStringList *computedLater)
{
    CWorkingTable table = m_def->create(m_db, name);
    // A list's copy is built anew on a new connection: it is not kept row for row.
    CWorkingCopies::forget(m_db, name);
    // Each row's Slovak keys are columns of the copy: an order by one, its searches and its index then
    // read a column, and a range of the order's keys from a row on is one range of its index. A key the
    // source keeps beside its rows is copied with them (and with every merge after); any other is a
    // column computed from its field. The list shows its own fields only.
    keyColumns.clear();
    fieldNames = table.fieldNames();
    {
        QSqlQuery probe =
            SqlStatement(QStringLiteral("SELECT * FROM (%1) src WHERE 1 = 0").arg(m_def->source)).exec(m_db);
        const QSqlRecord delivered = probe.record();
        probe.finish();
        QList<WorkField> fields = table.fields();
        for (const ListSort &sort : m_def->sorts) {
            for (const ListSortKey &k : sort.keys) {
                if (!k.slovak || keyColumns.contains(k.field))
                    continue;
                const QString column = keyColumnName(k.field);
                if (delivered.contains(column)) {
                    run(m_db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table.name(), column, m_dialect.sortKeyType()));
                    fields << WorkField{column, DbColumnType::Memo};
                } else {
                    const QString add =
                        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table.name(), m_dialect.copyKeyColumn(column, k.field));
                    if (computedLater)
                        *computedLater << add;
                    else
                        run(m_db, add);
                }
                keyColumns.insert(k.field);
            }
        }
        if (fields.size() != table.fields().size())
            table = CWorkingTable(m_db, table.name(), fields, table.longText());
    }
    return table;
}

// --- A shown copy built again in pieces -------------------------------------------------------------------

struct CListCopy::PendingBuild {
    CWorkingTable table;
    QSet<QString> keyColumns;
    QStringList fieldNames;
    int generation = 0;
    QSet<int> indexedOrders; // the orders indexed on the new copy
    int pieceRows = 0;       // rows of the own table a piece reads
    Stamps stamps;     // read before the first piece
    QDateTime openWrite;
    QVariant from;     // the first ID of the next piece
    bool done = false;
    bool sampled = false; // the server's planner told what the new copy holds
    bool renamed = false; // in place on the server, to be taken in (adoptPending)
    qint64 count = -1;    // its rows, read once in place
    // A piece's rows follow what the last one took, so that a piece takes about that long (ms); 0 keeps
    // pieceRows.
    int pieceMs = 0;
    // Made for a copy not shown yet (buildPieceAside): it carries the index of its IDs and of its order
    // alone, what the list needs to be shown and kept in step; with laterAllOrders a large one is made
    // again on the idle ticks after, with every order's index (as a large first copy is).
    bool fresh = false;
    bool laterAllOrders = false;
    // A fresh copy's piece statements, kept for every piece of one shape (the first, the middle ones, the
    // last) so that a piece is two statements, each sent once: the read of its last ID and its fill.
    QHash<QString, QString> fillSql; // by the source's text with the piece's range
    CKeptStatement boundRead, fillRun;
};

bool CListCopy::newCopyPlaced() const
{
    return m_pending && m_pending->renamed;
}

QString CListCopy::shownTable() const
{
    return newCopyPlaced() ? m_setAside : m_table.name();
}

void CListCopy::takeInPlacedCopy()
{
    awaitAside();
    if (newCopyPlaced() && !onAside())
        adoptPending();
}

void CListCopy::settleAside(QObject *context, std::function<void()> done)
{
    runAside(QStringLiteral("ListSettle"), [this] { return settle(); }, context, std::move(done));
}

void CListCopy::buildPieceAside(QObject *context, std::function<void()> done, Indexes indexes)
{
    runAside(QStringLiteral("ListBuildPiece"), [this, indexes] { return buildPiece(indexes); }, context, std::move(done));
}

bool CListCopy::buildPiece(Indexes indexes)
{
    if (m_logged < 0) {
        try {
            m_logged = keepsBookkeeping(m_db) ? 1 : 0;
        } catch (const std::exception &e) {
            throw withTrail(e, m_def->buildTrail);
        }
    }
    if (!m_logged) {
        build(indexes);
        return false;
    }
    try {
        if (!m_pending) {
            // The first piece reads the stamps the copy polls on from, as build() does, and makes the
            // new, empty table with its indexes.
            m_session = CKeptStatement::sessionMark(m_db);
            const Stamps st = readStamps(m_db, m_def->stampTables, true);
            const QDateTime open = oldestOpenWrite();
            startRebuild(st, open, true);
            m_pending->pieceMs = kBuildPieceMs;
            m_pending->laterAllOrders = indexes == Indexes::LaterWhereLarge;
            return true;
        }
        rebuildStep();
        return !m_pending->renamed;
    } catch (const std::exception &e) {
        throw withTrail(e, m_def->buildTrail);
    }
}

void CListCopy::pollAside(QObject *context, std::function<void()> done)
{
    runAside(QStringLiteral("ListPoll"), [this] {
        // A copy of an ended session asks the server nothing: no answer to count.
        const bool live = !isStale();
        m_asidePoll = poll();
        return live;
    }, context, std::move(done));
}

void CListCopy::runAside(const QString &name, std::function<bool()> work, QObject *context, std::function<void()> done)
{
    // One at a time: an earlier one's outcome, not asked for, goes (a new copy it put in place is taken in).
    takeInPlacedCopy();
    m_aside.reset();
    m_asideResult = false;
    m_asidePoll = Poll::Unchanged;
    m_asideFailure = nullptr;
    m_asideAnswered.invalidate();
    const QString connection = m_db.connectionName();
    m_aside.reset(QThread::create([this, connection, work = std::move(work)] {
        try {
            m_asideResult = work();
            if (m_asideResult)
                m_asideAnswered.start();
        } catch (...) {
            m_asideFailure = std::current_exception();
        }
        CConnectionOwner::giveBack(connection);
    }));
    m_aside->setObjectName(name);
    CConnectionOwner::lend(connection, m_aside.get());
    QObject::connect(m_aside.get(), &QThread::finished, context, [d = std::move(done)] { d(); }, Qt::QueuedConnection);
    m_aside->start();
}

bool CListCopy::endSettleAside()
{
    if (!m_aside)
        return false;
    m_aside->wait();
    m_aside.reset();
    if (m_pending && m_pending->renamed)
        adoptPending();
    std::exception_ptr failure = std::exchange(m_asideFailure, nullptr);
    // A piece that the session's end broke off is no fault of the list's: the copy is made anew.
    if (failure && !isStale())
        std::rethrow_exception(failure);
    return failure ? false : m_asideResult;
}

CListCopy::Poll CListCopy::endPollAside()
{
    return endSettleAside() ? m_asidePoll : Poll::Unchanged;
}

bool CListCopy::isStale() const
{
    return isBuilt() && m_session != CKeptStatement::sessionMark(m_db);
}

bool CListCopy::onAside() const
{
    return m_aside && QThread::currentThread() == m_aside.get();
}

void CListCopy::rebuild()
{
    takeInPlacedCopy();
    try {
        if (m_logged < 0)
            m_logged = keepsBookkeeping(m_db) ? 1 : 0;
        if (!isBuilt() || !m_logged) {
            abandonRebuild();
            build();
            return;
        }
        const Stamps st = readStamps(m_db, m_def->stampTables, true);
        startRebuild(st, oldestOpenWrite());
    } catch (const std::exception &e) {
        throw withTrail(e, m_def->buildTrail);
    }
}

void CListCopy::startRebuild(const Stamps &st, const QDateTime &openWrite, bool fresh)
{
    abandonRebuild();
    m_allOrdersLater = false;
    auto p = std::make_unique<PendingBuild>();
    p->stamps = st;
    p->openWrite = openWrite;
    // The new copy's indexes carry the generation it will have once shown; the shown copy's keep theirs
    // until it is dropped.
    p->generation = m_generation + 1;
    const QString name = m_def->copyName + QStringLiteral("_new");
    CWorkingTable::drop(m_db, name);
    p->table = createCopy(name, p->keyColumns, p->fieldNames);
    // Each piece keeps the indexes as it writes: the new copy needs no step that grows with the town. It
    // carries the index of every order the list has, so that a header clicked later, and a search typed
    // after it, read an index instead of scanning the copy or waiting for an index of the whole copy. A
    // fresh copy, which the list waits for, carries its own order's alone (buildPieceAside).
    run(m_db, idIndexStatement(name, p->generation));
    p->fresh = fresh;
    for (const ListSort &sort : m_def->sorts) {
        if (fresh && sort.code != m_order->code)
            continue;
        run(m_db, orderIndexStatement(name, p->generation, p->keyColumns, sort));
        p->indexedOrders.insert(sort.code);
    }
    // A row costs a write to each index: a piece holds fewer rows the more indexes there are, so that a
    // step takes about as long as one that kept the copy's ID and one order. On the server a quarter as
    // many: a row costs several times as much there, and a piece of a thousand deceased held an idle
    // step for 400 ms, the server joining every grave place to them instead of looking up theirs.
    p->pieceRows = std::max(1, kPieceRows * 3 / int(2 + p->indexedOrders.size()) / (m_dialect.isPostgres() ? 4 : 1));
    p->from = QVariant();
    m_pending = std::move(p);
}

void CListCopy::abandonRebuild()
{
    if (!m_pending)
        return;
    const QString name = m_pending->table.name();
    m_pending.reset();
    CWorkingTable::drop(m_db, name);
}

void CListCopy::rebuildStep()
{
    PendingBuild &p = *m_pending;
    if (p.done) {
        // The new copy's indexes were made while it was empty: on the server the planner is told what it
        // holds, at a step of its own, before it is shown.
        if (!p.sampled && m_dialect.isPostgres()) {
            CWorkingTable::sample(m_db, p.table.name());
            p.sampled = true;
            return;
        }
        if (!isBuilt())
            placeBuilt();
        else if (onAside())
            renamePending();
        else
            replaceByPending();
        return;
    }
    QElapsedTimer took;
    took.start();
    // A piece is a range of the own table's IDs holding pieceRows of its rows: every row of an ID (a
    // contract's places) lies in one piece, and the bounds come from the table's ID index.
    const QString own = m_def->stampTables.first();
    QVariant upTo;
    {
        const SqlStatement bound(QStringLiteral("SELECT ID FROM %1%2 ORDER BY ID LIMIT 1 OFFSET ?")
                                     .arg(own, p.from.isValid() ? QStringLiteral(" WHERE ID > ?") : QString()),
                                 p.from.isValid() ? QVariantList{p.from, p.pieceRows - 1} : QVariantList{p.pieceRows - 1});
        if (p.fresh) {
            bound.execIn(p.boundRead, m_db);
            QSqlQuery &q = p.boundRead.query();
            if (q.next())
                upTo = q.value(0);
            q.finish();
        } else {
            QSqlQuery q = bound.exec(m_db);
            if (q.next())
                upTo = q.value(0);
        }
    }
    QStringList range;
    QVariantList values;
    if (p.from.isValid()) {
        range << m_def->idExpr + QStringLiteral(" > ?");
        values << p.from;
    }
    if (upTo.isValid()) {
        range << m_def->idExpr + QStringLiteral(" <= ?");
        values << upTo;
    }
    const QString sql = range.isEmpty() ? m_def->source : m_def->sourceWhere(range.join(QStringLiteral(" AND ")));
    // A piece is one transaction, its plan set for a narrow range of the list's rows.
    CScopedTransaction piece(m_db);
    if (const QString setup = m_dialect.narrowRangeSetup(); !setup.isEmpty() && !range.isEmpty())
        SqlStatement(setup).exec(m_db).finish();
    if (p.fresh) {
        // The fill's text depends on the piece's shape alone: made (the source probed) once a shape, and
        // run as one statement, the copy being no one else's yet.
        auto fill = p.fillSql.constFind(sql);
        if (fill == p.fillSql.cend())
            fill = p.fillSql.insert(sql, m_def->fillStatement(SqlStatement(sql, values), p.table).sql);
        SqlStatement(*fill, values).execIn(p.fillRun, m_db);
    } else {
        m_def->fill(SqlStatement(sql, values), p.table);
    }
    piece.commit();
    p.from = upTo;
    p.done = !upTo.isValid();
    if (p.pieceMs > 0)
        p.pieceRows = nextPieceRows(p.pieceRows, took.elapsed(), p.pieceMs);
}

int CListCopy::nextPieceRows(int rows, qint64 tookMs, int targetMs)
{
    // The next piece as long as this one would have taken for the time asked, growing by half or
    // shrinking to half at most: a plan that changes with the range's size, or a server that has just
    // slowed, moves it a step at a time.
    const double ms = double(std::max<qint64>(1, tookMs));
    const double next = rows * std::clamp(targetMs / ms, 0.5, 1.5);
    return int(std::clamp(next, double(kMinPieceRows), double(kMaxPieceRows)));
}

int CListCopy::pieceRows() const
{
    return m_pending ? m_pending->pieceRows : 0;
}

void CListCopy::placeBuilt()
{
    PendingBuild &p = *m_pending;
    // The pieces' statements are freed here, aside: freeing one asks the server.
    p.boundRead.reset();
    p.fillRun.reset();
    // Nothing shown goes: whatever this connection kept under the list's name is no copy of this one.
    CWorkingTable::drop(m_db, m_def->copyName);
    run(m_db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(m_dialect.tempTable(p.table.name()), m_def->copyName));
    p.renamed = true;
    // The pieces only appended, each row numbered after the last: the last row key is the count.
    QSqlQuery top = SqlStatement(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(kRowKey, m_def->copyName)).exec(m_db);
    p.count = top.next() ? top.value(0).toLongLong() : -1;
}

void CListCopy::replaceByPending()
{
    renamePending();
    adoptPending();
}

void CListCopy::renamePending()
{
    PendingBuild &p = *m_pending;
    // The shown copy is set aside under the name a synchronous rebuild gives it, and dropped on a later
    // idle step; the new copy takes the list's name.
    dropSetAside();
    const QString aside = m_def->copyName + QStringLiteral("_old");
    run(m_db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(m_dialect.tempTable(m_def->copyName), aside));
    m_setAside = aside;
    run(m_db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(m_dialect.tempTable(p.table.name()), m_def->copyName));
    p.renamed = true;
    // The shown copy's compiled statements go here, where a settle aside runs: freeing one asks the
    // server, which adoptPending() on the window's thread must not.
    m_block.reset();
    m_blockSql.clear();
    m_table.releaseStatements();
    // The pieces only appended, each row numbered after the last: the last row key is the count, which
    // the list asks for at once (a count of the whole copy would grow with the town).
    QSqlQuery top = SqlStatement(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(kRowKey, m_def->copyName)).exec(m_db);
    p.count = top.next() ? top.value(0).toLongLong() : -1;
}

void CListCopy::adoptPending()
{
    std::unique_ptr<PendingBuild> p = std::move(m_pending);
    m_table = CWorkingTable(m_db, m_def->copyName, p->table.fields(), p->table.longText());
    m_keyColumns = p->keyColumns;
    m_fieldNames = p->fieldNames;
    m_generation = p->generation;
    m_idIndexed = true;
    m_indexesWait = false;
    m_indexedOrders = p->indexedOrders;
    m_block.reset();
    m_blockSql.clear();
    touched();
    m_count = p->count >= 0 ? int(p->count) : -1;
    adopt(p->stamps, p->openWrite);
    // A large copy made for showing gets every order's index from a copy made again on the idle ticks.
    m_allOrdersLater = p->fresh && p->laterAllOrders && p->count > kPieceRows;
}

QString CListCopy::idIndexStatement(const QString &table, int generation) const
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_ID_g%2 ON %1 (ID)").arg(table).arg(generation);
}

QString CListCopy::orderIndexStatement(const QString &table, int generation, const QSet<QString> &keyColumns,
                                      const ListSort &sort) const
{
    QStringList parts;
    // Named by the sort's number, which is unique within its list (and short enough for any engine).
    const QString name = QStringLiteral("ix_%1_s%2_g%3")
                             .arg(table, sort.code < 0 ? QStringLiteral("m1") : QString::number(sort.code))
                             .arg(generation);
    const QList<ListSortKey> keys = sort.keys + m_def->tieBreak;
    for (const ListSortKey &k : keys)
        parts << m_dialect.ascendingKey(keyExpr(k, keyColumns), true);
    parts << kRowKey;
    // The field the order's search reads, where no key is it: a search walks the index to its first
    // match without reading a row of the copy for each entry (a section is searched by its text and
    // ordered by its natural-order key).
    if (const ListSearch *search = sort.isPosition() ? nullptr : m_def->search(sort.searchColumnType)) {
        const bool keyed = std::any_of(keys.begin(), keys.end(), [&](const ListSortKey &k) {
            return k.field.compare(search->field, Qt::CaseInsensitive) == 0;
        });
        if (!keyed)
            parts << search->field;
    }
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, parts.join(QStringLiteral(", ")));
}

void CListCopy::dropSetAsidePiece()
{
    // A table and its indexes dropped in one statement are all freed at once, which grows with the copy:
    // a large copy is taken apart instead, an index at a step, and on SQLite, which frees every page of
    // a dropped table in that statement too, then its rows a range at a step; the server then drops the
    // table itself, whose files it releases at once.
    const QString indexSql = m_dialect.isSqlite()
                                 ? QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
                                                  "AND sql IS NOT NULL LIMIT 1")
                                 : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = (SELECT nspname FROM pg_namespace "
                                                  "WHERE oid = pg_my_temp_schema()) AND tablename = lower(?) AND indexname LIKE 'ix\\_%' LIMIT 1");
    QSqlQuery index = SqlStatement(indexSql, {m_setAside}).exec(m_db);
    const QString name = index.next() ? index.value(0).toString() : QString();
    index.finish();
    if (!name.isEmpty()) {
        run(m_db, QStringLiteral("DROP INDEX %1").arg(m_dialect.tempTable(name)));
        return;
    }
    if (!m_dialect.isSqlite()) {
        dropSetAside();
        return;
    }
    const int removed = SqlStatement(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %2 FROM %1 ORDER BY %2 LIMIT ?)")
                                         .arg(m_dialect.tempTable(m_setAside), kRowKey),
                                     {kDropRows})
                            .exec(m_db)
                            .numRowsAffected();
    if (removed < kDropRows)
        dropSetAside();
}

void CListCopy::dropSetAside()
{
    if (m_setAside.isEmpty())
        return;
    CWorkingTable::drop(m_db, std::exchange(m_setAside, QString()));
}

bool CListCopy::settle()
{
    takeInPlacedCopy();
    if (isStale())
        return false;
    try {
        if (m_pending) {
            rebuildStep();
            return true;
        }
        if (!m_setAside.isEmpty()) {
            dropSetAsidePiece();
            return true;
        }
        if (m_allOrdersLater) {
            m_allOrdersLater = false;
            const Stamps st = readStamps(m_db, m_def->stampTables, true);
            startRebuild(st, oldestOpenWrite());
            return true;
        }
        if (!isBuilt() || !m_indexesWait)
            return false;
        if (!m_idIndexed) {
            ensureIdIndex();
            return true;
        }
        m_indexesWait = false;
        if (isOrderIndexed())
            return false;
        ensureOrderIndex();
        return true;
    } catch (const std::exception &e) {
        throw withTrail(e, m_def->pollTrail);
    }
}

CListCopy::Poll CListCopy::poll()
{
    takeInPlacedCopy();
    // A copy of an ended session is gone with it: nothing to poll until it is made anew.
    if (isStale())
        return Poll::Unchanged;
    try {
        if (m_logged < 0)
            m_logged = keepsBookkeeping(m_db) ? 1 : 0;
        return m_logged ? pollByLog() : pollByStamps();
    } catch (const std::exception &e) {
        throw withTrail(e, m_def->pollTrail);
    }
}

CListCopy::Poll CListCopy::pollByLog()
{
    const Stamps st = readStamps(m_db, m_def->stampTables, true, &m_stampsRead);
    if (!isBuilt()) {
        const QDateTime open = oldestOpenWrite();
        buildCopy();
        adopt(st, open);
        return Poll::Rebuilt;
    }
    for (const QString &t : m_def->stampTables) {
        if (!st.change.contains(t) || !st.deleted.contains(t) || !st.counts.contains(t))
            throw CKolvaryException(QStringLiteral("Chýba riadok zmien tabuľky %1.").arg(t));
    }
    m_lastPollClock = st.clock;
    Poll result = Poll::Unchanged;
    if (st.logLast != m_lastSeq) {
        // A log that restarted, or lost entries this list has not applied yet, cannot say what went.
        const bool complete = st.logLast > m_lastSeq && m_lastSeq >= st.logFirst - 1;
        const int removed = complete ? removeDeleted(m_lastSeq, st.logLast) : -1;
        if (removed < 0) {
            // The copy is built again beside the shown one, which goes on taking the changes meanwhile;
            // the deletions the log could not say the rebuild under way brings.
            if (!m_pending)
                startRebuild(st, oldestOpenWrite());
        }
        m_lastSeq = st.logLast;
        if (removed > 0)
            result = Poll::Merged;
        for (const QString &t : m_def->stampTables) {
            if (later(st.deleted.value(t), m_lastDelete))
                m_lastDelete = st.deleted.value(t);
        }
    }
    bool written = false;
    for (const QString &t : m_def->stampTables)
        written = written || !m_counts.contains(t) || m_counts.value(t) != st.counts.value(t);
    if (written) {
        // Read after the counts and before the merge: a write committed after the counts were read
        // is either fetched by this merge or stamped at or after this.
        const QDateTime open = oldestOpenWrite();
        merge(m_lastChange.isValid() ? m_lastChange : kNever);
        for (const QString &t : m_def->stampTables) {
            if (later(st.change.value(t), m_lastChange))
                m_lastChange = st.change.value(t);
            m_counts.insert(t, st.counts.value(t));
        }
        notAfter(open);
        result = Poll::Merged;
    }
    return result;
}

int CListCopy::removeDeleted(qint64 after, qint64 upTo)
{
    QStringList tables;
    for (const auto &[table, condition] : m_def->goneRows)
        tables << table;
    QVariantList values{after, upTo};
    for (const QString &t : tables)
        values << t;
    QSqlQuery log = SqlStatement(QStringLiteral("SELECT tbName, RowID FROM %1 WHERE Seq > ? AND Seq <= ? AND tbName IN (%2)")
                                     .arg(CDbTriggers::deletionLogTable(), placeholders(tables.size())),
                                 values)
                        .exec(m_db);
    QHash<QString, QList<qint64>> ids;
    int entries = 0;
    while (log.next()) {
        if (log.value(1).isNull() || ++entries > kMaxLoggedDeletions)
            return -1;
        ids[log.value(0).toString()] << log.value(1).toLongLong();
    }
    log.finish();
    if (ids.isEmpty())
        return 0;

    indexIdsUnlessReplaced();
    QSet<qint64> goneSet;
    for (const auto &[table, condition] : m_def->goneRows) {
        const QList<qint64> deleted = ids.value(table);
        inSlices(deleted, [&](const QVariantList &part) {
            QSqlQuery q = SqlStatement(QStringLiteral("SELECT DISTINCT ID FROM %1 WHERE ").arg(m_table.name())
                                           + condition.arg(placeholders(part.size())),
                                       part)
                              .exec(m_db);
            while (q.next())
                goneSet.insert(q.value(0).toLongLong());
        });
    }
    if (goneSet.isEmpty())
        return 0;
    QList<qint64> gone(goneSet.begin(), goneSet.end());
    std::sort(gone.begin(), gone.end());
    int removed = 0;
    const int counted = m_count;
    qint64 refilled = 0;
    {
        // The fill joins this transaction (a BEGIN of Qt's own would make the fill's BEGIN fail on
        // SQLite): the removed rows and those that come back go together, or neither does.
        CScopedTransaction transaction(m_db);
        // Every copy row of a gone ID goes; those still listed (a contract that kept other places, a
        // place whose contract went) come back as the source has them now.
        inSlices(gone, [&](const QVariantList &part) {
            // The delete's statement goes before the fill runs: were the fill to fail, a statement
            // still held would be freed inside the failed transaction, which the server refuses.
            removed += std::max(0, SqlStatement(QStringLiteral("DELETE FROM %1 WHERE ID IN (%2)").arg(m_table.name(), placeholders(part.size())),
                                                part)
                                       .exec(m_db)
                                       .numRowsAffected());
            const qint64 last = lastRowKey();
            m_def->fill(SqlStatement(m_def->sourceWhere(QStringLiteral("%1 IN (%2)").arg(m_def->idExpr, placeholders(part.size()))),
                                     part),
                        m_table);
            refilled += appendedAfter(last);
        });
        transaction.commit();
    }
    touched();
    // Counted as it changed: a count of the whole copy would grow with the town.
    if (counted >= 0)
        m_count = int(counted - removed + refilled);
    return removed;
}

qint64 CListCopy::appendedAfter(qint64 rowKey)
{
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 > ?").arg(m_table.name(), kRowKey), {rowKey}).exec(m_db);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

qint64 CListCopy::lastRowKey()
{
    QSqlQuery top = SqlStatement(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(kRowKey, m_table.name())).exec(m_db);
    const qint64 last = top.next() ? top.value(0).toLongLong() : 0;
    top.finish();
    return last;
}


CListCopy::Poll CListCopy::pollByStamps()
{
    const Stamps st = readStamps(m_db, m_def->stampTables);
    const QDateTime previousPoll = m_lastPollClock;
    m_lastPollClock = st.clock;
    if (!isBuilt()) {
        buildCopy();
        return Poll::Rebuilt;
    }
    for (const QString &t : m_def->stampTables) {
        if (!st.change.contains(t) || !st.deleted.contains(t))
            throw CKolvaryException(QStringLiteral("Chýba riadok zmien tabuľky %1.").arg(t));
        // A stamp equal to the last seen one, seen by a poll in that very second, may hide a later
        // write of the same second: a delete builds the list again, a change is fetched once more.
        auto sameSecond = [&](const QDateTime &stamp, const QDateTime &seen) {
            return stamp.isValid() && stamp == seen && previousPoll.isValid() && seen.secsTo(previousPoll) <= kSettleSeconds;
        };
        const QDateTime deleted = st.deleted.value(t);
        if (later(deleted, m_lastDelete) || sameSecond(deleted, m_lastDelete)) {
            buildCopy();
            m_lastDelete = deleted;
            return Poll::Rebuilt;
        }
        const QDateTime changed = st.change.value(t);
        if (!later(changed, m_lastChange) && !sameSecond(changed, m_lastChange))
            continue;
        merge(m_lastChange.isValid() ? m_lastChange : kNever);
        m_lastChange = changed;
        return Poll::Merged;
    }
    return Poll::Unchanged;
}

void CListCopy::ensureIdIndex()
{
    if (m_idIndexed)
        return;
    run(m_db, idIndexStatement(shownTable(), m_generation));
    m_idIndexed = true;
}

void CListCopy::indexIdsUnlessReplaced()
{
    // A copy shown without its indexes until the rebuild under way replaces it finds a changed row's
    // IDs by a scan: an index of it would be thrown away with it.
    if (m_pending && m_indexesWait)
        return;
    ensureIdIndex();
}

void CListCopy::merge(const QDateTime &since)
{
    indexIdsUnlessReplaced();
    const int counted = m_count;
    qint64 change = 0;
    {
        // One transaction for the whole merge: the fill joins it, so the deletion of the replaced rows
        // goes with the appended ones, or neither does.
        CScopedTransaction transaction(m_db);
        const qint64 before = lastRowKey();
        // The changed rows are appended, then every older row of an ID that came again goes. The rows
        // appended are a closed range of the row key, read by its index; the older rows of their IDs are
        // found by the ID index: the merge costs what changed, not what the copy holds (a statement
        // that joined the two left an engine without statistics of the copy to scan it whole).
        m_def->fill(m_def->changedSinceStatement(since), m_table);
        const qint64 upTo = lastRowKey();
        QSqlQuery appended = SqlStatement(QStringLiteral("SELECT ID FROM %1 WHERE %2 > ? AND %2 <= ?").arg(m_table.name(), kRowKey),
                                          {before, upTo})
                                 .exec(m_db);
        QSet<qint64> idSet;
        while (appended.next()) {
            ++change;
            idSet.insert(appended.value(0).toLongLong());
        }
        appended.finish();
        auto deleted = [](QSqlQuery q) { return std::max(0, q.numRowsAffected()); };
        if (idSet.size() > kMaxLoggedDeletions) {
            // A merge of much of the copy (everything changed since a stamp set back) goes in one statement.
            change -= deleted(SqlStatement(QStringLiteral("DELETE FROM %1 WHERE %2 <= ? AND ID IN (SELECT ID FROM %1 WHERE %2 > ? AND %2 <= ?)")
                                               .arg(m_table.name(), kRowKey),
                                           {before, before, upTo})
                                  .exec(m_db));
        } else {
            QList<qint64> ids(idSet.begin(), idSet.end());
            std::sort(ids.begin(), ids.end());
            inSlices(ids, [&](const QVariantList &part) {
                change -= deleted(SqlStatement(QStringLiteral("DELETE FROM %1 WHERE ID IN (%2) AND %3 <= ?")
                                                   .arg(m_table.name(), placeholders(part.size()), kRowKey),
                                               QVariantList(part) << before)
                                      .exec(m_db));
            });
        }
        // Rows that changed out of the list (the places of a contract that ended, with their deceased)
        // go, as a build leaves them out: otherwise the copies a termination makes of them stand beside them.
        if (const SqlStatement unlisted = m_def->unlistedSinceStatement(since); !unlisted.isEmpty())
            change -= deleted(SqlStatement(QStringLiteral("DELETE FROM %1 WHERE ID IN (").arg(m_table.name()) + unlisted.sql + QLatin1Char(')'),
                                           unlisted.values)
                                  .exec(m_db));
        transaction.commit();
    }
    touched();
    if (counted >= 0)
        m_count = int(counted + change);
}

bool CListCopy::sortBy(int code, bool descending)
{
    takeInPlacedCopy();
    const ListSort *s = m_def->sort(code);
    if (!s)
        return false;
    if (s == m_order && descending == m_descending)
        return true;
    m_order = s;
    m_keys = s->keys + m_def->tieBreak;
    m_descending = descending;
    m_block.reset();
    m_blockSql.clear();
    // Another order of the same rows: the count stands (a count of the copy grows with the town).
    const int counted = m_count;
    touched();
    m_count = counted;
    return true;
}

QString CListCopy::keyColumnName(const QString &field)
{
    return CSqlDialect::sortKeyColumnName(field);
}

QString CListCopy::keyExpr(const ListSortKey &key, const QSet<QString> &keyColumns) const
{
    if (!key.slovak)
        return key.field;
    return keyColumns.contains(key.field) ? keyColumnName(key.field) : m_dialect.slovakSortKey(key.field);
}

QString CListCopy::orderBy(bool reversed) const
{
    QStringList parts;
    for (const ListSortKey &k : m_keys)
        parts << (reversed ? m_dialect.descendingKey(keyExpr(k)) : m_dialect.ascendingKey(keyExpr(k), false));
    parts << kRowKey + (reversed ? QStringLiteral(" DESC") : QString());
    return parts.join(QStringLiteral(", "));
}

void CListCopy::ensureOrderIndex()
{
    if (m_indexedOrders.contains(m_order->code))
        return;
    run(m_db, orderIndexStatement(shownTable(), m_generation, m_keyColumns, *m_order));
    m_indexedOrders.insert(m_order->code);
    // The first screens were read by a scan of the copy: from now on they come from the index.
    m_block.reset();
    m_blockSql.clear();
}

QStringList CListCopy::fieldNames() const
{
    return isBuilt() ? m_fieldNames : QStringList();
}

int CListCopy::columnOf(const QString &field) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int CListCopy::rowCount()
{
    if (!isBuilt())
        return 0;
    if (m_count < 0) {
        awaitAside();
        if (newCopyPlaced()) {
            QSqlQuery c = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM %1").arg(shownTable())).exec(m_db);
            m_count = c.next() ? c.value(0).toInt() : 0;
        } else {
            m_count = m_table.rowCount();
        }
    }
    return m_count;
}

QList<QVariantList> CListCopy::rows(int first, int count)
{
    awaitAside();
    QList<QVariantList> out;
    if (!isBuilt() || count <= 0)
        return out;
    // The rows read with the row a search found.
    if (m_found.first >= 0 && first >= m_found.first) {
        const int end = std::min(first + count, rowCount());
        if (end <= m_found.first + m_found.rows.size())
            return m_found.rows.mid(first - m_found.first, std::max(0, end - first));
    }
    // The first screens of an order are read by a scan, and so are the rows near a row found or read
    // before; other deeper reads want its index.
    if (first + count > kScanRows) {
        // With the index, only the reads that seek in it from the row: a large offset walks the index.
        if (rowsNearAnchor(first, count, out, isOrderIndexed()))
            return out;
        ensureOrderIndex();
    }
    // The copy set aside by a new copy put in place (until that one is taken in) is read by a statement of
    // its own: one kept would have to be freed, a word to the server, where the new copy is taken in.
    const bool setAside = newCopyPlaced();
    if (setAside || m_blockSql.isEmpty() || !m_block.isLive()) {
        const QString table = shownTable();
        const QString fields = fieldNames().join(QStringLiteral(", "));
        const QString order = orderBy(m_descending);
        QString sql;
        if (isOrderIndexed()) {
            sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT ? OFFSET ?").arg(fields, table, order);
        } else {
            // Until the order has an index of its own, a scan of the copy picks the rows of the first
            // screens by their keys alone, and only those rows are read whole: the sort then keeps the
            // keys of a screen's rows instead of the rows (and the server takes apart only the keys of
            // each row), which counts most where a scan meets the rows in the reverse of the order asked
            // (a copy lies mostly in the order of what grows with its IDs, and every row of such a scan
            // is better than all before it).
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (SELECT %3 FROM %4 ORDER BY %5 LIMIT ? OFFSET ?) ORDER BY %5")
                      .arg(fields, table, kRowKey, m_dialect.scannedTable(table), order);
        }
        if (setAside) {
            QSqlQuery once = SqlStatement(sql, {count, first}).exec(m_db);
            const int n = once.record().count();
            while (once.next())
                out << SqlStatement::rowValues(once, n);
            once.finish();
            return out;
        }
        m_blockSql = sql;
        m_block = CKeptStatement(SqlStatement(m_blockSql, {count, first}).prepare(m_db), m_db);
    }
    QSqlQuery &block = m_block.query();
    block.bindValue(0, count);
    block.bindValue(1, first);
    if (!block.exec())
        throw CKolvaryException(CStatementFailure::withoutValues(block.lastError().text()) + QStringLiteral(" - ") + m_blockSql);
    const int n = block.record().count();
    out.reserve(count);
    while (block.next())
        out << SqlStatement::rowValues(block, n);
    block.finish();
    return out;
}

QPair<QString, QVariantList> CListCopy::before(const Anchor &a) const
{
    // Lexicographic "before" over the keys and the row key, NULL first, built from the last key out.
    QString cond = kRowKey + QStringLiteral(" < ?");
    QVariantList bound{a.rowKey};
    for (qsizetype i = m_keys.size() - 1; i >= 0; --i) {
        const QString kx = keyExpr(m_keys.at(i));
        if (a.keys.at(i).isNull()) {
            cond = QStringLiteral("(%1 IS NULL AND (%2))").arg(kx, cond);
        } else {
            cond = QStringLiteral("(%1 IS NULL OR %1 < ? OR (%1 = ? AND (%2)))").arg(kx, cond);
            bound.prepend(a.keys.at(i));
            bound.prepend(a.keys.at(i));
        }
    }
    return {cond, bound};
}

QPair<QString, QVariantList> CListCopy::after(const Anchor &a, bool withAnchor) const
{
    // With every key of the anchor a value, the rows after it are those whose keys compare greater as a
    // row (a NULL key orders first and makes the comparison fail, as it must): a range an index seeks.
    if (std::any_of(a.keys.begin(), a.keys.end(), [](const QVariant &v) { return v.isNull(); }))
        return {};
    QStringList keys, marks;
    for (const ListSortKey &k : m_keys) {
        keys << keyExpr(k);
        marks << QStringLiteral("?");
    }
    keys << kRowKey;
    marks << QStringLiteral("?");
    return {QStringLiteral("(%1) %2 (%3)").arg(keys.join(QStringLiteral(", ")), withAnchor ? QStringLiteral(">=") : QStringLiteral(">"),
                                               marks.join(QStringLiteral(", "))),
            QVariantList(a.keys) << a.rowKey};
}

void CListCopy::addAnchor(Anchor a)
{
    constexpr qsizetype kKept = 16;
    m_anchors.removeIf([&a](const Anchor &o) { return o.rowKey == a.rowKey; });
    if (m_anchors.size() >= kKept)
        m_anchors.removeFirst();
    m_anchors.append(std::move(a));
}

bool CListCopy::rowsNearAnchor(int first, int count, QList<QVariantList> &out, bool seekOnly)
{
    const int total = rowCount();
    count = std::min(count, total - first);
    if (count <= 0)
        return true;
    const int end = first + count;
    // The anchor nearest to the rows asked for, its position taken in the current order. One the rows
    // start at or lie wholly before or after is read from in one statement, one among them in two (the
    // rows before it, then those from it), each a scan of a copy without the order's index: it is taken
    // only where no other is near enough (a row a search found, which the rows asked for start at, before
    // the ends of a screen read earlier around it).
    const Anchor *best = nullptr;
    int bestAt = 0, bestDistance = kScanRows + 1;
    bool bestSplits = true;
    for (const Anchor &a : m_anchors) {
        const int at = m_descending ? total - 1 - a.position : a.position;
        // Seeking takes the rows after the anchor in the ascending order only.
        if (seekOnly && (after(a, true).first.isEmpty() || (m_descending ? at < end : at > first)))
            continue;
        const int distance = at < first ? first - at : at >= end ? at - end + 1 : 0;
        const bool splits = at > first && at < end;
        if (distance <= kScanRows && (splits == bestSplits ? distance < bestDistance : bestSplits)) {
            best = &a;
            bestAt = at;
            bestDistance = distance;
            bestSplits = splits;
        }
    }
    if (!best)
        return false;
    const Anchor anchor = *best;
    if (bestAt < end) {
        // Rows before the anchor first (those of the range that precede it), then from the anchor on.
        if (bestAt > first)
            out = rowsFrom(anchor, false, 0, bestAt - first);
        const int from = std::max(first, bestAt);
        out += rowsFrom(anchor, true, from - bestAt, end - from);
    } else {
        out = rowsFrom(anchor, false, bestAt - end, count);
    }
    return true;
}

QList<QVariantList> CListCopy::rowsFrom(const Anchor &a, bool forward, int offset, int count)
{
    // Forward: the anchor and the rows after it in the current order; backward: the rows before it,
    // read against the order from the nearest one and turned round.
    const auto [cond, bound] = before(a);
    const bool ascendingSide = forward != m_descending; // the rows taken lie after the anchor ascending
    const auto [range, rangeBound] = after(a, forward);
    QString where;
    QVariantList values = bound;
    if (ascendingSide && !range.isEmpty()) {
        where = range; // at or after (forward), after (backward in the descending order)
        values = rangeBound;
    } else if (ascendingSide && forward) {
        where = QStringLiteral("NOT %1").arg(cond); // at or after
    } else if (ascendingSide) {
        where = QStringLiteral("NOT %1 AND %2 <> ?").arg(cond, kRowKey); // after
        values << a.rowKey;
    } else if (forward) {
        where = QStringLiteral("(%1 OR %2 = ?)").arg(cond, kRowKey); // at or before
        values << a.rowKey;
    } else {
        where = cond; // before
    }
    QStringList keys;
    for (const ListSortKey &k : m_keys)
        keys << keyExpr(k);
    const QStringList fields = fieldNames();
    values << count << offset;
    const QString order = orderBy(forward ? m_descending : !m_descending);
    // Without the order's index the rows are picked by their keys alone, as the first screens are (the
    // sort of a scan then keeps the keys of a screen's rows, not the rows), and only those read whole.
    const QString picked = isOrderIndexed()
                               ? QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT ? OFFSET ?").arg(shownTable(), where, order)
                               : QStringLiteral("%1 WHERE %2 IN (SELECT %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT ? OFFSET ?) ORDER BY %5")
                                     .arg(shownTable(), kRowKey, m_dialect.scannedTable(shownTable()), where, order);
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                                   .arg(fields.join(QStringLiteral(", ")), kRowKey, keys.join(QStringLiteral(", ")), picked),
                               values)
                      .exec(m_db);
    const int n = int(fields.size());
    QList<QVariantList> out;
    QList<Anchor> ends;
    while (q.next()) {
        out << SqlStatement::rowValues(q, n);
        if (out.size() == 1 || out.size() == count) {
            Anchor e;
            e.rowKey = q.value(n).toLongLong();
            for (int i = 0; i < keys.size(); ++i)
                e.keys << q.value(n + 1 + i);
            ends << e;
        }
    }
    q.finish();
    if (!forward)
        std::reverse(out.begin(), out.end());
    // The rows read at both ends become anchors of their own, so that reading on needs no index.
    const int total = rowCount();
    for (qsizetype i = 0; i < ends.size(); ++i) {
        // Steps from the anchor in the current order: forward from offset, backward to offset + 1 before.
        const int step = i == 0 ? offset : offset + int(out.size()) - 1;
        const int fromAnchor = forward ? step : -(step + 1);
        const int current = (m_descending ? total - 1 - a.position : a.position) + fromAnchor;
        Anchor e = ends.at(i);
        e.position = m_descending ? total - 1 - current : current;
        addAnchor(std::move(e));
    }
    return out;
}

int CListCopy::firstMatch(const QString &condition, const QVariantList &values, bool fewRows)
{
    if (!isBuilt())
        return -1;
    // The keys are columns or cheap to compute: a scan finds and counts in a fraction of an index build
    // (the first search does not wait for one); an index built for deeper reads is used all the same.
    // The matching row's own keys, then the rows ordered before it are counted.
    QStringList keys;
    for (const ListSortKey &k : m_keys)
        keys << keyExpr(k);
    // The few rows of an ID are gathered first and then ordered: an engine that read them in the order
    // would walk the order's index up to them.
    const QString sql = fewRows ? QStringLiteral("WITH m AS MATERIALIZED (SELECT * FROM %3 WHERE %4) SELECT %1, %2 FROM m ORDER BY %5 LIMIT 1")
                                : QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT 1");
    QSqlQuery q = SqlStatement(sql.arg(kRowKey, keys.join(QStringLiteral(", ")), shownTable(), condition, orderBy(m_descending)), values)
                      .exec(m_db);
    if (!q.next())
        return -1;
    Anchor found;
    found.rowKey = q.value(0).toLongLong();
    for (int i = 0; i < keys.size(); ++i)
        found.keys << q.value(i + 1);
    q.finish();
    return placeFound(std::move(found));
}

std::optional<int> CListCopy::firstMatchOnward(const QString &condition, const QVariantList &values, const QVariant &bound)
{
    if (!isBuilt())
        return -1;
    // The order's rows from the bound on, as a screen is read (by the order's index, or picked by their
    // keys in a scan), each told whether it matches.
    QStringList keys;
    for (const ListSortKey &k : m_keys)
        keys << keyExpr(k);
    const QString order = orderBy(m_descending);
    const QString from = keys.first() + (m_descending ? QStringLiteral(" < ?") : QStringLiteral(" >= ?"));
    const QString picked = isOrderIndexed()
                               ? QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT ?").arg(shownTable(), from, order)
                               : QStringLiteral("%1 WHERE %2 IN (SELECT %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT ?) ORDER BY %5")
                                     .arg(shownTable(), kRowKey, m_dialect.scannedTable(shownTable()), from, order);
    const QStringList fields = fieldNames();
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT %1, %2, %3, CASE WHEN %4 THEN 1 ELSE 0 END FROM %5")
                                   .arg(fields.join(QStringLiteral(", ")), kRowKey, keys.join(QStringLiteral(", ")), condition, picked),
                               QVariantList(values) << bound << kFoundRows)
                      .exec(m_db);
    const int n = int(fields.size());
    auto anchorOf = [&] {
        Anchor a;
        a.rowKey = q.value(n).toLongLong();
        for (int i = 0; i < keys.size(); ++i)
            a.keys << q.value(n + 1 + i);
        return a;
    };
    QList<QVariantList> rows;
    Anchor found, last;
    while (q.next()) {
        if (rows.isEmpty()) {
            // Where the first does not match, the first match lies further on (or nowhere).
            if (q.value(n + int(keys.size()) + 1).toInt() != 1) {
                q.finish();
                return std::nullopt;
            }
            found = anchorOf();
        }
        rows << SqlStatement::rowValues(q, n);
        last = anchorOf();
    }
    q.finish();
    // Every matching key lies there: no row, no match.
    if (rows.isEmpty())
        return -1;
    const int at = placeFound(std::move(found));
    if (at < 0)
        return at;
    // The last row read is an anchor too, so that the rows after these are read on from it.
    const int lastAt = at + int(rows.size()) - 1;
    last.position = m_descending ? rowCount() - 1 - lastAt : lastAt;
    addAnchor(std::move(last));
    m_found = {at, std::move(rows)};
    return at;
}

int CListCopy::placeFound(Anchor found)
{
    // The rows from the found one on are counted as one comparison of the whole order, each key computed
    // once (a row that compares as unknown has a NULL key where the found row has a value, so it lies
    // before), by a scan or as one range of the order's index; the rows before it are the rest. (The rows
    // before, a union of ranges, an engine would gather first, row by row, to count each once, or test
    // every row of the copy for.) Where the found row has a NULL key, the rows before it are counted.
    const auto [from, fromBound] = after(found, true);
    const bool countFrom = !from.isEmpty();
    const auto [cond, bound] = countFrom ? QPair<QString, QVariantList>(from, fromBound) : before(found);
    QSqlQuery c = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(shownTable(), cond), bound).exec(m_db);
    if (!c.next())
        return -1;
    // Counted in the ascending order; the descending one is its exact reverse.
    found.position = countFrom ? rowCount() - c.value(0).toInt() : c.value(0).toInt();
    c.finish();
    const int at = m_descending ? rowCount() - 1 - found.position : found.position;
    addAnchor(std::move(found));
    return at;
}

int CListCopy::positionOfId(const QVariant &id)
{
    awaitAside();
    if (id.isNull() || id.toString().isEmpty() || !isBuilt())
        return -1;
    // Until a rebuilt copy's indexes are made, the row is found by a scan, which costs less than the index.
    if (!m_indexesWait)
        ensureIdIndex();
    return firstMatch(QStringLiteral("ID = ?"), {id.toLongLong()}, true);
}

namespace {

// "begins with" of a field for a search text that passed its test.
struct Prefix {
    QString condition;
    QVariantList values;
    // Where the matching values lie, where the search knows it: key (the key compared) from .. before to.
    QString key;
    QVariant from, to;
};

// keyExpr: the field's Slovak key as the copy gives it (its column, or the expression); seek: an index
// may serve the search (a scan computes the key once per row without the range's start); keyed: the key
// is a column of the copy.
Prefix prefixOf(const QString &keyExpr, const QString &field, const WorkField *wf, SearchTest test, const QString &text,
                bool seek = true, bool keyed = true)
{
    const bool textField = wf && wf->type == DbColumnType::Char;
    // A text without letters (a contract number, a row "12") is its own key, and a value begins with it
    // exactly when the value's key does: where the key is no column (a field ordered naturally), the
    // field itself is compared instead of computing its key for each row.
    const bool letterless = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() || c.unicode() >= 0x80; });
    if (textField && !keyed && letterless)
        return {QStringLiteral("substr(%1, 1, %2) = ?").arg(field).arg(text.size()), {text}, {}, {}, {}};
    if (textField) {
        // The range lets an index on the key seek straight to the first candidate and stop after the last:
        // every key that begins with the text lies between the text and the text followed by the highest
        // character there is. A text ending in "c" begins a value's "ch" too, whose key is another range.
        static const QString highest = QString::fromUcs4(U"\U0010FFFF", 1);
        const QString &expr = keyExpr;
        QStringList any;
        QVariantList values;
        for (const QString &key : CDbFunctions::slovakPrefixKeys(text)) {
            any << (seek ? QStringLiteral("(%1 >= ? AND %1 < ? AND substr(%1, 1, %2) = ?)") : QStringLiteral("substr(%1, 1, %2) = ?"))
                       .arg(expr)
                       .arg(key.size());
            values += seek ? QVariantList{key, key + highest, key} : QVariantList{key};
        }
        const QStringList keys = CDbFunctions::slovakPrefixKeys(text);
        return {any.size() > 1 ? QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')') : any.first(), values, expr,
                *std::min_element(keys.begin(), keys.end()), *std::max_element(keys.begin(), keys.end()) + highest};
    }
    QString value = text.trimmed();
    if (test == SearchTest::Date) {
        const QDate day = CService::toDate(text);
        value = day.toString(QStringLiteral("yyyy-MM-dd"));
        // A date's rows are one range of the order by it: the index seeks to them.
        if (seek)
            return {QStringLiteral("%1 >= ? AND %1 < ? AND substr(CAST(%1 AS TEXT), 1, %2) = ?").arg(field).arg(value.size()),
                    {day, day.addDays(1), value}, field, day, day.addDays(1)};
    }
    return {QStringLiteral("substr(CAST(%1 AS TEXT), 1, %2) = ?").arg(field).arg(value.size()), {value}, {}, {}, {}};
}

// The values of a number column whose text, as the list shows it (an amount with two decimals, a whole
// number as it is), begins with a typed number: ranges in ascending order, lower bound inside, upper
// outside. None where no shown text can begin so (a leading zero before more digits, a third decimal, a
// decimal point in a whole number); no answer for a text that is not written as a plain number (a sign,
// an exponent), which is then compared as text. "12" begins 12.00 to 12.99, 120.00 to 129.99, and so on;
// "12.5" 12.50 to 12.59. An amount is shown rounded to the cent, so its ranges lie half a cent lower: a
// stored 12.999999999999998 shows "13.00" and lies in 13's range.
std::optional<QList<QPair<double, double>>> shownNumberRanges(const QString &typed, bool amount)
{
    const QString t = typed.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString part = dot < 0 ? QString() : t.mid(dot + 1);
    auto digits = [](const QString &x) { return std::all_of(x.begin(), x.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }); };
    if (whole.isEmpty() || !digits(whole) || !digits(part))
        return std::nullopt;
    QList<QPair<double, double>> out;
    if ((whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) || whole.size() > 15 || (dot >= 0 && (!amount || part.size() > 2)))
        return out;
    // Shown values [from, to) as whole cents (or whole numbers), then the stored values that show so.
    const double unit = amount ? 100 : 1;
    auto add = [&](double from, double to) {
        if (!amount)
            out.append({from, to});
        else
            out.append({from == 0 ? 0 : (from - 0.5) / unit, (to - 0.5) / unit});
    };
    const double n = whole.toDouble();
    if (dot >= 0) {
        const double step = std::pow(10.0, 2 - double(part.size()));
        const double from = n * 100 + (part.isEmpty() ? 0 : part.toDouble() * step);
        add(from, from + step);
    } else if (n == 0) {
        add(0, unit);
    } else {
        // A whole number's ranges stay within the columns' integers (the server refuses a bound beyond them).
        constexpr double kIntegers = std::numeric_limits<qint32>::max();
        for (double scale = 1; amount ? n * scale < 1e15 : n * scale < kIntegers; scale *= 10)
            add(n * scale * unit, amount ? (n + 1) * scale * unit : std::min((n + 1) * scale, kIntegers));
    }
    return out;
}

} // namespace

int CListCopy::locate(int searchColumnType, const QString &text)
{
    awaitAside();
    const ListSearch *s = m_def->search(searchColumnType);
    if (!s || text.isEmpty() || !passesSearchTest(s->test, text) || !isBuilt())
        return -1;
    // A number is found by the values whose shown text the typed text begins: on either engine alike (each
    // writes a number as text its own way), and in the order by it, once its index exists, as one seek
    // for each range, tried in the order's direction until one holds a match.
    const WorkField *wf = m_table.field(s->field);
    if (wf && (wf->type == DbColumnType::Double || wf->type == DbColumnType::Integer)
        && (s->test == SearchTest::Digits || s->test == SearchTest::Number)) {
        if (std::optional<QList<QPair<double, double>>> ranges = shownNumberRanges(text, wf->type == DbColumnType::Double)) {
            // Whole numbers bound as such: the server takes a bound value as the column's type.
            auto bounds = [&](const QPair<double, double> &r) {
                return wf->type == DbColumnType::Double ? QVariantList{r.first, r.second}
                                                        : QVariantList{qint64(std::llround(r.first)), qint64(std::llround(r.second))};
            };
            const QString range = QStringLiteral("(%1 >= ? AND %1 < ?)").arg(s->field);
            if (isOrderIndexed() && !m_keys.first().slovak && m_keys.first().field.compare(s->field, Qt::CaseInsensitive) == 0) {
                if (m_descending)
                    std::reverse(ranges->begin(), ranges->end());
                for (const QPair<double, double> &r : *ranges) {
                    if (const int at = firstMatch(range, bounds(r)); at >= 0)
                        return at;
                }
                return -1;
            }
            if (ranges->isEmpty())
                return -1;
            QStringList any;
            QVariantList values;
            for (const QPair<double, double> &r : *ranges) {
                any << range;
                values += bounds(r);
            }
            return firstMatch(any.join(QStringLiteral(" OR ")), values);
        }
    }
    const Prefix p = prefixOf(keyExpr({s->field, true}), s->field, m_table.field(s->field), s->test, text,
                              isOrderIndexed() || !m_dialect.scansCopiesCheaply(), m_keyColumns.contains(s->field));
    // Searched by the order's first key: the row found is the first of the rows from where the matching
    // keys begin, read with the rows after it.
    if (p.from.isValid() && p.key == keyExpr(m_keys.first())) {
        if (const std::optional<int> at = firstMatchOnward(p.condition, p.values, m_descending ? p.to : p.from))
            return *at;
    }
    return firstMatch(p.condition, p.values);
}

int CListCopy::locateByPlace(const QString &cintorinCislo, const QString &hrobSekcia, const QString &hrobRad,
                             const QString &hrobCislo)
{
    awaitAside();
    bool okC = false, okH = false;
    const qint64 cintorin = cintorinCislo.trimmed().toLongLong(&okC);
    const qint64 hrob = hrobCislo.trimmed().toLongLong(&okH);
    if (!okC || !okH || !isBuilt() || !m_table.field(QStringLiteral("HrobSekcia")))
        return -1;
    QString condition = QStringLiteral("CintorinCislo = ? AND HrobCislo = ?");
    QVariantList values{cintorin, hrob};
    for (const auto &[field, text] : {std::pair{QStringLiteral("HrobSekcia"), hrobSekcia}, std::pair{QStringLiteral("HrobRad"), hrobRad}}) {
        if (text.isEmpty())
            continue;
        const Prefix p = prefixOf(keyExpr({field, true}), field, m_table.field(field), SearchTest::Text, text, true,
                                  m_keyColumns.contains(field));
        condition += QStringLiteral(" AND ") + p.condition;
        values += p.values;
    }
    return firstMatch(condition, values);
}
