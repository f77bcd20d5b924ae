#include "CHomeLayout.h"
#include "CKolvaryException.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        CHomeLayout().ensure();
    } catch (const std::exception &e) {
        qCritical("%s", qUtf8Printable(CKolvaryException::messageOf(e)));
        return 1;
    }
    if (app.arguments().contains(QStringLiteral("--setup")))
        return 0;
    QLabel label(QStringLiteral("Kolvary"));
    label.show();
    return app.exec();
}
