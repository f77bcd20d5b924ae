#include "TMyThread.h"

#include "CMapSource.h"
#include "CWorkerConnection.h"

TMyThread::TMyThread(const QString &mainConnectionName, const QString &password, QObject *parent)
    : QThread(parent), m_mainConnection(mainConnectionName), m_password(password)
{
    qRegisterMetaType<CMapImageCounts>();
    qRegisterMetaType<CMapBlock>();
}

TMyThread::~TMyThread()
{
    stop();
    wait();
}

void TMyThread::run()
{
    try {
        CWorkerConnection connection(m_mainConnection, m_password);
        CMapSource::Callbacks callbacks;
        callbacks.sized = [this](const CMapImageCounts &counts, int places) { emit sized(counts, places); };
        callbacks.drawn = [this](CMapBlock &&block) { emit drawn(block); };
        CMapSource::run(connection.database(), callbacks, m_stop);
    } catch (...) {
        m_failure = std::current_exception();
    }
}
