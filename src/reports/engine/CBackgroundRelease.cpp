#include "CBackgroundRelease.h"

#include <QThreadPool>

namespace {

QThreadPool &releasePool()
{
    // One thread: what is handed over is freed in its order, and the freeing never competes with itself.
    static QThreadPool pool;
    static const bool oneThread = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(oneThread);
    return pool;
}

} // namespace

void CBackgroundRelease::start(QRunnable *task)
{
    releasePool().start(task);
}

void CBackgroundRelease::waitForDone()
{
    releasePool().waitForDone();
}
