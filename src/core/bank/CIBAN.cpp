/*
 * Checks and builds IBANs by turning their characters into one long decimal number and taking it
 * modulo 97. CheckIBAN strips blanks and dashes, looks the country up in the table and leaves the
 * arithmetic to remainder(). kiir goes the other way: it tests the national part, computes the two
 * check digits and puts the text together. Both go through toDigits and mod97, so a change in
 * either affects checking and building alike. The Slovak account test stands apart, with its own
 * weights.
 */
#include "CIBAN.h"

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isUpperLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

// Letters A-Z become 10-35; digits stay; false for any other character.
bool toDigits(const QString &text, QString &digits)
{
    digits.clear();
    // A letter yields two digits, so twice the length is the most that can be needed.
    digits.reserve(text.size() * 2);
    for (QChar c : text) {
        if (isDigit(c))
            digits += c;
        else if (isUpperLetter(c))
            digits += QString::number(c.unicode() - 'A' + 10);
        else
            return false;
    }
    return true;
}

// The remainder modulo 97 of a decimal digit text, taken digit by digit (the same value as taking it
// in chunks that fit an integer).
int mod97(const QString &digits)
{
    int r = 0;
    // r stays below 97, so the step never exceeds 969, however long the text is. For "123" r goes
    // 1, 12, then 123 % 97 = 26.
    for (QChar c : digits)
        r = (r * 10 + (c.unicode() - '0')) % 97;
    return r;
}

QString withoutBlanksAndDashes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('-'))
            out += c;
    return out;
}

// The Hungarian check digit of a run of digits weighted 9, 7, 3, 1 repeated.
int hungarianCheckDigit(QStringView digits)
{
    static constexpr int weights[] = {9, 7, 3, 1};
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += (digits.at(i).unicode() - '0') * weights[i % 4];
    // For "1234567" the sum is 9+14+9+4+45+42+21 = 144, which gives 10 - 4 = 6. A sum ending in 0
    // needs its own case, since 10 is not a digit.
    return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

} // namespace

const QList<CIBAN::Country> &CIBAN::countries()
{
    static const QList<Country> table = {
        {"AD", 20}, {"AT", 16}, {"BA", 16}, {"BE", 12}, {"BG", 18}, {"CH", 17}, {"CY", 24}, {"CZ", 20},
        {"CS", 18}, {"DE", 18}, {"DK", 14}, {"EE", 16}, {"ES", 20}, {"FI", 14}, {"FR", 23}, {"GB", 18},
        {"GI", 19}, {"GR", 23}, {"HR", 17}, {"HU", 24}, {"IE", 18}, {"IS", 22}, {"IT", 23}, {"LI", 17},
        {"LT", 16}, {"LU", 16}, {"LV", 17}, {"MK", 15}, {"MT", 27}, {"MU", 26}, {"NL", 14}, {"NO", 11},
        {"PL", 24}, {"PT", 21}, {"RO", 20}, {"SE", 20}, {"SI", 15}, {"SK", 20}, {"TN", 20}, {"TR", 22},
    };
    return table;
}

QStringList CIBAN::countryCodes()
{
    QStringList codes;
    for (const Country &c : countries())
        codes << QLatin1String(c.code);
    return codes;
}

int CIBAN::nationalLength(const QString &code)
{
    for (const Country &c : countries())
        if (code == QLatin1String(c.code))
            return c.nationalLength;
    return -1;
}

int CIBAN::remainder(const QString &iban)
{
    QString t = iban.toUpper();
    const qsizetype at = t.indexOf(QLatin1String("IBAN"));
    if (at >= 0)
        t.remove(at, 4);
    // The country code and check digits go to the end, the order in which a valid IBAN leaves
    // remainder 1.
    t = t.mid(4) + t.left(4);
    QString digits;
    // 0 can never be taken for the valid remainder 1, so CheckIBAN needs no separate error path.
    if (!toDigits(t, digits) || digits.isEmpty())
        return 0;
    return mod97(digits);
}

bool CIBAN::CheckIBAN(const QString &iban, bool justCountryCode)
{
    const QString t = withoutBlanksAndDashes(iban);
    // Looked up before remainder() upper-cases its own copy, so a lower-case country code is
    // refused.
    if (nationalLength(t.left(2)) < 0)
        return false;
    if (justCountryCode)
        return true;
    return remainder(t) == 1;
}

QString CIBAN::kiir(const QString &p1, const QString &p2, const QString &p3, const QString &p4, const QString &orszagKod,
                    QString *error)
{
    const auto refuse = [error](const QString &text) {
        if (error)
            *error = text;
        return QString();
    };
    if (error)
        error->clear();
    const QString n = p1 + p2 + p3 + p4;
    const int length = nationalLength(orszagKod);
    if (n.isEmpty())
        return refuse(QStringLiteral("Prázdny parameter : IBAN!"));
    if (length < 0)
        return refuse(QStringLiteral("Neznámy kód krajiny '%1'!").arg(orszagKod));
    if (n.size() != length)
        return refuse(QStringLiteral("Štát '%1 musí obsahovať %2 znakov!!").arg(orszagKod).arg(length));
    if (orszagKod == QLatin1String("HU")) {
        for (QChar c : n)
            if (!isDigit(c))
                return refuse(QStringLiteral("Chyba CDV (8.poz.)!"));
        // The length test has fixed n at 24 characters. The eighth digit checks the first seven.
        if (hungarianCheckDigit(QStringView(n).left(7)) != n.at(7).unicode() - '0')
            return refuse(QStringLiteral("Chyba CDV (8.poz.)!"));
        // The last digit checks the 15 digits from the ninth to the 23rd.
        if (hungarianCheckDigit(QStringView(n).mid(8, n.size() - 9)) != n.back().unicode() - '0')
            return refuse(QStringLiteral("Chyba CDV (poslendá poz.)!"));
    }
    QString digits;
    // "00" holds the place of the check digits still to be found. Lower-case letters are refused
    // here, as nothing upper-cases n.
    if (!toDigits(n + orszagKod + QStringLiteral("00"), digits))
        return refuse(QStringLiteral("IBAN obsahuje nepovolený znak!"));
    // The remainder is 0 to 96, so check is 2 to 98. A remainder of 91 gives 7, written "07".
    const int check = 98 - mod97(digits);
    QString iban = orszagKod + QStringLiteral("%1").arg(check, 2, 10, QLatin1Char('0')) + n;
    return iban.remove(QLatin1Char(' '));
}

int CIBAN::slovakAccountCheck(const QString &account)
{
    if (account.isEmpty())
        return 0;
    // 16 is a prefix of 6 and a base number of 10. A longer text is not cut, and only its first 16
    // characters are weighed.
    const QString t = account.rightJustified(16, QLatin1Char('0'));
    const auto weighed = [&t](int from, std::initializer_list<int> weights) {
        int sum = 0;
        int i = from;
        for (int w : weights) {
            const QChar c = t.at(i++);
            sum += (isDigit(c) ? c.unicode() - '0' : 0) * w;
        }
        return sum;
    };
    // Prefix 000019 passes: 1*2 + 9*1 = 11, divisible by 11. An all-zero prefix passes as well.
    if (weighed(0, {10, 5, 8, 4, 2, 1}) % 11 != 0)
        return 1;
    if (weighed(6, {6, 3, 7, 9, 10, 5, 8, 4, 2, 1}) % 11 != 0)
        return 2;
    return 0;
}

QString CIBAN::slovakAccountMessage(int failure)
{
    switch (failure) {
    case 1: return QStringLiteral("Chyba!! Prvá časť čísla účtu (predčíslie)");
    case 2: return QStringLiteral("Chyba!! Druhá základná časť čísla účtu");
    default: return {};
    }
}
