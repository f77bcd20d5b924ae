/*
 * Runs a report's statements in order and puts each result into its numbered dataset, either
 * directly on the caller's connection or on a worker thread that read() polls. The worker fills
 * its own CReportData and counts rows in an atomic. Only after a wait() succeeds does read()
 * rethrow the stored failure or move the datasets out.
 */
#include "CReportFetch.h"

#include "CWorkerConnection.h"
#include "TDMDefault.h"

#include <QDeadlineTimer>
#include <QSqlQuery>

CReportFetch::CReportFetch(const QSqlDatabase &mainConnection, QList<Query> queries, QObject *parent)
    : QThread(parent), m_mainConnection(mainConnection.connectionName()), m_queries(std::move(queries))
{
}

CReportFetch::~CReportFetch()
{
    // wait() has no deadline, so without the stop first it would last until every statement was
    // read.
    stop();
    wait();
}

void CReportFetch::stop()
{
    m_stop.stop();
}

void CReportFetch::moveDataInto(CReportData &data)
{
    for (const Query &q : std::as_const(m_queries))
        data.dataset(q.dataset) = std::move(m_data.dataset(q.dataset));
}

bool CReportFetch::read(const QSqlDatabase &db, const QList<Query> &queries, CReportData &data,
                        const CReportDocument::Progress &progress)
{
    if (!progress) {
        readInto(db, queries, data);
        return true;
    }
    if (queries.isEmpty())
        return true;
    // The calling thread looks in this often: its windows paint and the progress counts meanwhile.
    constexpr int kLookMs = 20;
    auto fetch = std::make_unique<CReportFetch>(db, queries);
    fetch->start();
    while (!fetch->wait(QDeadlineTimer(kLookMs))) {
        if (!progress(int(std::min<qint64>(fetch->rowsRead(), INT_MAX)))) {
            fetch->stop();
            // Released, because the destructor's wait() would hold the calling thread until the
            // worker ends.
            CReadStop::leave(fetch.release());
            return false;
        }
    }
    if (fetch->failure())
        std::rethrow_exception(fetch->failure());
    fetch->moveDataInto(data);
    return true;
}

void CReportFetch::readInto(const QSqlDatabase &db, const QList<Query> &queries, CReportData &data,
                            const CReadStop *stop, std::atomic<qint64> *rows)
{
    for (const Query &q : queries) {
        if (stop && stop->stopped())
            return;
        QSqlQuery query = q.statement.exec(db);
        CReportDataset ds = CReportDataset::fromQuery(query, [stop, rows] {
            if (rows)
                ++*rows;
            return !(stop && stop->stopped());
        });
        // A stop may have cut the rows short, so this partial dataset is dropped; those of earlier
        // statements stay in data.
        if (stop && stop->stopped())
            return;
        data.dataset(q.dataset) = std::move(ds);
    }
}

void CReportFetch::run()
{
    if (m_stop.stopped())
        return;
    try {
        CWorkerConnection connection(m_mainConnection);
        // Declared after connection, so it is destroyed first, while the connection object still
        // exists.
        const CReadStop::Armed armed(m_stop, connection.database());
        readInto(connection.database(), m_queries, m_data, &m_stop, &m_rows);
    } catch (...) {
        // An interrupted statement fails: that is the stop, not a failure.
        if (!m_stop.stopped())
            m_failure = std::current_exception();
    }
}
