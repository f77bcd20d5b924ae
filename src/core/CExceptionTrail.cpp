/*
 * Builds the text of a new exception, or of a message to show, from the caught exception's
 * message, its class name and the caller's marker. The forms differ only in the order of these
 * parts and the separators between them, so each caller has to keep to one form for its texts to
 * stay the same.
 */
#include "CExceptionTrail.h"

namespace {
const QString kDash = QStringLiteral(" - ");
}

CKolvaryException CExceptionTrail::wrap(const std::exception &e, const QString &marker, const QString &joint)
{
    // With message "M", class "C", marker "X" and the default joint this gives "M - C >>X".
    return CKolvaryException(CKolvaryException::messageOf(e) + kDash + CKolvaryException::classNameOf(e) + joint + marker);
}

CKolvaryException CExceptionTrail::wrapDashBeforeMarker(const std::exception &e, const QString &marker)
{
    return CKolvaryException(CKolvaryException::messageOf(e) + QLatin1Char(' ') + CKolvaryException::classNameOf(e) + kDash
                             + marker + QStringLiteral(">> "));
}

CKolvaryException CExceptionTrail::wrapClassFirst(const std::exception &e, const QString &marker)
{
    return CKolvaryException(CKolvaryException::classNameOf(e) + kDash + CKolvaryException::messageOf(e) + QStringLiteral(">>")
                             + marker);
}

CKolvaryException CExceptionTrail::wrapMarkerFirst(const std::exception &e, const QString &marker)
{
    return CKolvaryException(marker + QLatin1Char(' ') + CKolvaryException::classNameOf(e) + kDash + CKolvaryException::messageOf(e));
}

CKolvaryException CExceptionTrail::wrapBareMarker(const std::exception &e, const QString &marker)
{
    return CKolvaryException(CKolvaryException::messageOf(e) + kDash + CKolvaryException::classNameOf(e) + marker);
}

QString CExceptionTrail::shown(const std::exception &e, const QString &marker)
{
    // A marker written with its own ">>" keeps it once: the trail never shows ">> >>".
    const QString trimmed = marker.trimmed();
    // "Load >> " is trimmed and cut to "Load ", and the next line adds the ">> " back. A marker
    // without that ending is used untrimmed.
    const QString m = trimmed.endsWith(QStringLiteral(">>")) ? trimmed.chopped(2) : marker;
    return m + QStringLiteral(">> ") + CKolvaryException::classNameOf(e) + kDash + CKolvaryException::messageOf(e);
}
