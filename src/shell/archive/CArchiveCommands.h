#pragma once

#include <QString>
#include <functional>

class IMainWindow;
class TDMDefault;

// The main window's archive and data-update commands: archiving the organisation's database into a
// zip file, restoring it or an older Windows version's archive, and converting the DOS version's files.
// The five lists are paused while a command runs; a command started while a list is busy does nothing.
// Each command says when it is done; a restore or conversion first warns that it replaces the
// organisation's data. The choosers, the questions and the notices are replaceable, so tests drive the
// commands without dialogs.
class CArchiveCommands {
public:
    struct Dialogs {
        // A folder, or empty when cancelled.
        std::function<QString(const QString &caption, const QString &startFolder)> chooseFolder;
        // An existing file and the index of the filter it was chosen with, or empty when cancelled.
        std::function<QString(const QString &startFolder, const QStringList &filters, int *filterIndex)> chooseFile;
        std::function<bool(const QString &question)> askYes;
        // A notice that a command has ended well.
        std::function<void(const QString &text)> inform;
    };

    CArchiveCommands(IMainWindow &window, TDMDefault &dm);
    void setDialogs(const Dialogs &dialogs) { m_dialogs = dialogs; }

    // Archives the database when mode is -2 (after asking for the destination folder). True when an
    // archive was written.
    bool archiveDatabase(int mode);
    // -5: the DOS version's folder; -1: an archive of this or the older Windows version.
    void startDataUpdate(int kind);
    void aktualizatia(int kind);
    void aktualizatiaDOS(int kind);

    // The tree's commands: the checks, the offer of an archive first, the command, the page resumed.
    void treeArchive();
    void treeDataUpdate(int kind);
    // At the end of the program: archives when the setting ArchivaciaWithStart is exactly "True".
    void archiveAtClose();

    // The staging folder "Database2" below the home folder.
    static QString stagingFolder();

private:
    void afterUpdate();
    QString remembered(const QString &section) const;
    void remember(const QString &section, const QString &folder) const;

    IMainWindow &m_window;
    TDMDefault &m_dm;
    Dialogs m_dialogs;
};
