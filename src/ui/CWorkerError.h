#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// How a worker thread ends after a failure: its handler calls report() from the worker thread.
// Unless the failure is a CSilentAbort, the main thread shows it (the worker waits until the window
// is closed): a CRefusal as its numbered message, anything else in the given form; in every case the
// main thread then runs the worker's closing step.
class CWorkerError {
public:
    enum class Form {
        Trail,    // the exception's message (its trail), code "???" and so logged by the window
        Message8, // message 8 + the exception's message, code "008", logged here
    };

    static void report(std::exception_ptr error, Form form, const std::function<void()> &closingStep = {},
                       QWidget *parent = nullptr);

    // The texts of the message-8 form: what is logged and what is shown.
    static QString message8LogText(const QString &exceptionMessage);
    static QString message8WindowText(const QString &exceptionMessage);

private:
    static void showOnMainThread(const std::exception &e, Form form, QWidget *parent);
};
