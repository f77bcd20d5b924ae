#pragma once

class QWidget;
class TDMDefault;

// How the main window opens the code lists: created with the main window as owner, shown modally,
// freed after they close; nothing is read back.
class CCodeListWindows {
public:
    static void openCintoriny(TDMDefault &dm, QWidget *owner);
    static void openTypyHrobov(TDMDefault &dm, QWidget *owner);
};
