/*
 * Runs one of two conversions of older data, chosen by archivTableIndex, and reports through
 * callbacks that may each be unset. An index other than these two returns without touching the
 * database.
 */
#include "CConversionRun.h"

#include "CAktualization.h"
#include "CAktualizationWin.h"
#include "CArchiveSource.h"
#include "CGlobalVar.h"

namespace {
const QString kEmptying = QStringLiteral("Zmazanie databázu");
}

void CConversionRun::run(QSqlDatabase db, const CConversionRequest &request, const Listener &listener)
{
    auto step = [&](int index, const QString &text) {
        if (listener.step)
            listener.step(index, text);
    };
    if (request.archivTableIndex == CConversionRequest::olderWindows) {
        if (listener.started)
            listener.started(QStringLiteral("Aktualizácia-Win"), int(CGlobalVar::getkotelezoOregTablak().size()));
        const CArchiveSource source(request.filePath + QLatin1Char('/') + request.folderName, request.dbName);
        // Checked before convert() gets the database, so a source lacking a required table raises
        // while the organisation's data is still untouched.
        source.requireTables(CGlobalVar::getkotelezoOregTablak(), QStringLiteral("Nedalo sa nájst súbor:"));
        if (listener.stepText)
            listener.stepText(kEmptying);
        CAktualizationWin::convert(db, source, step);
    } else if (request.archivTableIndex == CConversionRequest::dos) {
        if (listener.started)
            listener.started(QStringLiteral("Aktualizácia-DOS"), int(CAktualization::dosFiles().size()));
        bool checked = false;
        CAktualization::convertFolder(db, request.filePath, [&](int index, const QString &name) {
            // The emptying text is shown once, at the converter's first report; if convertFolder
            // raises before that, it is not shown.
            if (!checked && listener.stepText)
                listener.stepText(kEmptying);
            checked = true;
            step(index, name);
        });
    }
}
