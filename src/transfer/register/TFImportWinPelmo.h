#pragma once

#include "TFImportBase.h"

// Import of the residents and the deceased from the Windows register's database.
class TFImportWinPelmo : public TFImportBase {
    Q_OBJECT
public:
    TFImportWinPelmo(TDMDefault &dm, QWidget *parent = nullptr);
    // The register's database; refuses (throws) a file that cannot be opened, before the window is shown.
    void setPathToWinPelmo(const QString &path);
};
