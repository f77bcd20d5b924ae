#pragma once

class CListPage;
class TDMDefault;
class QWidget;

// The "Vymazať" action of a list page: under the list's editor protocol it shows the refusals, asks
// the confirmation question and deletes the current row's record, then brings the cursor to the row
// next to the deleted one (the previous row; the next one for the first row, and the other way round
// for tenants).
class CListDeleteCommand {
public:
    static void run(CListPage &page, TDMDefault &dm, QWidget *parent);
};
