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
