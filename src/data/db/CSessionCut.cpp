/*
 * Shuts a socket down under the same mutex that disarm() takes, so disarm() cannot return halfway
 * through a cut.
 */
#include "CSessionCut.h"

#include <sys/socket.h>

void CSessionCut::arm(int socket)
{
    QMutexLocker lock(&m_mutex);
    m_socket = socket;
    m_cut = false;
}

void CSessionCut::disarm()
{
    QMutexLocker lock(&m_mutex);
    m_socket = -1;
}

bool CSessionCut::cut()
{
    QMutexLocker lock(&m_mutex);
    if (m_socket < 0)
        return false;
    ::shutdown(m_socket, SHUT_RDWR);
    m_cut = true;
    return true;
}
