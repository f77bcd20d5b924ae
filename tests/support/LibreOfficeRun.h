#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// LibreOffice run headless to convert files, for the checks of what a word processor makes of the
// program's files. They take minutes and LibreOffice is large, so they run on asking, with
// KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice is installed; a test skips with unavailable()'s reason:
//     if (const QString why = LibreOfficeRun::unavailable(); !why.isEmpty())
//         GTEST_SKIP() << why.toStdString();
class LibreOfficeRun {
public:
    // Why the checks do not run here; empty where they do.
    static QString unavailable()
    {
        if (qEnvironmentVariable("KOLVARY_TEST_LIBREOFFICE") != QLatin1String("1") || !installed())
            return QStringLiteral("set KOLVARY_TEST_LIBREOFFICE=1 where LibreOffice is installed");
        return {};
    }

    // Whether LibreOffice is here at all, for a short check that runs wherever it is.
    static bool installed() { return !program().isEmpty(); }

    // Converts the files to format (the converted files' extension) into outDir, all in one start of
    // LibreOffice, which takes long to start; whether it ended within limitMs.
    bool convert(const QString &format, const QString &outDir, const QStringList &files, int limitMs)
    {
        QProcess office;
        office.start(program(), QStringList{QStringLiteral("-env:UserInstallation=file://") + m_profile.path(),
                                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                            QStringLiteral("--outdir"), outDir}
                                    + files);
        return office.waitForFinished(limitMs);
    }

private:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

    // A profile of its own, shared by its conversions: the user's is left alone, and a LibreOffice
    // already open is not waited on.
    QTemporaryDir m_profile;
};
