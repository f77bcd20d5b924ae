#include "CBirthNumber.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Nine and ten digits, men and women, years below and above 54, against a fixed day: a ten-digit number
// whose 20YY date has not come yet is of the 1900s, and no number gives a birth after that day.
TEST(CBirthNumber, BirthDateFromTheHalves)
{
    const QDate today(2026, 12, 14);
    struct Case {
        const char *first;
        const char *second;
        const char *date;
    };
    const Case cases[] = {
        {"855615", "1234", "15.06.1985"}, // a woman's month (+50)
        {"850615", "123", "15.06.1985"},
        {"852215", "1234", "15.02.1985"}, // a later series (+20)
        {"057215", "1234", "15.02.2005"}, // +70, and a 4-digit second half with a year below 54
        {"055615", "123", "15.06.1905"},  // 9 digits: always the 1900s
        {"445831", "516", "31.08.1944"},  // a woman born before 1954, as her number was given
        {"440831", "516", "31.08.1944"},
        {"540101", "1234", "01.01.1954"},
        {"996231", "1234", "31.12.1999"}, // a woman born in December
        {"261214", "1234", "14.12.2026"}, // born today
        {"261215", "1234", "15.12.1926"}, // 2026 would be tomorrow
        {"445831", "5163", "31.08.1944"}, // 2044 is still to come
        {"450316", "1236", "16.03.1945"},
        {"530101", "1234", "01.01.1953"},
        {"535101", "1234", "01.01.1953"},
        {"000229", "1234", "29.02.2000"},
        {"000229", "123", ""}, // 1900 was no leap year
        {"850230", "1234", ""}, // no such day
        {"85061", "1234", ""},
        {"85a615", "1234", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const QString text = CBirthNumber::birthDateText(QString::fromLatin1(c.first), QString::fromLatin1(c.second), today);
        EXPECT_EQ(text, QString::fromLatin1(c.date)) << c.first << "/" << c.second;
        const QDate d = CBirthNumber::birthDate(QString::fromLatin1(c.first), QString::fromLatin1(c.second), today);
        EXPECT_TRUE(!d.isValid() || d <= today) << c.first << "/" << c.second;
    }
}

// Without a day given, the program's own today decides: no birth number gives a date still to come.
TEST(CBirthNumber, NoBirthAfterToday)
{
    const QDate today = QDate::currentDate();
    const QString tomorrow = today.addDays(1).toString(u"yyMMdd"_s);
    EXPECT_EQ(CBirthNumber::birthDate(tomorrow, u"1234"_s), today.addDays(1).addYears(-100));
    EXPECT_EQ(CBirthNumber::birthDate(today.toString(u"yyMMdd"_s), u"1234"_s), today);
}
