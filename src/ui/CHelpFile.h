#pragma once

class QWidget;

// The help pages: "Help/<context>.html" below the home folder, opened in the desktop's browser at the
// window's context number. A missing page is said plainly (message 14 with its path), and so is a
// computer without a browser to show it.
class CHelpFile {
public:
    static void open(int context, QWidget *parent = nullptr);
};
