/*
 * Asks the environment first and then the desktop's own tools whether an address has a handler;
 * open() passes the address on only after a yes.
 */
#include "CWebBrowser.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool CWebBrowser::isAvailable(const QUrl &url)
{
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty())
        return true; // nothing to ask: let the opener try
    // A local file is asked about by the HTML type, any other address by its scheme: https gives
    // "x-scheme-handler/https".
    const QString type = url.isLocalFile() ? QStringLiteral("text/html") : QStringLiteral("x-scheme-handler/") + url.scheme();
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return true; // a desktop that does not answer is not taken for one without a browser
    }
    // The query prints the default handler's name, or nothing when none is set, so blank output
    // means no.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool CWebBrowser::open(const QUrl &url)
{
    return isAvailable(url) && QDesktopServices::openUrl(url);
}

QString CWebBrowser::missingText()
{
    return QStringLiteral("Na tomto počítači nie je nastavený webový prehliadač (ani v premennej BROWSER), v ktorom by sa otvoril.");
}
