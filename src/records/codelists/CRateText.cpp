#include "CRateText.h"

#include "CService.h"

namespace {

// mantissa / 10^scale
struct Decimal {
    __int128 mantissa = 0;
    int scale = 0;
};

// Leaves headroom in 128 bits, which hold about 1.7 * 10^38: 30 digits times the exchange rate's
// mantissa 30126 stay below 3.1 * 10^34.
constexpr int kMaxDigits = 30;

std::optional<Decimal> parsePlain(const QString &s)
{
    // "12.50" becomes mantissa 1250 and scale 2. A second point, a text with no digit or a digit
    // outside ASCII gives nullopt.
    Decimal d;
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        negative = s.at(i++) == QLatin1Char('-');
    int digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        if (++digits > kMaxDigits)
            return std::nullopt;
        d.mantissa = d.mantissa * 10 + (c.unicode() - '0');
        if (point)
            ++d.scale;
    }
    if (digits == 0)
        return std::nullopt;
    if (negative)
        d.mantissa = -d.mantissa;
    return d;
}

std::optional<Decimal> parse(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double v = CService::toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    if (auto d = parsePlain(t))
        return d;
    // Forms the program's number conversion also takes (an exponent): through their shortest
    // exact decimal text.
    return parsePlain(QString::number(v, 'f', 12));
}

__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

QString toText(__int128 v, int decimals)
{
    const bool negative = v < 0; // a negative value rounded to zero is written "0.000"
    if (negative)
        v = -v;
    QString digits;
    do {
        digits.prepend(QChar(char('0' + int(v % 10))));
        v /= 10;
    } while (v > 0);
    // Pads to at least one digit before the point: 5 with 3 decimals becomes "0005", then "0.005".
    while (digits.size() <= decimals)
        digits.prepend(QLatin1Char('0'));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    if (negative)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

QString rounded(const Decimal &d, int decimals)
{
    if (d.scale <= decimals)
        return toText(d.mantissa * pow10(decimals - d.scale), decimals);
    const __int128 div = pow10(d.scale - decimals);
    const bool negative = d.mantissa < 0;
    const __int128 m = negative ? -d.mantissa : d.mantissa;
    __int128 q = m / div;
    // Works on the magnitude so that halves go away from zero: 0.125 to 2 decimals gives 12
    // remainder 5, so 13, and -0.125 gives "-0.13".
    if ((m % div) * 2 >= div)
        ++q;
    return toText(negative ? -q : q, decimals);
}

} // namespace

std::optional<QString> CRateText::format(const QString &text, int decimals)
{
    const auto d = parse(text);
    if (!d)
        return std::nullopt;
    return rounded(*d, decimals);
}

std::optional<QString> CRateText::crowns(const QString &eurText, int decimals)
{
    const auto d = parse(eurText);
    const auto kurz = parsePlain(QLatin1String(KurzSkkEurText));
    if (!d)
        return std::nullopt;
    // Mantissas multiply and scales add: "10" gives 301260 with scale 3, and two decimals make it
    // "301.26".
    return rounded(Decimal{d->mantissa * kurz->mantissa, d->scale + kurz->scale}, decimals);
}
