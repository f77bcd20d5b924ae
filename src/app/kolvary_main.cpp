#include "CHomeFolder.h"
#include "CHomeLayout.h"
#include "CKolvaryException.h"
#include "CSetup.h"
#include "CSingleInstance.h"
#include "TDMDefault.h"
#include "TDM_AdsUsers.h"
#include "TFKolvary.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // The command-line modes show no window and must work without a display.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if ((arg == "--setup" || arg == "--create-remote") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--setup"))) {
        try {
            for (const QString &made : CSetup(CHomeFolder::path()).run(&CSetup::passwordFromEnvironmentOrTerminal))
                std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Vytvorené: ") + made));
            return 0;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", qPrintable(CKolvaryException::messageOf(e)));
            return 1;
        }
    }
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QStringLiteral("--create-remote")) {
        try {
            CSetup::createRemoteOrganisation(args.at(2), args.at(3));
            return 0;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", qPrintable(CKolvaryException::messageOf(e)));
            return 1;
        }
    }
    CSingleInstance instance(CHomeFolder::path());
    if (!instance.acquire())
        return 0;
    try {
        CHomeLayout().ensure();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(CKolvaryException::messageOf(e)));
        return 1;
    }
    TDMDefault dm;
    TDM_AdsUsers users;
    TFKolvary window(dm, users);
    window.show();
    return app.exec();
}
