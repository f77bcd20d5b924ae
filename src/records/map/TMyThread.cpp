/*
 * Runs the map source on a worker thread and turns its callbacks into signals; a failure is stored
 * rather than thrown.
 */
#include "TMyThread.h"

#include "CMapSource.h"
#include "CWorkerConnection.h"

TMyThread::TMyThread(const QString &mainConnectionName, QObject *parent)
    : QThread(parent), m_mainConnection(mainConnectionName)
{
    qRegisterMetaType<CMapImageCounts>();
    qRegisterMetaType<CMapBlock>();
}

TMyThread::~TMyThread()
{
    // Destroying a QThread that still runs aborts the program, so the stop request comes before
    // the wait.
    stop();
    wait();
}

void TMyThread::run()
{
    try {
        CWorkerConnection connection(m_mainConnection);
        CMapSource::Callbacks callbacks;
        callbacks.sized = [this](const CMapImageCounts &counts, int places) { emit sized(counts, places); };
        callbacks.drawn = [this](CMapBlock &&block) { emit drawn(block); };
        CMapSource::run(connection.database(), callbacks, m_stop);
    } catch (...) {
        m_failure = std::current_exception();
    }
}
