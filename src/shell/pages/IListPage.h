#pragma once

#include "CListBuildQueue.h"

#include <QStringList>
#include <memory>
#include <optional>

class QAbstractItemView;
class QWidget;

// The five list pages of the main window, in the order of the page area's sheets.
enum class ListPageId { Zmluva = 0, HrobMiesto, Zosnuly, PlatobneUdaje, Najomnik };
constexpr int listPageCount = 5;

// What a grid key or the Enter key asks a list page to do.
enum class GridAction { Edit, Add, Terminate, Delete, ChooseSort, ShowSearch, Print };

// What the main window asks of a list page widget placed on one of its sheets
// (TFKolvary::setListPage). The frame owns the sheet, the page's button-state timer, the order in
// which a page is opened, left and resumed, and the grid-key table; the page does its list's part.
// Every hook has a harmless default, so a page can grow into it.
class IListPage {
public:
    // How the frame opened the page.
    struct Opening {
        QStringList orderColumns; // columns of the list's current order (the frame's dbgridColNames)
        QString sortIndex;        // the order to show the list in; empty keeps the list's order
        int searchColumnType = 0; // the column the list is searched by
    };

    virtual ~IListPage() = default;

    // --- start-up and synchronisation ---------------------------------------------------------
    // Builds the list's local copy and reads its first change stamps (the start-up loader, in page order).
    virtual void buildList() {}
    // Gives up the list's local copy, back to the state before the first buildList (the frame does this
    // before it reconnects the database: nothing may go on holding the old connection).
    virtual void releaseList() {}
    // Opens the list for showing (one step of the loading window).
    virtual void openList() {}
    // Starts or stops the list's synchronisation timer.
    virtual void setSyncRunning(bool running) { (void)running; }
    // Rows of the list's local copy, or -1 while it has none (the statistics panel).
    virtual int listRowCount() const { return -1; }
    // The list's local copy exists (the contract, deceased and payment pages open only then).
    virtual bool listExists() const { return true; }
    // While the database's connection is lost the page shows the rows it has and says it waits for the
    // server; the next buildList keeps the row that was current.
    virtual void setWaitingForServer(bool waiting) { (void)waiting; }
    // Once the connection is back the frame has the copies made anew off its thread (CListBuildQueue),
    // one list after another: what the page's copy is to be (none: the page keeps no copy), and the
    // copy taken in once whole (the row that was current stays current). Until then the page shows the
    // rows it has and says its list is being restored.
    virtual std::optional<CListBuildQueue::Request> rebuildRequest() const { return std::nullopt; }
    virtual void setRestoring() {}
    virtual bool isRestoring() const { return false; }
    virtual void adoptList(std::unique_ptr<CListCopy> copy) { (void)copy; }

    // --- the page on screen -------------------------------------------------------------------
    // After the page became active and its order was set: search panel, buttons, re-read as needed.
    virtual void pageOpened(const Opening &opening) { (void)opening; }
    // Fits the page's grid to the sheet's size (the window's resize, and after opening).
    virtual void relayout() {}
    // One tick of the page's button-state timer, which runs only while the page is active.
    virtual void updateButtons() {}
    virtual void focusGrid() {}
    // The grid whose keys the frame's grid-key table handles (none: no keys).
    virtual QAbstractItemView *grid() const { return nullptr; }
    // Whether the control behind an action is enabled, and running it.
    virtual bool isActionEnabled(GridAction action) const { (void)action; return false; }
    virtual void runAction(GridAction action) { (void)action; }
};
