#pragma once

#include "CReadStop.h"
#include "CReportDataset.h"
#include "CReportDocument.h"
#include "SqlStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <atomic>
#include <exception>

// The rows of a report's statements, read on a thread of its own through its own connection (a copy of
// the window's connection), so that the window's thread goes on while a large report's statements run:
// it shows the rows read so far and the clerk may stop the reading. The statements read the
// organisation's tables only, never a connection's working tables. stop() interrupts the statement
// running and ends the reading at once; a failure is kept for the caller, which takes it after the
// thread has finished.
class CReportFetch : public QThread {
    Q_OBJECT
public:
    // One statement and the dataset (1 to 4) its rows fill.
    struct Query {
        int dataset = 1;
        SqlStatement statement;
    };

    // Made on the thread that owns mainConnection.
    CReportFetch(const QSqlDatabase &mainConnection, QList<Query> queries, QObject *parent = nullptr);
    ~CReportFetch() override;

    // Rows read so far, over all the statements.
    qint64 rowsRead() const { return m_rows.load(); }
    // Any thread: ends the reading at the next row, interrupting a statement the engine is running.
    void stop();
    bool stopped() const { return m_stop.stopped(); }
    // After the thread has finished: the failure (none when stopped), and the datasets read.
    std::exception_ptr failure() const { return m_failure; }
    void moveDataInto(CReportData &data);

    // Reads the statements into data. With a progress: on a thread of their own through a copy of db,
    // while the calling thread calls progress with the rows read so far every 20 ms; when it returns
    // false the reading is stopped (the statement running interrupted, its thread left to end on its
    // own before the program does, CReadStop::leave) and read() returns false. Without: on db itself. A failure is thrown.
    static bool read(const QSqlDatabase &db, const QList<Query> &queries, CReportData &data,
                     const CReportDocument::Progress &progress = {});
    // Reads the statements on the calling thread, through db: the rows of each go to its dataset.
    static void readInto(const QSqlDatabase &db, const QList<Query> &queries, CReportData &data,
                         const CReadStop *stop = nullptr, std::atomic<qint64> *rows = nullptr);

protected:
    void run() override;

private:
    QString m_mainConnection;
    QList<Query> m_queries;
    CReportData m_data;
    std::exception_ptr m_failure;
    CReadStop m_stop;
    std::atomic<qint64> m_rows{0};
};
