// Built into the test programs of a ThreadSanitizer build only (scripts/sanitize.sh thread). Qt comes
// uninstrumented: the sanitizer sees neither a QThread's end that wait() or isFinished() reports (Qt
// marks it under a mutex of its own, on a futex), nor QWaitCondition::wait letting go of its mutex and
// taking it again, and would report each hand-over that rests on them as a race (and the mutex as
// locked twice). The linker sends the project's calls of these functions through the wrappers below
// (--wrap), which tell the sanitizer what Qt guarantees and nothing more.
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

extern "C" {
void __tsan_acquire(void *addr);
void __tsan_release(void *addr);
void __tsan_mutex_pre_lock(void *addr, unsigned flags);
void __tsan_mutex_post_lock(void *addr, unsigned flags, int recursion);
int __tsan_mutex_pre_unlock(void *addr, unsigned flags);
void __tsan_mutex_post_unlock(void *addr, unsigned flags);

void __real__ZN7QThread5startENS_8PriorityE(QThread *thread, QThread::Priority priority);
bool __real__ZN7QThread4waitE14QDeadlineTimer(QThread *thread, QDeadlineTimer deadline);
bool __real__ZNK7QThread10isFinishedEv(const QThread *thread);
bool __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition *c, QMutex *m, QDeadlineTimer deadline);
bool __real__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition *c, QMutex *m, unsigned long ms);

// QThread::start: the thread's last act before it counts as finished (finished() is emitted on it
// then) releases what it did to whoever sees it finished.
void __wrap__ZN7QThread5startENS_8PriorityE(QThread *thread, QThread::Priority priority)
{
    static const char *const marked = "kolvaryTsanEnd";
    if (!thread->property(marked).toBool()) {
        thread->setProperty(marked, true);
        QObject::connect(thread, &QThread::finished, thread, [thread] { __tsan_release(thread); }, Qt::DirectConnection);
    }
    __real__ZN7QThread5startENS_8PriorityE(thread, priority);
}

bool __wrap__ZN7QThread4waitE14QDeadlineTimer(QThread *thread, QDeadlineTimer deadline)
{
    const bool ended = __real__ZN7QThread4waitE14QDeadlineTimer(thread, deadline);
    if (ended)
        __tsan_acquire(thread);
    return ended;
}

bool __wrap__ZNK7QThread10isFinishedEv(const QThread *thread)
{
    const bool finished = __real__ZNK7QThread10isFinishedEv(thread);
    if (finished)
        __tsan_acquire(const_cast<QThread *>(thread));
    return finished;
}

// QWaitCondition::wait: the mutex is let go while waiting and held again on return, as Qt's own
// annotations of QMutex would say had the wait been compiled with them.
bool __wrap__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition *c, QMutex *m, QDeadlineTimer deadline)
{
    __tsan_mutex_pre_unlock(m, 0);
    __tsan_mutex_post_unlock(m, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(c, m, deadline);
    __tsan_mutex_pre_lock(m, 0);
    __tsan_mutex_post_lock(m, 0, 0);
    return woken;
}

bool __wrap__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition *c, QMutex *m, unsigned long ms)
{
    __tsan_mutex_pre_unlock(m, 0);
    __tsan_mutex_post_unlock(m, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutexm(c, m, ms);
    __tsan_mutex_pre_lock(m, 0);
    __tsan_mutex_post_lock(m, 0, 0);
    return woken;
}
}
