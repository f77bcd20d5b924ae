#pragma once

#include "CStartupLoader.h"
#include "IListPage.h"
#include "IMainWindow.h"

#include <QHash>
#include <QMainWindow>
#include <array>
#include <functional>
#include <optional>

class CCodeListChecks;
class CConnectionWatch;
class CLostConnectionNotice;
class TFConnectionLost;
class CListSynchronizer;
class CArchiveCommands;
class CMainCommands;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QShortcut;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDMDefault;
class TDM_AdsUsers;

// The main window: the start-up on its first activation (sign-in, organisation, start-up loader),
// the menus in their restricted and full states, the navigation tree and its commands, the five
// list pages with their openers and hot keys, the status panel with the program clock, and the
// orderly end.
//
// Extending it: a list page widget is placed on its sheet with setListPage(); a tree item's command
// is a row of the command table (buildTreeCommands(), or setTreeCommand() from outside). Every
// handler of an event, timer or command runs through TFErrorMsg::runGuarded, so nothing throws out
// of the event loop.
class TFKolvary : public QMainWindow, public IMainWindow, private CStartupLoader::Listener {
    Q_OBJECT
public:
    TFKolvary(TDMDefault &dm, TDM_AdsUsers &users, QWidget *parent = nullptr);
    ~TFKolvary() override;

    // --- start-up ---------------------------------------------------------------------------------
    void FormActivate();
    void spustitFormActivate();
    void prihlasitSa();
    void nastavitPoPrihlaseni();
    void vybratOrganizacie();
    // Stops the list, button-state and statistics timers.
    void zastavitCasovace();
    void Sprvapuvateov1Click();
    void vyberOrganizacieClick();
    // The start-up after the organisation's database is connected; ends the program on a failure.
    void startLoader();
    // True from the loader's start until its last step; database commands wait until then.
    bool isLoading() const override { return m_loading; }
    // Shows the loading window while the five lists are opened (also used by the data updates).
    void nacitajuSaUdaje() override;
    // Removes reservation rows left by an interrupted run.
    void clearEmptyRows();
    // Reads the list settings from INI/BasedConfig.ini.
    void getBasedConfig() override;
    // The program clock's tick and the statistics panel's refresh.
    void UpdateTimer();
    void updatePanelInform();
    void showBusy();
    void hideBusy();
    // Pauses of the start-up's last steps (after the loading window, before the tree is enabled)
    // and the interval of the list-opening timer; tests shorten them.
    struct LoaderPace {
        int listOpeningMs = 1000;
        int afterLoadingMs = 1000;
        int beforeDoneMs = 2000;
    };
    void setLoaderPace(const LoaderPace &pace) { m_pace = pace; }

    // --- pages ------------------------------------------------------------------------------------
    // Puts a list page widget on its sheet; the frame calls the page's hooks from then on.
    void setListPage(ListPageId id, IListPage *page, QWidget *widget);
    IListPage *listPage(ListPageId id) const;
    QWidget *pageSheet(ListPageId id) const;
    QTimer *buttonTimer(ListPageId id) const;
    // Keeps the five lists current; record actions open their editors through its editor protocol.
    CListSynchronizer &listSynchronizer() const override { return *m_listSync; }
    // The archive and data-update commands.
    CArchiveCommands &archiveCommands() const { return *m_archive; }
    // Notices a lost database connection and connects again (the lists are then built anew).
    CConnectionWatch &connectionWatch() const { return *m_watch; }
    // The notice of a lost connection while it is shown, else nullptr.
    TFConnectionLost *connectionLostNotice() const;
    // The page openers: true when the page was opened.
    bool Zmluva();
    bool HroboveMiesta();
    bool Zosnuly();
    bool PlatobneUdaje();
    bool Najomnik();
    bool openPage(ListPageId id);
    // Stops the active page's button-state timer; a list page may always be left, so true.
    bool leaveActivePage() override;
    void resumeActivePage() override;
    // No list page shown; activePage() is then -1.
    void hideAllPages();
    int activePage() const;
    const QStringList &dbgridColNames() const { return m_dbgridColNames; }
    int searchColumnType() const { return m_searchColumnType; }
    // Lays out the regions and the active page.
    void setPanelsLayout();

    // --- tree, menus, hot keys --------------------------------------------------------------------
    // Runs the command of the tree's selected item.
    void controlTVList();
    // The tree item at a position counted from 0 over the whole tree.
    QTreeWidgetItem *treeItemAt(int position) const;
    // Sets the command of the tree items with this group and number.
    void setTreeCommand(int group, int number, std::function<void()> command);
    // Enables the seven Ctrl+Alt hot keys (application-wide shortcuts).
    void registerHotKeys();
    // What a hot key does: key is one of H, O, C, T, P, Z, N.
    void runHotKey(QChar key);
    void otvoritProtokol();
    void zobrazitInformacie();

    // Menu states before and after a sign-in.
    void setRestrictedMenus();
    void setFullMenus();

    // The table tests of the code lists on the main connection.
    CCodeListChecks &codeListChecks() override;
    QWidget *mainWidget() override { return this; }
    void setPanelTimersRunning(bool running) override;
    // Settings read by getBasedConfig.
    const CStartupLoader::Settings &listSettings() const { return m_settings; }

    // Ends the program without the closing question (failed connection, other database version).
    void ukoncitProgram(int exitCode);
    bool isEnding() const { return m_ending; }
    // Replaces what ending the program does (tests record it instead of leaving the event loop).
    void setProgramEndHandler(std::function<void(int)> handler) { m_endProgram = std::move(handler); }
    // Replaces the password prompt of a remote connection.
    void setPasswordPrompt(std::function<std::optional<QString>(const QString &, const QString &)> prompt)
    {
        m_askPassword = std::move(prompt);
    }

    // Main menu.
    QMenu *menuSubor = nullptr;
    QMenu *menuAkcie = nullptr;
    QAction *actOtvoritProtokol = nullptr;
    QAction *actKontrolaAktualizacii = nullptr;
    QAction *actKoniec = nullptr;
    QAction *actObnovitObce = nullptr;
    QAction *actAutomatickaMapa = nullptr;
    QAction *actVyberOrganizacie = nullptr;
    QAction *actReindex = nullptr;
    QAction *actVlastnyEmail = nullptr;
    QAction *actSpravaPouzivatelov = nullptr;
    QAction *actPrihlasitSa = nullptr;
    QAction *actKonfiguracia = nullptr;
    QAction *actInfomacie = nullptr;
    QAction *actPomocnik = nullptr;

    QTreeWidget *TV = nullptr;
    QListWidget *ListBox_Inform = nullptr;
    QListWidget *ListBox_ApplicationInform = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QLabel *Label_Panel_Time = nullptr;
    QLabel *Label_Panel_ApplicationPath = nullptr;
    QLabel *Label_Panel_DatabasePath = nullptr;
    QLabel *Label_PripojenTyp = nullptr;
    QLabel *Label_Memory = nullptr;
    QLabel *Label_Panel_User = nullptr; // who is signed in
    QLabel *Panel_IamWork = nullptr;
    QTimer *Timer_TimeUpdate = nullptr;
    QTimer *Timer_updatePanelInform = nullptr;

signals:
    // A list's copy made anew after a reconnection was taken in by its page (and polls from now on).
    void listRestored(ListKind kind);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Page {
        QWidget *sheet = nullptr;
        QTimer *buttonTimer = nullptr;
        IListPage *list = nullptr;
        QWidget *placeholder = nullptr;
    };

    // CStartupLoader::Listener
    void showNotice(const QString &text, const QString &code) override;
    void setBusy(bool visible) override;
    void showStatus(const CStartupLoader::StatusTexts &texts) override;
    void applySettings(const CStartupLoader::Settings &settings) override;
    void buildList(ListPageId page) override;
    void showLoadingWindow() override;

    void onConnectionLost();
    void onReconnected();
    // Every list's copy is whole again after a reconnection: the lists are synchronised again.
    void onListsRestored();
    // Makes the lists' copies anew for their pages (by list kind), off the window's thread.
    void restoreLists(const QList<CListBuildQueue::Request> &requests, const QHash<int, IListPage *> &pages);
    // Tries again the copies that failed on a connection that holds.
    void restoreAgain();
    // Gives up the copies under way and those to be tried again.
    void stopRestoring();
    // True when a failure is the lost connection's (its notice is raised instead of an error window).
    bool isConnectionFailure();
    void buildMenus();
    void buildTree();
    void buildPages();
    void buildStatusPanel();
    // The status bar's "Prihlásený: <name>", or that nobody is signed in.
    void showSignedInUser();
    void buildHotKeys();
    void buildTreeCommands();
    void addResidentsItem();
    void finishLoader();
    void openListsStep(class TFNacitajuUdaje *window);
    bool closeRequested();
    void setListTimersRunning(bool running);
    QTreeWidgetItem *treeItem(const QString &text) const;
    // The page's list copy holds at least one row.
    bool listHasRows(ListPageId id) const;
    // Whether the predefined report of this item number has its data; says what is missing when not.
    bool reportDataReady(int number);
    const Page &page(ListPageId id) const { return m_pages.at(static_cast<size_t>(id)); }
    // The handler of a command: runs work through the top-level error handler under marker.
    std::function<void()> guarded(const QString &marker, std::function<void()> work);

    TDMDefault &m_dm;
    TDM_AdsUsers &m_users;
    std::unique_ptr<CCodeListChecks> m_checks;
    std::unique_ptr<CMainCommands> m_commands;
    std::unique_ptr<CArchiveCommands> m_archive;
    CConnectionWatch *m_watch = nullptr;
    // The lists' copies made anew after a reconnection, off the window's thread.
    CListBuildQueue *m_restore = nullptr;
    // Copies that failed on a connection that holds, with their pages, tried again by m_restoreTimer; the
    // failure shown last for each list (by kind), not shown again while it repeats.
    QList<CListBuildQueue::Request> m_restoreAgain;
    QHash<int, IListPage *> m_restorePages;
    QHash<int, QString> m_restoreShown;
    QTimer *m_restoreTimer = nullptr;
    CLostConnectionNotice *m_lostNotice = nullptr;
    std::array<Page, listPageCount> m_pages;
    CListSynchronizer *m_listSync = nullptr;
    QList<QTreeWidgetItem *> m_treeItems;
    QHash<int, std::function<void()>> m_treeCommands;
    QList<QShortcut *> m_hotKeys;
    QStringList m_dbgridColNames;
    int m_searchColumnType = 0;
    CStartupLoader::Settings m_settings;
    LoaderPace m_pace;
    bool m_activated = false;
    bool m_loading = false;
    bool m_ending = false;
    bool m_sized = false; // the first organisation sets the window's size; later ones keep the user's
    std::function<void(int)> m_endProgram;
    std::function<std::optional<QString>(const QString &, const QString &)> m_askPassword;
};
