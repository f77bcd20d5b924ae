/*
 * Passes a stop request to the interrupt currently armed, and holds on to the threads of abandoned
 * reads until they end.
 */
#include "CReadStop.h"

#include <QCoreApplication>
#include <QList>
#include <QThread>

namespace {

// The reads left to end by themselves; only the main thread touches it.
QList<QThread *> &left()
{
    static QList<QThread *> threads;
    return threads;
}

} // namespace

void CReadStop::stop()
{
    // Set before looking for an interrupt, so a worker that arms too late to be interrupted still
    // finds stopped() true.
    m_stopped = true;
    const QMutexLocker lock(&m_mutex);
    if (m_interrupt)
        m_interrupt->interrupt();
}

CReadStop::Armed::Armed(CReadStop &stop, const QSqlDatabase &db) : m_stop(stop), m_interrupt(db)
{
    const QMutexLocker lock(&m_stop.m_mutex);
    m_stop.m_interrupt = &m_interrupt;
}

CReadStop::Armed::~Armed()
{
    // Waits out a stop() in progress, which would otherwise use m_interrupt while it is being
    // destroyed.
    const QMutexLocker lock(&m_stop.m_mutex);
    m_stop.m_interrupt = nullptr;
}

void CReadStop::leave(QThread *reader)
{
    // A parent's destruction would delete the thread while it still runs.
    reader->setParent(nullptr);
    if (!QCoreApplication::instance()) {
        reader->wait();
        delete reader;
        return;
    }
    [[maybe_unused]] static const bool awaitedAtTheEnd = (qAddPostRoutine(&CReadStop::awaitLeft), true);
    left().append(reader);
    QObject::connect(reader, &QThread::finished, reader, [reader] {
        left().removeOne(reader);
        reader->deleteLater();
    });
    // It may have ended before it was connected.
    if (reader->isFinished()) {
        left().removeOne(reader);
        reader->deleteLater();
    }
}

void CReadStop::awaitLeft()
{
    while (!left().isEmpty()) {
        QThread *reader = left().takeLast();
        reader->wait();
        delete reader;
    }
}
