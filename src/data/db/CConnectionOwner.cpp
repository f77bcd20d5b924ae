#include "CConnectionOwner.h"

#include "CKolvaryException.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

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

QWaitCondition &returned()
{
    static QWaitCondition c;
    return c;
}

// The connections lent out, by name, with the thread each is lent to (guarded by the registry's mutex).
struct Loan {
    QThread *borrower = nullptr;
    std::function<void()> takeBack;
};
QHash<QString, Loan> &loans()
{
    static QHash<QString, Loan> lent;
    return lent;
}

// The times an owner's thread met its connection lent out (changed under the registry's mutex), and
// the condition that tells of each.
std::atomic<quint64> g_waits{0};
QWaitCondition &ownerWaiting()
{
    static QWaitCondition c;
    return c;
}

// On the owner's thread, with the mutex held by lock: waits until the loan of that name has ended, or
// ends it with its takeBack (the mutex let go meanwhile).
void endLoanOnOwner(QMutexLocker<QMutex> &lock, const QString &connectionName)
{
    if (loans().contains(connectionName)) {
        ++g_waits;
        ownerWaiting().wakeAll();
    }
    while (loans().contains(connectionName)) {
        if (std::function<void()> takeBack = loans().value(connectionName).takeBack) {
            lock.unlock();
            takeBack();
            lock.relock();
            continue;
        }
        returned().wait(&registryMutex());
    }
}


// Loans open: the common case (none) asks nothing under the mutex.
std::atomic<int> g_loans{0};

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

void CConnectionOwner::require(const QSqlDatabase &db, const QString &operation)
{
    const QString name = db.connectionName();
    require(ownerOf(db), name, operation);
}

void CConnectionOwner::require(const QThread *owner, const QString &connectionName, const QString &operation)
{
    if (g_loans.load() > 0) {
        QMutexLocker lock(&registryMutex());
        const QThread *borrower = loans().value(connectionName).borrower;
        if (borrower == QThread::currentThread())
            return;
        if (borrower && owner == QThread::currentThread()) {
            endLoanOnOwner(lock, connectionName);
            return;
        }
    }
    require(owner, operation);
}

void CConnectionOwner::lend(const QString &connectionName, QThread *borrower, std::function<void()> takeBack)
{
    QMutexLocker lock(&registryMutex());
    // Lent to one thread at a time: a loan still open ends first.
    endLoanOnOwner(lock, connectionName);
    ++g_loans;
    loans().insert(connectionName, Loan{borrower, std::move(takeBack)});
}

void CConnectionOwner::giveBack(const QString &connectionName)
{
    QMutexLocker lock(&registryMutex());
    if (loans().remove(connectionName) > 0)
        --g_loans;
    returned().wakeAll();
}

bool CConnectionOwner::isLentAway(const QString &connectionName)
{
    if (g_loans.load() == 0)
        return false;
    QMutexLocker lock(&registryMutex());
    const QThread *borrower = loans().value(connectionName).borrower;
    return borrower && borrower != QThread::currentThread();
}

void CConnectionOwner::awaitReturn(const QSqlDatabase &db)
{
    if (g_loans.load() == 0)
        return;
    awaitReturn(db.connectionName());
}

void CConnectionOwner::awaitReturn(const QString &connectionName)
{
    if (g_loans.load() == 0)
        return;
    QMutexLocker lock(&registryMutex());
    const QThread *borrower = loans().value(connectionName).borrower;
    if (!borrower || borrower == QThread::currentThread() || registry().value(connectionName) != QThread::currentThread())
        return;
    endLoanOnOwner(lock, connectionName);
}

quint64 CConnectionOwner::waitsForReturn()
{
    return g_waits.load();
}

bool CConnectionOwner::awaitWaitsForReturnAbove(quint64 count, int limitMs)
{
    const QDeadlineTimer limit(limitMs);
    QMutexLocker lock(&registryMutex());
    while (g_waits.load() <= count && ownerWaiting().wait(&registryMutex(), limit)) {
    }
    return g_waits.load() > count;
}

void CConnectionOwner::require(const QThread *owner, const QString &operation)
{
    if (owner && owner != QThread::currentThread())
        throw CKolvaryException(operation
                                + QStringLiteral(": spojenie s databázou patrí inému vláknu; vlákno na pozadí potrebuje "
                                                 "vlastné spojenie (CWorkerConnection)."),
                                QStringLiteral("EThreadError"));
}
