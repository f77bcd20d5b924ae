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

QDate CBirthNumber::birthDate(const QString &firstHalf, const QString &secondHalf)
{
    const QString first = firstHalf.trimmed();
    if (first.size() != 6 || !allDigits(first))
        return {};
    const int yy = first.left(2).toInt();
    int month = first.mid(2, 2).toInt();
    const int day = first.mid(4, 2).toInt();
    if (month > 70)
        month -= 70;
    else if (month > 50)
        month -= 50;
    else if (month > 20)
        month -= 20;
    const QString second = secondHalf.trimmed();
    const bool newSeries = second.size() == 4 && allDigits(second);
    const int year = (newSeries && yy < 54 ? 2000 : 1900) + yy;
    return QDate(year, month, day);
}

QString CBirthNumber::birthDateText(const QString &firstHalf, const QString &secondHalf)
{
    const QDate d = birthDate(firstHalf, secondHalf);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
