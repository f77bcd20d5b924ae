#pragma once

class CListPage;
class TDMDefault;
class QWidget;

// "Pridať" and "Editovať" of the contract list: under the list's editor protocol (busy flag, timer
// paused, list polled before and after) the contract editor opens modally on a new contract or on the
// current row's contract. The editor takes its own locks and reports a refused one itself. Afterwards
// the list shows what was written, with the cursor on the contract just saved or edited, and the grid
// has the focus, also when the list was busy and nothing opened.
class CContractListCommand {
public:
    static void add(CListPage &page, TDMDefault &dm, QWidget *parent);
    static void edit(CListPage &page, TDMDefault &dm, QWidget *parent);

private:
    static void run(CListPage &page, TDMDefault &dm, QWidget *parent, bool isNew);
};
