#pragma once

class QWidget;

// The program's help: HTML pages in the home folder's Help/ folder, one per context number
// ("Help/327.html"), opened in the desktop's browser; a clear message when the page is missing.
class CHelpPage {
public:
    static void open(int context, QWidget *parent = nullptr);
};
