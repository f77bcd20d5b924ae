#pragma once

#include <QString>
#include <QStringList>

// Creates a new dictionary named after an organisation (Database/<ICO>/<ICO>.add below the home
// folder) and in it the fifteen land-register tables ("KN_...") of the shipped script
// Database/Def/CreateTables.sql. The name must be an ICO of 1 to 8 digits: it is checked before any
// path is built or any folder is moved to the trash.
class CCreateDataBaseByICO {
public:
    explicit CCreateDataBaseByICO(QString homePath);

    static const QStringList &landRegisterTables();
    QString dictionaryPath(const QString &dbName) const;
    QString scriptPath() const;

    // Makes the dictionary unless a database file of that name exists; a folder without one goes
    // to the desktop's trash first. Throws CKolvaryException (a bad name, a failed creation).
    void CreateDatabase(const QString &dbName);
    // Creates the fifteen tables unless all of them exist (a partial set is dropped and made
    // anew); true when the script was run. Everything in one transaction. Throws on failure.
    bool CreateTables(const QString &dbName);

private:
    QString m_home;
};
