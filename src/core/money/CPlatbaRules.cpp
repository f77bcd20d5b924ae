/*
 * Checks the fields of a payment one at a time and returns either the value the field takes or a
 * message with its solution code. The checks keep no state: each works from its text and, where
 * needed, the cash switch, the other birth-number half or a date. The payment date decides which
 * of the two amounts platba reads, so it has to be settled first.
 */
#include "CPlatbaRules.h"

#include "CErrorText.h"
#include "CMoneyRules.h"
#include "CService.h"

namespace {

QString msg(int n) { return CErrorText::instance().getErrorMsg(n); }

// Both bounds are inclusive, and an empty text fails whatever min is, because digitsOnly refuses
// it.
bool digitsOfLength(const QString &text, int min, int max)
{
    return text.size() >= min && text.size() <= max && CPlatbaRules::digitsOnly(text);
}

CPlatbaCheck rodneCisloFailed()
{
    return CPlatbaCheck::fail(QStringLiteral("Rodné číslo ") + msg(3) + QStringLiteral(", ") + msg(10) + QStringLiteral("!!"),
                              QStringLiteral("10"));
}

} // namespace

CPlatbaRules::Mena CPlatbaRules::menaPlatby(const QDate &datumPlatby)
{
    if (!datumPlatby.isValid())
        return Mena::None;
    return CMoneyRules::isSkkPeriod(datumPlatby) ? Mena::Skk : Mena::Eur;
}

bool CPlatbaRules::digitsOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Compared with "0" to "9" directly, since QChar::isDigit would also accept the digits of
    // other scripts.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

CPlatbaCheck CPlatbaRules::rodCislo1(const QString &rc1)
{
    // An empty first half passes on its own; whether the second half is then empty too is left to
    // rodCislo2.
    return rc1.isEmpty() || digitsOfLength(rc1, 6, 6) ? CPlatbaCheck::ok(rc1) : rodneCisloFailed();
}

CPlatbaCheck CPlatbaRules::rodCislo2(const QString &rc1, const QString &rc2)
{
    // The halves must be both empty or both filled, so "" with "1234" fails even though rodCislo1
    // accepts the "".
    if ((rc1.isEmpty() && rc2.isEmpty()) || (digitsOfLength(rc1, 6, 6) && digitsOfLength(rc2, 3, 4)))
        return CPlatbaCheck::ok(rc2);
    return rodneCisloFailed();
}

CPlatbaCheck CPlatbaRules::cisloUctuPrijemcu(const QString &text, bool cash)
{
    // In cash mode the typed text is not examined at all; the empty value returned clears the
    // field.
    if (cash || digitsOfLength(text, 16, 16))
        return CPlatbaCheck::ok(cash ? QString() : text);
    return CPlatbaCheck::fail(QStringLiteral("Číslo účtu príjemca ") + msg(10) + QStringLiteral(" a 16 miestné!!"),
                              QStringLiteral("10"));
}

CPlatbaCheck CPlatbaRules::kodBankyPrijemcu(const QString &text, bool cash)
{
    if (cash || digitsOfLength(text, 4, 4))
        return CPlatbaCheck::ok(cash ? QString() : text);
    return CPlatbaCheck::fail(QStringLiteral("Kód bany príjemca ") + msg(10) + QStringLiteral(" a 4 miestné!!"),
                              QStringLiteral("10"));
}

CPlatbaCheck CPlatbaRules::variabilnySymbol(const QString &text, bool cash)
{
    if (cash)
        return CPlatbaCheck::ok();
    // The padding comes after the length test, so "123" passes and becomes "0000000123".
    if (digitsOfLength(text, 1, 10))
        return CPlatbaCheck::ok(text.rightJustified(10, QLatin1Char('0')));
    return CPlatbaCheck::fail(QStringLiteral("Variabilny symbol ") + msg(10) + QStringLiteral(" a 10 miestné!!"),
                              QStringLiteral("10"));
}

CPlatbaCheck CPlatbaRules::datumPlatby(const QString &text, const QDate &zmlOd, const QDate &today)
{
    QString completed = CService::getAdvantageDateInStr(text, today);
    completed.replace(QLatin1Char(','), QLatin1Char('.'));
    const QDate d = CService::toDate(completed);
    if (!d.isValid())
        return CPlatbaCheck::fail(msg(6) + CService::dateToStr(today) + QLatin1Char(' '), QStringLiteral("06"));
    // The first day of the contract is itself accepted, and an unknown start skips the comparison.
    if (zmlOd.isValid() && d < zmlOd)
        return CPlatbaCheck::fail(msg(28), QStringLiteral("28"));
    // Shown in full, as every date: "1.1.2020" becomes "01.01.2020".
    return CPlatbaCheck::ok(CService::dateToStr(d));
}

bool CPlatbaRules::readAmount(const QString &text, double *value)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = CService::toDouble(t, &ok);
    // The target is written only on success, so the caller's earlier value survives a failure; a
    // null pointer turns the call into a plain test.
    if (ok && value)
        *value = v;
    return ok;
}

CPlatbaCheck CPlatbaRules::platba(const QDate &datumPlatby, const QString &platbaEur, const QString &platbaSkk)
{
    // Without a valid date the currency is None and the euro text is the one checked.
    const QString &amount = menaPlatby(datumPlatby) == Mena::Skk ? platbaSkk : platbaEur;
    double v = 0;
    if (readAmount(amount, &v))
        return CPlatbaCheck::ok(formatAmount(v));
    return CPlatbaCheck::fail(QStringLiteral("PlatbaEur alebo PlatbaSkk ") + msg(10) + QStringLiteral(" a vyplnené!!"),
                              QStringLiteral("10"));
}
