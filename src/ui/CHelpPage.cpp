/*
 * Opens a numbered help page through the desktop's handler for local files, with one message for
 * both failures.
 */
#include "CHelpPage.h"

#include "CHomeFolder.h"
#include "TFErrorMsg.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void CHelpPage::open(int context, QWidget *parent)
{
    const QString relative = QStringLiteral("Help/%1.html").arg(context);
    const QString file = CHomeFolder::filePath(relative);
    // The file is looked for first, so a missing page never reaches the desktop.
    if (!QFileInfo::exists(file) || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        TFErrorMsg::showMessage(QStringLiteral("Pomocník nie je k dispozícii: ") + relative + QLatin1Char(' '),
                                QStringLiteral("0"), parent);
}
