#pragma once

class CListPage;
class QPoint;
class QSqlDatabase;
class QWidget;

// The "Tlač" button (and key L) of a list page: the contract list's print menu for its current contract
// (its items chosen for that contract), the deceased and payment lists' menus of list reports, and the
// grave-place list's report at once. Menus pop up at pos.
class CListPrintCommand {
public:
    // oznPredUkonObd: the setting that offers the notices of ending lease periods.
    static void run(const CListPage &page, const QSqlDatabase &db, QWidget *parent, bool oznPredUkonObd, const QPoint &pos);
};
