#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QVariant>

// The derived values of the contract list's rows: the amount due so far and the row colour.
class CListRowRules {
public:
    // A date as the list copies hold it (a date value, or ISO text "yyyy-MM-dd..."); invalid when none.
    static QDate dateOf(const QVariant &v);

    // Amount due so far of a contract row: the working rate once for a one-off fee, else the rate times
    // the period's years; an empty rate or date reads as 0.
    static double setEnnyitKellettKifizetni(const QVariant &pracovnaSadzb, const QVariant &vystaveni,
                                            const QVariant &prenajateOd, const QVariant &prenajateDo, bool oneOffFee);

    struct ContractRow {
        QVariant zmlDo, prenajateOd, prenajateDo, vystaveni, pracovnaSadzb, uhradaSkk, uhradaEur, due;
    };
    struct Marking {
        bool debts = false;  // colour contracts in arrears
        bool ending = false; // colour contracts whose period ends within the lead time
    };
    static QColor debtAndEnding() { return QColor(255, 0, 0); }
    static QColor debtOnly() { return QColor(35, 142, 35); }
    static QColor endingOnly() { return QColor(166, 202, 241); }
    // The row's colour; invalid (the grid's own background) for a contract with an end date, a row
    // without a valid period, or neither mark.
    static QColor contractColor(const ContractRow &row, const Marking &marking, const QDateTime &now);
};
