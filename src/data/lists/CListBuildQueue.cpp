#include "CListBuildQueue.h"

#include <QPointer>
#include <algorithm>

CListBuildQueue::CListBuildQueue(QObject *parent) : QObject(parent) {}

CListBuildQueue::~CListBuildQueue()
{
    stop();
}

void CListBuildQueue::start(const QSqlDatabase &db, const QList<Request> &requests, Ready ready, Failed failed)
{
    stop();
    m_db = db;
    m_waiting = requests;
    m_ready = std::move(ready);
    m_failed = std::move(failed);
    next();
}

void CListBuildQueue::stop()
{
    ++m_run;
    m_waiting.clear();
    // A piece under way is cancelled on the server and goes once its thread has ended (a copy's end
    // waits for it).
    if (m_current && m_interrupt)
        m_interrupt->interrupt();
    m_current.reset();
    m_interrupt.reset();
    m_db = QSqlDatabase();
}

bool CListBuildQueue::putFirst(ListKind kind)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).kind == kind) {
            m_waiting.move(i, 0);
            return true;
        }
    }
    return false;
}

QList<CListBuildQueue::Request> CListBuildQueue::withFirst(QList<Request> requests, ListKind kind)
{
    const auto it = std::find_if(requests.begin(), requests.end(), [kind](const Request &r) { return r.kind == kind; });
    if (it != requests.end())
        std::rotate(requests.begin(), it, it + 1);
    return requests;
}

QList<ListKind> CListBuildQueue::pending() const
{
    QList<ListKind> kinds;
    if (m_current)
        kinds << m_request.kind;
    for (const Request &r : m_waiting)
        kinds << r.kind;
    return kinds;
}

void CListBuildQueue::next()
{
    if (m_waiting.isEmpty()) {
        m_db = QSqlDatabase();
        emit finished();
        return;
    }
    m_request = m_waiting.takeFirst();
    m_current = std::make_unique<CListCopy>(m_db, m_request.kind);
    m_current->sortBy(m_request.order, m_request.descending);
    m_interrupt = std::make_unique<CStatementInterrupt>(m_db);
    nextPiece();
}

void CListBuildQueue::nextPiece()
{
    m_current->buildPieceAside(this, [this, run = m_run] { built(run); }, m_request.indexes);
}

void CListBuildQueue::built(quint64 run)
{
    if (run != m_run || !m_current)
        return;
    const Request request = m_request;
    bool more = false;
    qint64 answeredAgo = -1;
    try {
        more = m_current->endSettleAside();
        answeredAgo = m_current->sinceAsideAnswer();
    } catch (const std::exception &e) {
        m_current.reset();
        m_interrupt.reset();
        if (m_failed)
            m_failed(request, e);
        // The handler may have stopped the run (or started another).
        if (run == m_run)
            next();
        return;
    }
    // The connection is this thread's between two pieces: a read of a shown list that waited for the
    // piece has run before this, a list handed over polls now, and the next piece is lent the connection
    // only then.
    if (more) {
        afterPiece(run, answeredAgo, &CListBuildQueue::nextPiece);
        return;
    }
    std::unique_ptr<CListCopy> copy = std::move(m_current);
    m_interrupt.reset();
    if (m_ready)
        m_ready(request, std::move(copy));
    if (run == m_run)
        afterPiece(run, answeredAgo, &CListBuildQueue::next);
}

void CListBuildQueue::afterPiece(quint64 run, qint64 answeredAgoMs, void (CListBuildQueue::*step)())
{
    const auto resume = [self = QPointer<CListBuildQueue>(this), run, step] {
        if (self && run == self->m_run)
            (self.data()->*step)();
    };
    if (m_between && m_between(answeredAgoMs, resume))
        return;
    (this->*step)();
}
