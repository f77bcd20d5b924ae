/*
 * Opens each code-list window as a local modal dialog, destroyed once exec() returns.
 */
#include "CCodeListWindows.h"

#include "TFCintoriny.h"
#include "TFTypyHrobov.h"

void CCodeListWindows::openCintoriny(TDMDefault &dm, QWidget *owner)
{
    TFCintoriny w(dm, owner);
    w.exec();
}

void CCodeListWindows::openTypyHrobov(TDMDefault &dm, QWidget *owner)
{
    TFTypyHrobov w(dm, owner);
    w.exec();
}
