/*
 * Turns the two halves of a birth number into a date or its text form; the text form runs the same
 * calculation and maps an invalid date to an empty string.
 */
#include "CBirthNumber.h"

namespace {

bool allDigits(const QString &s)
{
    for (const QChar c : s) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

QDate CBirthNumber::birthDate(const QString &firstHalf, const QString &secondHalf, const QDate &today)
{
    const QString first = firstHalf.trimmed();
    if (first.size() != 6 || !allDigits(first))
        return {};
    const int yy = first.left(2).toInt();
    int month = first.mid(2, 2).toInt();
    const int day = first.mid(4, 2).toInt();
    // The largest offset must be tested first: month 75 loses 70 and becomes 5, while testing for
    // 20 first would leave 55.
    if (month > 70)
        month -= 70;
    else if (month > 50)
        month -= 50;
    else if (month > 20)
        month -= 20;
    const QString second = secondHalf.trimmed();
    const bool newSeries = second.size() == 4 && allDigits(second);
    if (newSeries && yy < 54) {
        const QDate recent(2000 + yy, month, day);
        if (recent.isValid() && recent <= today)
            return recent;
    }
    // Month and day were not range-checked before; an impossible pair such as month 13 makes this
    // QDate invalid.
    return QDate(1900 + yy, month, day);
}

QString CBirthNumber::birthDateText(const QString &firstHalf, const QString &secondHalf, const QDate &today)
{
    const QDate d = birthDate(firstHalf, secondHalf, today);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
