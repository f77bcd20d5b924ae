/*
 * Makes one connection attempt through libpq and sorts it into accepted, password needed or
 * failed. Only a failure raises the second question, whether a server answered at all, which the
 * time used or a ping settles. The Slovak cause is then picked by matching libpq's message against
 * a table of known fragments.
 */
#include "CPgProbe.h"

#include <QElapsedTimer>
#include <libpq-fe.h>

QString CPgProbe::unreachableCause(const QString &reason, int timeoutSeconds)
{
    struct Known {
        const char *text;
        const char *cause;
    };
    static const Known known[] = {
        {"Connection refused", "na tejto adrese a porte nepočúva žiadny databázový server (server nebeží alebo je zadaný zlý port)"},
        {"could not translate host name", "názov servera sa nepodarilo preložiť na adresu (neznámy názov alebo nefunguje DNS)"},
        {"No route to host", "k serveru nevedie sieťová cesta (server je vypnutý alebo je sieť prerušená)"},
        {"Network is unreachable", "sieť, v ktorej je server, je nedostupná (počítač nie je pripojený do siete)"},
        {"timeout expired", "server do %1 s neodpovedal (je preťažený, vypnutý alebo sieť k nemu neprenáša údaje)"},
    };
    for (const Known &k : known) {
        if (reason.contains(QLatin1String(k.text), Qt::CaseInsensitive)) {
            const QString cause = QString::fromUtf8(k.cause);
            // Only the timeout cause holds a %1; calling arg() on a text without one would make Qt
            // print a warning.
            return cause.contains(QLatin1String("%1")) ? cause.arg(timeoutSeconds) : cause;
        }
    }
    return QStringLiteral("server neodpovedá (%1)").arg(reason);
}

CPgProbe::Result CPgProbe::probe(const QString &host, int port, const QString &database, const QString &role,
                                 int timeoutSeconds)
{
    // These arrays must outlive both the connection attempt and the later ping, because the values
    // array only points into them.
    const QByteArray h = host.toUtf8(), p = QByteArray::number(port), d = database.toUtf8(), r = role.toUtf8(),
                     t = QByteArray::number(timeoutSeconds);
    const char *keys[] = {"host", "port", "dbname", "user", "connect_timeout", "application_name", nullptr};
    const char *values[] = {h.constData(), p.constData(), d.constData(), r.constData(), t.constData(), "kolvary", nullptr};
    QElapsedTimer waited;
    waited.start();
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    const bool asked = conn != nullptr;
    Result result;
    if (!conn) {
        result.reason = QStringLiteral("nedostatok pamäte");
    } else if (PQstatus(conn) == CONNECTION_OK) {
        result.outcome = Outcome::Accepted;
    } else {
        // libpq says yes here only when the server asked for a password and none was available, so
        // a wrong one from the password file counts as Failed.
        result.outcome = PQconnectionNeedsPassword(conn) ? Outcome::NeedsPassword : Outcome::Failed;
        result.reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    PQfinish(conn);
    if (result.outcome == Outcome::Failed && asked) {
        // The whole time gone: nothing answered. Otherwise a ping (as quick as the failure was) tells a
        // server that refused the role or the database from no server at all.
        if (waited.elapsed() >= qint64(timeoutSeconds) * 1000 - 500) {
            // With a timeout of 5 s this branch starts at 4500 ms. The fixed text selects the
            // timeout entry whatever language libpq's own message is in.
            result.unreachable = true;
            result.cause = unreachableCause(QStringLiteral("timeout expired"), timeoutSeconds);
        } else {
            switch (PQpingParams(keys, values, 0)) {
            case PQPING_NO_RESPONSE:
                result.unreachable = true;
                result.cause = unreachableCause(result.reason, timeoutSeconds);
                break;
            case PQPING_REJECT:
                result.unreachable = true;
                result.cause = QStringLiteral("databázový server sa práve spúšťa alebo vypína a spojenia neprijíma");
                break;
            // A server that answers the ping was reached and turned down this role or database, so
            // unreachable stays false and reason alone explains the failure.
            default:
                break;
            }
        }
    }
    return result;
}
