/*
 * Pins down the exact text an exception gets as it passes through named methods. The first test
 * feeds one exception to each wrapper and compares the layout of message, class name and marker.
 * The second throws through nested handlers, so each wrap works on the result of the one before,
 * and the last handler asks for the text to display.
 */
#include "CExceptionTrail.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(CExceptionTrail, FormsOfTheTrail)
{
    const CKolvaryException inner(QStringLiteral("disk full"), QStringLiteral("EInOutError"));
    EXPECT_EQ(CExceptionTrail::wrap(inner, QStringLiteral("TFKolvary.UpdateTimer")).message(),
              QStringLiteral("disk full - EInOutError >>TFKolvary.UpdateTimer"));
    EXPECT_EQ(CExceptionTrail::wrap(inner, QStringLiteral("X.y"), QStringLiteral(">> ")).message(),
              QStringLiteral("disk full - EInOutError>> X.y"));
    EXPECT_EQ(CExceptionTrail::wrapDashBeforeMarker(inner, QStringLiteral("TFKolvary.copyZml")).message(),
              QStringLiteral("disk full EInOutError - TFKolvary.copyZml>> "));
    EXPECT_EQ(CExceptionTrail::wrapClassFirst(inner, QStringLiteral("TFTlacoveZostavy.build")).message(),
              QStringLiteral("EInOutError - disk full>>TFTlacoveZostavy.build"));
    EXPECT_EQ(CExceptionTrail::wrapMarkerFirst(inner, QStringLiteral("CService.WriteFile")).message(),
              QStringLiteral("CService.WriteFile EInOutError - disk full"));
    EXPECT_EQ(CExceptionTrail::wrapBareMarker(inner, QStringLiteral("CGlobalVar.getMap")).message(),
              QStringLiteral("disk full - EInOutErrorCGlobalVar.getMap"));
    EXPECT_EQ(CExceptionTrail::shown(inner, QStringLiteral("TFKolvary.FormClose")),
              QStringLiteral("TFKolvary.FormClose>> EInOutError - disk full"));
    // A marker that brings its own ">>" is not doubled.
    for (const char *marker : {"TFZmluva.openHrobMiesto>> ", "TFZmluva.openHrobMiesto>>", "TFZmluva.openHrobMiesto"})
        EXPECT_EQ(CExceptionTrail::shown(inner, QString::fromLatin1(marker)),
                  QStringLiteral("TFZmluva.openHrobMiesto>> EInOutError - disk full"))
            << marker;
    // Only a closing ">>" or ">> " counts as the marker's own. A plain closing blank stays, so
    // "TFZosnuly.openDB " gives "TFZosnuly.openDB >> ".
    EXPECT_EQ(CExceptionTrail::shown(inner, QStringLiteral("TFZosnuly.openDB ")), QStringLiteral("TFZosnuly.openDB >> EInOutError - disk full"));
}

TEST(CExceptionTrail, GrowsFromTheInnermostMethodOutwards)
{
    try {
        try {
            try {
                throw std::runtime_error("boom");
            } catch (const std::exception &e) {
                // The message is now "boom - std::runtime_error >>CSQLCommand.get", and the new
                // exception's class name reads "Exception". The next wrap therefore adds " -
                // Exception >>TFZmluva.save".
                throw CExceptionTrail::wrap(e, QStringLiteral("CSQLCommand.get"));
            }
        } catch (const std::exception &e) {
            throw CExceptionTrail::wrap(e, QStringLiteral("TFZmluva.save"));
        }
    } catch (const std::exception &e) {
        // The displaying method goes in front and the wrapped ones follow at the end, innermost
        // first.
        EXPECT_EQ(CExceptionTrail::shown(e, QStringLiteral("TFZmluva.BitBtnClick")),
                  QStringLiteral("TFZmluva.BitBtnClick>> Exception - boom - std::runtime_error >>CSQLCommand.get - "
                                 "Exception >>TFZmluva.save"));
    }
}
