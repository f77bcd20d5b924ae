/*
 * Checks and completes the payer's account number, bank code and IBAN for a payment window,
 * handing back a changed copy of the fields with the verdict and the field to focus. accountCheck
 * and bankCodeCheck test their own field and then pass it to pairRule, which pads both and, on
 * exit, builds the IBAN through CIBAN::kiir. ibanCheck works in the opposite direction and splits
 * an IBAN into country, bank code and account. Nothing is kept between calls, so the caller has to
 * carry the returned fields into the next one.
 */
#include "CPayerAccountRules.h"

#include "CErrorText.h"
#include "CIBAN.h"

#include <algorithm>

namespace {

QString msg(int n) { return CErrorText::instance().getErrorMsg(n); }

CPayerAccountRules::Result passed(const CPayerAccountRules::Fields &f)
{
    return {CPlatbaCheck::ok(), CPayerAccountRules::Focus::None, f, {}};
}

CPayerAccountRules::Result failed(const CPayerAccountRules::Fields &f, CPlatbaCheck check, CPayerAccountRules::Focus focus)
{
    return {std::move(check), focus, f, {}};
}

QString withoutBlanksAndDashes(QString text)
{
    return text.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
}

// A valid IBAN whose national part has letters: it has no account number and bank code of this form,
// so the two stay empty and are not asked for.
bool ibanWithoutAccount(const CPayerAccountRules::Fields &f)
{
    if (!f.account.isEmpty() || !f.bankCode.isEmpty())
        return false;
    const QString t = withoutBlanksAndDashes(f.iban);
    // mid(4) skips the country code and check digits, leaving the national part.
    return !t.isEmpty() && CIBAN::CheckIBAN(t) && !CPlatbaRules::digitsOnly(t.mid(4));
}

} // namespace

int CPayerAccountRules::ibanLength(const QString &country)
{
    // Turns the -1 of an unknown code into 0, which pairRule then refuses as a length that no
    // complete pair can match.
    return std::max(0, CIBAN::nationalLength(country));
}

QString CPayerAccountRules::hint(const QString &country)
{
    return QStringLiteral("Štát '%1' musí obsahovať %2 znakov!").arg(country).arg(ibanLength(country));
}

QString CPayerAccountRules::countryOfIban(const QString &iban)
{
    const QString t = iban.trimmed();
    if (t.isEmpty())
        return {};
    const QString start = t.left(2);
    // The listed codes have two letters, so for a start of two characters containing it means
    // being equal to it. The first match in table order wins.
    for (const QString &code : CIBAN::countryCodes())
        if (code.contains(start, Qt::CaseInsensitive))
            return code;
    return {};
}

CPayerAccountRules::Result CPayerAccountRules::accountCheck(const Fields &in, bool focusInPair, bool onExit)
{
    Fields f = in;
    if (f.cash) {
        f.account.clear();
        return passed(f);
    }
    // An account left empty beside such an IBAN has to leave here, before the steps that test and
    // pad an account number.
    if (ibanWithoutAccount(f))
        return passed(f);
    // A Slovak account number has up to 16 digits; a foreign one as many as its country's account part.
    if (f.account.size() > std::max(16, ibanLength(f.country) - 4) || !CPlatbaRules::digitsOnly(f.account))
        return failed(f, CPlatbaCheck::fail(QStringLiteral("Číslo účtu platitela ") + msg(10) + QStringLiteral(" a 16 miestné!!"),
                                            QStringLiteral("10")),
                      Focus::Account);
    // For SK the width is 20 - 4 = 16, so "1234" gets twelve leading zeros. Nothing is cut: for AT
    // the width is 12, and an account of 14 digits stays as it is until pairRule refuses the pair
    // by its length.
    f.account = f.account.rightJustified(ibanLength(f.country) - 4, QLatin1Char('0'));
    if (f.slovakTest && f.country == QLatin1String("SK")) {
        if (const int failure = CIBAN::slovakAccountCheck(f.account))
            return failed(f, CPlatbaCheck::failPlain(CIBAN::slovakAccountMessage(failure)), Focus::Account);
    }
    return pairRule(f, focusInPair, onExit);
}

CPayerAccountRules::Result CPayerAccountRules::bankCodeCheck(const Fields &in, bool focusInPair, bool onExit)
{
    Fields f = in;
    if (f.cash) {
        f.bankCode.clear();
        return passed(f);
    }
    // Must come before the length test, which would refuse the empty bank code that belongs with
    // such an IBAN.
    if (ibanWithoutAccount(f))
        return passed(f);
    if (f.bankCode.size() != 4 || !CPlatbaRules::digitsOnly(f.bankCode))
        return failed(f, CPlatbaCheck::fail(QStringLiteral("Kód banky platitela ") + msg(10) + QStringLiteral(" a 4 miestné!!"),
                                            QStringLiteral("10")),
                      Focus::BankCode);
    return pairRule(f, focusInPair, onExit);
}

CPayerAccountRules::Result CPayerAccountRules::pairRule(const Fields &in, bool focusInPair, bool onExit)
{
    Fields f = in;
    if (f.cash) {
        f.bankCode.clear();
        return passed(f);
    }
    const bool accountDigits = CPlatbaRules::digitsOnly(f.account);
    // With the focus still inside the pair the user may be about to fill the other field, so a
    // missing half is refused only once the focus is elsewhere.
    if (accountDigits && f.bankCode.isEmpty() && !focusInPair)
        return failed(f, CPlatbaCheck::fail(QStringLiteral("Kód banky: ") + msg(3) + QStringLiteral(" a ") + msg(10) + QStringLiteral("!!"),
                                            QStringLiteral("001")),
                      Focus::BankCode);
    if (f.account.isEmpty() && !f.bankCode.isEmpty() && !focusInPair)
        return failed(f, CPlatbaCheck::fail(QStringLiteral("Číslo účtu: ") + msg(3) + QStringLiteral(" a ") + msg(10) + QStringLiteral("!!"),
                                            QStringLiteral("001")),
                      Focus::Account);
    const int length = ibanLength(f.country);
    if (!f.bankCode.isEmpty())
        f.bankCode = f.bankCode.rightJustified(4, QLatin1Char('0'));
    if (!f.account.isEmpty())
        f.account = f.account.rightJustified(length - 4, QLatin1Char('0'));
    // An incomplete pair passes here without touching the IBAN.
    if (f.account.isEmpty() || f.bankCode.isEmpty())
        return passed(f);
    // Padding has already filled short values, so what fails here is a pair that is too long or a
    // country without a length.
    if (f.account.size() + f.bankCode.size() != length)
        return failed(f, CPlatbaCheck::failPlain(QStringLiteral("Štát '%1 musí obsahovať %2 znakov!").arg(f.country).arg(length)),
                      Focus::Account);
    QString refusal;
    // A refusal by kiir empties the IBAN but does not fail the check; its text travels in notice.
    // Before exit the IBAN stays as it came.
    if (onExit)
        f.iban = CIBAN::kiir(f.bankCode, f.account, {}, {}, f.country, &refusal);
    Result r = passed(f);
    r.notice = refusal;
    return r;
}

CPayerAccountRules::Result CPayerAccountRules::ibanCheck(const Fields &in, bool onExit)
{
    Fields f = in;
    if (f.cash) {
        f.iban.clear();
        return passed(f);
    }
    if (f.iban.trimmed().isEmpty())
        return passed(f);
    if (!CIBAN::CheckIBAN(f.iban))
        return failed(f, CPlatbaCheck::fail(QStringLiteral("IBAN: ") + msg(13), QStringLiteral("013")), Focus::Iban);
    // Until exit the IBAN is only checked, and the other fields keep their values.
    if (!onExit)
        return passed(f);
    // The fixed positions used below count only letters and digits, so blanks and dashes have to
    // go first.
    const QString t = withoutBlanksAndDashes(f.iban);
    const QString country = t.left(2);
    const QString national = t.mid(4);
    if (!CPlatbaRules::digitsOnly(national)) {
        // A foreign IBAN with letters in its national part has no bank code and account of our form.
        f.country = country;
        // Both are emptied together, the state that ibanWithoutAccount looks for when the other
        // checks run later.
        f.bankCode.clear();
        f.account.clear();
        return passed(f);
    }
    if (f.slovakTest && country == QLatin1String("SK")) {
        // Characters 8 to 23 are the prefix and base number. The test runs before the fields are
        // assigned, so a refusal returns country, bank code and account unchanged.
        if (const int failure = CIBAN::slovakAccountCheck(t.mid(8, 16)))
            return failed(f, CPlatbaCheck::failPlain(CIBAN::slovakAccountMessage(failure)), Focus::Iban);
    }
    f.country = country;
    // The first four characters of the national part are taken as the bank code and the rest as
    // the account, the same order in which pairRule hands them to kiir.
    f.bankCode = t.mid(4, 4);
    f.account = t.mid(8);
    return passed(f);
}
