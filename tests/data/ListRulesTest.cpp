#include "CDbFunctions.h"
#include "CListDefinition.h"
#include "CListRowRules.h"

#include <gtest/gtest.h>

TEST(ListRules, AmountDueSoFar)
{
    struct Case {
        const char *name;
        QVariant od, to;
        bool oneOff;
        double expected;
    } cases[] = {
        {"May to April: 10 years", "2010-05-01", "2020-04-30", false, 100.0},
        {"January to December: 9 years and one for the later month", "2010-01-01", "2019-12-31", false, 100.0},
        {"one-off fee: the rate once", "2010-01-01", "2019-12-31", true, 10.0},
        {"no period", QVariant(), QVariant(), false, 0.0},
        {"a date value as PostgreSQL gives it", QDate(2010, 5, 1), QDate(2020, 4, 30), false, 100.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(CListRowRules::setEnnyitKellettKifizetni(10.0, "2010-01-01", c.od, c.to, c.oneOff), c.expected);
    }
}

TEST(ListRules, ContractRowColour)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    // Period ending within four months of now; fully paid or not at all.
    auto row = [](const char *zmlDo, double paidEur) {
        return CListRowRules::ContractRow{zmlDo ? QVariant(zmlDo) : QVariant(), "2016-07-01", "2026-08-31", "2016-07-01",
                                          10.0, 0.0, paidEur, 110.0};
    };
    struct Case {
        const char *name;
        CListRowRules::ContractRow r;
        CListRowRules::Marking m;
        QColor expected;
    } cases[] = {
        {"debt and ending", row(nullptr, 0), {true, true}, CListRowRules::debtAndEnding()},
        {"debt only marked", row(nullptr, 0), {true, false}, CListRowRules::debtOnly()},
        {"ending only", row(nullptr, 110), {true, true}, CListRowRules::endingOnly()},
        {"ended contract in debt", row("2025-01-01", 0), {true, true}, QColor()},
        {"no marking", row(nullptr, 0), {false, false}, QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CListRowRules::contractColor(c.r, c.m, now), c.expected);
    }
    CListRowRules::ContractRow noPeriod = row(nullptr, 0);
    noPeriod.prenajateDo = QVariant();
    EXPECT_FALSE(CListRowRules::contractColor(noPeriod, {true, true}, now).isValid());
}

TEST(ListRules, SearchTests)
{
    struct Case {
        SearchTest test;
        const char *text;
        bool passes;
    } cases[] = {
        {SearchTest::Digits, "123", true},      {SearchTest::Digits, "12a", false},
        {SearchTest::Number, "12.5", true},     {SearchTest::Number, "12,5", false},
        {SearchTest::Date, "01.02.2020", true}, {SearchTest::Date, "2020-02-01", false},
        {SearchTest::Date, "1.2.2020", true},   {SearchTest::Text, "čokoľvek", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(passesSearchTest(c.test, QString::fromUtf8(c.text)), c.passes) << c.text;
}

TEST(ListRules, SlovakKeyOrdersAsTheAlphabet)
{
    const char *ordered[] = {"Ábel", "Adam", "Äpfel", "Cyril", "Čapek", "Ďuro", "Dušan", "Hrubý", "Chmeľ", "Ivan",
                             "Ľudo", "Lukáš", "Ondrej", "Ôsmy", "Sýkora", "Šimon", "Zuzana", "Žofia"};
    for (size_t i = 1; i < std::size(ordered); ++i) {
        EXPECT_LT(CDbFunctions::slovakSortKey(QString::fromUtf8(ordered[i - 1])),
                  CDbFunctions::slovakSortKey(QString::fromUtf8(ordered[i])))
            << ordered[i - 1] << " < " << ordered[i];
    }
    EXPECT_EQ(CDbFunctions::slovakSortKey("NOVÁK"), CDbFunctions::slovakSortKey("novak"));
}
