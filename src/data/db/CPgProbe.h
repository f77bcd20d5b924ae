#pragma once

#include <QString>

// Asks a PostgreSQL server, as a connection would, whether it lets a role in without a typed password
// (the password file counts). Qt's driver keeps no trace of why an open failed beyond a text in the
// client library's language; the client library itself says whether the server asked for a password,
// and whether a server answered at all.
class CPgProbe {
public:
    enum class Outcome { Accepted, NeedsPassword, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString reason; // the client library's text when not accepted
        // Failed without an answer from a database server (nothing listens, no route, no answer within
        // the time, a server starting or stopping); cause says why in Slovak.
        bool unreachable = false;
        QString cause;
    };
    static Result probe(const QString &host, int port, const QString &database, const QString &role, int timeoutSeconds);
    // The Slovak cause of a connection that reached no server, from the client library's text.
    static QString unreachableCause(const QString &reason, int timeoutSeconds);
};
