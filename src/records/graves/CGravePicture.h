#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// The picture of a grave place: chosen as a .jpg or .bmp file, stored as a complete BMP file.
class CGravePicture {
public:
    // The file as the bytes of a BMP file: a "JPG" file (extension in any letter case) is decoded
    // as JPEG, a "BMP" file as a bitmap. Any other extension (".jpeg" too) gives nothing. A file that
    // cannot be read or decoded raises CKolvaryException.
    static std::optional<QByteArray> fromFile(const QString &path);
    // A stored picture as an image: a BMP, or a JPEG stored by converted data. Null when neither.
    static QImage toImage(const QByteArray &stored);
};
