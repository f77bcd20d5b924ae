#pragma once

#include <QString>

// Asks a PostgreSQL server, as a connection would, whether it lets a role in without a typed password
// (the password file counts). Qt's driver keeps no trace of why an open failed beyond a text in the
// client library's language; the client library itself says whether the server asked for a password.
class CPgProbe {
public:
    enum class Outcome { Accepted, NeedsPassword, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString reason; // the client library's text when not accepted
    };
    static Result probe(const QString &host, int port, const QString &database, const QString &role, int timeoutSeconds);
};
