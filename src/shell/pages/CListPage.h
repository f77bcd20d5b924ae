#pragma once

#include "CListCopy.h"
#include "CListSynchronizer.h"
#include "CListTableModel.h"
#include "IListPage.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class QAction;

// One list page of the main window: the title band with its refresh and close buttons, the grid over
// the list's table model, the search panel (a text edit, or the four grave-position edits for the
// position order), the page's buttons and popup menu, and for contracts the colour legend. The page
// owns its list's working copy (built on the connection the loader gives), sorts and searches through
// it, follows the list's synchronisation (the current row and its line in the grid survive a refresh)
// and hands its record actions (actionRequested) to whoever handles them, under the synchroniser's
// editor protocol.
class CListPage : public QWidget, public IListPage {
    Q_OBJECT
public:
    enum class Action { Pridat, Editovat, Vymazat, Vypovedat, Tlac, HladatPodlaZosnulych };

    // connection gives the organisation's connection when the list is built.
    CListPage(ListKind kind, std::function<QSqlDatabase()> connection, CListSynchronizer &sync, QWidget *parent = nullptr);
    ~CListPage() override;

    ListKind kind() const { return m_kind; }
    CListCopy *list() const { return m_list.get(); }
    CListTableModel *model() const { return m_model; }
    CListSynchronizer &synchronizer() const { return m_sync; }

    // IListPage
    void buildList() override;
    void releaseList() override;
    void openList() override;
    void setSyncRunning(bool running) override;
    int listRowCount() const override;
    void setWaitingForServer(bool waiting) override;
    std::optional<CListBuildQueue::Request> rebuildRequest() const override;
    void setRestoring() override;
    bool isRestoring() const override { return m_restoring; }
    void adoptList(std::unique_ptr<CListCopy> copy) override;
    bool listExists() const override;
    void pageOpened(const Opening &opening) override;
    // Fits the columns to the grid (all lists but the contracts').
    void relayout() override;
    void updateButtons() override;
    void focusGrid() override;
    QAbstractItemView *grid() const override;
    bool isActionEnabled(GridAction action) const override;
    void runAction(GridAction action) override;
    // Reads the list settings (colours, one-off fee, manual synchronisation) from the configuration.
    void readSettings();

    // Opening the page: the list's first order and the search panel set for it.
    void openPage();
    // Sorts by the column number (the sort routines' argument); false when the list has no such order.
    bool sortBy(int code, bool descending = false);
    int searchColumnType() const;
    // The search label's text for the current order.
    QString searchLabelText() const;
    void showSearch();
    void hideSearch();
    // Moves the current row to the first row that begins with text in the search column; false when
    // none does (the current row stays).
    bool locateText(const QString &text);
    // The search by the four position edits.
    bool locateByPlace();
    // Moves to the row of that ID (the search of a contract through its deceased).
    bool locateId(const QVariant &id);
    int currentRow() const;
    QVariant currentId() const;
    void setCurrentRow(int row);

    void setManualMode(bool manual);
    void setMarking(const CListRowRules::Marking &marking, bool oneOffFee);

    QTableView *table = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *waitLabel = nullptr; // shown while the database's connection is lost
    QToolButton *refreshButton = nullptr;
    QToolButton *closeButton = nullptr;
    QPushButton *adjustButton = nullptr; // "Prispôsobiť": pops the page's menu up
    QWidget *searchPanel = nullptr;
    QLabel *searchLabel = nullptr;
    QLineEdit *searchEdit = nullptr;
    QLineEdit *cintorinEdit = nullptr;
    QLineEdit *sekciaEdit = nullptr;
    QLineEdit *radEdit = nullptr;
    QLineEdit *cisloEdit = nullptr;
    QList<QLabel *> placeLabels;
    QPushButton *placeSearchButton = nullptr;
    QToolButton *searchCloseButton = nullptr;
    QPushButton *btnPridat = nullptr;
    QPushButton *btnEditovat = nullptr;
    QPushButton *btnVymazat = nullptr;
    QPushButton *btnVypovedat = nullptr;
    QPushButton *btnTlac = nullptr;
    QMenu *popup = nullptr;
    QMenu *sortMenu = nullptr;
    QAction *actHladat = nullptr;
    QAction *actHladatPodlaZosnulych = nullptr;
    QWidget *legend = nullptr;
    QLabel *legendDlznik = nullptr; // the contract page's "Dlžník" legend panel

signals:
    void actionRequested(CListPage::Action action);
    void closeRequested();
    // The "Dlžník" legend panel was double-clicked.
    void debtorsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The label of a list waiting for the server, or (restoring) for its copy made anew.
    static QString waitingText(bool restoring = false);
    // Reads the manual synchronisation setting into the page; true when it is on.
    bool readManualMode();
    void buildSearchPanel();
    void buildButtons();
    void buildMenu();
    void setSearchMode();
    void applyColumns();
    void onListChanged(ListKind kind);
    bool keyInSearchPanel(QLineEdit *edit, int key);
    // True when event (on the grid's viewport) follows a press that sorted the list and is not handed on.
    bool swallowedAfterSortingPress(QEvent *event);
    // Makes the row find() gives current; false when there is none or the list could not be read
    // (the failure is shown).
    bool locateRow(const std::function<int()> &find);
    void request(QPushButton *button, Action action);

    ListKind m_kind;
    std::function<QSqlDatabase()> m_connection;
    std::unique_ptr<CListCopy> m_list;
    CListSynchronizer &m_sync;
    QPointer<CListSynchronizer> m_syncAlive; // the window may end the synchroniser before its pages
    CListTableModel *m_model = nullptr;
    QVariant m_keptId; // the current row's ID when the connection was lost
    bool m_restoring = false; // the copy is being made anew on a new connection (setRestoring)
    // The last press on a data row, when it sorted the list by its column: the events that follow it
    // (the drag, the release, a double click's second press) must not pick the row now under the pointer.
    struct SortingPress {
        bool active = false;
        bool held = false; // its button is still down
        quint64 at = 0;    // the press's timestamp
        QPoint where;
    } m_sortingPress;
    CListRowRules::Marking m_marking;
    bool m_oneOff = false;
};
