#pragma once

#include <QString>

// Where a file dialog starts: the folder last used for the same purpose (a section of
// INI/DialogInitialDir.ini in the home folder) while it still exists, else the user's documents
// folder, else the user's home; never the program's own folders or the current folder.
class CDialogFolder {
public:
    static QString start(const QString &purpose);
    // Keeps folder as the start of the next dialog for purpose.
    static void remember(const QString &purpose, const QString &folder);
    // The user's documents folder, or the home when there is none.
    static QString documents();
};
