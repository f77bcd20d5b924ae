#pragma once

#include "TFImportBase.h"

// Import of the residents (PELMO.DBF) and the deceased (RZOMR.DBF) from the DOS register's files.
class TFImportZEO : public TFImportBase {
    Q_OBJECT
public:
    TFImportZEO(TDMDefault &dm, QWidget *parent = nullptr);
    // The folders of the two files.
    void setPathToObyvateliaPathToZomr(const QString &pathToObyvatelia, const QString &pathToZomr);
};
