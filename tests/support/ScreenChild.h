#pragma once

#include <QFile>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// The environment of a test program run again as a child of its own whose offscreen screen has the
// given size (a laptop's, say): the screen's configuration is written into dir, and childVariable is set
// so that the child runs its case. Nothing when the configuration cannot be written.
inline std::optional<QProcessEnvironment> screenChildEnvironment(const QTemporaryDir &dir, QSize size, const char *childVariable)
{
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly))
        return std::nullopt;
    f.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,)"
                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(size.width())
                .arg(size.height())
                .toUtf8());
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    return env;
}
