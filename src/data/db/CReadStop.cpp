#include "CReadStop.h"

void CReadStop::stop()
{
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
    const QMutexLocker lock(&m_stop.m_mutex);
    m_stop.m_interrupt = nullptr;
}
