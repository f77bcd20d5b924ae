#pragma once

#include "TDMDefault.h"

#include <QString>

// Vestrel's data module, one for the organisation's database and one for the letter-template
// database. Unlike the main program's connection step it never raises: a database that is missing
// or cannot be opened, or whose "tb" tables cannot be reindexed, gives false and lastError() says why.
// The names of the reindexed tables are traced in "1reindexTDMDefault" of the program folder.
class CUpdateDataModule {
public:
    explicit CUpdateDataModule(QString traceFolder);

    bool setConnectToDefDB(const QString &fileName);
    // Rebuilds the indexes of the tables whose names begin with "tb" (with this letter case).
    void setReindex();
    bool setDisconnect();
    QString lastError() const { return m_lastError; }
    TDMDefault &dm() { return m_dm; }

private:
    QString m_traceFolder;
    QString m_lastError;
    TDMDefault m_dm;
};
