#include "CConnectionOwner.h"

#include "CKolvaryException.h"

#include <QHash>
#include <QMutex>
#include <QThread>

namespace {

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QThread *> &registry()
{
    static QHash<QString, QThread *> owners;
    return owners;
}

} // namespace

void CConnectionOwner::registerConnection(const QString &connectionName)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(connectionName, QThread::currentThread());
}

void CConnectionOwner::forget(const QString &connectionName)
{
    QMutexLocker lock(&registryMutex());
    registry().remove(connectionName);
}

QThread *CConnectionOwner::ownerOf(const QSqlDatabase &db)
{
    QMutexLocker lock(&registryMutex());
    return registry().value(db.connectionName(), nullptr);
}

void CConnectionOwner::require(const QThread *owner, const QString &operation)
{
    if (owner && owner != QThread::currentThread())
        throw CKolvaryException(operation
                                + QStringLiteral(": spojenie s databázou patrí inému vláknu; vlákno na pozadí potrebuje "
                                                 "vlastné spojenie (CWorkerConnection)."),
                                QStringLiteral("EThreadError"));
}
