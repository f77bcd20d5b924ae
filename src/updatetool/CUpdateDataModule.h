#pragma once

#include "TDMDefault.h"

#include <QString>
#include <functional>

// Vestrel's data module, one for the organisation's database and one for the letter-template
// database. Unlike the main program's connection step it never raises: a database that is missing
// or cannot be opened, or whose "tb" tables cannot be reindexed, gives false and lastError() says why.
// The names of the reindexed tables are traced in "1reindexTDMDefault" of the program folder.
class CUpdateDataModule {
public:
    explicit CUpdateDataModule(QString traceFolder);

    // With keepWaiting the database is had alone (TDMDefault::tryUseAlone) before anything is written:
    // while another program has it open keepWaiting is called, and the connection gives up with false
    // when it answers false.
    bool setConnectToDefDB(const QString &fileName, const std::function<bool()> &keepWaiting = {});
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
