/*
 * Checks decimal conversion of rate texts against a table: each euro text is formatted to three
 * decimals and converted to crowns with two and with three. Texts that are no number must give no
 * value at all.
 */
#include "CRateText.h"

#include <gtest/gtest.h>

namespace {

struct RateCase {
    const char *eur;
    const char *eur3;  // shown with three decimals
    const char *skk2;  // the type's crown rate
    const char *skk3;  // a rate row's crown rate
};

// Worked out on the decimal digits: 2.5 x 30.126 = 75.315 exactly, which binary floating point
// would round down to 75.31.
const RateCase kRates[] = {
    {"10", "10.000", "301.26", "301.260"},
    {"10.000", "10.000", "301.26", "301.260"},
    {"2.5", "2.500", "75.32", "75.315"},
    {"12.5", "12.500", "376.58", "376.575"},
    {"1.115", "1.115", "33.59", "33.590"},
    {"0.125", "0.125", "3.77", "3.766"},
    {"12.3456", "12.346", "371.92", "371.924"},
    {"0.0005", "0.001", "0.02", "0.015"},
    {" 7 ", "7.000", "210.88", "210.882"},
    {"0", "0.000", "0.00", "0.000"},
    {"-2.5", "-2.500", "-75.32", "-75.315"},
    {"1e1", "10.000", "301.26", "301.260"},
    {"99999.999", "99999.999", "3012599.97", "3012599.970"},
};

TEST(RateText, FormatsAndConvertsExactly)
{
    for (const RateCase &c : kRates) {
        SCOPED_TRACE(c.eur);
        EXPECT_EQ(CRateText::format(QString::fromUtf8(c.eur), 3), QString::fromUtf8(c.eur3));
        // The euro text is not rounded before it is multiplied: 12.3456 x 30.126 = 371.9235 gives
        // 371.92, while 12.346 would give 371.94. Halves go away from zero, so -75.315 becomes
        // -75.32.
        EXPECT_EQ(CRateText::crowns(QString::fromUtf8(c.eur), 2), QString::fromUtf8(c.skk2));
        EXPECT_EQ(CRateText::crowns(QString::fromUtf8(c.eur), 3), QString::fromUtf8(c.skk3));
    }
}

TEST(RateText, RefusesWhatIsNoNumber)
{
    // A decimal comma is refused, and an empty or blank text is not taken as zero.
    for (const char *text : {"", " ", "abc", "10,5", "1.2.3", "10 EUR", "."}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CRateText::format(QString::fromUtf8(text), 3).has_value());
        EXPECT_FALSE(CRateText::crowns(QString::fromUtf8(text), 2).has_value());
    }
}

} // namespace
