#pragma once

#include <QString>

class QUrl;

// The desktop's web browser, which shows the help pages and the update page. The desktop's opener starts
// even when no browser is set and then fails unseen, so whether one is set is asked first: $BROWSER, or
// the desktop's default for the address (xdg-mime); the caller says so when there is none.
class CWebBrowser {
public:
    // Whether a browser would show url.
    static bool isAvailable(const QUrl &url);
    // Opens url in the browser; false when none is set or it could not be started.
    static bool open(const QUrl &url);
    // The sentence that says there is none.
    static QString missingText();
};
