#include "CGuardedApplication.h"

#include "TFErrorMsg.h"

CGuardedApplication::CGuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool CGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return deliver(receiver, [&] { return QApplication::notify(receiver, event); });
}

bool CGuardedApplication::deliver(const QObject *receiver, const std::function<bool()> &dispatch)
{
    bool handled = false;
    // The marker names the class that let the exception out, for the error log.
    const QString marker = QString::fromLatin1(receiver ? receiver->metaObject()->className() : "QApplication")
                           + QStringLiteral(".event");
    if (!TFErrorMsg::runGuarded(marker, [&] { handled = dispatch(); }))
        return false;
    return handled;
}
