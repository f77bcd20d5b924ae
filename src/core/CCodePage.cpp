/*
 * Converts bytes to QString, through iconv for a named code page or through Qt's decoder for
 * UTF-8. decodeUtf8Or tries UTF-8 first and hands the untouched bytes to decode as soon as the
 * decoder reports an error.
 */
#include "CCodePage.h"

#include "CKolvaryException.h"

#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <iconv.h>

QString CCodePage::decode(const QByteArray &bytes, const char *codePage)
{
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw CKolvaryException(QStringLiteral("Neznáma kódová stránka: ") + QString::fromLatin1(codePage),
                                QStringLiteral("CCodePage"));
    QByteArray out;
    // An 8-bit byte never grows beyond 3 UTF-8 bytes.
    out.resize(bytes.size() * 3 + 4);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    // iconv advances all four in/out arguments up to the byte it stops at, so each round resumes
    // there; full success leaves the loop at once.
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // Undefined byte: keep the position visible instead of dropping the rest of the text.
            static const char replacement[] = "\xEF\xBF\xBD";
            if (outLeft < 3)
                break;
            memcpy(dst, replacement, 3);
            dst += 3;
            outLeft -= 3;
            ++in;
            --inLeft;
            continue;
        }
        break;
    }
    iconv_close(cd);
    out.truncate(dst - out.data());
    return QString::fromUtf8(out);
}

bool CCodePage::isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // QStringDecoder::decode returns a deferred conversion. Storing it in a QString runs it, and
    // only then does hasError() reflect the bytes, so this seemingly unused variable has to stay.
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString CCodePage::decodeUtf8Or(const QByteArray &bytes, const char *codePage)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    return decode(bytes, codePage);
}
