// Built into the test programs of a ThreadSanitizer build only (scripts/sanitize.sh thread). Qt comes
// uninstrumented: the sanitizer sees none of the hand-overs Qt makes under its own mutexes, which it
// takes on futexes the sanitizer does not see (QMutex, QSemaphore, a thread's queue of posted events),
// and would report each of them as a race between the two sides' code. The linker sends the project's
// calls of the functions below through these wrappers (--wrap, tests/CMakeLists.txt), which tell the
// sanitizer what Qt 6.4 guarantees there, and nothing more:
//
// - QThread::wait() (or isFinished()) that says a thread ended: all the thread did comes before it,
//   and before a slot of the project's queued to its finished().
// - QWaitCondition::wait lets go of its mutex while waiting and holds it again on return.
// - A QWaitCondition of the project's is read by each wait and wake and written by its destruction, so
//   that one destroyed while another thread may still wake it is reported (Qt's own calls of
//   pthread_cond_* and pthread_mutex_* inside it are not seen, scripts/tsan.supp).
// - QMetaObject::invokeMethod with a function: the caller's steps before the call come before the
//   function runs (Qt posts it to the receiver's thread's event queue); with
//   Qt::BlockingQueuedConnection the function's steps come before the call returns (Qt releases the
//   caller's semaphore after the function ran).
// - A signal of the project's delivered to a slot or function connected by the project, queued (or
//   automatic, which queues across threads): the emitting thread's steps before the emission come
//   before the slot runs (the call and copies of the arguments are posted to the receiver's thread).
//   The sanitizer is told per sender: a slot sees what the sender's thread did up to its latest
//   emission, which may be later than the one that queued the call (a race with the sender's steps
//   between two emissions shows only when the slot runs before the next one). The emission is
//   released twice, as it starts and as it ends: Qt copies the arguments of each queued call (with
//   the type's QMetaType copy constructor, the project's code for the project's types) inside the
//   emission, after its start, and posts the call after the copies, so the slot that reads its copy
//   is ordered after that copy once the emission ended. A slot that runs before the emission ended
//   (its thread took the call at once) still sees the copy's writes unordered, with the copy's stack
//   fresh in the sanitizer's history: scripts/tsan.supp takes those as Qt's copy, per type.
// - Qt starts a process (QProcess) by cloning the calling process with its memory shared until the
//   child runs the program (CLONE_VM | CLONE_VFORK). The sanitizer takes every clone for a fork and
//   sets up the child as one, on the memory it shares with the parent: the parent's thread went on
//   with its accesses ignored and its reports suppressed, and the next thread it started ended the
//   process ("starting new threads after multi-threaded fork"). clone() below makes such a clone
//   copy the memory instead, as the sanitizer itself does with vfork(): the child only runs Qt's
//   steps up to exec, on its own copy, and the parent is left as it was.
//
// Qt's own calls into the C library (its memcpy, malloc, free, pthread calls) are taken as Qt's
// accesses by scripts/tsan.supp (called_from_lib), like the rest of its code that the sanitizer does
// not see.
#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QWaitCondition>
#include <cstdarg>
#include <dlfcn.h>
#include <memory>
#include <sched.h>

extern "C" {
void __tsan_acquire(void *addr);
void __tsan_release(void *addr);
void __tsan_mutex_pre_lock(void *addr, unsigned flags);
void __tsan_mutex_post_lock(void *addr, unsigned flags, int recursion);
int __tsan_mutex_pre_unlock(void *addr, unsigned flags);
void __tsan_mutex_post_unlock(void *addr, unsigned flags);
void __tsan_read8(void *addr);
void __tsan_write8(void *addr);
}

namespace {

// A slot object standing in for the project's. The side that makes it releases it before Qt can queue
// it (the release is on the object itself, so the other side reads none of its fields before the
// acquire); each call first acquires it, and for a connection what the sender released at its latest
// emission; the call's end is released on it for its destruction, and on done for a caller that waits.
class HandOverSlot : public QtPrivate::QSlotObjectBase {
public:
    HandOverSlot(QtPrivate::QSlotObjectBase *inner, const QObject *sender, std::shared_ptr<char> done)
        : QSlotObjectBase(&impl), m_inner(inner), m_sender(sender), m_done(std::move(done))
    {
    }

private:
    ~HandOverSlot() = default;

    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *me = static_cast<HandOverSlot *>(self);
        __tsan_acquire(me);
        switch (which) {
        case Destroy:
            me->m_inner->destroyIfLastRef();
            delete me;
            break;
        case Call:
            if (me->m_sender)
                __tsan_acquire(const_cast<QObject *>(me->m_sender));
            me->m_inner->call(receiver, args);
            if (me->m_done)
                __tsan_release(me->m_done.get());
            // For whichever thread drops the last reference (Qt counts them where the sanitizer does not
            // see) and destroys the slot object.
            __tsan_release(me);
            break;
        case Compare:
            *ret = me->m_inner->compare(args);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *const m_inner;
    const QObject *const m_sender; // a connection's sender; nullptr for a function invoked once
    const std::shared_ptr<char> m_done;
};

// A task standing in for the project's on a QThreadPool: released by the thread that starts it,
// acquired by the pool's thread before it runs; its end released on the pool for waitForDone().
class HandOverRunnable : public QRunnable {
public:
    HandOverRunnable(QRunnable *inner, QThreadPool *pool) : m_inner(inner), m_pool(pool) { setAutoDelete(true); }

    void run() override
    {
        __tsan_acquire(this);
        const bool owned = m_inner->autoDelete();
        m_inner->run();
        if (owned)
            delete m_inner;
        __tsan_release(m_pool);
    }

private:
    QRunnable *const m_inner;
    QThreadPool *const m_pool;
};

// The release of what a thread did, on the thread as it emits finished() (before its end counts, and
// before Qt posts the slots queued to finished() by the connections made after this one).
void releaseOnFinished(QThread *thread)
{
    QObject::connect(thread, &QThread::finished, thread, [thread] { __tsan_release(thread); }, Qt::DirectConnection);
}

// The same, once per thread: before it starts, and before a connection of the project's to one of its
// signals that may queue. Qt calls a signal's connections in the order they were made, so a slot
// queued to finished() by a connection made before start() is posted after this release, and sees all
// the thread did when it acquires the thread (HandOverSlot).
void releaseFirstOnFinished(QThread *thread)
{
    static const char *const marked = "kolvaryTsanEnd";
    if (thread->property(marked).toBool())
        return;
    thread->setProperty(marked, true);
    releaseOnFinished(thread);
}

bool queues(Qt::ConnectionType type)
{
    const int how = type & ~(Qt::UniqueConnection | Qt::SingleShotConnection);
    return how == Qt::AutoConnection || how == Qt::QueuedConnection || how == Qt::BlockingQueuedConnection;
}

} // namespace

extern "C" {
void __real__ZN7QThread5startENS_8PriorityE(QThread *thread, QThread::Priority priority);
bool __real__ZN7QThread4waitE14QDeadlineTimer(QThread *thread, QDeadlineTimer deadline);
bool __real__ZNK7QThread10isFinishedEv(const QThread *thread);
bool __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition *c, QMutex *m, QDeadlineTimer deadline);
bool __real__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition *c, QMutex *m, unsigned long ms);
void __real__ZN14QWaitCondition7wakeAllEv(QWaitCondition *c);
void __real__ZN14QWaitCondition7wakeOneEv(QWaitCondition *c);
void __real__ZN14QWaitConditionD1Ev(QWaitCondition *c);
void __real__ZN14QWaitConditionD2Ev(QWaitCondition *c);
bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret);
QMetaObject::Connection __real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject *sender, void **signal, const QObject *receiver, void **slotPtr, QtPrivate::QSlotObjectBase *slot,
    Qt::ConnectionType type, const int *types, const QMetaObject *senderMetaObject);
void __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *m, int localSignalIndex,
                                                        void **argv);

void __real__ZN11QThreadPool5startEP9QRunnablei(QThreadPool *pool, QRunnable *task, int priority);
bool __real__ZN11QThreadPool11waitForDoneEi(QThreadPool *pool, int msecs);

// QThread::start: the thread's last acts before it counts as finished (finished() is emitted on it
// then) release what it did to whoever sees it finished.
void __wrap__ZN7QThread5startENS_8PriorityE(QThread *thread, QThread::Priority priority)
{
    releaseFirstOnFinished(thread);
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
    __tsan_read8(c);
    __tsan_mutex_pre_unlock(m, 0);
    __tsan_mutex_post_unlock(m, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(c, m, deadline);
    __tsan_mutex_pre_lock(m, 0);
    __tsan_mutex_post_lock(m, 0, 0);
    return woken;
}

bool __wrap__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition *c, QMutex *m, unsigned long ms)
{
    __tsan_read8(c);
    __tsan_mutex_pre_unlock(m, 0);
    __tsan_mutex_post_unlock(m, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutexm(c, m, ms);
    __tsan_mutex_pre_lock(m, 0);
    __tsan_mutex_post_lock(m, 0, 0);
    return woken;
}

void __wrap__ZN14QWaitCondition7wakeAllEv(QWaitCondition *c)
{
    __tsan_read8(c);
    __real__ZN14QWaitCondition7wakeAllEv(c);
}

void __wrap__ZN14QWaitCondition7wakeOneEv(QWaitCondition *c)
{
    __tsan_read8(c);
    __real__ZN14QWaitCondition7wakeOneEv(c);
}

void __wrap__ZN14QWaitConditionD1Ev(QWaitCondition *c)
{
    __tsan_write8(c);
    __real__ZN14QWaitConditionD1Ev(c);
}

void __wrap__ZN14QWaitConditionD2Ev(QWaitCondition *c)
{
    __tsan_write8(c);
    __real__ZN14QWaitConditionD2Ev(c);
}

// QMetaObject::invokeMethod(context, function, type): the release comes before Qt posts the call.
bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    if (!slot || !queues(type))
        return __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
            object, slot, type, ret);
    const bool blocking = (type & ~(Qt::UniqueConnection | Qt::SingleShotConnection)) == Qt::BlockingQueuedConnection;
    std::shared_ptr<char> done = blocking ? std::make_shared<char>(0) : nullptr;
    auto *handOver = new HandOverSlot(slot, nullptr, done);
    __tsan_release(handOver);
    const bool invoked = __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        object, handOver, type, ret);
    // Only a blocking call has surely run when this returns.
    if (done)
        __tsan_acquire(done.get());
    return invoked;
}

// QObject::connect(sender, signal, context, slot or function, type) that may queue: the slot object
// acquires what the sender's thread released at its latest emission (below).
QMetaObject::Connection __wrap__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject *sender, void **signal, const QObject *receiver, void **slotPtr, QtPrivate::QSlotObjectBase *slot,
    Qt::ConnectionType type, const int *types, const QMetaObject *senderMetaObject)
{
    QThread *thread = nullptr;
    if (slot && sender && queues(type)) {
        thread = qobject_cast<QThread *>(const_cast<QObject *>(sender));
        if (thread)
            releaseFirstOnFinished(thread);
        slot = new HandOverSlot(slot, sender, nullptr);
        __tsan_release(slot);
    }
    QMetaObject::Connection made = __real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        sender, signal, receiver, slotPtr, slot, type, types, senderMetaObject);
    // Qt's steps on the thread while it posts that slot (it reads the thread's metaObject(), the
    // project's code) come before the thread's end too: released again after them, for wait().
    if (thread)
        releaseOnFinished(thread);
    return made;
}

// The emission of a signal of the project's (moc's code calls this): released before Qt queues the
// calls of the connections that cross threads.
void __wrap__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *m, int localSignalIndex,
                                                        void **argv)
{
    __tsan_release(sender);
    __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(sender, m, localSignalIndex, argv);
    // The queued calls' copies of the arguments were made since.
    __tsan_release(sender);
}

// QThreadPool::start(task): the caller's steps come before the task runs (Qt queues it under the
// pool's mutex, or hands it to a new thread); waitForDone() that says all ended: all tasks' steps come
// before it returns.
void __wrap__ZN11QThreadPool5startEP9QRunnablei(QThreadPool *pool, QRunnable *task, int priority)
{
    if (!task) {
        __real__ZN11QThreadPool5startEP9QRunnablei(pool, task, priority);
        return;
    }
    auto *handOver = new HandOverRunnable(task, pool);
    __tsan_release(handOver);
    __real__ZN11QThreadPool5startEP9QRunnablei(pool, handOver, priority);
}

bool __wrap__ZN11QThreadPool11waitForDoneEi(QThreadPool *pool, int msecs)
{
    const bool done = __real__ZN11QThreadPool11waitForDoneEi(pool, msecs);
    if (done)
        __tsan_acquire(pool);
    return done;
}

// clone(), which Qt's QProcess calls through the C library: the sanitizer's own clone() (next in the
// search order after the program), without CLONE_VM for a clone that is no thread (above).
int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) noexcept
{
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    va_list more;
    va_start(more, arg);
    pid_t *parentTid = va_arg(more, pid_t *);
    void *tls = va_arg(more, void *);
    pid_t *childTid = va_arg(more, pid_t *);
    va_end(more);
    if ((flags & CLONE_VM) && !(flags & CLONE_THREAD))
        flags &= ~CLONE_VM;
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
}
