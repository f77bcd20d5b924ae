#pragma once

#include <QDate>
#include <QString>

// The outcome of a check of the payment windows: passed with the value the field takes (padded,
// completed, formatted), or the text and solution code to show. A plain message (plain = true) is
// shown in a simple box instead of the error window.
struct CPlatbaCheck {
    bool passed = true;
    QString value;
    QString text;
    QString code;
    bool plain = false;

    static CPlatbaCheck ok(QString value = {}) { return {true, std::move(value), {}, {}, false}; }
    static CPlatbaCheck fail(QString text, QString code) { return {false, {}, std::move(text), std::move(code), false}; }
    static CPlatbaCheck failPlain(QString text) { return {false, {}, std::move(text), {}, true}; }
};

// The field rules of the payment windows, without a window: birth-number halves, the recipient's
// account, bank code and variable symbol, the payment date and the amount in the currency of that date.
// Message texts come from the catalogue of numbered messages (CErrorText).
class CPlatbaRules {
public:
    enum class Mena { None, Skk, Eur };
    // The currency of a payment: crowns before 01.01.2009, euros from it on; none without a date.
    static Mena menaPlatby(const QDate &datumPlatby);

    static bool digitsOnly(const QString &text); // not empty, "0"-"9" only

    static CPlatbaCheck rodCislo1(const QString &rc1);
    static CPlatbaCheck rodCislo2(const QString &rc1, const QString &rc2);
    // In cash mode each of these is emptied and passes.
    static CPlatbaCheck cisloUctuPrijemcu(const QString &text, bool cash);
    static CPlatbaCheck kodBankyPrijemcu(const QString &text, bool cash);
    // 1 or more digits, padded with "0" to 10.
    static CPlatbaCheck variabilnySymbol(const QString &text, bool cash);
    // A partly typed date completed, "," read as "."; message 6 with today's date, or message 28 before
    // the contract's start (when it is known).
    static CPlatbaCheck datumPlatby(const QString &text, const QDate &zmlOd, const QDate &today);
    // The amount of the date's currency must be a number (a "," read as "."); it becomes "0.00".
    static CPlatbaCheck platba(const QDate &datumPlatby, const QString &platbaEur, const QString &platbaSkk);
    // An amount as typed, "," read as ".": its value, or nothing when it is no number.
    static bool readAmount(const QString &text, double *value);
    static QString formatAmount(double value) { return QString::number(value, 'f', 2); }
};
