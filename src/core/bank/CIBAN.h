#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Bank-account checks: the IBAN test, the building of an IBAN from a national account number, and
// the Slovak weighted test of an account number. No state beyond the fixed country table; any thread.
// Nothing here shows a message: a refusal comes back as its text, which the window shows.
class CIBAN {
public:
    struct Country {
        const char *code;
        int nationalLength; // the IBAN without the country code and the two check digits
    };
    // The 40 countries, in the order the country boxes list them ("SK" is the 38th).
    static const QList<Country> &countries();
    static QStringList countryCodes();
    // The national-part length of a code (exact comparison); -1 for a code not in the table.
    static int nationalLength(const QString &code);

    // True when the country code (the first two characters, exact comparison) is in the table and,
    // unless justCountryCode, the MOD 97-10 remainder is 1. Blanks and "-" are ignored; the length
    // is not compared with the table. A malformed text gives false.
    static bool CheckIBAN(const QString &iban, bool justCountryCode = false);
    // The MOD 97 remainder of an IBAN as CheckIBAN reckons it; 0 for a character that is neither a
    // digit nor a letter.
    static int remainder(const QString &iban);

    // The IBAN of the national part p1 + p2 + p3 + p4 in country orszagKod; empty with *error set when
    // refused (empty national part, wrong length, a Hungarian check digit, a character that cannot be
    // in an IBAN, a code not in the table).
    static QString kiir(const QString &p1, const QString &p2, const QString &p3, const QString &p4,
                        const QString &orszagKod, QString *error = nullptr);

    // The Slovak weighted test of an account number (prefix and base number, modulo 11). The text is
    // padded with "0" to 16 characters; a character that is not a digit weighs 0. Returns 0 when it
    // passes (an empty text passes), 1 when the prefix fails, 2 when the base number fails.
    static int slovakAccountCheck(const QString &account);
    // The refusal text of a failed Slovak test (1 or 2); empty for 0.
    static QString slovakAccountMessage(int failure);
};
