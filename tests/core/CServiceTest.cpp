/*
 * Checks the static helpers of CService with fixed inputs, from typed dates through rounding,
 * currency conversion and lease rules to text tools. Most groups are tables run in a loop with
 * EXPECT checks, so one bad row does not hide the others, and the input is streamed to identify
 * it. Dates, issue dates and the current time are passed in as arguments where the helper allows
 * it, which keeps the results independent of the day of the run. The exception is the test that
 * sets the clock of the shared CGlobalVar instance; it has to put the former time back.
 */
#include "CGlobalVar.h"
#include "CService.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {
// Needs two-digit day and month: Qt returns an invalid QDate for text that does not fit the
// format, so a slip in a test date shows up as a wrong result and not as a parse error.
QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}
// The time part is required too, because the deadline tests depend on single seconds around
// midnight.
QDateTime dt(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}
} // namespace

TEST(CServiceDates, CompletesTypedDates)
{
    // Supplies the missing parts: "5" gets "03.2018" with a padded month, while "5.3" gets just
    // the year and keeps its unpadded month.
    const QDate today(2018, 3, 14);
    // A lone day counts only with one or two digits and a value from 1 to 31, so "32", "0" and
    // "005" come back unchanged, as does a month outside 1 to 12. Completion does not check the
    // day against the month.
    const struct { const char *typed; const char *expected; } cases[] = {
        {"5", "5.03.2018"},       // day only: month and year of today, day not padded
        {"05", "05.03.2018"},
        {"31", "31.03.2018"},
        {"5.", "5.03.2018"},      // day and dot: the month part is empty
        {"5.3", "5.3.2018"},      // day and month get the year
        {"5.3.", "5.3.2018"},
        {"31.02", "31.02.2018"},  // completed; the later check rejects it
        {"5.3.2017", "5.3.2017"}, // has a year: unchanged
        {"1.2.3.4", "1.2.3.4"},   // four parts: unchanged
        {"32", "32"},
        {"0", "0"},
        {"005", "005"},
        {"5.13", "5.13"},
        {"5.0", "5.0"},
        {"x", "x"},
        {"", ""},
    };
    // Both functions are held to the same table, so a change to the completion rule in one has to
    // be made in the other as well.
    for (const auto &c : cases) {
        EXPECT_EQ(CService::getAdvantageDateInStr(QString::fromLatin1(c.typed), today), QString::fromLatin1(c.expected))
            << c.typed;
        EXPECT_EQ(CService::getSelectedDateInStr(QString::fromLatin1(c.typed), today), QString::fromLatin1(c.expected));
    }
}

TEST(CServiceDates, ConvertsOnlyTheProgramFormat)
{
    // Day and month may have one digit and blanks around the text are ignored; the year needs four
    // digits.
    EXPECT_EQ(CService::toDate(QStringLiteral("05.03.2018")), QDate(2018, 3, 5));
    EXPECT_EQ(CService::toDate(QStringLiteral("5.3.2018")), QDate(2018, 3, 5));
    EXPECT_EQ(CService::toDate(QStringLiteral(" 29.02.2016 ")), QDate(2016, 2, 29));
    // Days that do not exist, other separators and short years give an invalid date; nothing is
    // moved to the nearest real day.
    for (const char *bad : {"29.02.2018", "31.04.2018", "2018-03-05", "05/03/2018", "5.3", "5.3.18", "", "aa.bb.cccc"})
        EXPECT_FALSE(CService::toDate(QString::fromLatin1(bad)).isValid()) << bad;
    EXPECT_TRUE(CService::IsDateFormatEqualsWithSysDateFormat(QStringLiteral("01.01.2009")));
    EXPECT_FALSE(CService::IsDateFormatEqualsWithSysDateFormat(QStringLiteral("1/1/2009")));
    // Unlike the blanks around the text above, these also stand after the dots and still do not
    // stop the conversion.
    EXPECT_EQ(CService::getdate(QStringLiteral(" 5. 3. 2018")), QDate(2018, 3, 5));
    EXPECT_FALSE(CService::getdate(QStringLiteral("nie")).isValid());
    // Output is padded, so "5.3.2018" read and written again becomes "05.03.2018".
    EXPECT_EQ(CService::dateToStr(QDate(2018, 3, 5)), QStringLiteral("05.03.2018"));
    // Written digit by digit: every year of four digits as the format writes it, and the rest by it.
    for (const QDate &d : {QDate(1, 1, 1), QDate(999, 12, 31), QDate(1000, 10, 10), QDate(2024, 2, 29), QDate(9999, 12, 31),
                           QDate(10000, 1, 2), QDate(-5, 6, 7), QDate()})
        EXPECT_EQ(CService::dateToStr(d), d.toString(QStringLiteral("dd.MM.yyyy"))) << d.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(CService::dateTimeToStr(QDateTime(QDate(2018, 4, 16), QTime(9, 5, 3))), QStringLiteral("16.04.2018 09:05:03"));
}

TEST(CServiceDates, SeparatorAndLeapYears)
{
    EXPECT_EQ(CService::getDateSeparator(QStringLiteral("dd.MM.yyyy")), QLatin1Char('.'));
    EXPECT_EQ(CService::getDateSeparator(QStringLiteral("dd/MM")), QLatin1Char('/'));
    // A format without a separator yields a blank, not a null character.
    EXPECT_EQ(CService::getDateSeparator(QStringLiteral("ddMM")), QLatin1Char(' '));
    // Gregorian rule: 2000 is divisible by 400 and is a leap year, 1900 is divisible by 100 but
    // not by 400 and is not.
    EXPECT_TRUE(CService::getSzokoev(2016));
    EXPECT_TRUE(CService::getSzokoev(2000));
    EXPECT_FALSE(CService::getSzokoev(1900));
    EXPECT_FALSE(CService::getSzokoev(2018));
}

TEST(CServiceNumbers, RoundingRules)
{
    // The two functions differ only for negative halves. For -1.25 with one decimal, Rounder takes
    // -12.5 + 0.5 = -12 and gives -1.2, while RoundD goes away from zero to -1.3.
    const struct { double x; int d; double roundD; double rounder; } cases[] = {
        {2.5, 0, 3, 3},
        {-2.5, 0, -3, -2}, // Rounder adds a half and cuts toward zero
        {3.5, 0, 4, 4},
        {2.4, 0, 2, 2},
        {1.25, 1, 1.3, 1.3},
        {-1.25, 1, -1.3, -1.2},
        {12.345, 2, 12.35, 12.35},
        {0.0, 2, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(CService::RoundD(c.x, c.d), c.roundD) << c.x << " " << c.d;
        EXPECT_DOUBLE_EQ(CService::Rounder(c.x, c.d), c.rounder) << c.x << " " << c.d;
    }
    // Exact halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4; other values such as
    // 2.6 go to the nearest whole number.
    const struct { double x; double even; } halves[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.6, 3}, {-2.4, -2}};
    for (const auto &c : halves)
        EXPECT_DOUBLE_EQ(CService::RoundHalfEven(c.x), c.even) << c.x;
}

TEST(CServiceNumbers, CrownsAndEurosAtTheFixedRate)
{
    // The rate is 30.126 crowns for one euro.
    EXPECT_DOUBLE_EQ(CService::SkkToEur(30.126), 1.0);
    EXPECT_DOUBLE_EQ(CService::SkkToEur(1000), 33.19); // 33.1942..., to the cent, not to whole euros
    EXPECT_DOUBLE_EQ(CService::SkkToEur(10), 0.33);
    EXPECT_DOUBLE_EQ(CService::SkkToEur(0), 0.0);
    // This direction rounds to whole crowns, not to hundredths: 10 x 30.126 = 301.26 gives 301,
    // and 33.19 x 30.126 = 999.88 gives 1000.
    EXPECT_DOUBLE_EQ(CService::EurToSkk(1), 30.0);
    EXPECT_DOUBLE_EQ(CService::EurToSkk(33.19), 1000.0);
    EXPECT_DOUBLE_EQ(CService::EurToSkk(10), 301.0);
}

TEST(CServiceNumbers, NumberTextsIgnoreTheSystemLocale)
{
    bool ok = false;
    EXPECT_DOUBLE_EQ(CService::toDouble(QStringLiteral(" 12.5 "), &ok), 12.5);
    EXPECT_TRUE(ok);
    // A sign, an exponent and a missing digit before the point are all accepted.
    for (const char *good : {"0", "-3", "1.5", "1e3", ".5"})
        EXPECT_TRUE(CService::IsFloat(QString::fromLatin1(good))) << good;
    // A comma is refused both as decimal mark and as thousands mark, so "1,000" cannot be read as
    // 1 or as 1000. "inf" and "nan" are refused because they are no usable amounts.
    for (const char *bad : {"", "1,5", "1,000", "abc", "1.5x", "inf", "nan"})
        EXPECT_FALSE(CService::IsFloat(QString::fromLatin1(bad))) << bad;
    // The number of decimals is fixed: longer fractions are rounded, shorter ones filled with
    // zeros, and thousands are not grouped.
    EXPECT_EQ(CService::formatNumber(3.14159, 3), QStringLiteral("3.142"));
    EXPECT_EQ(CService::formatNumber(1234567.5, 2), QStringLiteral("1234567.50"));
}

TEST(CServiceLease, FeeOfAPeriod)
{
    const QDate issued(2010, 1, 1);
    // Both end days count, so 01.01.2010 to 31.12.2019 is ten full years and costs 10 x 10 = 100.
    EXPECT_DOUBLE_EQ(CService::ennyitKellKifizetni(10, issued, d("01.01.2010"), d("31.12.2019"), false), 100);
    // Touches eleven calendar years but still lasts ten, so the fee must follow the length of the
    // period and not the number of years it touches.
    EXPECT_DOUBLE_EQ(CService::ennyitKellKifizetni(10, issued, d("01.05.2010"), d("30.04.2020"), false), 100);
    EXPECT_DOUBLE_EQ(CService::ennyitKellKifizetni(10, issued, d("15.03.2010"), d("14.03.2020"), false), 100);
    // For an end before the start the test requires only that nothing positive is charged; the
    // exact value is left open.
    EXPECT_LE(CService::ennyitKellKifizetni(10, issued, d("01.01.2020"), d("01.01.2010"), false), 0);
    // With the last argument true the same reversed period costs 25, the first argument taken
    // once, so the dates do not matter here.
    EXPECT_DOUBLE_EQ(CService::ennyitKellKifizetni(25, issued, d("01.01.2020"), d("01.01.2010"), true), 25);
}

TEST(CServiceLease, DebtorTestUsesTheCurrencyOfTheIssueDate)
{
    // The currency changes between the issue dates 31.12.2008 and 01.01.2009, and both sides of
    // that border are tested. A sum paid exactly is no debt; one crown or one cent more due is.
    const QDate od = d("01.01.2009"), to = d("31.12.2018");
    // 1000 crowns + 10 euros: in crowns 1000 + 301 = 1301; in euros 10 + 33.19 = 43.19.
    EXPECT_FALSE(CService::IsDlzny(od, to, d("31.12.2008"), 0, 1000, 10, 1301));
    EXPECT_TRUE(CService::IsDlzny(od, to, d("31.12.2008"), 0, 1000, 10, 1302));
    EXPECT_FALSE(CService::IsDlzny(od, to, d("01.01.2009"), 0, 1000, 10, 43.19));
    EXPECT_TRUE(CService::IsDlzny(od, to, d("01.01.2009"), 0, 1000, 10, 43.20));
    // Crowns converted to the cent: 1000 Sk covers 33.19 EUR, not only 33.
    EXPECT_FALSE(CService::IsDlzny(od, to, d("01.01.2009"), 0, 1000, 0, 33.19));
    // Sums whose binary form is a hair off are still equal to the cent.
    EXPECT_FALSE(CService::IsDlzny(od, to, d("01.01.2009"), 0, 0, 0.1 + 0.2, 0.3));
    // The sum of 33.19 and 0.01 need not have the same binary value as 33.2, so a plain comparison
    // could report a debt.
    EXPECT_FALSE(CService::IsDlzny(od, to, d("01.01.2009"), 0, 0, 33.19 + 0.01, 33.2));
    EXPECT_FALSE(CService::IsDlzny(od, to, d("01.01.2009"), 0, 0, 0, 0.004)); // due rounded to the cent
}

// The days between the two dates divided by 365 give a whole number of years, and years times the
// yearly fee must be covered by crowns plus euros. The third date, the issue date, picks the
// currency of the comparison.
TEST(CServiceLease, PaidForTheWholePeriod)
{
    // 3652 days / 365 = 10.005 -> 10 years at 3.3 EUR = 33.0
    EXPECT_TRUE(CService::vyplatilCeluDobu(d("01.01.2010"), d("01.01.2020"), d("01.01.2010"), 3.3, 0, 33.0));
    // One cent below 33.0 is already too little; the tolerance for binary fractions must stay
    // smaller than a cent.
    EXPECT_FALSE(CService::vyplatilCeluDobu(d("01.01.2010"), d("01.01.2020"), d("01.01.2010"), 3.3, 0, 32.99));
    // Crown part converted to the cent: 994 Sk = 32.99 EUR, + 0.01 EUR pays it.
    EXPECT_TRUE(CService::vyplatilCeluDobu(d("01.01.2010"), d("01.01.2020"), d("01.01.2010"), 3.3, 994, 0.01));
    // Issued in 2008: reckoned in crowns (10 years x 100 Sk; 33.19 EUR = 1000 Sk).
    EXPECT_TRUE(CService::vyplatilCeluDobu(d("01.01.2008"), d("31.12.2017"), d("31.12.2008"), 100, 0, 33.19));
    // 3 x 0.1 is a hair above 0.3 in binary; paid 0.3 still covers it.
    EXPECT_TRUE(CService::vyplatilCeluDobu(d("01.01.2010"), d("01.01.2013"), d("01.01.2010"), 0.1, 0, 0.3));
    // 547 days / 365 = 1.499 -> 1 year.
    EXPECT_TRUE(CService::vyplatilCeluDobu(d("01.01.2010"), d("02.07.2011"), d("01.01.2010"), 10, 0, 10));
}

TEST(CServiceLease, DeadlineTests)
{
    const struct {
        const char *end;
        const char *now;
        // True once the time is later than midnight at the start of the end date; exactly at
        // midnight it is still false.
        bool ended;
        // True when the lease has not ended and that midnight lies before now plus four months.
        // Month arithmetic falls back to the last day of a shorter month, so 31.10 leads to 28.02.
        bool soon;
        // In each row this equals ended or soon.
        bool endOfTime;
    } cases[] = {
        {"14.03.2018", "14.03.2018 00:00:01", true, false, true},  // ended from the first moment of its last day
        {"14.03.2018", "14.03.2018 00:00:00", false, true, true},
        {"13.03.2018", "14.03.2018 12:00:00", true, false, true},  // ended, although within 4 months: no reminder
        {"28.02.2019", "31.10.2018 10:00:00", false, true, true},  // 31.10 + 4 months = 28.02.2019 10:00
        {"01.03.2019", "31.10.2018 10:00:00", false, false, false},
        {"29.06.2016", "29.02.2016 08:00:00", false, true, true},   // 29.02 + 4 months = 29.06.2016 08:00
        {"30.06.2016", "29.02.2016 08:00:00", false, false, false},
        {"29.02.2020", "31.10.2019 00:00:00", false, false, false}, // 31.10 + 4 months is 29.02 midnight: not before it
    };
    for (const auto &c : cases) {
        const QDate end = d(c.end);
        const QDateTime now = dt(c.now);
        // An invalid date would make the three checks below meaningless, so a mistyped row stops
        // the test.
        ASSERT_TRUE(end.isValid() && now.isValid()) << c.end;
        EXPECT_EQ(CService::IsLehotaNaOznamenie(end, now), c.ended) << c.end << " " << c.now;
        EXPECT_EQ(CService::IsLehotaNaUpozornenie(end, now), c.soon) << c.end << " " << c.now;
        EXPECT_EQ(CService::IsLehotaEndOfTime(end, now), c.endOfTime) << c.end << " " << c.now;
    }
}

TEST(CServiceLease, DeadlinesOnTheProgramClock)
{
    CGlobalVar &global = CGlobalVar::instance();
    // Saved before the change because the instance is shared by the whole process.
    const QDateTime before = global.GerverTime();
    // The calls below take no time argument and must use this clock. Four months on it is
    // 28.02.2019 10:00, so 28.02.2019 is inside the limit and 02.03.2019 outside.
    global.SetServerTime(dt("31.10.2018 10:00:00"));
    EXPECT_TRUE(CService::IsLehotaNaOznamenie(d("31.10.2018"))); // ended from the first moment of today
    EXPECT_FALSE(CService::IsLehotaNaOznamenie(d("01.11.2018")));
    EXPECT_TRUE(CService::IsLehotaNaUpozornenie(d("28.02.2019")));
    EXPECT_TRUE(CService::IsLehotaEndOfTime(d("28.02.2019")));
    EXPECT_FALSE(CService::IsLehotaEndOfTime(d("02.03.2019")));
    // Tests that run later in the same process would otherwise see the year 2018. EXPECT does not
    // leave the test, so this line is reached even after a failed check.
    global.SetServerTime(before);
}

TEST(CServiceText, Helpers)
{
    // Empty text passes, so a caller that needs a number has to test for emptiness as well.
    EXPECT_TRUE(CService::IsDigit(QString()));
    EXPECT_TRUE(CService::IsDigit(QStringLiteral("0123")));
    EXPECT_FALSE(CService::IsDigit(QStringLiteral("12a")));
    EXPECT_FALSE(CService::IsDigit(QStringLiteral("١٢"))); // digits of other scripts do not count
    // The result is true for text with at least one character that is not a blank, and false for
    // empty or blank text.
    EXPECT_FALSE(CService::stringIsSpace(QString()));
    EXPECT_FALSE(CService::stringIsSpace(QStringLiteral("   ")));
    EXPECT_TRUE(CService::stringIsSpace(QStringLiteral(" a ")));

    // "Edit_Meno" stands at 0 and 2 on purpose, to show which of two equal entries is found.
    const QStringList values = {QStringLiteral("Edit_Meno"), QStringLiteral("Edit_Priezvisko"), QStringLiteral("Edit_Meno")};
    // Matches a part of the entry regardless of case and returns the first hit, here 0 and not 2.
    EXPECT_EQ(CService::StringToCaseSelect(QStringLiteral("meno"), values), 0);
    EXPECT_EQ(CService::StringToCaseSelect(QStringLiteral("PRIEZ"), values), 1);
    EXPECT_EQ(CService::StringToCaseSelect(QStringLiteral("obec"), values), -1);
    // Needs the whole text in the same case and returns the last hit, hence 2.
    EXPECT_EQ(CService::indexOfArray(values, QStringLiteral("Edit_Meno")), 2);
    EXPECT_EQ(CService::indexOfArray(values, QStringLiteral("edit_meno")), -1);

    EXPECT_EQ(CService::nullavalKitoltesAtextElejen(QStringLiteral("0"), QStringLiteral("123"), 5), QStringLiteral("00123"));
    // Text longer than the width is kept whole here, whereas StringPad below cuts it to the width.
    EXPECT_EQ(CService::fillOustartText(QStringLiteral("0"), QStringLiteral("123456"), 5), QStringLiteral("123456"));
    // The last argument picks the side: true fills on the right, false on the left.
    EXPECT_EQ(CService::StringPad(QStringLiteral("Verzia"), QStringLiteral(" "), 8, true), QStringLiteral("Verzia  "));
    EXPECT_EQ(CService::StringPad(QStringLiteral("7"), QStringLiteral("0"), 3, false), QStringLiteral("007"));
    EXPECT_EQ(CService::StringPad(QStringLiteral("Obchodné meno dlhé"), QStringLiteral(" "), 14, true), QStringLiteral("Obchodné meno "));

    // Only the added fill becomes blanks; the section "A-1" keeps its hyphen.
    EXPECT_EQ(CService::strFillWithSpace(QStringLiteral("A-1"), 6), QStringLiteral("A-1    "));
    // Text that already has the full width gets no blanks. Shorter text ends up one character
    // longer than the width: 7 for a width of 6, 3 for a width of 2.
    EXPECT_EQ(CService::strFillWithSpace(QStringLiteral("A-1-2"), 5), QStringLiteral("A-1-2"));
    EXPECT_EQ(CService::strFillWithSpace(QString(), 2), QStringLiteral("   "));

    // Removes blanks at the right end only, and text made of nothing but blanks stays as it is.
    EXPECT_EQ(CService::trimLefSelf(QStringLiteral(" ab  ")), QStringLiteral(" ab"));
    EXPECT_EQ(CService::trimLefSelf(QStringLiteral("   ")), QStringLiteral("   "));
    EXPECT_EQ(CService::getExtension(QStringLiteral("a.b.pts")), QStringLiteral("pts"));
    // Without a dot the whole name comes back, not an empty text.
    EXPECT_EQ(CService::getExtension(QStringLiteral("subor")), QStringLiteral("subor"));
    EXPECT_EQ(CService::getPSC(QStringLiteral("921 01 Piešťany")), QStringLiteral("92101"));
    EXPECT_EQ(CService::getcountChar(QLatin1Char(';'), QStringLiteral("a;b;;c")), 3);
}

TEST(CServiceText, Splitting)
{
    EXPECT_EQ(CService::SplitDelimeter1(QLatin1Char(';'), QStringLiteral("12;text s medzerami;x")),
              (QStringList{QStringLiteral("12"), QStringLiteral("text s medzerami"), QStringLiteral("x")}));
    // Empty items keep their place, so the columns of a CSV line do not shift.
    EXPECT_EQ(CService::SplitDelimeter1(QLatin1Char(';'), QStringLiteral("a;;b;")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
    // Empty text gives a list without items, not a list with one empty item.
    EXPECT_TRUE(CService::SplitDelimeter1(QLatin1Char(';'), QString()).isEmpty());
    // Splits at dots, and a dot at the end leaves an empty last part.
    EXPECT_EQ(CService::selfSplit(QStringLiteral("5.3.")), (QStringList{QStringLiteral("5"), QStringLiteral("3"), QString()}));
    EXPECT_EQ(CService::selfSplit(QStringLiteral("5")).size(), 1);

    // The break comes after the second semicolon, at 22 characters, and not after the first at 11.
    // The semicolon stays on its line, and the remaining 13 characters are not broken again.
    EXPECT_EQ(CService::stringfelszabdalasa(QStringLiteral("aaaaaaaaaa;bbbbbbbbbb;cccccccccc;dd")),
              QStringLiteral("aaaaaaaaaa;bbbbbbbbbb;\r\ncccccccccc;dd"));
    EXPECT_EQ(CService::stringfelszabdalasa(QString()), QString());
}

TEST(CServiceText, ErrorNumberOfADatabaseMessage)
{
    EXPECT_EQ(CService::getErrorCodeFromErrormessage(QStringLiteral("Open failed. Error 7041: index not found")), 7041);
    EXPECT_EQ(CService::getErrorCodeFromErrormessage(QStringLiteral("Error 5175 collation")), 5175);
    // 0 stands for "no number found", both here and for empty text.
    EXPECT_EQ(CService::getErrorCodeFromErrormessage(QStringLiteral("Error abcd")), 0);
    EXPECT_EQ(CService::getErrorCodeFromErrormessage(QStringLiteral("abcde5134x")), 5134); // no "Error": characters 6..9
    EXPECT_EQ(CService::getErrorCodeFromErrormessage(QString()), 0);
}

TEST(CServiceText, Md5OfUtf8Bytes)
{
    // This and the next value are the well-known MD5 results for empty input and "abc", in
    // lower-case hex.
    EXPECT_EQ(CService::MD5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(CService::MD5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Non-ASCII characters are hashed as they are, not as "?".
    EXPECT_NE(CService::MD5(QStringLiteral("Šťava")), CService::MD5(QStringLiteral("??ava")));
    // Hashes the two UTF-8 bytes of the letter directly, so a change to another encoding in MD5
    // fails here.
    EXPECT_EQ(CService::MD5(QStringLiteral("ž")), QString::fromLatin1(QCryptographicHash::hash("\xC5\xBE", QCryptographicHash::Md5).toHex()));
}
