#pragma once

#include <QString>
#include <optional>

// Exact decimal arithmetic for the yearly rates of the grave types. A rate is kept as the text of
// a number; every lease period's fee is computed from it, so the crown value and the displayed
// forms are worked out on the decimal digits (no binary floating point), halves rounded away
// from zero.
class CRateText {
public:
    static constexpr const char *KurzSkkEurText = "30.126";

    // The number as a plain decimal text with exactly `decimals` decimals ("10" -> "10.000");
    // nullopt when the text is not a number in the program's format ("." as the decimal point).
    static std::optional<QString> format(const QString &text, int decimals);
    // The crown value of a euro amount (times 30.126) with `decimals` decimals ("10" -> "301.26").
    static std::optional<QString> crowns(const QString &eurText, int decimals);
};
