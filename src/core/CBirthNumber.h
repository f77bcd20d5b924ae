#pragma once

#include <QDate>
#include <QString>

// The birth date written in a Slovak birth number: the first half is YYMMDD, where a woman's month is
// raised by 50 and a month of a later series by 20 (or 70). The century follows from the second half:
// numbers with 4 digits there were given from 1954, so their years below 54 are 20YY unless that day is
// still to come (no one is born in the future: such a number reads 19YY); everything else is 19YY.
class CBirthNumber {
public:
    // The date, invalid when the first half is not 6 digits or names no real day; today decides
    // whether a 20YY date has come yet.
    static QDate birthDate(const QString &firstHalf, const QString &secondHalf, const QDate &today = QDate::currentDate());
    // The same as "dd.MM.yyyy"; empty when there is none.
    static QString birthDateText(const QString &firstHalf, const QString &secondHalf,
                                 const QDate &today = QDate::currentDate());
};
