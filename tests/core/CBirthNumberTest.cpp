#include "CBirthNumber.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CBirthNumber, BirthDateFromTheHalves)
{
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
        {"055615", "123", "15.06.1905"},  // 3 digits: always the 1900s
        {"540101", "1234", "01.01.1954"},
        {"530101", "1234", "01.01.2053"},
        {"850230", "1234", ""}, // no such day
        {"85061", "1234", ""},
        {"85a615", "1234", ""},
        {"", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CBirthNumber::birthDateText(QString::fromLatin1(c.first), QString::fromLatin1(c.second)),
                  QString::fromLatin1(c.date))
            << c.first << "/" << c.second;
}
