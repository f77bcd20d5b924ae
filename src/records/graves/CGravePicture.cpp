/*
 * Turns a chosen picture file into BMP bytes for storage, and stored bytes back into an image. The
 * file extension picks the decoder on the way in, the leading bytes on the way out.
 */
#include "CGravePicture.h"

#include "CKolvaryException.h"
#include "CService.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

std::optional<QByteArray> CGravePicture::fromFile(const QString &path)
{
    const QString ext = CService::getExtension(QFileInfo(path).fileName()).toUpper();
    const char *format = ext == QLatin1String("JPG") ? "JPEG" : ext == QLatin1String("BMP") ? "BMP" : nullptr;
    if (!format)
        return std::nullopt;
    QImageReader reader(path, format);
    const QImage image = reader.read();
    if (image.isNull())
        throw CKolvaryException(reader.errorString() + QStringLiteral(": ") + path);
    // A BMP source is decoded and written again too, so a damaged file fails here and is not
    // stored.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        throw CKolvaryException(QStringLiteral("Obrázok sa nedá uložiť ako BMP: ") + path);
    return bmp;
}

QImage CGravePicture::toImage(const QByteArray &stored)
{
    if (stored.isEmpty())
        return {};
    QImage image;
    // "BM" opens a BMP file and FF D8 a JPEG; for other bytes Qt tries to recognise the format
    // itself.
    if (stored.startsWith("BM"))
        image.loadFromData(stored, "BMP");
    else if (stored.startsWith("\xff\xd8"))
        image.loadFromData(stored, "JPEG");
    else
        image.loadFromData(stored);
    return image;
}
