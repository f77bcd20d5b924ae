#pragma once

#include <QApplication>
#include <functional>

// The program's application object; its windows are kept on the screen (CScreenFit), the focus returns
// to the window a modal window was opened from (CFocusReturn), a grid shows when it has the focus
// (CGridFocusMark), and so does a button, which Enter presses (CButtonFocus); a field shows a text's
// start (CTextStart) and holds one line whatever is pasted into it (COneLineFields). An exception that no handler of a window, timer or command caught would otherwise
// end the program with whatever the clerk had open; here it is shown in the error window (a CSilentAbort
// silently) and the event counts as not handled, so the program goes on.
class CGuardedApplication : public QApplication {
public:
    CGuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs dispatch, the delivery of one event to receiver, with that guard: its result, or false when
    // it threw.
    static bool deliver(const QObject *receiver, const std::function<bool()> &dispatch);
};
