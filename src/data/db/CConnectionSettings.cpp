/*
 * Keeps the settings of named connections in one table shared by all threads, so that a copy can
 * be built from them later without touching the live connection.
 */
#include "CConnectionSettings.h"

#include <QHash>
#include <QMutex>

namespace {

QMutex g_mutex;
QHash<QString, CConnectionSettings> g_noted; // by connection name, guarded by g_mutex

} // namespace

void CConnectionSettings::note(const QSqlDatabase &db, const QString &password)
{
    // The values follow the field order of the struct, since they are matched by position.
    CConnectionSettings s{db.driverName(), db.databaseName(), db.hostName(), db.port(), db.userName(), db.connectOptions(), password};
    const QMutexLocker lock(&g_mutex);
    // Noting the same name again replaces the earlier settings.
    g_noted.insert(db.connectionName(), std::move(s));
}

void CConnectionSettings::forget(const QString &connectionName)
{
    const QMutexLocker lock(&g_mutex);
    g_noted.remove(connectionName);
}

std::optional<CConnectionSettings> CConnectionSettings::of(const QString &connectionName)
{
    const QMutexLocker lock(&g_mutex);
    const auto it = g_noted.constFind(connectionName);
    if (it == g_noted.cend())
        return std::nullopt;
    // The copy is made while the lock is held, so a later note() or forget() cannot change what
    // the caller got.
    return *it;
}

QSqlDatabase CConnectionSettings::addCopy(const QString &copyName) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, copyName);
    db.setDatabaseName(databaseName);
    db.setHostName(hostName);
    db.setPort(port);
    db.setUserName(userName);
    db.setConnectOptions(connectOptions);
    return db;
}

bool CConnectionSettings::open(QSqlDatabase &copy) const
{
    return password.isEmpty() ? copy.open() : copy.open(userName, password);
}
