#pragma once

#include "CSqlDialect.h"

#include <QSqlDatabase>
#include <netinet/in.h>
#include <sys/socket.h>

// The port of this machine that a connection to the server talks from, as a TcpProxy of the test's
// sees it (TcpProxy::unsentFrom); 0 when it has no socket.
inline int localPortOf(const QSqlDatabase &db)
{
    const int fd = CSqlDialect::of(db).socketOf(db);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    return fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 ? ntohs(a.sin_port) : 0;
}
