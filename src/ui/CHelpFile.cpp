/*
 * Shows the help page of a context number in the browser, and puts either failure, a missing page
 * or a browser that does not open, into an error message carrying the page's path.
 */
#include "CHelpFile.h"

#include "CErrorText.h"
#include "CHomeFolder.h"
#include "CWebBrowser.h"
#include "TFErrorMsg.h"

#include <QFileInfo>
#include <QUrl>

void CHelpFile::open(int context, QWidget *parent)
{
    // Context 12 gives "Help/12.html" below the home folder.
    const QString page = CHomeFolder::filePath(QStringLiteral("Help/%1.html").arg(context));
    if (!QFileInfo::exists(page)) {
        TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(14) + QStringLiteral(": ") + page + QLatin1Char(' '),
                                QStringLiteral("14"), parent);
        return;
    }
    if (!CWebBrowser::open(QUrl::fromLocalFile(page)))
        TFErrorMsg::showMessage(QStringLiteral("Pomocníka nemožno zobraziť. ") + CWebBrowser::missingText()
                                    + QStringLiteral(" Stránku pomocníka si môžete otvoriť sami: ") + page + QLatin1Char(' '),
                                QStringLiteral("14"), parent);
}
