#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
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

// What a child run on such a screen did: whether it ran to its end, its exit code and what it printed.
struct ScreenChildRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs this test program again as a child on an offscreen screen of that size, with childVariable set,
// running the cases gtestFilter names; waits for it at most finishMs.
inline ScreenChildRun runOnScreen(QSize size, const char *childVariable, const QString &gtestFilter, int startMs, int finishMs)
{
    ScreenChildRun run;
    QTemporaryDir dir;
    const std::optional<QProcessEnvironment> env = screenChildEnvironment(dir, size, childVariable);
    if (!env) {
        run.output = QStringLiteral("the screen's configuration was not written");
        return run;
    }
    QProcess child;
    child.setProcessEnvironment(*env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    run.finished = child.waitForStarted(startMs) && child.waitForFinished(finishMs);
    run.output = QString::fromUtf8(child.readAll());
    run.exitCode = run.finished ? child.exitCode() : -1;
    return run;
}
