#pragma once

#include <QByteArray>
#include <QString>

// Decoding of 8-bit legacy text (Windows-1250, CP852, ...) through iconv. Files we write ourselves
// are UTF-8; only inputs from older installations need this.
class CCodePage {
public:
    // Decodes bytes of the given iconv code page ("WINDOWS-1250", "CP852"). Bytes the code page
    // leaves undefined become U+FFFD rather than ending the text. Throws CKolvaryException when the
    // code page is unknown.
    static QString decode(const QByteArray &bytes, const char *codePage);
    // UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), else the
    // given legacy code page.
    static QString decodeUtf8Or(const QByteArray &bytes, const char *codePage);
    static bool isValidUtf8(const QByteArray &bytes);
};
