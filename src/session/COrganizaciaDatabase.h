#pragma once

#include <QString>

// The organisation's own database below the home folder: Database/<ICO>/<ICO>.add, made for a new
// organisation from the template database Database/BasedDB/Based.add.
class COrganizaciaDatabase {
public:
    explicit COrganizaciaDatabase(QString homePath);

    // Home + "Database/" + ico. The ICO must be valid (COrganizacie::isValidIco); throws otherwise.
    QString folder(const QString &ico) const;
    QString databaseFile(const QString &ico) const;
    QString templateFile() const;

    // Makes the organisation's database from the template when it has none; false when it existed.
    // The copy is written under a temporary name and renamed into place, so a failed or interrupted
    // copy never leaves a half-made database. Throws CKolvaryException (with the reason) on failure.
    bool ensure(const QString &ico) const;

    // What "Vybrať" does: stores the organisation in CGlobalVar, makes its database when it has none and
    // records it as the local set-up in dbConnIni. An organisation that dbConnIni sets up on a server
    // keeps that set-up (nothing is made or written). A missing or malformed ICO is refused (false)
    // before anything is touched.
    bool choose(const QString &ico, const QString &dbConnIni) const;

private:
    QString m_home;
};
