#pragma once

#include "CKolvaryException.h"

#include <QString>
#include <exception>

// The forms in which a caught exception is passed upwards or shown. A method that leaves its mark
// catches std::exception and throws the result of one of these; anything else passes unchanged.
// The "old class name" is that of the caught exception: from the second level on it is "Exception".
class CExceptionTrail {
public:
    // The usual form: old message + " - " + old class name + joint + marker. Most methods use the
    // joint " >>"; a few write ">>", ">> " or " >> " and those pass it explicitly.
    static CKolvaryException wrap(const std::exception &e, const QString &marker,
                                  const QString &joint = QStringLiteral(" >>"));
    // old message + " " + old class name + " - " + marker + ">> " (the main window's list copies).
    static CKolvaryException wrapDashBeforeMarker(const std::exception &e, const QString &marker);
    // old class name + " - " + old message + ">>" + marker (the report builders).
    static CKolvaryException wrapClassFirst(const std::exception &e, const QString &marker);
    // marker + " " + old class name + " - " + old message, e.g. "CService.WriteFile EInOutError - ...".
    static CKolvaryException wrapMarkerFirst(const std::exception &e, const QString &marker);
    // old message + " - " + old class name + marker, with nothing between.
    static CKolvaryException wrapBareMarker(const std::exception &e, const QString &marker);

    // End of the chain: marker + ">> " + class name + " - " + message. Top-level handlers show this
    // with the code "???" (TFErrorMsg::showException does both).
    static QString shown(const std::exception &e, const QString &marker);
};
