#include "CCommandLine.h"
#include "CGuardedApplication.h"
#include "CHomeFolder.h"
#include "CProgramStart.h"
#include "CSingleInstance.h"
#include "TDMDefault.h"
#include "TDM_AdsUsers.h"
#include "TFErrorMsg.h"
#include "TFKolvary.h"

#include <QMessageBox>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    // The command-line modes open no window and need no display.
    const CCommandLine commandLine = CCommandLine::fromArgv(argc, argv);
    if (!commandLine.opensWindow()) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout), err(stderr);
        return commandLine.run(out, err);
    }
    CGuardedApplication app(argc, argv);
    CProgramStart::installQtTranslations(app);
    CSingleInstance instance(CHomeFolder::path());
    // Another running instance ends the start, saying so; a lock that cannot be made (a home that
    // cannot be written) goes on, so the check below names the fault.
    if (!instance.acquire() && instance.heldByAnother()) {
        const QString text = CSingleInstance::alreadyRunningText(CHomeFolder::path());
        std::fprintf(stderr, "%s\n", qPrintable(text));
        QMessageBox::information(nullptr, QStringLiteral("Kolvary"), text);
        return 1;
    }
    const QString fault = CProgramStart::prepare();
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(fault));
        try {
            TFErrorMsg::showMessage(fault, TFErrorMsg::UnexpectedCode);
        } catch (const std::exception &) {
            // Said on the terminal already; the home may be what cannot be written.
        }
        return 1;
    }
    TDMDefault dm;
    TDM_AdsUsers users;
    TFKolvary window(dm, users);
    window.show();
    return app.exec();
}
