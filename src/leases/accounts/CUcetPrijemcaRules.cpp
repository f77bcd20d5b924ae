/*
 * Checks the fields of a recipient account and looks up its bank. Each check takes a Fields value
 * and returns a Result with the verdict, the field to focus and the possibly altered fields, which
 * the caller must carry on with. The pair and IBAN checks go to CPayerAccountRules, whose
 * missing-half message is reworded here.
 */
#include "CUcetPrijemcaRules.h"

#include "CErrorText.h"
#include "CIBAN.h"
#include "SqlStatement.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

QString msg(int n)
{
    return CErrorText::instance().getErrorMsg(n);
}

// The editor words the missing half of the pair its own way.
CUcetPrijemcaRules::Result worded(CUcetPrijemcaRules::Result r)
{
    using Focus = CUcetPrijemcaRules::Focus;
    // Only a failure with code "001" gets the new text; other failures and passed results go
    // through unchanged.
    if (!r.check.passed && r.check.code == u"001"_s) {
        const QString what = r.focus == Focus::BankCode ? u"Kód banky: "_s : u"Číslo účtu: "_s;
        r.check.text = what + msg(1) + u" a "_s + msg(8) + u"!!"_s;
    }
    return r;
}

} // namespace

CUcetPrijemcaRules::Bank CUcetPrijemcaRules::bank(QSqlDatabase db, const QString &code)
{
    Bank b;
    // A blank code gives an empty Bank without a query.
    if (code.trimmed().isEmpty())
        return b;
    QSqlQuery q = SqlStatement(u"SELECT Bic, Nazov FROM tbBanky WHERE Kod = ?"_s, {code}).exec(db);
    if (q.next()) {
        b.bic = q.value(0).toString();
        b.nazov = q.value(1).toString();
    }
    return b;
}

CUcetPrijemcaRules::Fields CUcetPrijemcaRules::fields(const QString &account, const QString &bankCode, const QString &iban)
{
    Fields f;
    f.account = account;
    f.bankCode = bankCode;
    f.iban = iban;
    f.country = u"SK"_s;
    f.slovakTest = true;
    return f;
}

CUcetPrijemcaRules::Result CUcetPrijemcaRules::accountCheck(const Fields &f, bool focusInPair, bool onExit)
{
    if (f.country == u"SK"_s) {
        // Zero means the number passed; another value selects the message. A failure ends here,
        // before the pair rule can pad or build anything.
        if (const int failure = CIBAN::slovakAccountCheck(f.account))
            return {CPlatbaCheck::failPlain(CIBAN::slovakAccountMessage(failure)), Focus::Account, f, {}};
    }
    return pairRule(f, focusInPair, onExit);
}

CUcetPrijemcaRules::Result CUcetPrijemcaRules::bankCodeCheck(const Fields &f, bool focusInPair, bool onExit)
{
    return pairRule(f, focusInPair, onExit);
}

CUcetPrijemcaRules::Result CUcetPrijemcaRules::pairRule(const Fields &f, bool focusInPair, bool onExit)
{
    // Two empty fields pass here, before the shared rule is asked.
    if (f.account.isEmpty() && f.bankCode.isEmpty())
        return {CPlatbaCheck::ok(), Focus::None, f, {}};
    return worded(CPayerAccountRules::pairRule(f, focusInPair, onExit));
}

CUcetPrijemcaRules::Result CUcetPrijemcaRules::ibanCheck(const Fields &f, bool onExit)
{
    return CPayerAccountRules::ibanCheck(f, onExit);
}

CUcetPrijemcaRules::Result CUcetPrijemcaRules::saveChecks(const Fields &f)
{
    Result r = accountCheck(f, false, false);
    if (!r.check.passed)
        return r;
    // Each step gets the fields the previous one returned, so padding done by the pair rule
    // reaches the later checks and the caller.
    r = bankCodeCheck(r.fields, false, false);
    if (!r.check.passed)
        return r;
    return ibanCheck(r.fields, false);
}
