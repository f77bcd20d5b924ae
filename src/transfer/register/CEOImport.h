#pragma once

#include "SqlStatement.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class CStatementRunner;

// One person of the residents' register as written into tbEOObyvatelia or tbEOZomr: the register's
// values already cut to the columns' rules. An empty text writes NULL.
struct CEOPerson {
    QString rodCislo1, rodCislo2, meno, priezvisko, titul, rodeny, miestoNarod;
    QDate datumNarod;
    QString cisloOP; // residents only
    QString ulica;
    qint64 supisneCislo = 0;
    QString orientacCislo, obec, psc;
    QDate datumUmrtia; // deceased only
    QString miestoUmrtia;
};

// The imports of the residents' register into tbEOObyvatelia (residents) and tbEOZomr (deceased),
// from the register's Windows database or from its DOS files. Each import empties both tables and
// fills them in one transaction on the organisation's connection: a failure leaves them as they were.
//
// The Windows register's database is read through a stand-in of ours: an SQLite file holding the
// tables v_TlacZozn_TPP_Dist and v_TlacVyradUM with the register views' names and columns.
class CEOImport {
public:
    enum class Table { Obyvatelia, Zomrely };
    // Called before each of the two steps: "Obyvatelia", then the deceased step's caption.
    using Step = std::function<void(const QString &)>;

    // Writes one person: updates the row with the same birth number, else inserts one. A person without
    // the first half of the birth number is always added (the register's own rule).
    static void write(CStatementRunner &sql, Table table, const CEOPerson &person);

    // From the register's database file (the stand-in SQLite file). userName/password: the register
    // login of the settings. Returns the number of persons read.
    static int importFromWinRegister(QSqlDatabase target, const QString &registerFile, const QString &userName,
                                     const QString &password, const Step &step = {});
    // From the DOS register's PELMO.DBF (in obyvateliaFolder) and RZOMR.DBF (in zomrelyFolder).
    static int importFromDosRegister(QSqlDatabase target, const QString &obyvateliaFolder,
                                     const QString &zomrelyFolder, const Step &step = {});

    // The register's database as the settings name it: ads.ini's [Databases] Pelmo entry up to its
    // first ";" (empty when it has none), pointed at the municipality's folder: when the path does not
    // hold kodObce, the six characters after the second delimiter from the right (the folder of the
    // dictionary) are replaced by it.
    static QString registerDictionaryPath(const QString &adsIniFile, const QString &kodObce);

    // Column rules shared by both imports.
    static QDate registerDate(const QString &text); // 01.01.1111 when the text is no date
    static qint64 houseNumber(const QString &text); // 0 when it holds no whole number
};
