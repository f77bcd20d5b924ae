/*
 * Turns a password into a self-describing text digest and checks a password against such a text.
 * hash() draws a salt, verify() takes it from the stored text, and both pass it to compose(), the
 * one place where the key is derived and the text put together. Verifying therefore means
 * composing the text again and comparing the two.
 */
#include "CPasswordHash.h"

#include "CKolvaryException.h"

#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
const QString prefix = QStringLiteral("pbkdf2-sha256");
// In the text each byte takes two hex digits: 32 for the salt, 64 for the hash.
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
// Bounds on a stored iteration count, so that a damaged or crafted row cannot stall the sign-in.
constexpr int minIterations = 1;
constexpr int maxIterations = 10000000;

// An empty text passes, so verify() tests for emptiness itself.
bool isLowerHex(const QString &s)
{
    for (QChar c : s)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}
} // namespace

QString CPasswordHash::compose(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(hashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw CKolvaryException(QStringLiteral("PBKDF2 failed >>CPasswordHash.compose"));
    return prefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toHex()) + QLatin1Char('$') + QString::fromLatin1(out.toHex());
}

QString CPasswordHash::hash(const QString &password, int iterations)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
        throw CKolvaryException(QStringLiteral("no random salt >>CPasswordHash.hash"));
    return compose(password.toUtf8(), salt, iterations);
}

bool CPasswordHash::verify(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != prefix)
        return false;
    bool ok = false;
    // A count spelt 0600000 parses as 600000 but is composed again without the zero, so the final
    // compare refuses it.
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < minIterations || iterations > maxIterations)
        return false;
    // The salt is decoded only from its canonical form; any other spelling fails the final compare.
    if (parts[2].isEmpty() || parts[2].size() % 2 != 0 || parts[2].size() > 256 || !isLowerHex(parts[2]))
        return false;
    // fromHex skips characters that are not hex, which is why the digits were checked first.
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = compose(password.toUtf8(), salt, iterations).toLatin1();
    const QByteArray given = stored.toLatin1();
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must be equal
    // before it runs.
    return expected.size() == given.size() && CRYPTO_memcmp(expected.constData(), given.constData(), size_t(given.size())) == 0;
}
