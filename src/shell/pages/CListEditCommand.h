#pragma once

#include "CListPage.h"

#include <functional>

class TDMDefault;
class QWidget;

// The add, edit and terminate actions of the list pages: under the list's editor protocol (busy flag,
// timers paused and given back as they were, the list polled before and after) each opens the record's
// editing window modally for the current row, with the locks the main window holds itself for it.
// The grave-place and deceased windows take their own locks; the main window holds the tenant's lock
// for a tenant edit, the lease period's for a payment edit, and the contract's and its tenant's for a
// termination. A refused lock shows message 53 and opens nothing.
class CListEditCommand {
public:
    // Runs the action on the page; false when the page has no such action here (the contract list's
    // add and edit belong to the contract window's own command).
    static bool run(CListPage &page, CListPage::Action action, TDMDefault &dm, QWidget *parent);

    // The termination frame with the window left to the caller: the contract's and then its tenant's
    // lock are held while openWindow(contract ID) runs; either refused shows message 53.
    static void terminate(CListPage &page, TDMDefault &dm, QWidget *parent,
                          const std::function<void(qint64)> &openWindow);
};
