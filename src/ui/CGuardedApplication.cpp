#include "CGuardedApplication.h"

#include "CButtonFocus.h"
#include "CFocusReturn.h"
#include "CGridFocusMark.h"
#include "COneLineFields.h"
#include "CScreenFit.h"
#include "CTextStart.h"
#include "TFErrorMsg.h"

CGuardedApplication::CGuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    CScreenFit::install(*this);
    CFocusReturn::install(*this);
    CGridFocusMark::install(*this);
    CButtonFocus::install(*this);
    CTextStart::install(*this);
    COneLineFields::install(*this);
}

bool CGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return deliver(receiver, [&] { return QApplication::notify(receiver, event); });
}

bool CGuardedApplication::deliver(const QObject *receiver, const std::function<bool()> &dispatch)
{
    // Every event passes here: nothing is prepared for the failure until one has happened.
    try {
        return dispatch();
    } catch (const std::exception &) {
        // Shown as every handler shows its failure (a CSilentAbort silently); the marker names the class
        // that let the exception out, for the error log.
        const QString marker = QString::fromLatin1(receiver ? receiver->metaObject()->className() : "QApplication")
                               + QStringLiteral(".event");
        TFErrorMsg::runGuarded(marker, [] { throw; });
        return false;
    }
}
