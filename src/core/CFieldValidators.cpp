/*
 * Checks single input texts and returns a CFieldCheck that either passed or names a catalogue
 * message with its caption, ending and solution code. The public control methods mostly just pick
 * a caption, a code or a length and hand the text to one of four shared helpers: required,
 * requiredDigits, date and fixedDigits. Those rest on the small yes/no tests, which leave the
 * parsing to CService. Nothing is looked up in the message catalogue until text() is called on a
 * result, so the checks themselves run without the message file.
 */
#include "CFieldValidators.h"

#include "CErrorText.h"
#include "CService.h"

QString CFieldCheck::text(const CErrorText &texts) const
{
    // The three parts are joined without separators, so any blank between them has to be part of
    // the caption, the message or the ending. That is why most captions end in a blank.
    return caption + texts.getErrorMsg(message) + ending;
}

QString CFieldCheck::text() const
{
    // The first use of the shared catalogue loads its file, so this overload can throw where the
    // one taking a catalogue does not load anything.
    return text(CErrorText::instance());
}

bool CFieldValidators::allDigits(const QString &txt)
{
    return CService::IsDigit(txt);
}

bool CFieldValidators::isDate(const QString &txt)
{
    return !txt.isEmpty() && CService::toDate(txt).isValid();
}

bool CFieldValidators::isNumber(const QString &txt)
{
    return !txt.isEmpty() && CService::IsFloat(txt);
}

bool CFieldValidators::dateOrYear(const QString &date, const QString &year)
{
    // Either one is enough: a valid date passes whatever the year holds. The year is tested only
    // for four digits, not for a range, so "0000" passes.
    return isDate(date) || (year.size() == 4 && allDigits(year));
}

CFieldCheck CFieldValidators::required(const QString &txt, const QString &caption)
{
    return notEmpty(txt) ? CFieldCheck::ok() : CFieldCheck::fail(3, caption, QStringLiteral("03"));
}

CFieldCheck CFieldValidators::requiredDigits(const QString &txt, const QString &caption)
{
    // allDigits accepts the empty text, so the test for emptiness is what makes the field
    // mandatory.
    return notEmpty(txt) && allDigits(txt) ? CFieldCheck::ok() : CFieldCheck::fail(3, caption, QStringLiteral("03"));
}

CFieldCheck CFieldValidators::date(const QString &txt, const QDate &today, int message)
{
    if (isDate(txt))
        return CFieldCheck::ok();
    // The ending is today's date and a blank, shown after the message as a sample of the expected
    // format. The code stays "06" even when the caller passes another message number.
    return CFieldCheck::fail(message, {}, QStringLiteral("06"), CService::dateToStr(today) + QLatin1Char(' '));
}

CFieldCheck CFieldValidators::fixedDigits(const QString &txt, int length, const QString &caption, const QString &code)
{
    // The length must match exactly, so a shorter number has to be typed with its leading zeros:
    // for length 4, "0200" passes and "200" fails.
    if (txt.size() == length && allDigits(txt))
        return CFieldCheck::ok();
    // The message number is fixed at 10 while the code comes from the caller. With length 10 the
    // ending reads " a 10 miestné!!".
    return CFieldCheck::fail(10, caption, code, QStringLiteral(" a %1 miestné!!").arg(length));
}

CFieldCheck CFieldValidators::controlCintorinCislo(const QString &txt)
{
    return requiredDigits(txt, QStringLiteral("Cintorín číslo "));
}

CFieldCheck CFieldValidators::controlHrobSekcia(const QString &txt)
{
    return required(txt, QStringLiteral("Sekcia "));
}

CFieldCheck CFieldValidators::controlHrobRad(const QString &txt)
{
    return required(txt, QStringLiteral("Riadok "));
}

CFieldCheck CFieldValidators::controlHrobCislo(const QString &txt)
{
    bool whole = false;
    // The flag turns false for text that is no whole number, such as "12a" or "1.5", and for
    // values beyond 64 bits. Zero and negative numbers do convert, hence the separate n > 0 test.
    const qlonglong n = txt.toLongLong(&whole);
    if (notEmpty(txt) && whole && n > 0)
        return CFieldCheck::ok();
    // The caption runs straight into the message text.
    return CFieldCheck::fail(3, QStringLiteral("Číslo hrobu"), QStringLiteral("03"));
}

CFieldCheck CFieldValidators::miestoIsEmpty(const QString &cintcislo, const QString &hrobsek, const QString &hrobrad,
                                            const QString &hrobcislo, int equalsItemsCount)
{
    // All four checks are evaluated while the list is built; the loop only picks the first
    // failure. Their order in the list therefore decides which message the user sees.
    for (const CFieldCheck &c : {controlCintorinCislo(cintcislo), controlHrobSekcia(hrobsek), controlHrobRad(hrobrad),
                                 controlHrobCislo(hrobcislo)}) {
        if (!c.passed)
            return c;
    }
    // The count matters only once the position itself is valid. Any value other than 0 fails with
    // message 1, so the caller must leave the place being edited out of the count.
    return equalsItemsCount == 0 ? CFieldCheck::ok() : CFieldCheck::fail(1, {}, QStringLiteral("01"));
}

CFieldCheck CFieldValidators::controlTypHrob(const QString &txt) { return required(txt, QStringLiteral("Typ hrobu ")); }
// Both halves of the number use the same caption, so the message does not tell which one failed.
// Only digits are required; the length is not tested.
CFieldCheck CFieldValidators::controlRodneCislo1(const QString &txt) { return requiredDigits(txt, QStringLiteral("Rodné číslo ")); }
CFieldCheck CFieldValidators::controlRodneCislo2(const QString &txt) { return requiredDigits(txt, QStringLiteral("Rodné číslo ")); }
CFieldCheck CFieldValidators::controlNazov(const QString &txt) { return required(txt, QStringLiteral("Nazov ")); }
CFieldCheck CFieldValidators::controlPriezvisko(const QString &txt) { return required(txt, QStringLiteral("Priezvisko ")); }
CFieldCheck CFieldValidators::controlMeno(const QString &txt) { return required(txt, QStringLiteral("Meno ")); }
CFieldCheck CFieldValidators::controlCisloOP(const QString &txt) { return required(txt, QStringLiteral("Číslo OP ")); }
CFieldCheck CFieldValidators::controlSupisneCislo(const QString &txt) { return requiredDigits(txt, QStringLiteral("Súpisné číslo ")); }
CFieldCheck CFieldValidators::controlObec(const QString &txt) { return required(txt, QStringLiteral("Obec ")); }
CFieldCheck CFieldValidators::controlPolpatokNaDobu(const QString &txt) { return required(txt, QStringLiteral("Poplatok na dobu ")); }
CFieldCheck CFieldValidators::controlSadzba(const QString &txt) { return required(txt, QStringLiteral("Poplatok na dobu ")); }
CFieldCheck CFieldValidators::controlPredpis(const QString &txt) { return required(txt, QStringLiteral("Poplatok na dobu ")); }

// These date checks share the default message 6. They stay separate methods so that each field has
// its own check to call.
CFieldCheck CFieldValidators::controlPrenajate(const QString &txt, const QDate &today) { return date(txt, today); }
CFieldCheck CFieldValidators::controlPredpisOd(const QString &txt, const QDate &today) { return date(txt, today); }
CFieldCheck CFieldValidators::controlPredpisDo(const QString &txt, const QDate &today) { return date(txt, today); }
CFieldCheck CFieldValidators::controlVystaveni(const QString &txt, const QDate &today) { return date(txt, today); }
CFieldCheck CFieldValidators::controlSplatnost(const QString &txt, const QDate &today) { return date(txt, today); }
CFieldCheck CFieldValidators::controlDatumNarod(const QString &txt, const QDate &today) { return date(txt, today); }
CFieldCheck CFieldValidators::controlDatumUmrtia(const QString &txt, const QDate &today) { return date(txt, today); }
CFieldCheck CFieldValidators::controlDatumUlozenia(const QString &txt, const QDate &today) { return date(txt, today); }
// The payment date names message 10, with the date code.
CFieldCheck CFieldValidators::controlDatumPlatby(const QString &txt, const QDate &today) { return date(txt, today, 10); }

CFieldCheck CFieldValidators::contrloDatumNarodANarodRok(const QString &datumNarod, const QString &narodRok)
{
    // This pair of fields and the two pairs below follow the same rule and differ only in message
    // number: 38, 40 and 42, each repeated as the solution code.
    return dateOrYear(datumNarod, narodRok) ? CFieldCheck::ok() : CFieldCheck::fail(38, {}, QStringLiteral("38"));
}

CFieldCheck CFieldValidators::controlDatumUmrtiaAUmrtRok(const QString &datumUmrtia, const QString &umrtRok)
{
    return dateOrYear(datumUmrtia, umrtRok) ? CFieldCheck::ok() : CFieldCheck::fail(40, {}, QStringLiteral("40"));
}

CFieldCheck CFieldValidators::controlDatumUlozeniaAUlozenRok(const QString &datumUlozenia, const QString &ulozenRok)
{
    return dateOrYear(datumUlozenia, ulozenRok) ? CFieldCheck::ok() : CFieldCheck::fail(42, {}, QStringLiteral("42"));
}

CFieldCheck CFieldValidators::controlCisloUctuPlatitela(const QString &txt)
{
    // The payer's account and bank code fail with code "10", the recipient's and the variable
    // symbol with "09"; the message is number 10 for all of them.
    return fixedDigits(txt, 10, QStringLiteral("Číslo účtu platitela "), QStringLiteral("10"));
}

CFieldCheck CFieldValidators::controlKodBankyPlatitela(const QString &txt)
{
    return fixedDigits(txt, 4, QStringLiteral("Kód bany platitela "), QStringLiteral("10"));
}

CFieldCheck CFieldValidators::controlCisloUctuPrijemca(const QString &txt)
{
    return fixedDigits(txt, 10, QStringLiteral("Číslo účtu príjemca "), QStringLiteral("09"));
}

CFieldCheck CFieldValidators::controlKodBankyPrijemca(const QString &txt)
{
    return fixedDigits(txt, 4, QStringLiteral("Kód bany príjemca "), QStringLiteral("09"));
}

CFieldCheck CFieldValidators::controlVariabilnySymbol(const QString &txt)
{
    return fixedDigits(txt, 10, QStringLiteral("Variabilny symbol "), QStringLiteral("09"));
}

CFieldCheck CFieldValidators::controlPlatba(const QString &platEur, const QString &platSkk)
{
    // One readable amount is enough, and the other field is then not judged: "12.5" beside an
    // empty or unreadable text passes.
    if (isNumber(platEur) || isNumber(platSkk))
        return CFieldCheck::ok();
    return CFieldCheck::fail(10, QStringLiteral("PlatbaEur alebo PlatbaSkk "), QStringLiteral("10"),
                             QStringLiteral(" a vyplnené!!"));
}
