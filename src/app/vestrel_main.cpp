/*
 * Prepares the home folder and the template database, then leaves the work to the update window,
 * whose finished signal decides the exit code.
 */
#include "CGuardedApplication.h"
#include "CHomeFolder.h"
#include "CHomeLayout.h"
#include "CKolvaryException.h"
#include "CTemplateDatabase.h"
#include "CUpdateSettings.h"
#include "TFUpdateServer.h"

#include <cstdio>

// Vestrel: brings the organisations' databases up to date after an installation, then ends.
int main(int argc, char **argv)
{
    CGuardedApplication app(argc, argv);
    const QString home = CHomeFolder::path();
    try {
        // A failure in either step is printed to stderr and ends the run with 1 before the update
        // window exists.
        CHomeLayout(home).ensure();
        CTemplateDatabase::ensureCurrent(CUpdateSettings(home).templateDatabase());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(CKolvaryException::messageOf(e)));
        return 1;
    }
    TFUpdateServer window(home);
    int code = 0;
    // Connected before start(), so no result can be emitted unheard.
    QObject::connect(&window, &TFUpdateServer::finished, &app, [&](bool success) {
        code = success ? 0 : 1;
        app.quit();
    });
    window.show();
    window.start();
    app.exec();
    return code;
}
