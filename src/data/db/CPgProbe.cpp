#include "CPgProbe.h"

#include <libpq-fe.h>

CPgProbe::Result CPgProbe::probe(const QString &host, int port, const QString &database, const QString &role,
                                 int timeoutSeconds)
{
    const QByteArray h = host.toUtf8(), p = QByteArray::number(port), d = database.toUtf8(), r = role.toUtf8(),
                     t = QByteArray::number(timeoutSeconds);
    const char *keys[] = {"host", "port", "dbname", "user", "connect_timeout", "application_name", nullptr};
    const char *values[] = {h.constData(), p.constData(), d.constData(), r.constData(), t.constData(), "kolvary", nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    Result result;
    if (!conn) {
        result.reason = QStringLiteral("nedostatok pamäte");
    } else if (PQstatus(conn) == CONNECTION_OK) {
        result.outcome = Outcome::Accepted;
    } else {
        result.outcome = PQconnectionNeedsPassword(conn) ? Outcome::NeedsPassword : Outcome::Failed;
        result.reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    PQfinish(conn);
    return result;
}
