#pragma once

#include <QString>

class QCoreApplication;

// What the window's start needs before any window opens, free of windows itself: Qt's own Slovak texts
// (standard buttons and dialogs), the home folder's layout and a usable message file.
class CProgramStart {
public:
    // Loads Qt's Slovak translation (Debian's qt6-translations-l10n) into app; without it Qt's own texts
    // stay English and the program runs all the same. True when loaded.
    static bool installQtTranslations(QCoreApplication &app);

    // Lays the home out, removes a staging copy that a killed archive or restore left, and loads the
    // message file; the text that says why the program cannot come up,
    // or empty when it can.
    static QString prepare();
};
