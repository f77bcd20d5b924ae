#pragma once

#include "CPlatbaRules.h"

#include <QString>

// The payer's bank-account fields of the payment windows as rules without a window: the account
// number, the bank code, the rule that the two come together and build the IBAN, and the IBAN that
// is split back into them. The window passes what it shows and applies what comes back.
class CPayerAccountRules {
public:
    struct Fields {
        QString account;  // CisloUctuPlatitela
        QString bankCode; // KodBankyPlatitela
        QString iban;     // IbanPlatitela
        QString country;  // the country box
        bool cash = false;
        bool slovakTest = false; // the window applies the Slovak weighted test of the account number
    };
    enum class Focus { None, Account, BankCode, Iban };
    struct Result {
        CPlatbaCheck check;
        Focus focus = Focus::None; // where the focus goes on a failure
        Fields fields;             // the fields as they are to be shown afterwards
        // A plain message the window shows although the check passed: why no IBAN could be built from
        // the account number and bank code (a Hungarian check digit, say); the IBAN is left empty.
        QString notice;
    };

    // The national-part length of the box's country (0 when there is none).
    static int ibanLength(const QString &country);
    // The hint under the fields: "Štát 'SK' musí obsahovať 20 znakov!".
    static QString hint(const QString &country);
    // The country code the box takes for a stored IBAN: the first listed code that equals its first two
    // characters in any letter case; empty when none.
    static QString countryOfIban(const QString &iban);

    // The account number has up to 16 digits, or as many as the country's account part when that is
    // longer; with a valid IBAN whose national part has letters, account and bank code may stay empty.
    static Result accountCheck(const Fields &f, bool focusInPair, bool onExit);
    static Result bankCodeCheck(const Fields &f, bool focusInPair, bool onExit);
    // Both present or both empty; while the focus is in one of the two the rule waits. On exit a
    // complete pair builds the IBAN.
    static Result pairRule(const Fields &f, bool focusInPair, bool onExit);
    // A valid IBAN; on exit it is split: its own country is selected first, the Slovak test runs only
    // for an SK IBAN, and a national part that is not all digits leaves bank code and account empty.
    static Result ibanCheck(const Fields &f, bool onExit);
};
