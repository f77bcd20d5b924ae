#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--setup")))
        return 0;
    QLabel label(QStringLiteral("Kolvary"));
    label.show();
    return app.exec();
}
