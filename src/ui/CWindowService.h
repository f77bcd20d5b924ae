#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QDialog;
class QLineEdit;
class QFont;
class QPainter;
class QPolygon;
class QPushButton;
class QRect;
class QTableView;
class QWidget;

// The program's services that need its windows, grids or font metrics. Main thread only.
class CWindowService {
public:
    // --- The program's own windows (other programs' windows are not visible to it here) ------------
    static QWidget *FindWindowExtd(const QString &partialTitle);
    static bool IsFormOpen(const QString &formName);
    static bool IsMDIChildOpen(const QString &formName, const QString &mdiChildName);
    // The program's resident memory in bytes when one of its windows has that title.
    static bool GetProcessMemorySize(const QString &windowTitle, qint64 &memSize);

    // --- Grids ----------------------------------------------------------------------------------
    // Column i gets title i, a bold header font and the title's width plus half of it. The trail of
    // a title without a column keeps the marker "CService.SetDBGridColumn".
    static void SetDBGridColumn(const QStringList &titles, QTableView *grid);
    // A grid that shows rows to choose from: no editing in place, whole rows, one at a time.
    static void setChoosingGrid(QTableView *grid);
    // Spreads the view's width over its columns.
    static void AdjustColumnWidths(QTableView *grid);
    // The red triangle painted in the header of a sort column, within the header rectangle.
    static QPolygon sortTriangle(const QRect &rect);
    static void drawdbgridheaderTriangle(QPainter *painter, const QRect &rect);

    // --- Button rows ------------------------------------------------------------------------------
    // Adds a row of buttons with these captions to layout (none of them a default button, so Enter
    // stays with the fields); with stretch the row is closed by a stretch and stays left-aligned.
    static QList<QPushButton *> addButtonRow(QBoxLayout *layout, QWidget *owner, const QStringList &captions,
                                             bool stretch = false);
    // Adds the row "Vybrať" / "Koniec" (left-aligned, neither a default button) under a choosing
    // window's grid; "Koniec" rejects the dialog. Returns "Vybrať" for the caller to connect.
    static QPushButton *addChooseButtons(QBoxLayout *layout, QDialog *dialog);
    // Escape that steps back before it closes: from any control it takes the focus to back, from back
    // (or when back is missing, hidden or disabled) to the window itself, and only while the window
    // holds the focus does it close the window (close(), so that an editor can still ask to save).
    static void escapeStepsBack(QDialog *dialog, QWidget *back);

    // Escape in a choosing window's search or filter edit: a filled edit is emptied (as if the clerk
    // had erased it, so the list follows), an empty one hands the focus to the grid. Whether focus was
    // one of the two edits, i.e. whether the key was handled.
    static bool escapeEmptiesEdit(QWidget *focus, QLineEdit *search, QLineEdit *filter, QWidget *grid);

    // Adds the choosing windows' "Prispôsobiť" button to row: its menu offers "Triediť" (one item per
    // sort label, sortBy gets the label's index), "Hľadať" and "Filter". Returns the button.
    static QPushButton *addAdjustButton(QBoxLayout *row, QWidget *owner, const QStringList &sortLabels,
                                        const std::function<void(int)> &sortBy, const std::function<void()> &search,
                                        const std::function<void()> &filter);

    // --- Text measured in a font ------------------------------------------------------------------
    static int GetWidthText(const QString &text, const QFont &font);
    // str followed by blanks until it is at least strLength pixels wide in font.
    static QString strFillWithSpaceByFont(const QString &str, int strLength, const QFont &font);
};
