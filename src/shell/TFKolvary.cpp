#include "TFKolvary.h"

#include "CArchiveCommands.h"
#include "CBasedConfig.h"
#include "CCodeListChecks.h"
#include "CCodeListWindows.h"
#include "CConnectionWatch.h"
#include "CLostConnectionNotice.h"
#include "CContractListCommand.h"
#include "CDbConnIni.h"
#include "CErrorLog.h"
#include "CErrorText.h"
#include "CExceptionTrail.h"
#include "CGlobalVar.h"
#include "CGridKeys.h"
#include "CHomeFolder.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CListDeleteCommand.h"
#include "CListEditCommand.h"
#include "CListPrintCommand.h"
#include "CListPage.h"
#include "CMainCommands.h"
#include "COrganizaciaConnection.h"
#include "CServerWait.h"
#include "CPageOpeners.h"
#include "CQuestionDialog.h"
#include "CSelfUpdate.h"
#include "CService.h"
#include "CSignIn.h"
#include "CSilentAbort.h"
#include "CStatusPanel.h"
#include "CTlacovePoziadavky.h"
#include "CTypeAheadGuard.h"
#include "CUsersConsolWindowText.h"
#include "TDMDefault.h"
#include "TDM_AdsUsers.h"
#include "TFEditFormular.h"
#include "TFConnectionLost.h"
#include "TFErrorMsg.h"
#include "TFFAbout.h"
#include "TFGraf_mapa.h"
#include "TFHromadnaTlac.h"
#include "TFImportzEOProperties.h"
#include "TFUdajeDOS.h"
#include "TFListBy.h"
#include "TFLogFile.h"
#include "TFNacitajuUdaje.h"
#include "TFSignIn.h"
#include "TFTlacoveZostavy.h"
#include "TFVybratOrganizaciu.h"
#include "TFZoznamUsers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int groupRole = Qt::UserRole;
constexpr int numberRole = Qt::UserRole + 1;
const QString residentsRegisterItem = QStringLiteral("Údaje (Obyv)");
const QString dosRegisterItem = QStringLiteral("Údaje (MSDOS)");
const QString codeListsItem = QStringLiteral("Číselníky, parametre");

constexpr int commandKey(int group, int number) { return group * 100 + number; }

// The seven hot keys: key, tree position of the item they select, and what they open.
struct HotKey {
    char key;
    int treePosition;
};
constexpr HotKey hotKeys[] = {{'H', 3}, {'O', 4}, {'C', 28}, {'T', 29}, {'P', 5}, {'Z', 2}, {'N', 6}};

std::optional<ListPageId> pageOfHotKey(QChar key)
{
    switch (key.toLatin1()) {
    case 'Z': return ListPageId::Zmluva;
    case 'H': return ListPageId::HrobMiesto;
    case 'O': return ListPageId::Zosnuly;
    case 'P': return ListPageId::PlatobneUdaje;
    case 'N': return ListPageId::Najomnik;
    default: return std::nullopt;
    }
}
} // namespace

TFKolvary::TFKolvary(TDMDefault &dm, TDM_AdsUsers &users, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), m_users(users), m_checks(std::make_unique<CCodeListChecks>(dm)),
      m_commands(std::make_unique<CMainCommands>(*this, dm)), m_archive(std::make_unique<CArchiveCommands>(*this, dm))
{
    setObjectName(QStringLiteral("FKolvary"));
    m_endProgram = [this](int code) {
        close();
        QCoreApplication::exit(code);
    };
    m_askPassword = [this](const QString &server, const QString &role) -> std::optional<QString> {
        bool ok = false;
        const QString pw = QInputDialog::getText(this, QStringLiteral("Pripojenie k databáze"),
                                                 QStringLiteral("Heslo používateľa %1 na serveri %2:").arg(role, server),
                                                 QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<QString>(pw) : std::nullopt;
    };
    buildMenus();
    m_watch = new CConnectionWatch(dm, this);
    connect(m_watch, &CConnectionWatch::lost, this, &TFKolvary::onConnectionLost);
    connect(m_watch, &CConnectionWatch::reconnected, this, &TFKolvary::onReconnected);
    m_lostNotice = new CLostConnectionNotice(*m_watch, this);
    m_restore = new CListBuildQueue(this);
    connect(m_restore, &CListBuildQueue::finished, this, &TFKolvary::onListsRestored);
    // A list handed over polls between two pieces of the later ones.
    m_restore->setBetweenPieces([this](qint64 answeredAgoMs, std::function<void()> resume) {
        return m_listSync->betweenPieces(answeredAgoMs, std::move(resume));
    });
    m_restoreTimer = new QTimer(this);
    m_restoreTimer->setSingleShot(true);
    // A copy that failed is made again after a list's polling interval.
    m_restoreTimer->setInterval(CListSynchronizer::kIntervalMs);
    connect(m_restoreTimer, &QTimer::timeout, this, &TFKolvary::restoreAgain);
    // A handler that fails because the connection is gone does not show its own window: the lost
    // connection's notice says what happened, once.
    TFErrorMsg::setFailureFilter([this](const std::exception &) { return isConnectionFailure(); });
    // A message shown meanwhile (a save the outage stopped) opens over that notice, not beneath it.
    TFErrorMsg::setMessageOwner([this]() -> QWidget * { return isConnectionFailure() ? connectionLostNotice() : nullptr; });

    // The navigation column and the pages share the width through a splitter: the column can be widened
    // when its items need more room.
    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("Splitter_Navigation"));
    splitter->setChildrenCollapsible(false);
    columns->addWidget(splitter);
    auto *left = new QWidget(splitter);
    left->setMinimumWidth(150);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    TV = new QTreeWidget(left);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setIndentation(19);
    TV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long items scroll sideways instead of being cut short in the narrow panel.
    TV->setTextElideMode(Qt::ElideNone);
    TV->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TV->header()->setStretchLastSection(false);
    TV->installEventFilter(this);
    buildTree();
    leftColumn->addWidget(TV, 3);
    auto makeInformList = [left](const QString &name) {
        auto *list = new QListWidget(left);
        list->setObjectName(name);
        // Lines alternate silver and the window colour; the lists show, they take no input.
        QPalette p = list->palette();
        p.setColor(QPalette::Base, QColor(192, 192, 192));
        p.setColor(QPalette::AlternateBase, p.color(QPalette::Window));
        list->setPalette(p);
        list->setAlternatingRowColors(true);
        list->setFocusPolicy(Qt::NoFocus);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setAttribute(Qt::WA_TransparentForMouseEvents);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QFont small = list->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        list->setFont(small);
        return list;
    };
    ListBox_Inform = makeInformList(QStringLiteral("ListBox_Inform"));
    ListBox_ApplicationInform = makeInformList(QStringLiteral("ListBox_ApplicationInform"));
    leftColumn->addWidget(ListBox_Inform, 1);
    leftColumn->addWidget(ListBox_ApplicationInform, 1);
    splitter->addWidget(left);

    // The page area keeps its place while no page is shown.
    auto *pageArea = new QWidget(splitter);
    pageArea->setObjectName(QStringLiteral("Panel_PageControl"));
    auto *pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(pageArea);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildPages();
    pageLayout->addWidget(PageControl1);
    splitter->addWidget(pageArea);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Wide enough for the longest item at first, within reason; the user can change it.
    const int needed = static_cast<QAbstractItemView *>(TV)->sizeHintForColumn(0) + 2 * TV->frameWidth() + TV->verticalScrollBar()->sizeHint().width();
    splitter->setSizes({std::clamp(needed, 205, 320), 1000});
    setCentralWidget(central);

    Panel_IamWork = new QLabel(QStringLiteral("Pracujem...."), central);
    Panel_IamWork->setObjectName(QStringLiteral("Panel_IamWork"));
    Panel_IamWork->setAlignment(Qt::AlignCenter);
    Panel_IamWork->setAutoFillBackground(true);
    {
        QPalette p = Panel_IamWork->palette();
        p.setColor(QPalette::Window, p.color(QPalette::Highlight));
        p.setColor(QPalette::WindowText, p.color(QPalette::HighlightedText));
        Panel_IamWork->setPalette(p);
    }
    Panel_IamWork->setFrameShape(QFrame::Panel);
    Panel_IamWork->resize(185, 41);
    Panel_IamWork->hide();

    buildStatusPanel();
    buildHotKeys();
    buildTreeCommands();

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->availableSize();
        setMinimumSize(3 * s.width() / 4, 3 * s.height() / 4);
    }
    setRestrictedMenus();
}

TFKolvary::~TFKolvary()
{
    TFErrorMsg::setFailureFilter({});
    TFErrorMsg::setMessageOwner({});
    // Nothing may tick into a half-destroyed window.
    zastavitCasovace();
    // The notice follows the watch: it goes first (children go in the order they came, the watch first).
    delete m_lostNotice;
    m_lostNotice = nullptr;
}

// ------------------------------------------------------------------------------------ lost connection

bool TFKolvary::isConnectionFailure()
{
    if (!m_watch->checkLost())
        return false;
    // A clerk's action that failed on the lost connection brings its notice back to the front.
    m_lostNotice->bringToFront();
    return true;
}

TFConnectionLost *TFKolvary::connectionLostNotice() const
{
    return m_lostNotice->shown();
}

void TFKolvary::onConnectionLost()
{
    // The lists and the statistics wait for the connection instead of failing every second; the lists
    // show the rows they have. Copies being made anew on the lost connection are given up.
    stopRestoring();
    setListTimersRunning(false);
    Timer_updatePanelInform->stop();
    for (Page &p : m_pages) {
        if (p.list)
            p.list->setWaitingForServer(true);
    }
}

void TFKolvary::onReconnected()
{
    if (m_ending)
        return;
    // The lists' copies lived in the old session: each is made anew on the new connection, in its
    // order, one after another off the window's thread, the shown page's first; each page shows the rows
    // it has until its copy is whole, and each list is synchronised again from the moment it is.
    QList<CListBuildQueue::Request> requests;
    QHash<int, IListPage *> pages;
    for (Page &p : m_pages) {
        if (!p.list)
            continue;
        const std::optional<CListBuildQueue::Request> r = p.list->rebuildRequest();
        if (!r) {
            p.list->setWaitingForServer(false);
            continue;
        }
        p.list->setRestoring();
        requests << *r;
        pages.insert(int(r->kind), p.list);
    }
    stopRestoring();
    m_restoreShown.clear();
    if (const int active = activePage(); active >= 0)
        requests = CListBuildQueue::withFirst(requests, ListKind(active));
    restoreLists(requests, pages);
}

void TFKolvary::restoreLists(const QList<CListBuildQueue::Request> &requests, const QHash<int, IListPage *> &pages)
{
    // The copies go first to the server: a list handed over polls between their pieces, no idle rebuild.
    m_listSync->holdSettling(true);
    m_restore->start(m_dm.getAdsConnection(), requests,
                     [this, pages](const CListBuildQueue::Request &r, std::unique_ptr<CListCopy> copy) {
                         m_restoreShown.remove(int(r.kind));
                         IListPage *page = pages.value(int(r.kind));
                         if (!page)
                             return;
                         const bool adopted = TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.obnovitSpojenie"),
                                                                     [&] { page->adoptList(std::move(copy)); }, this);
                         // Kept in step from now on: polled once from the stamps read before its first
                         // piece, then as the watcher tells its changes.
                         if (adopted && !m_loading && !m_watch->isLost()) {
                             m_listSync->markChanged(r.kind);
                             page->setSyncRunning(true);
                         }
                         if (adopted)
                             emit listRestored(r.kind);
                     },
                     [this, pages](const CListBuildQueue::Request &r, const std::exception &e) {
                         // A copy the new session could not make: lost again (the watch tells it, and
                         // the next reconnection makes them all), or a fault of the list's own. That one is
                         // shown once, however often it repeats, and the copy is made again once the others
                         // are done: the page is not left without its list for good.
                         if (m_watch->checkLost()) {
                             stopRestoring();
                             return;
                         }
                         m_restoreAgain << r;
                         m_restorePages.insert(int(r.kind), pages.value(int(r.kind)));
                         const QString text = CKolvaryException::messageOf(e);
                         if (m_restoreShown.value(int(r.kind)) != text) {
                             m_restoreShown.insert(int(r.kind), text);
                             TFErrorMsg::showException(e, QStringLiteral("TFKolvary.obnovitSpojenie"), this);
                         }
                     });
}

void TFKolvary::stopRestoring()
{
    m_listSync->holdSettling(false);
    m_restore->stop();
    m_restoreTimer->stop();
    m_restoreAgain.clear();
    m_restorePages.clear();
}

void TFKolvary::onListsRestored()
{
    m_listSync->holdSettling(false);
    if (m_ending || m_watch->isLost())
        return;
    if (!m_loading) {
        setListTimersRunning(true);
        Timer_updatePanelInform->start();
        // A page whose buttons failed on the lost connection stopped asking.
        resumeActivePage();
    }
    // The copies that failed are made again after a list's polling interval, the others' lists polling
    // meanwhile.
    if (!m_restoreAgain.isEmpty() && !m_restoreTimer->isActive())
        m_restoreTimer->start();
}

void TFKolvary::restoreAgain()
{
    if (m_ending || m_watch->isLost() || m_restore->isRunning() || m_restoreAgain.isEmpty())
        return;
    const QHash<int, IListPage *> pages = std::exchange(m_restorePages, {});
    restoreLists(std::exchange(m_restoreAgain, {}), pages);
}

std::function<void()> TFKolvary::guarded(const QString &marker, std::function<void()> work)
{
    return [this, marker, work = std::move(work)] { TFErrorMsg::runGuarded(marker, work, this); };
}

// ------------------------------------------------------------------------------------ building

void TFKolvary::buildMenus()
{
    menuSubor = menuBar()->addMenu(QStringLiteral("Súbor"));
    actOtvoritProtokol = menuSubor->addAction(QStringLiteral("Otvoriť protokol"));
    actKontrolaAktualizacii = menuSubor->addAction(QStringLiteral("Kontrola aktualizácií"));
    actKoniec = menuSubor->addAction(QStringLiteral("Koniec"));
    menuAkcie = menuBar()->addMenu(QStringLiteral("Akcie"));
    actObnovitObce = menuAkcie->addAction(QStringLiteral("Obnoviť Obce a PSC"));
    actObnovitObce->setVisible(false);
    actAutomatickaMapa = menuAkcie->addAction(QStringLiteral("Automaticka mapa"));
    actVyberOrganizacie = menuAkcie->addAction(QStringLiteral("Výber organizácie"));
    actReindex = menuAkcie->addAction(QStringLiteral("Reindex"));
    actVlastnyEmail = menuAkcie->addAction(QStringLiteral("Vlastný email"));
    actVlastnyEmail->setVisible(false);
    menuAkcie->addSeparator();
    actSpravaPouzivatelov = menuAkcie->addAction(QStringLiteral("Správa pužívateľov"));
    actPrihlasitSa = menuAkcie->addAction(QStringLiteral("Prihlásiť sa"));
    actKonfiguracia = menuBar()->addAction(QStringLiteral("Konfigurácia"));
    actInfomacie = menuBar()->addAction(QStringLiteral("Infomácie"));
    actPomocnik = menuBar()->addAction(QStringLiteral("Pomocník"));

    connect(actKoniec, &QAction::triggered, this, &QWidget::close);
    connect(actOtvoritProtokol, &QAction::triggered, this, guarded(QStringLiteral("TFKolvary.Otvoritprotokol1Click"), [this] { otvoritProtokol(); }));
    connect(actInfomacie, &QAction::triggered, this, guarded(QStringLiteral("TFKolvary.Infomcie1Click"), [this] { zobrazitInformacie(); }));
    connect(actPrihlasitSa, &QAction::triggered, this, guarded(QStringLiteral("TFKolvary.Prihlsitsa1Click"), [this] {
                // Not while the start-up is busy.
                if (!Panel_IamWork->isVisible() && !m_loading)
                    prihlasitSa();
            }));
    connect(actSpravaPouzivatelov, &QAction::triggered, this,
            guarded(QStringLiteral("TFKolvary.Sprvapuvateov1Click"), [this] { Sprvapuvateov1Click(); }));
    connect(actVyberOrganizacie, &QAction::triggered, this, guarded(QStringLiteral("TFKolvary.Vberorganizcie1Click"), [this] {
                if (!m_loading)
                    vyberOrganizacieClick();
            }));
    connect(actAutomatickaMapa, &QAction::triggered, this, guarded(QStringLiteral("TFKolvary.Automatickamapa1Click"), [this] {
                if (!m_loading && m_dm.isConnected())
                    TFGraf_mapa::Automatickamapa(m_dm, this);
            }));
    connect(actReindex, &QAction::triggered, this, guarded(QStringLiteral("TFKolvary.Reindex1Click"), [this] { m_commands->reindex(); }));
    connect(actKonfiguracia, &QAction::triggered, this,
            guarded(QStringLiteral("TFKolvary.Konfigurcia1Click"), [this] { m_commands->konfiguracia(); }));
    connect(actKontrolaAktualizacii, &QAction::triggered, this,
            guarded(QStringLiteral("TFKolvary.Kontrolaaktualizci1Click"), [this] { m_commands->kontrolaAktualizacii(); }));
    connect(actPomocnik, &QAction::triggered, this, guarded(QStringLiteral("TFKolvary.Pomocnk1Click"), [this] { m_commands->pomocnik(); }));
    connect(actVlastnyEmail, &QAction::triggered, this,
            guarded(QStringLiteral("TFKolvary.Vlastnyemail1Click"), [this] { m_commands->vlastnyEmail(); }));
}

void TFKolvary::buildTree()
{
    struct Item { int depth; const char *text; int group; int number; };
    static const Item items[] = {
        {0, "Menu", 1, 0},
        {1, "Príprava", 11, 0},
        {2, "Zmluva (Ctrl+Alt+Z)", 11, 1},
        {2, "Hrobové miesta (Ctrl+Alt+H)", 11, 2},
        {2, "Zosnulý (Ctrl+Alt+O)", 11, 3},
        {2, "Platobne údaje (Ctrl+Alt+P)", 11, 4},
        {2, "Nájomnici (Ctrl+Alt+N)", 11, 5},
        {1, "Aktualizácia", 12, 0},
        {2, "z programu MSDOS", 12, 1},
        {2, "z programu Win32", 12, 2},
        {1, "Archivácia", 13, 0},
        {1, "Tlač", 14, 0},
        {2, "Predefinované zostavy", 141, 0},
        {3, "Zoznam zosnulých", 141, 1},
        {3, "Prehľad zosnulých", 141, 2},
        {3, "Obsadené hrobové miesta", 141, 3},
        {3, "Prehľad poplatkov za hrob. miesta", 141, 4},
        {3, "Platby v zadanom termíne", 141, 5},
        {3, "Nezaplatené poplatky", 141, 6},
        {3, "Stav", 141, 7},
        {3, "Koniec platnosti prenájmu k...", 141, 8},
        {3, "Ukončené zmluvy", 141, 9},
        {3, "Typ hrobov", 141, 10},
        {3, "Upozornenia na upl. lehoty", 141, 11},
        {3, "Oznámenia o skončení plat. ", 141, 12},
        {3, "Zoznam zmlúv", 141, 13},
        {3, "Výpočet zaúčtovania", 141, 14},
        {1, "Číselníky, parametre", 15, 0},
        {2, "Evidované cintoríny (Ctrl+Alt+C)", 15, 1},
        {2, "Typy hrobov (Ctrl+Alt+T)", 15, 2},
        {2, "Účet príjemca", 15, 3},
        {2, "Organizácia", 15, 4},
        {2, "Editácia formulár", 15, 5},
    };
    QList<QTreeWidgetItem *> parents;
    for (const Item &it : items) {
        auto *item = it.depth == 0 ? new QTreeWidgetItem(TV) : new QTreeWidgetItem(parents[it.depth - 1]);
        item->setText(0, QString::fromUtf8(it.text));
        item->setData(0, groupRole, it.group);
        item->setData(0, numberRole, it.number);
        parents.resize(it.depth);
        parents << item;
        m_treeItems << item;
    }
    TV->expandAll();
    connect(TV, &QTreeWidget::itemDoubleClicked, this, guarded(QStringLiteral("TFKolvary.TVDblClick"), [this] { controlTVList(); }));
}

void TFKolvary::buildPages()
{
    for (int i = 0; i < listPageCount; ++i) {
        const CPageOpeners::Row &row = CPageOpeners::row(static_cast<ListPageId>(i));
        Page &p = m_pages[i];
        p.sheet = new QWidget(PageControl1);
        p.sheet->setObjectName(row.sheetName);
        auto *layout = new QVBoxLayout(p.sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        // Until a list page widget is placed on it, the sheet shows the page's title.
        auto *title = new QLabel(row.title, p.sheet);
        QFont f = title->font();
        f.setPixelSize(20);
        title->setFont(f);
        layout->addWidget(title);
        layout->addStretch(1);
        p.placeholder = title;
        PageControl1->addTab(p.sheet, row.sheetName);
        p.buttonTimer = new QTimer(this);
        p.buttonTimer->setInterval(row.buttonTimerMs);
        const ListPageId id = row.page;
        connect(p.buttonTimer, &QTimer::timeout, this, [this, id] {
            QTimer *t = m_pages[static_cast<size_t>(id)].buttonTimer;
            t->stop();
            const bool ok = TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.Timer_Buttons"), [this, id] {
                if (IListPage *list = listPage(id))
                    list->updateButtons();
            }, this);
            // A page whose buttons cannot be set stops asking until it is opened again.
            if (ok && activePage() == static_cast<int>(id))
                t->start();
        });
    }
    // The five lists: each page builds its working copy on the organisation's connection when the
    // loader asks, and one synchroniser keeps them current.
    m_listSync = new CListSynchronizer(this);
    m_listSync->setErrorHandler(
        [this](ListKind, const QString &text, const QString &cause) {
            if (!isConnectionFailure())
                TFErrorMsg::showMessage(text, TFErrorMsg::UnexpectedCode, this, cause);
        });
    for (int i = 0; i < listPageCount; ++i) {
        auto *list = new CListPage(static_cast<ListKind>(i), [this] { return m_dm.getAdsConnection(); }, *m_listSync);
        connect(list, &CListPage::actionRequested, this, [this, list](CListPage::Action action) {
            if (action == CListPage::Action::HladatPodlaZosnulych)
                TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.HladatPodlaZosnulych"), [this, list] { m_commands->hladatPodlaZosnulych(*list); }, this);
            else if (action == CListPage::Action::Vymazat)
                CListDeleteCommand::run(*list, m_dm, this);
            else if (list->kind() == ListKind::Zmluva && action == CListPage::Action::Pridat)
                CContractListCommand::add(*list, m_dm, this);
            else if (list->kind() == ListKind::Zmluva && action == CListPage::Action::Editovat)
                CContractListCommand::edit(*list, m_dm, this);
            else if (action == CListPage::Action::Tlac)
                CListPrintCommand::run(*list, m_dm.getAdsConnection(), this, m_settings.oznPredUkonObd, QCursor::pos());
            else
                CListEditCommand::run(*list, action, m_dm, this);
        });
        connect(list, &CListPage::debtorsRequested, this,
                guarded(QStringLiteral("TFKolvary.Panel_DlznikDblClick"), [this, list] { m_commands->dlznik(*list); }));
        connect(list, &CListPage::closeRequested, this, [this] {
            if (leaveActivePage())
                hideAllPages();
        });
        setListPage(static_cast<ListPageId>(i), list, list);
    }
    // One page or none is visible at a time; the pages are chosen from the tree and the hot keys.
    PageControl1->tabBar()->hide();
    hideAllPages();
}

void TFKolvary::buildStatusPanel()
{
    Label_Panel_Time = new QLabel(QStringLiteral("Čas: "), this);
    Label_Panel_Time->setObjectName(QStringLiteral("Label_Panel_Time"));
    Label_Panel_ApplicationPath = new QLabel(QStringLiteral("Spustený: "), this);
    Label_Panel_ApplicationPath->setObjectName(QStringLiteral("Label_Panel_ApplicationPath"));
    Label_Panel_DatabasePath = new QLabel(QStringLiteral("Databáza:"), this);
    Label_Panel_DatabasePath->setObjectName(QStringLiteral("Label_Panel_DatabasePath"));
    Label_PripojenTyp = new QLabel(QStringLiteral("Pripojen typ:"), this);
    Label_PripojenTyp->setObjectName(QStringLiteral("Label_PripojenTyp"));
    Label_Panel_User = new QLabel(QStringLiteral("Nikto nie je prihlásený"), this);
    Label_Panel_User->setObjectName(QStringLiteral("Label_Panel_User"));
    Label_Memory = new QLabel(this);
    Label_Memory->setObjectName(QStringLiteral("Label_Memory"));
    Label_Memory->hide();
    for (QLabel *l : {Label_Panel_User, Label_Panel_Time, Label_Panel_ApplicationPath, Label_Panel_DatabasePath, Label_PripojenTyp})
        statusBar()->addWidget(l);
    statusBar()->addWidget(Label_Memory);

    // Each tick stops its timer while it works, so a slow tick or an error window never piles ticks up.
    auto secondTimer = [this](const QString &marker, void (TFKolvary::*work)()) {
        auto *timer = new QTimer(this);
        timer->setInterval(1000);
        connect(timer, &QTimer::timeout, this, [this, timer, marker, work] {
            timer->stop();
            TFErrorMsg::runGuarded(marker, [this, work] { (this->*work)(); }, this);
            timer->start();
        });
        return timer;
    };
    Timer_TimeUpdate = secondTimer(QStringLiteral("TFKolvary.UpdateTimer"), &TFKolvary::UpdateTimer);
    Timer_updatePanelInform = secondTimer(QStringLiteral("TFKolvary.Timer_updatePanelInform"), &TFKolvary::updatePanelInform);
}

void TFKolvary::buildHotKeys()
{
    for (const HotKey &h : hotKeys) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(h.key)), this);
        shortcut->setObjectName(QStringLiteral("Hotkey%1").arg(m_hotKeys.size() + 1));
        // Application-wide: a hot key works from any window of the program, as long as no modal one blocks it.
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setEnabled(false);
        const QChar key = QLatin1Char(h.key);
        connect(shortcut, &QShortcut::activated, this, guarded(QStringLiteral("TFKolvary.WMHotKey"), [this, key] { runHotKey(key); }));
        m_hotKeys << shortcut;
    }
}

void TFKolvary::buildTreeCommands()
{
    // Page items: leave the active page, open the new one, resume. The payment item does not
    // resume: its opener starts its page's timer itself.
    auto pageCommand = [this](ListPageId id, bool resume) {
        return [this, id, resume] {
            if (!leaveActivePage())
                return;
            openPage(id);
            if (resume)
                resumeActivePage();
        };
    };
    setTreeCommand(11, 1, pageCommand(ListPageId::Zmluva, true));
    setTreeCommand(11, 2, pageCommand(ListPageId::HrobMiesto, true));
    setTreeCommand(11, 3, pageCommand(ListPageId::Zosnuly, true));
    setTreeCommand(11, 4, pageCommand(ListPageId::PlatobneUdaje, false));
    setTreeCommand(11, 5, pageCommand(ListPageId::Najomnik, true));
    // The list reports of "Predefinované zostavy" go to the print window once their data are there.
    for (int n = 1; n <= 14; ++n) {
        const auto request = CTlacovePoziadavky::zoStromu(n);
        if (!request)
            continue;
        if (request->zdroj == CTlacovaPoziadavka::Zdroj::Hromadna)
            setTreeCommand(141, n, [this, n] {
                if (reportDataReady(n))
                    TFHromadnaTlac::tlac(m_dm.getAdsConnection(), this);
            });
        else
            setTreeCommand(141, n, [this, n, r = *request] {
                if (!reportDataReady(n))
                    return;
                // The notices of all contracts read the lessor themselves.
                const QStringList values = r.zdroj == CTlacovaPoziadavka::Zdroj::Zoznam ? r.zoznamValues() : QStringList(20);
                TFTlacoveZostavy::tlac(m_dm.getAdsConnection(), this, r.indicator, r.caption, values);
            });
    }
    setTreeCommand(15, 5, [this] {
        leaveActivePage();
        TFEditFormular::edit(m_dm.getAdsConnection(), this);
    });
    // Data updates from the older versions and the archive.
    setTreeCommand(12, 1, [this] { m_archive->treeDataUpdate(-5); });
    setTreeCommand(12, 2, [this] { m_archive->treeDataUpdate(-1); });
    setTreeCommand(13, 0, [this] { m_archive->treeArchive(); });
    // Code-list windows of the cemetery records.
    setTreeCommand(15, 1, [this] {
        leaveActivePage();
        CCodeListWindows::openCintoriny(m_dm, this);
    });
    setTreeCommand(15, 2, [this] {
        leaveActivePage();
        CCodeListWindows::openTypyHrobov(m_dm, this);
    });
    // Code-list windows of the tenants' side.
    setTreeCommand(15, 3, [this] { m_commands->uctyPrijemcu(); });
    setTreeCommand(15, 4, [this] { m_commands->organizacia(); });
    // The residents' register data. The Windows register's item first looks for the register's
    // database; the DOS item works on the files INI/EOImport.ini names.
    setTreeCommand(15, 6, [this] {
        const QTreeWidgetItem *item = TV->currentItem();
        if (item && item->text(0) == residentsRegisterItem
            && !CMainCommands::registerDatabaseFound(CBasedConfig(CGlobalVar::instance().getBasegConfigIniFilePath()).importZPelmo(),
                                                     CGlobalVar::instance().getkodObce())) {
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(64), QStringLiteral("064"), this);
            return;
        }
        leaveActivePage();
        TFUdajeDOS window(m_dm, this);
        window.exec();
    });
}

bool TFKolvary::reportDataReady(int number)
{
    // What each predefined report needs before the print window opens, and the message when it is missing.
    enum class Needs { DeceasedList, GravePlaces, PaymentList, ContractList, GraveTypes };
    struct Check {
        Needs needs;
        int message;
    };
    static const QHash<int, Check> checks = {
        {1, {Needs::DeceasedList, 49}}, {2, {Needs::DeceasedList, 49}}, {3, {Needs::GravePlaces, 48}},
        {4, {Needs::PaymentList, 50}},  {5, {Needs::PaymentList, 50}},  {6, {Needs::ContractList, 47}},
        {7, {Needs::ContractList, 47}}, {8, {Needs::ContractList, 47}}, {9, {Needs::ContractList, 47}},
        {10, {Needs::GraveTypes, 51}},  {11, {Needs::GraveTypes, 51}},  {12, {Needs::GraveTypes, 51}},
        {13, {Needs::GraveTypes, 51}},
    };
    const auto check = checks.constFind(number);
    if (check == checks.cend())
        return true;
    bool ready = false;
    switch (check->needs) {
    case Needs::DeceasedList: ready = listHasRows(ListPageId::Zosnuly); break;
    case Needs::PaymentList: ready = listHasRows(ListPageId::PlatobneUdaje); break;
    case Needs::ContractList: ready = listHasRows(ListPageId::Zmluva); break;
    case Needs::GraveTypes: ready = m_checks->IsTypHrobovEmpty(); break;
    case Needs::GravePlaces: {
        // Counted in the database, not in the list.
        QSqlQuery q = m_dm.getDataSet(SqlStatement(QStringLiteral("Select count(*) as num From HroboveMiesta")));
        ready = q.next() && q.value(0).toLongLong() >= 1;
        break;
    }
    }
    if (!ready)
        TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(check->message), QString::number(check->message), this);
    return ready;
}

bool TFKolvary::listHasRows(ListPageId id) const
{
    const IListPage *list = listPage(id);
    return list && list->listRowCount() > 0;
}

void TFKolvary::setTreeCommand(int group, int number, std::function<void()> command)
{
    m_treeCommands.insert(commandKey(group, number), std::move(command));
}

// ------------------------------------------------------------------------------------ tree

QTreeWidgetItem *TFKolvary::treeItem(const QString &text) const
{
    const auto found = TV->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QTreeWidgetItem *TFKolvary::treeItemAt(int position) const
{
    return position >= 0 && position < m_treeItems.size() ? m_treeItems.at(position) : nullptr;
}

void TFKolvary::controlTVList()
{
    try {
        TFListBy::setSelectedButton(0);
        const QTreeWidgetItem *item = TV->currentItem();
        if (!item || m_loading)
            return;
        const auto command = m_treeCommands.constFind(commandKey(item->data(0, groupRole).toInt(), item->data(0, numberRole).toInt()));
        if (command != m_treeCommands.cend())
            (*command)();
    } catch (const CSilentAbort &) {
        throw;
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + QStringLiteral(" - ") + CKolvaryException::classNameOf(e)
                                + QStringLiteral(" >>TFKolvary.controlTVList"));
    }
}

bool TFKolvary::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == TV && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            guarded(QStringLiteral("TFKolvary.TVKeyDown"), [this] { controlTVList(); })();
            return true;
        }
        for (int i = 0; i < listPageCount; ++i) {
            IListPage *list = m_pages[i].list;
            if (!list || list->grid() != watched)
                continue;
            const auto id = static_cast<ListPageId>(i);
            std::optional<GridAction> action;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                action = GridAction::Edit;
            else
                action = CGridKeys::actionFor(id, key->key());
            if (!action)
                return false;
            guarded(CPageOpeners::row(id).marker + QStringLiteral("KeyDown"), [list, action, key] {
                if (list->isActionEnabled(*action))
                    CTypeAheadGuard::run(*key, [list, action] { list->runAction(*action); });
            })();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------------------------ hot keys

void TFKolvary::registerHotKeys()
{
    for (QShortcut *s : std::as_const(m_hotKeys))
        s->setEnabled(true);
}

void TFKolvary::runHotKey(QChar key)
{
    // Database commands wait until the start-up has finished; signed out (the tree is off) they do nothing.
    if (m_loading || !TV->isEnabled())
        return;
    const HotKey *hot = nullptr;
    for (const HotKey &h : hotKeys)
        if (QLatin1Char(h.key) == key)
            hot = &h;
    if (!hot)
        return;
    TV->collapseAll();
    if (!leaveActivePage())
        return;
    if (QTreeWidgetItem *item = treeItemAt(hot->treePosition)) {
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        TV->setCurrentItem(item);
        TV->scrollToItem(item);
    }
    if (const auto id = pageOfHotKey(key)) {
        openPage(*id);
        resumeActivePage();
        return;
    }
    // C and T open the code-list windows as their tree items do.
    const auto command = m_treeCommands.constFind(key == QLatin1Char('C') ? commandKey(15, 1) : commandKey(15, 2));
    if (command != m_treeCommands.cend())
        (*command)();
}

// ------------------------------------------------------------------------------------ pages

void TFKolvary::setListPage(ListPageId id, IListPage *list, QWidget *widget)
{
    Page &p = m_pages[static_cast<size_t>(id)];
    if (p.placeholder) {
        delete p.placeholder;
        p.placeholder = nullptr;
        // Drop the placeholder's stretch as well.
        while (QLayoutItem *item = p.sheet->layout()->takeAt(0))
            delete item;
    }
    p.list = list;
    if (widget) {
        widget->setParent(p.sheet);
        p.sheet->layout()->addWidget(widget);
    }
    if (list && list->grid())
        list->grid()->installEventFilter(this);
}

IListPage *TFKolvary::listPage(ListPageId id) const
{
    return page(id).list;
}

QWidget *TFKolvary::pageSheet(ListPageId id) const
{
    return page(id).sheet;
}

QTimer *TFKolvary::buttonTimer(ListPageId id) const
{
    return page(id).buttonTimer;
}

bool TFKolvary::Zmluva() { return openPage(ListPageId::Zmluva); }
bool TFKolvary::HroboveMiesta() { return openPage(ListPageId::HrobMiesto); }
bool TFKolvary::Zosnuly() { return openPage(ListPageId::Zosnuly); }
bool TFKolvary::PlatobneUdaje() { return openPage(ListPageId::PlatobneUdaje); }
bool TFKolvary::Najomnik() { return openPage(ListPageId::Najomnik); }

bool TFKolvary::openPage(ListPageId id)
{
    const CPageOpeners::Row &row = CPageOpeners::row(id);
    bool opened = false;
    TFErrorMsg::runGuarded(row.marker, [&] {
        if (m_loading)
            return;
        IListPage *list = listPage(id);
        // A page whose list is being made anew after a reconnection opens on the rows it has, and its
        // list is made next.
        const bool restoring = list && list->isRestoring();
        if (restoring)
            m_restore->putFirst(ListKind(static_cast<int>(id)));
        switch (CPageOpeners::check(row, !list || list->listExists() || restoring, *m_checks, TFImportzEOProperties::iniFileName())) {
        case CPageOpeners::Refusal::None:
            break;
        case CPageOpeners::Refusal::NoList:
            return;
        case CPageOpeners::Refusal::CodeListsEmpty:
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(30), QStringLiteral("30"), this);
            return;
        case CPageOpeners::Refusal::RegisterEmpty:
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(62), QStringLiteral("62"), this);
            return;
        }
        // The page is made active before its order is set.
        const Page &p = page(id);
        PageControl1->setCurrentWidget(p.sheet);
        PageControl1->setVisible(true);
        m_dbgridColNames = row.opening.orderColumns;
        m_searchColumnType = row.opening.searchColumnType;
        if (row.startsTimer)
            p.buttonTimer->start();
        if (list)
            list->pageOpened(row.opening);
        setPanelsLayout();
        if (list)
            list->focusGrid();
        opened = true;
    }, this);
    return opened;
}

bool TFKolvary::leaveActivePage()
{
    const int active = activePage();
    if (active >= 0)
        m_pages[active].buttonTimer->stop();
    return true;
}

void TFKolvary::resumeActivePage()
{
    const int active = activePage();
    if (active >= 0)
        m_pages[active].buttonTimer->start();
}

void TFKolvary::hideAllPages()
{
    leaveActivePage();
    PageControl1->setVisible(false);
}

int TFKolvary::activePage() const
{
    return PageControl1->isVisibleTo(const_cast<TFKolvary *>(this)) ? PageControl1->currentIndex() : -1;
}

void TFKolvary::setPanelsLayout()
{
    // The regions follow the window through their layouts; only the active page's grid is fitted.
    const int active = activePage();
    if (active >= 0 && m_pages[active].list)
        m_pages[active].list->relayout();
}

void TFKolvary::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    guarded(QStringLiteral("TFKolvary.FormResize"), [this] { setPanelsLayout(); })();
}

// ------------------------------------------------------------------------------------ menus

void TFKolvary::setRestrictedMenus()
{
    menuSubor->menuAction()->setEnabled(false);
    for (QAction *a : menuAkcie->actions())
        a->setEnabled(a == actPrihlasitSa);
    menuAkcie->menuAction()->setEnabled(true);
    actKonfiguracia->setEnabled(false);
    PageControl1->setEnabled(false);
    TV->setEnabled(false);
}

void TFKolvary::setFullMenus()
{
    menuSubor->menuAction()->setEnabled(true);
    for (QAction *a : menuSubor->actions())
        a->setEnabled(true);
    menuAkcie->menuAction()->setEnabled(true);
    for (QAction *a : menuAkcie->actions())
        a->setEnabled(true);
    actKonfiguracia->setEnabled(true);
    PageControl1->setEnabled(true);
    TV->setEnabled(true);
}

CCodeListChecks &TFKolvary::codeListChecks()
{
    return *m_checks;
}

void TFKolvary::otvoritProtokol()
{
    try {
        if (QFileInfo::exists(CErrorLog::fileName()))
            TFLogFile::showLog(this);
        else
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(36), QStringLiteral("36"), this);
    } catch (const std::exception &e) {
        TFErrorMsg::showMessage(CKolvaryException::classNameOf(e) + CKolvaryException::messageOf(e), QString(), this);
    }
}

void TFKolvary::zobrazitInformacie()
{
    TFFAbout about(this);
    about.exec();
}

// ------------------------------------------------------------------------------------ start-up

void TFKolvary::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    // After the window is on screen, so the sign-in opens over it.
    QTimer::singleShot(0, this, &TFKolvary::FormActivate);
}

void TFKolvary::FormActivate()
{
    CGlobalVar &g = CGlobalVar::instance();
    g.setBasedDBFolderName(QStringLiteral("BasedDB"));
    g.setRootDBFolderName(QStringLiteral("Database"));
    g.setDefaultDBFolderName(QStringLiteral("Def"));
    g.setDefaultDbName(QStringLiteral("Default.add"));
    g.setDBUsersDbName(QStringLiteral("DBUsers"));
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.FormActivate"), [this] { spustitFormActivate(); }, this);
}

void TFKolvary::spustitFormActivate()
{
    try {
        setRestrictedMenus();
        prihlasitSa(); // it checks the users' database first
    } catch (const CSilentAbort &) {
        throw;
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFKolvary.spustitFormActivate"));
    }
}

void TFKolvary::prihlasitSa()
{
    try {
        setRestrictedMenus();
        zastavitCasovace();
        // A users' database that is missing, empty or damaged is named with what to do, not as a trail.
        const QString usersFile = TDM_AdsUsers::usersDatabasePath();
        const TDM_AdsUsers::Inspection users = TDM_AdsUsers::inspect(usersFile);
        if (!users.canSignIn()) {
            // A missing file is message 1 as ever; an empty or damaged one leads with what is wrong with it.
            const QString remedy = TDM_AdsUsers::unusableText(users, usersFile);
            const QString text = users.state == TDM_AdsUsers::State::Missing
                                     ? CErrorText::instance().getErrorMsg(1) + QStringLiteral("!!\n") + remedy
                                     : remedy;
            TFErrorMsg::showMessage(text + QLatin1Char(' '), QStringLiteral("001"), this);
            return;
        }
        {
            TFSignIn signIn(m_users, this);
            signIn.exec();
        }
        showSignedInUser();
        if (TFSignIn::getUserConnected())
            nastavitPoPrihlaseni();
    } catch (const CSilentAbort &) {
        throw;
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFKolvary.prihlasitSa"));
    }
}

void TFKolvary::zastavitCasovace()
{
    for (Page &p : m_pages) {
        p.buttonTimer->stop();
        if (p.list)
            p.list->setSyncRunning(false);
    }
    Timer_updatePanelInform->stop();
}

void TFKolvary::setPanelTimersRunning(bool running)
{
    if (!running) {
        Timer_updatePanelInform->stop();
        Timer_TimeUpdate->stop();
        return;
    }
    showBusy();
    Timer_updatePanelInform->start();
    Timer_TimeUpdate->start();
    hideBusy();
}

void TFKolvary::setListTimersRunning(bool running)
{
    for (Page &p : m_pages)
        if (p.list)
            p.list->setSyncRunning(running);
}

void TFKolvary::nastavitPoPrihlaseni()
{
    setFullMenus();
    CGlobalVar &g = CGlobalVar::instance();
    g.setBasegConfigIniFilePath(CHomeFolder::filePath(QStringLiteral("INI/BasedConfig.ini")));
    g.setDialogIniFilesPath(CHomeFolder::filePath(QStringLiteral("INI/DialogInitialDir.ini")));
    const CBasedConfig config(g.getBasegConfigIniFilePath());
    CSelfUpdate(CHomeFolder::path(), QCoreApplication::applicationDirPath()).run(config.updateViaInternet());
    g.setFormCaption(QStringLiteral("Lumenor - Verzia: ") + CService::GetAppVersion());
    vybratOrganizacie();
}

void TFKolvary::vybratOrganizacie()
{
    try {
        setWindowTitle(CGlobalVar::instance().getFrmCaption());
        // A new sign-in or organisation keeps the size the user gave the window, maximised or not.
        if (!m_sized && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                resize(1000, qRound(screen->availableSize().height() * 0.75));
        m_sized = true;
        registerHotKeys();
        hideAllPages();
        m_dbgridColNames.clear();
        Timer_updatePanelInform->stop();
        Timer_TimeUpdate->stop();
        // A connection of its own is opened: a lost one is no longer waited for.
        stopRestoring();
        m_watch->reset();
        m_lostNotice->hide();

        // A new sign-in or another organisation reconnects the database: the lists' copies of the old
        // connection go first, the loader builds them anew on the new one.
        for (Page &p : m_pages)
            if (p.list)
                p.list->releaseList();
        COrganizaciaConnection connection(m_dm, CHomeFolder::path());
        COrganizaciaConnection::Hooks hooks;
        hooks.chooseOrganisation = [this](const QString &previousIco) {
            TFVybratOrganizaciu chooser(this);
            chooser.setIco(previousIco);
            chooser.exec();
        };
        hooks.askPassword = m_askPassword;
        CServerWait serverWait(this);
        serverWait.install(hooks);
        switch (connection.run(hooks)) {
        case COrganizaciaConnection::Result::ServerUnreachable:
            // Said so, and the clerk chose to end: the organisation stays set up as it was.
            ukoncitProgram(1);
            return;
        case COrganizaciaConnection::Result::ConnectionFailed:
            TFErrorMsg::showMessage(connection.message() + QStringLiteral("\nProgram sa ukončí."), connection.messageCode(), this);
            ukoncitProgram(1);
            return;
        case COrganizaciaConnection::Result::VersionMismatch:
            TFErrorMsg::showMessage(connection.message(), TFErrorMsg::UnexpectedCode, this);
            ukoncitProgram(1);
            return;
        case COrganizaciaConnection::Result::Connected:
            break;
        }
        addResidentsItem();
        // The program clock runs from here on, also while the lists load.
        UpdateTimer();
        Timer_TimeUpdate->start();
    } catch (const CSilentAbort &) {
        throw;
    } catch (const std::exception &e) {
        // No organisation is open: nothing but a new sign-in is offered.
        setRestrictedMenus();
        throw CExceptionTrail::wrap(e, QStringLiteral(" TFKolvary.vybratOrganizacie"));
    }
    startLoader();
}

void TFKolvary::addResidentsItem()
{
    CBasedConfig config(CGlobalVar::instance().getBasegConfigIniFilePath());
    if (!config.importZEO())
        return;
    QTreeWidgetItem *parent = treeItem(codeListsItem);
    if (!parent)
        return;
    auto addOnce = [&](const QString &text) {
        if (parent->childCount() > 0 && parent->child(parent->childCount() - 1)->text(0) == text)
            return;
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, text);
        item->setData(0, groupRole, 15);
        item->setData(0, numberRole, 6);
    };
    // The register program's client configuration must be named in the settings: there are no drive
    // letters to search on this platform.
    if (!config.importZPelmo().isEmpty()) {
        addOnce(residentsRegisterItem);
        return;
    }
    auto paths = [] {
        const CIniFile ini(TFImportzEOProperties::iniFileName());
        return std::pair(ini.readValue(QStringLiteral("Obyvatelia")), ini.readValue(QStringLiteral("Zomrely")));
    };
    auto [residents, deceased] = paths();
    if (!QFileInfo::exists(residents) && !QFileInfo::exists(deceased)) {
        {
            TFImportzEOProperties dlg(this);
            dlg.exec();
        }
        std::tie(residents, deceased) = paths();
    }
    if (QFileInfo::exists(residents) && QFileInfo::exists(deceased))
        addOnce(dosRegisterItem);
}

void TFKolvary::startLoader()
{
    m_loading = true;
    TV->setEnabled(false);
    try {
        // From here on the server is asked off the window's thread; the lists are told what changed.
        m_watch->start(*m_listSync);
        CStartupLoader(m_dm, CHomeFolder::path()).run(*this);
    } catch (const CSilentAbort &) {
        // "Prerušiť" in the loading window: the program ends without a message.
        m_loading = false;
        hideBusy();
        ukoncitProgram(1);
        return;
    } catch (const std::exception &e) {
        m_loading = false;
        hideBusy();
        TFErrorMsg::showMessage(CKolvaryException::messageOf(e) + QLatin1Char(' ') + CKolvaryException::classNameOf(e)
                                    + QStringLiteral(" - TFormCreateThread.DoHandleException>> "),
                                TFErrorMsg::UnexpectedCode, this, CKolvaryException::causeOf(e));
        ukoncitProgram(1);
        return;
    }
    // The last steps leave the busy panel up a moment, so the user sees the timers start.
    QTimer::singleShot(m_pace.afterLoadingMs, this, [this] {
        if (m_ending)
            return;
        showBusy();
        setListTimersRunning(true);
        Timer_updatePanelInform->start();
        QTimer::singleShot(m_pace.beforeDoneMs, this, [this] { finishLoader(); });
    });
}

void TFKolvary::finishLoader()
{
    hideBusy();
    m_loading = false;
    if (!m_ending)
        TV->setEnabled(true);
}

void TFKolvary::showNotice(const QString &text, const QString &code)
{
    TFErrorMsg::showMessage(text, code, this);
}

void TFKolvary::setBusy(bool visible)
{
    visible ? showBusy() : hideBusy();
}

void TFKolvary::showSignedInUser()
{
    const QString name = TFSignIn::getUserConnected() ? CGlobalVar::instance().getprogUserName() : QString();
    Label_Panel_User->setText(name.isEmpty() ? QStringLiteral("Nikto nie je prihlásený") : QStringLiteral("Prihlásený: ") + name);
}

void TFKolvary::showStatus(const CStartupLoader::StatusTexts &texts)
{
    Label_Panel_ApplicationPath->setText(texts.applicationPath);
    Label_Panel_DatabasePath->setText(texts.databasePath);
    Label_PripojenTyp->setText(texts.connectionType);
    ListBox_ApplicationInform->clear();
    ListBox_ApplicationInform->addItems(texts.applicationInform);
}

void TFKolvary::applySettings(const CStartupLoader::Settings &settings)
{
    m_settings = settings;
    for (Page &p : m_pages) {
        if (auto *list = dynamic_cast<CListPage *>(p.list))
            list->readSettings();
    }
    const int active = activePage();
    if (active == static_cast<int>(ListPageId::Zmluva) && m_pages[active].list)
        m_pages[active].list->relayout();
}

void TFKolvary::getBasedConfig()
{
    applySettings(CStartupLoader::readSettings(CGlobalVar::instance().getBasegConfigIniFilePath()));
}

void TFKolvary::buildList(ListPageId id)
{
    if (IListPage *list = listPage(id))
        list->buildList();
}

void TFKolvary::clearEmptyRows()
{
    CStartupLoader(m_dm, CHomeFolder::path()).clearEmptyRows();
}

void TFKolvary::showLoadingWindow()
{
    nacitajuSaUdaje();
}

void TFKolvary::nacitajuSaUdaje()
{
    std::exception_ptr failure;
    bool interrupted = false;
    try {
        TFNacitajuUdaje window(this);
        window.Timer1->setInterval(std::min(1000, std::max(10, m_pace.listOpeningMs)));
        QTimer::singleShot(m_pace.listOpeningMs, &window, [&] {
            try {
                openListsStep(&window);
            } catch (...) {
                failure = std::current_exception();
                window.reject();
            }
        });
        window.exec();
        interrupted = window.wasInterrupted();
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + QStringLiteral(" - ") + CKolvaryException::classNameOf(e)
                                + QStringLiteral(" TFKolvary.nacitajuSaUdaje"));
    }
    if (failure)
        std::rethrow_exception(failure);
    if (interrupted)
        throw CSilentAbort();
}

void TFKolvary::openListsStep(TFNacitajuUdaje *window)
{
    for (int i = 0; i < listPageCount; ++i) {
        window->setcheckBoxFontStyle(i + 1);
        window->repaint();
        if (IListPage *list = listPage(static_cast<ListPageId>(i)))
            list->openList();
        window->setcheckBoxcheked(i + 1);
        window->repaint();
    }
    window->setCloseProgram(true);
}

void TFKolvary::showBusy()
{
    const QWidget *area = centralWidget();
    Panel_IamWork->move(area->width() / 2 - Panel_IamWork->width() / 2, area->height() / 2);
    Panel_IamWork->raise();
    Panel_IamWork->setVisible(true);
}

void TFKolvary::hideBusy()
{
    Panel_IamWork->setVisible(false);
}

void TFKolvary::UpdateTimer()
{
    try {
        Label_Panel_Time->setText(CStatusPanel::tickClock());
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFKolvary.UpdateTimer"));
    }
}

void TFKolvary::updatePanelInform()
{
    auto rows = [this](ListPageId id) {
        const IListPage *list = listPage(id);
        return list ? list->listRowCount() : -1;
    };
    // On a server the counts come from the connection's watch, read off the window's thread.
    const QStringList lines = m_watch->isPolling()
        ? CStatusPanel::informLines(m_watch->counts(), rows(ListPageId::Zmluva), rows(ListPageId::HrobMiesto), rows(ListPageId::Zosnuly))
        : CStatusPanel::informLines(m_dm, rows(ListPageId::Zmluva), rows(ListPageId::HrobMiesto), rows(ListPageId::Zosnuly));
    if (ListBox_Inform->count() != lines.size()) {
        ListBox_Inform->clear();
        ListBox_Inform->addItems(lines);
        return;
    }
    for (int i = 0; i < lines.size(); ++i)
        ListBox_Inform->item(i)->setText(lines.at(i));
}

// ------------------------------------------------------------------------------------ commands

void TFKolvary::Sprvapuvateov1Click()
{
    try {
        CGlobalVar &g = CGlobalVar::instance();
        const int id = g.getprogUserID().toInt();
        {
            TFZoznamUsers list(m_users, this);
            list.setParams(id);
            list.exec();
        }
        // A changed own name or password is in force at once.
        if (m_users.setConnectToDefDBWithReindex(TDM_AdsUsers::usersDatabasePath())) {
            if (const auto a = CUserAccounts(m_users.getAdsConnection()).account(id)) {
                g.setprogUserName(a->name);
                g.setprogUserPassw(a->passwordHash);
                showSignedInUser();
            }
        }
    } catch (const CSilentAbort &) {
        throw;
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFKolvary.Sprvapuvateov1Click"));
    }
}

void TFKolvary::vyberOrganizacieClick()
{
    leaveActivePage();
    zastavitCasovace();
    CDbConnIni::remove();
    vybratOrganizacie();
}

// ------------------------------------------------------------------------------------ the end

void TFKolvary::ukoncitProgram(int exitCode)
{
    m_ending = true;
    zastavitCasovace();
    Timer_TimeUpdate->stop();
    if (m_endProgram)
        m_endProgram(exitCode);
}

bool TFKolvary::closeRequested()
{
    if (!leaveActivePage())
        return false;
    hideAllPages();
    const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(1), CQuestionDialog::Buttons::YesNo,
                                             CQuestionDialog::Kind::Information, this);
    return answer == CQuestionDialog::Answer::Yes;
}

void TFKolvary::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    bool yes = false;
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.FormClose"), [&] { yes = closeRequested(); }, this);
    if (!yes) {
        event->ignore();
        return;
    }
    m_ending = true;
    // The archive at the end, when the settings ask for it; whatever it does, closing goes on.
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.FormClose"), [this] { m_archive->archiveAtClose(); }, this);
    // Whatever fails while letting go of the databases, the window still closes.
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.FormClose"), [this] {
        zastavitCasovace();
        Timer_TimeUpdate->stop();
        // Nothing may hold the connection when it closes: the lists' copies go first.
        stopRestoring();
        m_watch->reset();
        for (Page &p : m_pages) {
            if (p.list)
                p.list->releaseList();
        }
        m_dm.setDisconnect();
        m_users.adsDisconnect();
    }, this);
    event->accept();
}
