#pragma once

#include "CKeptStatement.h"
#include "CListDefinition.h"
#include "CSqlDialect.h"
#include "CWorkingTable.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QThread;

// One list of the main window held as a connection-private working copy (a TEMP table), kept
// current by polling the database's change stamps, and read in ordered blocks: the rows never
// pass through the program all at once. Sorting and searching run as SQL on the copy's indexes.
//
// Synchronisation: where the database keeps its change counts and deletion log (CDbTriggers), a poll
// reads, in one statement, the stamps and the count of committed writes of each of the list's tables
// and the last number of the deletion log. Rows logged as deleted since the last poll leave the copy
// (with the rows that hang on them, which are read again by ID where they are still listed); a count
// that moved fetches the rows changed at or after the last seen stamp and merges them by ID. The
// counts and the log's numbers follow the commits. On SQLite one writer at a time stamps and commits,
// so a write committed after a poll carries a stamp at or after every stamp that poll saw. On
// PostgreSQL writers do not wait for each other while they work: the last seen stamp is never later
// than the oldest write still open when the rows were fetched (CDbTriggers::oldestOpenWriteSql). Either
// way nothing committed is missed, however long its transaction ran, and an idle tick is one short
// statement. The copy is built again only when the log cannot say what went (a table
// rewritten as a whole, a log pruned past the list's last number, more deletions than a build costs).
// A database without that bookkeeping (not yet updated) is polled by its stamps alone: a newer delete
// stamp builds the copy again, a change stamp equal to the last seen one is fetched once more when the
// previous poll ran in that same second.
// Merging replaces every copy row of a received ID, so a contract's rows (one per grave place)
// are renewed together.
// A shown copy the log cannot keep (rebuild) is built again beside it, a piece of its rows at each
// idle step (settle), into a table that carries the copy's indexes from its creation: no step costs more
// than a piece, however large the town. Meanwhile the list shows its old copy, into which polls go on
// merging what changes; the new copy takes its place once complete, and polls on from the stamps read
// before its first piece, so whatever was written meanwhile is applied to it at its next poll (which
// CListSynchronizer runs right after, whether or not another change is told meanwhile).
//
// Used only by the thread that owns the connection, but for settleAside(), pollAside() and
// buildPieceAside(), whose thread the connection is lent to for one idle piece, poll or piece of a copy.
// Failures raise CKolvaryException with the list's trail (the poll's or the build's).
class CListCopy {
public:
    enum class Poll { Unchanged, Merged, Rebuilt };
    static constexpr int kSettleSeconds = 0;
    // Rows of an order read without its index; the index is built on the first read beyond them that
    // lies farther than that from every row found or read before (building it costs more than a scan
    // for the first screen; rows near a known row are read counted from it). A search and the position
    // of a row scan the copy until the index exists, where the engine computes the sort key cheaply
    // (CSqlDialect::scansCopiesCheaply) or keeps it in a column of the copy
    // (CSqlDialect::keepsSortKeyColumns); only an order by a key computed as it is read is indexed at its
    // first search.
    static constexpr int kScanRows = 1000;
    // The rows read with the row a search found: a screen from it, and more.
    static constexpr int kFoundRows = 128;

    CListCopy(QSqlDatabase db, ListKind kind);
    ~CListCopy();
    CListCopy(const CListCopy &) = delete;
    CListCopy &operator=(const CListCopy &) = delete;

    const ListDefinition &definition() const { return *m_def; }
    ListKind kind() const { return m_def->kind; }
    QSqlDatabase database() const { return m_db; }
    // These few read only what the window shows, which a settle aside leaves alone: they never wait
    // for it.
    bool isBuilt() const { return m_table.isValid(); }
    // True once the server session the copy was made in has ended (the connection was lost, or opened
    // again on a new session): the copy went with it, so a poll or a piece does nothing and a piece it
    // broke off is no failure; the copy is made anew on the new session.
    bool isStale() const;
    const CWorkingTable &table() const { return m_table; }

    // Builds the copy anew from the database, keeping the current order. The stamps of the list's
    // own (first) table are read first, so nothing written during the build is missed. A large first
    // copy in the clerk's own file (SQLite) is shown without its indexes: a rebuild in pieces
    // (isRebuilding) brings a copy that has them, and those of every other order, on the idle ticks
    // after. On the server a copy is made with the indexes of its IDs and its order, and a large one is
    // rebuilt in pieces the same way for the other orders' indexes. Where no idle tick runs (the clerk
    // synchronises by hand) the two indexes are made with the copy, and nothing follows.
    enum class Indexes { WithTheCopy, LaterWhereLarge };
    void build(Indexes indexes = Indexes::LaterWhereLarge);
    // Builds a shown copy anew in pieces, one at each settle(), the old copy shown until the new one
    // replaces it (revision() moves then); one not built yet, or a database without the bookkeeping, is
    // built at once. A rebuild under way starts again.
    void rebuild();
    bool isRebuilding() const { return m_pending != nullptr; }
    // Rows of the list's own table a piece of a rebuild reads where the new copy keeps its IDs and one
    // order indexed; fewer where it keeps more orders indexed.
    static constexpr int kPieceRows = 4000;
    // One polling step.
    Poll poll();
    // One piece of the work a rebuild of a shown copy leaves for the idle ticks: a piece of the rows of a
    // rebuild under way (the last one puts the new copy in place), then the old copy dropped in pieces (an
    // index at a step, then on SQLite a range of its rows at a step, then the table), then (after build())
    // the ID index and the current order's index. False when nothing is left.
    bool settle();
    // Whether settle() has anything to do (asks nothing of the database).
    bool hasSettleWork() const { return m_pending || !m_setAside.isEmpty() || m_allOrdersLater || (isBuilt() && m_indexesWait); }
    // settle() on a thread of its own, the connection lent to it (CConnectionOwner), so that the window's
    // thread never waits for the server's answer to an idle piece: a path that falls silent holds that
    // thread, not the window's, until the connection's watch ends the session. done runs on context's
    // thread once it has ended; endSettleAside() then tells its outcome. Meanwhile every other member
    // waits for it first (as long as a piece takes while the server answers).
    // On a thread of its own settle() changes nothing the window shows: the last piece of a rebuild
    // puts the new copy in place on the server, and endSettleAside() takes it in (so does any member that
    // changes the copy, before it does). Until then the window reads the copy it shows, set aside on the
    // server under another name, with that copy's count and anchors: a screen is always of one copy.
    void settleAside(QObject *context, std::function<void()> done);
    // build() in pieces, for a copy not shown yet (made anew after a lost connection): each piece runs on
    // a thread of its own that the connection is lent to for that piece alone. Between two pieces the
    // connection is its owner's again, so a screen of a shown list read on the owner's thread meanwhile
    // waits for one piece at most, never for the rest of the copy. A piece is a range of the list's
    // rows sized to take about kBuildPieceMs. The new table carries the index of its IDs and of its order
    // from its creation, what the list needs to be shown and kept in step: a piece then writes a row to
    // two indexes, not to every order's. With Indexes::LaterWhereLarge a large copy, once taken in, is
    // made again on the idle ticks with every order's index (settle()), as a large first copy is.
    // endSettleAside()
    // then tells whether pieces are left (true) or the copy is whole (false: isBuilt()), or raises the
    // failure. A database without the bookkeeping has its copy built at once, with indexes as asked.
    void buildPieceAside(QObject *context, std::function<void()> done, Indexes indexes = Indexes::LaterWhereLarge);
    static constexpr int kBuildPieceMs = 40;
    // The rows of the next piece, after one of rows took tookMs, for pieces of about targetMs: half again
    // as many at most, half as many at least, within kMinPieceRows..kMaxPieceRows.
    static int nextPieceRows(int rows, qint64 tookMs, int targetMs);
    // The bounds of a piece timed to kBuildPieceMs, in rows of the list's own table.
    static constexpr int kMinPieceRows = 50;
    static constexpr int kMaxPieceRows = 50000;
    // The rows of the list's own table the next piece of the copy under way reads (0: none under way).
    int pieceRows() const;
    // poll() the same way, for a told list: endPollAside() tells its outcome. Only where canPollAside():
    // a poll that builds the copy anew at once changes what the window reads without waiting.
    void pollAside(QObject *context, std::function<void()> done);
    // Built, on a database whose log says what went: its poll merges into the copy, never builds it.
    bool canPollAside() const { return isBuilt() && m_logged == 1; }
    bool isSettlingAside() const { return m_aside != nullptr; }
    // Ends the settle aside (waiting for it when it still runs): what settle() answered, or its failure
    // raised; false when none ran.
    bool endSettleAside();
    // Ends the poll aside the same way: what poll() answered, or its failure raised.
    Poll endPollAside();
    // Milliseconds since the last settle aside did its piece on the server (the server's answer to it);
    // -1 when it did none or failed.
    qint64 sinceAsideAnswer() const { return m_asideAnswered.isValid() ? m_asideAnswered.elapsed() : -1; }

    QDateTime lastChange() const { return m_lastChange; }
    QDateTime lastDelete() const { return m_lastDelete; }
    // Sets the last seen change stamp back (manual refresh, data update): the next poll fetches
    // everything changed since then.
    void setLastChange(const QDateTime &stamp)
    {
        m_lastChange = stamp;
        m_counts.clear();
    }
    // Deletions the log holds at most for one poll to apply them row by row; beyond, a build is cheaper.
    static constexpr int kMaxLoggedDeletions = 5000;

    // Orders the list by one of its sorts, ascending or the exact reverse; false (nothing changes) for a
    // code the list lacks.
    bool sortBy(int code, bool descending = false);
    const ListSort &order() const { return *m_order; }
    bool descending() const { return m_descending; }

    // The column of a copy that keeps the Slovak key of a field (CSqlDialect::keepsSortKeyColumns).
    static QString keyColumnName(const QString &field);
    // The copy's fields in column order (without the hidden row key).
    QStringList fieldNames() const;
    int columnOf(const QString &field) const;
    int rowCount();
    // Rows first .. first + count - 1 of the current order, each with the values of fieldNames().
    QList<QVariantList> rows(int first, int count);
    // Position in the current order of the first row with this ID; -1 when there is none.
    int positionOfId(const QVariant &id);
    // Position of the first row, in the current order, whose field of the search column begins with
    // text (case and plain accents ignored; digits, numbers and dates as their search test reads
    // them); -1 when the text fails the column's test or no row matches. In the order by the column,
    // once its index exists, the rows a text can begin are ranges of the index (a name's key, a date, the
    // numbers a typed number begins), each found by a seek; a section or a row, ordered naturally, is
    // read from the index, which keeps its text.
    int locate(int searchColumnType, const QString &text);
    // Position of the first row at that grave position (section and row compared as beginnings,
    // without regard to case); -1 when the numbers are not whole numbers or no row matches.
    int locateByPlace(const QString &cintorinCislo, const QString &hrobSekcia, const QString &hrobRad,
                      const QString &hrobCislo);
    // Moves with every change of the rows or of the order: readers of blocks drop theirs.
    quint64 revision() const { return m_revision; }
    // Whether the current order's index exists on the copy.
    bool isOrderIndexed() const
    {
        awaitAside();
        return isBuilt() && m_indexedOrders.contains(m_order->code);
    }
    // The settle aside's thread, when one runs, has ended (its outcome kept for endSettleAside()).
    void awaitAside() const;

    // The database clock and the stamps of the given tables, read in one statement.
    struct Stamps {
        QDateTime clock;
        QHash<QString, QDateTime> change, deleted; // a missing row is absent, an empty stamp invalid
        // With the bookkeeping: the write counts, and the first and last number of the deletion log
        // (0 when it is empty).
        QHash<QString, qint64> counts;
        qint64 logFirst = 0, logLast = 0;
    };
    // kept: a statement kept for the caller's reads of the same tables, prepared at the first.
    static Stamps readStamps(QSqlDatabase db, const QStringList &tables, bool withBookkeeping = false,
                             CKeptStatement *kept = nullptr);
    // Whether the database keeps the write counts and the deletion log.
    static bool keepsBookkeeping(QSqlDatabase db);

private:
    // True when a rebuild in pieces is to follow (indexesLater: a first build that may): the copy was
    // left without its indexes for it to bring them, or, on the server, it is large and the rebuild
    // brings the index of every order.
    bool buildCopy(bool indexesLater = false);
    // A new, empty copy of that name, with a column for each Slovak key the copy keeps; its key
    // columns and the list's field names through the arguments. With computedLater, the statements
    // adding the columns computed from the copy's fields go there instead, for the caller to run.
    CWorkingTable createCopy(const QString &name, QSet<QString> &keyColumns, QStringList &fieldNames,
                             QStringList *computedLater = nullptr);
    void runAside(const QString &name, std::function<bool()> work, QObject *context, std::function<void()> done);
    void dropSetAside();
    // One piece of the dropping of the copy a rebuild replaced (settle).
    void dropSetAsidePiece();

    // Rows of a replaced copy taken out at one step where its table is taken apart.
    static constexpr int kDropRows = 25000;
    struct PendingBuild;
    // fresh: for a copy not shown yet, indexed by its IDs and its order alone (buildPieceAside).
    void startRebuild(const Stamps &st, const QDateTime &openWrite, bool fresh = false);
    void abandonRebuild();
    // The next piece of the rebuild under way; the last one puts the new copy in place.
    void rebuildStep();
    // One piece of buildPieceAside(); whether pieces are left.
    bool buildPiece(Indexes indexes);
    // The last piece of a copy built in pieces before it was ever shown: the new table takes the list's
    // name, for adoptPending() to take it in.
    void placeBuilt();
    void replaceByPending();
    // replaceByPending()'s steps: the new copy renamed into place on the server (where a settle aside
    // runs), and taken in as the shown copy (on the window's thread).
    void renamePending();
    void adoptPending();
    // The last piece aside has put the new copy in place, and the window's thread has not taken it in yet.
    bool newCopyPlaced() const;
    // The table the window reads: the shown copy, under its own name or, while newCopyPlaced(), set aside.
    QString shownTable() const;
    // Waits for the work aside, and takes in a new copy it put in place (on the copy's own thread).
    void takeInPlacedCopy();
    bool onAside() const;
    void indexIdsUnlessReplaced();
    QString idIndexStatement(const QString &table, int generation) const;
    // The index of a sort's order (its keys, the tie-break keys, the row key) on a copy.
    QString orderIndexStatement(const QString &table, int generation, const QSet<QString> &keyColumns, const ListSort &sort) const;
    Poll pollByStamps();
    Poll pollByLog();
    // Takes the state a build from these stamps has seen, the last change no later than openWrite.
    void adopt(const Stamps &st, const QDateTime &openWrite);
    // Where writers do not wait for each other (CDbTriggers::oldestOpenWriteSql): the earliest stamp a
    // row committed from now on can carry; invalid elsewhere.
    QDateTime oldestOpenWrite() const;
    // Sets the last seen change back to openWrite when that is earlier.
    void notAfter(const QDateTime &openWrite);
    // Applies the deletions logged after..upTo; -1 when the copy must be built again instead, else the
    // number of copy rows taken out.
    int removeDeleted(qint64 after, qint64 upTo);
    void merge(const QDateTime &since);
    // The copy's last row key (0 when empty).
    qint64 lastRowKey();
    // The copy rows after that row key.
    qint64 appendedAfter(qint64 rowKey);
    void ensureOrderIndex();
    void ensureIdIndex();
    QString keyExpr(const ListSortKey &key) const { return keyExpr(key, m_keyColumns); }
    QString keyExpr(const ListSortKey &key, const QSet<QString> &keyColumns) const;
    // The current order; reversed gives its exact reverse (NULLs last, the row key descending).
    QString orderBy(bool reversed) const;
    // The position of the first row matching condition (with its values) in the current order; fewRows:
    // the condition picks a few rows by an index of their own (an ID).
    int firstMatch(const QString &condition, const QVariantList &values, bool fewRows = false);
    void touched()
    {
        ++m_revision;
        m_count = -1;
        m_anchors.clear();
        m_found = {};
    }
    // A row whose place in the ascending order is known, with its sort values: the rows near it are
    // read counted from it, by a scan that needs no index.
    struct Anchor {
        int position = 0; // in the ascending order
        qint64 rowKey = 0;
        QVariantList keys;
    };
    // The rows ordered before the anchor in the ascending order (NULL first, then the row key).
    QPair<QString, QVariantList> before(const Anchor &a) const;
    // The rows after the anchor (withAnchor: and the anchor) in the ascending order, as a range of the
    // order's index; empty when a key of the anchor is NULL.
    QPair<QString, QVariantList> after(const Anchor &a, bool withAnchor) const;
    void addAnchor(Anchor a);
    // The first row matching condition among the order's rows from bound on (its first key at or after
    // bound; before it, in the descending order), read with the rows after it, which are kept for the
    // screen from it; -1 where no row lies there, nothing where the first does not match (a match lies
    // further on, if any).
    std::optional<int> firstMatchOnward(const QString &condition, const QVariantList &values, const QVariant &bound);
    // The position of a found row in the current order, counted, the row kept as an anchor; -1 where the
    // count failed.
    int placeFound(Anchor found);
    // Rows first .. first + count - 1 read from the nearest anchor within kScanRows; false when none is.
    // seekOnly: only from an anchor the rows follow in the ascending order, by a range of the index.
    bool rowsNearAnchor(int first, int count, QList<QVariantList> &out, bool seekOnly);
    // count rows from offset on, counted from the anchor in the current order (forward) or against it;
    // each row in the current order.
    QList<QVariantList> rowsFrom(const Anchor &a, bool forward, int offset, int count);

    QSqlDatabase m_db;
    CSqlDialect m_dialect;
    const ListDefinition *m_def;
    const ListSort *m_order;
    // The order's keys followed by the list's tie-break keys: what every read orders and compares by.
    QList<ListSortKey> m_keys;
    bool m_descending = false;
    CWorkingTable m_table;
    QDateTime m_lastChange, m_lastDelete, m_lastPollClock;
    int m_logged = -1; // whether the database keeps the bookkeeping; -1 not asked yet
    QHash<QString, qint64> m_counts;
    qint64 m_lastSeq = 0;
    quint64 m_revision = 0;
    std::atomic<int> m_count = -1; // read by rowCount() while a poll aside merges
    bool m_idIndexed = false;
    bool m_indexesWait = false; // a rebuilt copy's indexes are left to settle()
    bool m_allOrdersLater = false; // settle() makes the copy again with every order's index
    int m_generation = 0;       // builds of the copy, in its index names
    QString m_setAside;         // the copy a rebuild replaced, until settle() drops it
    QSet<int> m_indexedOrders; // sort codes whose index exists on the copy
    QSet<QString> m_keyColumns; // fields whose Slovak key the copy keeps in a column
    QStringList m_fieldNames;   // the list's fields, without those key columns
    QList<Anchor> m_anchors;       // of the current order and rows, the latest last
    // The rows read with the row a search found (a screen from it), in the current order and rows.
    struct FoundRows {
        int first = -1; // the found row's position in the current order; -1: none kept
        QList<QVariantList> rows;
    };
    FoundRows m_found;
    CKeptStatement m_block; // the block read of the current order, prepared once per order and session
    CKeptStatement m_stampsRead; // the poll's read of the stamps, prepared once per session
    QString m_blockSql;
    std::unique_ptr<PendingBuild> m_pending; // the rebuild under way
    // The settle aside (settleAside()) and what it answered or raised.
    quint64 m_session = 0; // the connection's session mark when the copy was made (CKeptStatement)
    std::unique_ptr<QThread> m_aside;
    bool m_asideResult = false;
    Poll m_asidePoll = Poll::Unchanged;
    std::exception_ptr m_asideFailure;
    QElapsedTimer m_asideAnswered; // started as the piece aside got its answer
};
