/*
 * Gives the base window a job that imports from two folders of DOS files, their paths captured by
 * value because the job outlives the setter's call.
 */
#include "TFImportZEO.h"

#include "CEOImport.h"

TFImportZEO::TFImportZEO(TDMDefault &dm, QWidget *parent) : TFImportBase(dm, QStringLiteral("Import"), parent)
{
    setObjectName(QStringLiteral("TFImportZEO"));
}

void TFImportZEO::setPathToObyvateliaPathToZomr(const QString &pathToObyvatelia, const QString &pathToZomr)
{
    setJob([pathToObyvatelia, pathToZomr](QSqlDatabase db, const std::function<void(const QString &)> &step) {
        CEOImport::importFromDosRegister(db, pathToObyvatelia, pathToZomr, step);
    });
}
