#include "CKeptStatement.h"

#include "CConnectionOwner.h"
#include "CSqlDialect.h"

#include <QAtomicInteger>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlDriver>
#include <QVariant>

namespace {

// The session marks, by connection object (its driver). A mark is set by whichever thread signs the
// connection in (one it is lent to, for a sign-in again) and read on others (a list's copy asks whether its
// session is over, a statement whether it may be freed) without touching the connection: so it is kept
// here, under a lock of its own, not in the driver. Never destroyed itself, like the graveyard below.
struct SessionMarks {
    QMutex mutex;
    QHash<const QSqlDriver *, quint64> marks;
};

SessionMarks &sessionMarks()
{
    static auto *m = new SessionMarks;
    return *m;
}

quint64 sessionOf(const QSqlDriver *driver)
{
    if (!driver)
        return 0;
    SessionMarks &m = sessionMarks();
    QMutexLocker lock(&m.mutex);
    return m.marks.value(driver, 0);
}

// True while the session marked `session` is the driver's open and sound one. The mark is looked at first:
// the driver itself is asked only about its marked session, whose connection is not being signed in anew.
bool isLiveOn(const QSqlDriver *driver, quint64 session)
{
    return driver && sessionOf(driver) == session && driver->isOpen() && !driver->isOpenError()
           && !CSqlDialect::isDriverBroken(driver);
}

// Per connection object, until it goes: statements of ended sessions, and statements of the live session
// whose transaction failed, until that transaction has ended. Never destroyed itself: what is left at the
// program's end is not freed on any session.
struct Graveyard {
    struct Waiting {
        std::shared_ptr<QSqlQuery> query; // shared: a QSqlQuery itself is not to be copied
        quint64 session = 0;
    };
    struct Held {
        QList<QSqlQuery> ended;
        QList<Waiting> waiting;
    };
    QMutex mutex;
    QHash<const QSqlDriver *, Held> held;
    QAtomicInt waitingCount;

    // The driver's entry, made on first use; call with the mutex held.
    Held &heldFor(const QSqlDriver *driver)
    {
        auto it = held.find(driver);
        if (it == held.end()) {
            it = held.insert(driver, {});
            // Sent as the driver is destroyed, once its queries no longer reach it.
            QObject::connect(driver, &QObject::destroyed, [this, driver] {
                const Held gone = [&] {
                    QMutexLocker lock(&mutex);
                    Held h = held.take(driver);
                    waitingCount.fetchAndSubRelaxed(int(h.waiting.size()));
                    return h;
                }();
            });
        }
        return *it;
    }

    void keep(QSqlQuery query)
    {
        const QSqlDriver *driver = query.driver();
        if (!driver)
            return; // the connection object is gone already: nothing is sent
        QMutexLocker lock(&mutex);
        heldFor(driver).ended.append(std::move(query));
    }

    void wait(QSqlQuery query, quint64 session)
    {
        const QSqlDriver *driver = query.driver();
        if (!driver)
            return;
        QMutexLocker lock(&mutex);
        heldFor(driver).waiting.append({std::make_shared<QSqlQuery>(std::move(query)), session});
        waitingCount.fetchAndAddRelaxed(1);
    }

    QList<Waiting> takeWaiting(const QSqlDriver *driver)
    {
        QMutexLocker lock(&mutex);
        auto it = held.find(driver);
        if (it == held.end())
            return {};
        const QList<Waiting> out = std::exchange(it->waiting, {});
        waitingCount.fetchAndSubRelaxed(int(out.size()));
        return out;
    }
};

Graveyard &graveyard()
{
    static auto *g = new Graveyard;
    return *g;
}

} // namespace

CKeptStatement::CKeptStatement(QSqlQuery prepared, const QSqlDatabase &db)
    : m_kept(std::make_shared<Kept>(std::move(prepared), sessionOf(db.driver()), db.connectionName()))
{
}

QSqlQuery &CKeptStatement::query()
{
    CConnectionOwner::awaitReturn(m_kept->connection);
    return m_kept->query;
}

bool CKeptStatement::isLive() const
{
    if (!m_kept)
        return false;
    // A borrower may end the session it has the connection for: known once it is back.
    CConnectionOwner::awaitReturn(m_kept->connection);
    return isLiveOn(m_kept->query.driver(), m_kept->session);
}

CKeptStatement::Kept::~Kept()
{
    // Freeing it asks the server: not beside a borrower of the connection, which may end its session
    // meanwhile. Whether its session is still marked is known without the connection; only then is the
    // connection waited for and looked at. A statement of an ended session waits for nothing, and leaves
    // alone a connection lent out meanwhile (a sign-in again may be opening it).
    if (sessionOf(query.driver()) == session) {
        CConnectionOwner::awaitReturn(connection);
        if (isLiveOn(query.driver(), session)) {
            if (CSqlDialect::isDriverInFailedTransaction(query.driver()))
                graveyard().wait(std::move(query), session);
            return; // otherwise freed with the query, on its own session
        }
    }
    if (!CConnectionOwner::isLentAway(connection))
        query.finish(); // its rows, if any, are of no use any more
    graveyard().keep(std::move(query));
}

void CKeptStatement::freeWaiting(const QSqlDatabase &db)
{
    Graveyard &g = graveyard();
    if (g.waitingCount.loadRelaxed() == 0)
        return;
    const QSqlDriver *driver = db.driver();
    if (!driver || CSqlDialect::isDriverInFailedTransaction(driver))
        return;
    for (Graveyard::Waiting &w : g.takeWaiting(driver)) {
        // Freed here on its own session; one whose session went meanwhile joins the ended ones.
        if (!isLiveOn(driver, w.session)) {
            w.query->finish();
            g.keep(std::move(*w.query));
        }
    }
}

void CKeptStatement::markSession(const QSqlDatabase &db)
{
    static QAtomicInteger<quint64> counter;
    const QSqlDriver *driver = db.driver();
    if (!driver)
        return;
    SessionMarks &m = sessionMarks();
    QMutexLocker lock(&m.mutex);
    if (!m.marks.contains(driver)) {
        // The mark goes with its connection object (a later one may be made at the same address).
        QObject::connect(driver, &QObject::destroyed, [driver] {
            SessionMarks &gone = sessionMarks();
            QMutexLocker l(&gone.mutex);
            gone.marks.remove(driver);
        });
    }
    m.marks.insert(driver, counter.fetchAndAddRelaxed(1) + 1);
}

quint64 CKeptStatement::sessionMark(const QSqlDatabase &db)
{
    return sessionOf(db.driver());
}

void CKeptStatement::endSession(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    if (!driver)
        return;
    SessionMarks &m = sessionMarks();
    QMutexLocker lock(&m.mutex);
    // Kept as "none" (0) rather than removed: the connection object's end still removes it.
    if (auto it = m.marks.find(driver); it != m.marks.end())
        *it = 0;
}
