/*
 * Carries a worker's failure over to the GUI thread and shows it there. report() sorts the
 * exception by type, and each window or closing step goes through onMainThread(), which blocks the
 * worker until it is done. The closing step therefore runs only after the error window is closed.
 */
#include "CWorkerError.h"

#include "CErrorLog.h"
#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CRefusal.h"
#include "CSilentAbort.h"
#include "TFErrorMsg.h"

#include <QApplication>
#include <QThread>

namespace {
void onMainThread(const std::function<void()> &work)
{
    // A blocking queued call to the caller's own thread would deadlock, so work already on the
    // main thread runs directly. As both paths wait, callers may capture locals by reference.
    if (QThread::currentThread() == qApp->thread())
        work();
    else
        QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

QString message8()
{
    try {
        return CErrorText::instance().getErrorMsg(8);
    } catch (const std::exception &) {
        return {}; // an unreadable message file must not hide the worker's own failure
    }
}
} // namespace

QString CWorkerError::message8LogText(const QString &exceptionMessage)
{
    return message8() + exceptionMessage;
}

QString CWorkerError::message8WindowText(const QString &exceptionMessage)
{
    // The window adds "Kód riešenia:" straight after this text; the blank keeps them apart.
    return message8() + exceptionMessage + QLatin1Char(' ');
}

void CWorkerError::showOnMainThread(const std::exception &e, Form form, QWidget *parent)
{
    const QString message = CKolvaryException::messageOf(e);
    const QString cause = CKolvaryException::causeOf(e);
    if (form == Form::Trail) {
        TFErrorMsg::showMessage(message, TFErrorMsg::UnexpectedCode, parent, cause);
        return;
    }
    TFErrorMsg window(parent);
    window.setLabelErrorMsg(message8WindowText(message), QStringLiteral("008"));
    // Code "008" without a cause is not logged by the window itself. A failed write is noted in
    // the window before it opens.
    try {
        CErrorLog::append(TFErrorMsg::logText(message8LogText(message), cause));
    } catch (const std::exception &logFailure) {
        window.addLogFailure(CKolvaryException::messageOf(logFailure));
    }
    window.exec();
}

void CWorkerError::report(std::exception_ptr error, Form form, const std::function<void()> &closingStep, QWidget *parent)
{
    // A null error shows nothing but still runs the closing step.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const CSilentAbort &) {
        } catch (const CRefusal &r) {
            onMainThread([&] { TFErrorMsg::showMessage(r.message(), QString::number(r.number()), parent); });
        } catch (const std::exception &e) {
            onMainThread([&] { showOnMainThread(e, form, parent); });
        } catch (...) {
            const CKolvaryException unknown(QStringLiteral("Unknown exception"));
            onMainThread([&] { showOnMainThread(unknown, form, parent); });
        }
    }
    if (closingStep)
        onMainThread(closingStep);
}
