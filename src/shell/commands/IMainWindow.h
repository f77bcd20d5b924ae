#pragma once

class CCodeListChecks;
class CListSynchronizer;
class QWidget;

// What the main window's command classes (menu, archive and data-update commands) ask of the main
// window: they see it only through this, and the window owns them, so the shell reads one way down.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The window their windows and messages belong to.
    virtual QWidget *mainWidget() = 0;
    // True from the loader's start until its last step; database commands wait until then.
    virtual bool isLoading() const = 0;
    virtual CListSynchronizer &listSynchronizer() const = 0;
    virtual CCodeListChecks &codeListChecks() = 0;
    // Leaves the active page (its button timer stops) and resumes it after the command.
    virtual bool leaveActivePage() = 0;
    virtual void resumeActivePage() = 0;
    // Reads the list settings again after they were edited.
    virtual void getBasedConfig() = 0;
    // Builds the five lists anew, showing the loading window (after a data update).
    virtual void nacitajuSaUdaje() = 0;
    // Stops the program clock and the status panel, or starts them again (showing the busy panel a moment).
    virtual void setPanelTimersRunning(bool running) = 0;
};
