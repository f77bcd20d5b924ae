#pragma once

#include "CPayerAccountRules.h"

#include <QSqlDatabase>
#include <QString>

// The recipient-account editor's field rules without a window: the Slovak weighted test of the account
// number, the bank's BIC and name from the bank table, the rule that number and bank code come together
// and build the IBAN, and the typed IBAN that is checked and split. The pair and IBAN rules are those of
// the payer's account (CPayerAccountRules) with the editor's own messages.
class CUcetPrijemcaRules {
public:
    using Fields = CPayerAccountRules::Fields;
    using Focus = CPayerAccountRules::Focus;
    using Result = CPayerAccountRules::Result;

    struct Bank {
        QString bic;
        QString nazov;
    };
    // The bank with that code; empty texts when there is none.
    static Bank bank(QSqlDatabase db, const QString &code);

    // Fields as the editor starts them: country "SK", the Slovak test on.
    static Fields fields(const QString &account = {}, const QString &bankCode = {}, const QString &iban = {});

    // On leaving the account number (onExit) or on saving: the Slovak test while the country is "SK",
    // then the pair rule.
    static Result accountCheck(const Fields &f, bool focusInPair, bool onExit);
    static Result bankCodeCheck(const Fields &f, bool focusInPair, bool onExit);
    // Number and bank code both or neither; padded with zeros; on exit a complete pair builds the IBAN.
    static Result pairRule(const Fields &f, bool focusInPair, bool onExit);
    // An empty IBAN passes; a valid one is split on exit (its own country selected first).
    static Result ibanCheck(const Fields &f, bool onExit);
    // The checks of a save in order (account, bank code, IBAN); none builds or splits an IBAN.
    static Result saveChecks(const Fields &f);
};
