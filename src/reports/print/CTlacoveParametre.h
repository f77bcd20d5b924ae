#pragma once

#include "CReportDataset.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// The values the main window hands to the print window for one contract: the contract block (contract and
// notice prints), the termination block, the arrears block, the contract's lease periods as the dataset,
// and which items the contract list's print menu offers. Read from the database by the contract's ID.
class CTlacoveParametre {
public:
    // Street + " č. " + house number [+ " / " + orientation number] + ", " + postcode + " " + municipality.
    static QString adresa(const QString &ulica, const QString &supisneCislo, const QString &orientacCislo,
                          const QString &psc, const QString &obec);
    // The same from a row's columns Ulica, SupisneCislo, OrientacCislo, PSC and Obec (missing values empty).
    static QString adresa(const QSqlRecord &r);
    // An amount as plain number text, without a fixed number of decimals ("3012.6", "100").
    static QString cisloText(const QVariant &v);
    // 20 values: contract, first grave place's cemetery, the organisation as lessor, the tenant, the first
    // period's amount due with " SK" (crowns: contract started before 01.01.2009) or " Eur", its years and dates.
    // Throws CKolvaryException when the contract has no places or its start is not a date.
    static QStringList zmluvaBlok(const QSqlDatabase &db, qint64 zmluvaId);
    // 20 values of the termination letter.
    static QStringList vypovedBlok(const QSqlDatabase &db, qint64 zmluvaId);
    // The arrears notice: number, municipality twice, the organisation's address, the arrears amount
    // ("#0.00", without sign), the tenant's date of birth, and the amount's currency ("Sk" or "Eur").
    static QStringList nedoplatokBlok(const QSqlDatabase &db, qint64 zmluvaId);
    // The balance of the contract's current period by the money rules, in the period's currency; 0 when the
    // contract has no current period.
    struct Zostatok {
        double suma = 0;
        bool skk = false;
    };
    static Zostatok zostatokZmluvy(const QSqlDatabase &db, qint64 zmluvaId);
    // All lease periods of the contract by their start: the dataset of the contract prints.
    static CReportDataset lehotyZmluvy(const QSqlDatabase &db, qint64 zmluvaId);

    // The items of the contract list's print menu shown besides "Nájomná zmluva".
    struct MenuZmluvy {
        bool vypoved = false;      // the contract has ended
        bool soZosnulym = false;   // a grave place of the contract holds a deceased
        bool oznamenie = false;    // the current period has ended (only with the notices setting on)
        bool upozornenie = false;  // it ends within the lead time (likewise)
        bool nedoplatok = false;   // the current period's balance is not 0.00
    };
    static MenuZmluvy menuZmluvy(const QSqlDatabase &db, qint64 zmluvaId, bool oznPredUkonObd, const QDateTime &now);
};
