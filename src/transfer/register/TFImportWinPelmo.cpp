/*
 * Gives the base window the job of importing from the Windows register's database;
 * setPathToWinPelmo stores that job and so must be called before the window is run.
 */
#include "TFImportWinPelmo.h"

#include "CBasedConfig.h"
#include "CEOImport.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"

#include <QFileInfo>

TFImportWinPelmo::TFImportWinPelmo(TDMDefault &dm, QWidget *parent) : TFImportBase(dm, QStringLiteral("Import"), parent)
{
    setObjectName(QStringLiteral("TFImportWinPelmo"));
}

void TFImportWinPelmo::setPathToWinPelmo(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw CKolvaryException(QStringLiteral("Databáza evidencie obyvateľov sa nenašla: ") + path);
    // The login is read here, on the main thread; the worker only receives it.
    const CGlobalVar &g = CGlobalVar::instance();
    const QString user = g.getUserNameToPelmoDB();
    const QString password = g.getUserNameToPelmoPassw();
    // Captured by value, since the job runs after this method has returned and its locals are
    // gone.
    setJob([path, user, password](QSqlDatabase db, const std::function<void(const QString &)> &step) {
        CEOImport::importFromWinRegister(db, path, user, password, step);
    });
}
