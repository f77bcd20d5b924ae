#pragma once

#include <QString>

// Salted PBKDF2-HMAC-SHA256 password digests in the text form
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (lower-case hexadecimal).
class CPasswordHash {
public:
    static constexpr int defaultIterations = 600000;

    // A new digest of password with a fresh random salt.
    static QString hash(const QString &password, int iterations = defaultIterations);
    // True when stored is a well-formed digest of password. The whole text is compared in constant
    // time against the digest recomputed with the stored salt and iteration count, so a stored text
    // that differs in any character (letter case included) never matches.
    static bool verify(const QString &password, const QString &stored);

private:
    static QString compose(const QByteArray &password, const QByteArray &salt, int iterations);
};
