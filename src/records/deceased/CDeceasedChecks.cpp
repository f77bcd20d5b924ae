/*
 * Validates the fields of a deceased's page and brings dates, years and postal code into their
 * stored form. The small checks serve single fields, and page() runs them in a fixed order,
 * stopping at the first failure and naming its column. Each date shares its meaning with a year
 * field: a date wins and empties the year, and a year alone is enough. Later steps of page() rely
 * on the values that earlier ones have written back.
 */
#include "CDeceasedChecks.h"

#include "CErrorText.h"
#include "CService.h"

namespace {

bool digits(const QString &txt, int minLen, int maxLen)
{
    // Both bounds are inclusive, and the length is tested before the characters.
    return txt.size() >= minLen && txt.size() <= maxLen && CService::IsDigit(txt);
}

CFieldCheck birthNumberFailure()
{
    return CFieldCheck::fail(3, QStringLiteral("Rodné číslo "), QStringLiteral("10"),
                             QStringLiteral(", ") + CErrorText::instance().getErrorMsg(10) + QStringLiteral("!!"));
}

// The birth named as the clerk gave it: by its date, or by its year alone.
QString birthCaption(const QString &date)
{
    return date.isEmpty() ? QStringLiteral("Rok narodenia ") : QStringLiteral("Dátum narodenia ");
}

// The year of a pair as datePair leaves it; 0 when neither a date nor a known year is given.
int yearOf(const QString &date, const QString &year)
{
    // A date takes precedence over the year. Without one, "1950" gives 1950, while "0000", "195"
    // and an empty text give 0.
    if (!date.isEmpty())
        return CService::toDate(date).year();
    return digits(year, 4, 4) ? year.toInt() : 0;
}

} // namespace

// The names are also the keys of a DeceasedPage, so the same function serves the table and the
// page.
QString CDeceasedChecks::dateColumn(Pair p)
{
    switch (p) {
    case Pair::Birth: return QStringLiteral("DatumNarod");
    case Pair::Death: return QStringLiteral("DatumUmrtia");
    case Pair::Burial: return QStringLiteral("DatumUlozenia");
    }
    return {};
}

QString CDeceasedChecks::yearColumn(Pair p)
{
    switch (p) {
    case Pair::Birth: return QStringLiteral("NarodRok");
    case Pair::Death: return QStringLiteral("UmrtRok");
    case Pair::Burial: return QStringLiteral("UlozenRok");
    }
    return {};
}

CFieldCheck CDeceasedChecks::rodCislo1(const QString &r1)
{
    // Looks at the first part alone, so an empty one passes even if the second part is filled;
    // rodCislo2 judges the two together.
    return r1.isEmpty() || digits(r1, 6, 6) ? CFieldCheck::ok() : birthNumberFailure();
}

CFieldCheck CDeceasedChecks::rodCislo2(const QString &r1, const QString &r2)
{
    if (r1.isEmpty() && r2.isEmpty())
        return CFieldCheck::ok();
    // Six digits with three or four pass, such as "850101" and "123". One part without the other
    // is refused.
    return digits(r1, 6, 6) && digits(r2, 3, 4) ? CFieldCheck::ok() : birthNumberFailure();
}

CFieldCheck CDeceasedChecks::priezvisko(const QString &txt)
{
    // Whatever its name suggests, a true result from stringIsSpace is what lets the text pass;
    // meno, obec and holdsNobody read it the same way.
    return CService::stringIsSpace(txt) ? CFieldCheck::ok() : CFieldCheck::fail(3, QStringLiteral("Priezvisko "), QStringLiteral("03"));
}

CFieldCheck CDeceasedChecks::meno(const QString &txt)
{
    return CService::stringIsSpace(txt) ? CFieldCheck::ok() : CFieldCheck::fail(3, QStringLiteral("Meno "), QStringLiteral("03"));
}

CFieldCheck CDeceasedChecks::obec(const QString &txt)
{
    return CService::stringIsSpace(txt) ? CFieldCheck::ok() : CFieldCheck::fail(3, QStringLiteral("Obec "), QStringLiteral("03"));
}

CFieldCheck CDeceasedChecks::psc(const QString &txt, QString *padded)
{
    if (!txt.isEmpty() && CService::IsDigit(txt)) {
        // "811" becomes "00811"; a text longer than five digits is not shortened. The output is
        // left untouched when the check fails, and an empty code is refused.
        if (padded)
            *padded = txt.rightJustified(5, QLatin1Char('0'));
        return CFieldCheck::ok();
    }
    return CFieldCheck::fail(10, QStringLiteral("PSC "), QStringLiteral("10"),
                             QStringLiteral("!!\n") + CErrorText::instance().getErrorMsg(3));
}

CFieldCheck CDeceasedChecks::hlbka(const QString &txt)
{
    // An empty depth is allowed. The comma is ruled out before IsFloat is asked, so "1,8" fails
    // whatever that function accepts.
    if (txt.isEmpty() || (!txt.contains(QLatin1Char(',')) && CService::IsFloat(txt)))
        return CFieldCheck::ok();
    return CFieldCheck::fail(10, QStringLiteral("Hľbka: "), QStringLiteral("10"), QStringLiteral(" a vyplnené!!"));
}

QString CDeceasedChecks::completeDate(const QString &typed, const QDate &today)
{
    QString text = typed.trimmed();
    // "1,5,2020" becomes "1.5.2020" before missing parts are completed from today's date.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text = CService::getAdvantageDateInStr(text, today);
    const QDate d = CService::toDate(text);
    // A text that gives no valid date is returned as text, so the caller must test the result
    // again.
    return d.isValid() ? CService::dateToStr(d) : text;
}

CFieldCheck CDeceasedChecks::datePair(Pair pair, QString &date, QString &year, bool focusInPair, const QDate &today)
{
    // Indexed by the numeric value of Pair: index 1 gives message 39 for a bad year and 40 for a
    // missing entry. Reordering the enum would mix up the messages.
    static const int yearMessage[] = {37, 39, 41};
    static const int missingMessage[] = {38, 40, 42};
    const int k = static_cast<int>(pair);
    if (!date.isEmpty()) {
        // Overwrites the caller's text before its validity is known, so a refused date may also
        // come back changed.
        date = completeDate(date, today);
        if (!CService::toDate(date).isValid())
            return CFieldCheck::fail(6, {}, QStringLiteral("06"), CService::dateToStr(today) + QLatin1Char(' '));
        // A pair keeps one source of truth: once the date is valid, a year typed beside it is
        // dropped.
        year.clear();
        return CFieldCheck::ok();
    }
    if (!year.isEmpty()) {
        if (digits(year, 4, 4))
            return CFieldCheck::ok();
        return CFieldCheck::fail(yearMessage[k], {}, QString::number(yearMessage[k]));
    }
    // While the focus is still inside the pair, the other field may yet be filled in, so two empty
    // fields are not an error at that point.
    if (focusInPair)
        return CFieldCheck::ok();
    return CFieldCheck::fail(missingMessage[k], {}, QString::number(missingMessage[k]));
}

CFieldCheck CDeceasedChecks::birthNotAfterToday(const QString &date, const QString &year, const QDate &today)
{
    const QDate born = CService::toDate(date);
    // A full date is compared by day, and today itself passes. A year alone is refused only from
    // next year on; an unknown year counts as 0 and passes.
    const bool later = born.isValid() ? born > today : yearOf(date, year) > today.year();
    return later ? CFieldCheck::fail(72, birthCaption(date), QStringLiteral("72")) : CFieldCheck::ok();
}

CFieldCheck CDeceasedChecks::birthNotAfterDeath(const QString &birthDate, const QString &birthYear,
                                                const QString &deathDate, const QString &deathYear)
{
    const QDate born = CService::toDate(birthDate);
    const QDate died = CService::toDate(deathDate);
    bool later;
    // Days are compared only if both dates are complete. Born 5.6.1950 and died in 1950 falls back
    // to years, which are equal, and passes.
    if (born.isValid() && died.isValid()) {
        later = born > died;
    } else {
        const int bornIn = yearOf(birthDate, birthYear);
        const int diedIn = yearOf(deathDate, deathYear);
        // A 0 on either side means unknown, so there is nothing to compare and the check passes.
        later = bornIn > 0 && diedIn > 0 && bornIn > diedIn;
    }
    return later ? CFieldCheck::fail(71, birthCaption(birthDate), QStringLiteral("71")) : CFieldCheck::ok();
}

// Changes the page as it goes: each pair that passes and the padded postal code are written back
// at once. After a failure the page may therefore hold some completed values already.
CFieldCheck CDeceasedChecks::page(DeceasedPage &p, const QDate &today, QString *failedColumn)
{
    auto fail = [&](const CFieldCheck &c, const char *column) {
        if (failedColumn)
            *failedColumn = QLatin1String(column);
        return c;
    };
    CFieldCheck c = rodCislo1(p.value(QStringLiteral("RodCislo1")));
    if (!c.passed)
        return fail(c, "RodCislo1");
    if (!(c = rodCislo2(p.value(QStringLiteral("RodCislo1")), p.value(QStringLiteral("RodCislo2")))).passed)
        return fail(c, "RodCislo2");
    if (!(c = priezvisko(p.value(QStringLiteral("Priezvisko")))).passed)
        return fail(c, "Priezvisko");
    if (!(c = meno(p.value(QStringLiteral("Meno")))).passed)
        return fail(c, "Meno");
    auto pairCheck = [&](Pair pair) {
        QString d = p.value(dateColumn(pair));
        QString y = p.value(yearColumn(pair));
        // Works on copies, so a refused pair stays on the page as it was typed. The focus argument
        // is false because the whole page is being judged, which makes a pair with neither date
        // nor year an error.
        const CFieldCheck r = datePair(pair, d, y, false, today);
        if (r.passed) {
            p.insert(dateColumn(pair), d);
            p.insert(yearColumn(pair), y);
        }
        return r;
    };
    if (!(c = pairCheck(Pair::Birth)).passed)
        return fail(c, "DatumNarod");
    // A birth refused for its time takes the clerk to the field it was given in.
    const char *birthField = p.value(QStringLiteral("DatumNarod")).isEmpty() ? "NarodRok" : "DatumNarod";
    if (!(c = birthNotAfterToday(p.value(QStringLiteral("DatumNarod")), p.value(QStringLiteral("NarodRok")), today)).passed)
        return fail(c, birthField);
    QString padded;
    if (!(c = psc(p.value(QStringLiteral("PSC")), &padded)).passed)
        return fail(c, "PSC");
    // Stored only after the check passed, since a failed one leaves the padded text empty.
    p.insert(QStringLiteral("PSC"), padded);
    if (!(c = obec(p.value(QStringLiteral("Obec")))).passed)
        return fail(c, "Obec");
    if (!(c = pairCheck(Pair::Death)).passed)
        return fail(c, "DatumUmrtia");
    // Needs both pairs completed, so it stands after the death check. The failure points to the
    // birth field, not to the death.
    if (!(c = birthNotAfterDeath(p.value(QStringLiteral("DatumNarod")), p.value(QStringLiteral("NarodRok")),
                                 p.value(QStringLiteral("DatumUmrtia")), p.value(QStringLiteral("UmrtRok"))))
             .passed)
        return fail(c, birthField);
    if (!(c = pairCheck(Pair::Burial)).passed)
        return fail(c, "DatumUlozenia");
    // A depth typed wrongly and never left would otherwise reach the database unchecked.
    if (!(c = hlbka(p.value(QStringLiteral("Hlbka")))).passed)
        return fail(c, "Hlbka");
    return CFieldCheck::ok();
}

bool CDeceasedChecks::holdsNobody(const DeceasedPage &p)
{
    // Both names have to fail; a page with just a surname or just a first name still counts as
    // somebody and goes on to the contract.
    return !CService::stringIsSpace(p.value(QStringLiteral("Priezvisko")))
        && !CService::stringIsSpace(p.value(QStringLiteral("Meno")));
}
