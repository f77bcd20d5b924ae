#include "TFKolvary.h"

#include "CBasedConfig.h"
#include "CDbConnIni.h"
#include "CErrorText.h"
#include "CExceptionTrail.h"
#include "CGlobalVar.h"
#include "CHomeFolder.h"
#include "CIniFile.h"
#include "COrganizaciaConnection.h"
#include "CQuestionDialog.h"
#include "CSelfUpdate.h"
#include "CService.h"
#include "CSignIn.h"
#include "CUsersConsolWindowText.h"
#include "TDMDefault.h"
#include "TDM_AdsUsers.h"
#include "TFErrorMsg.h"
#include "TFImportzEOProperties.h"
#include "TFSignIn.h"
#include "TFVybratOrganizaciu.h"
#include "TFZoznamUsers.h"

#include <QLineEdit>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {
constexpr int groupRole = Qt::UserRole;
constexpr int numberRole = Qt::UserRole + 1;
const QString residentsRegisterItem = QStringLiteral("Údaje (Obyv)");
const QString dosRegisterItem = QStringLiteral("Údaje (MSDOS)");
const QString codeListsItem = QStringLiteral("Číselníky, parametre");
} // namespace

TFKolvary::TFKolvary(TDMDefault &dm, TDM_AdsUsers &users, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), m_users(users)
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

    auto *splitter = new QSplitter(this);
    TV = new QTreeWidget(splitter);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setIndentation(19);
    buildTree();
    PageControl1 = new QTabWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (const char *page : {"Zmluva", "HrobMiesto", "Zosnuly", "PlatobneUdaje", "Najomnik"}) {
        auto *sheet = new QWidget(PageControl1);
        sheet->setObjectName(QString::fromLatin1(page));
        PageControl1->addTab(sheet, QString::fromLatin1(page));
    }
    // One page or none is visible at a time; the pages are chosen from the tree and the hot keys.
    PageControl1->tabBar()->hide();
    hideAllPages();
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    Label_Panel_Time = new QLabel(QStringLiteral("Čas: "), this);
    Label_Panel_ApplicationPath = new QLabel(QStringLiteral("Spustený: "), this);
    Label_Panel_DatabasePath = new QLabel(QStringLiteral("Databáza:"), this);
    Label_PripojenTyp = new QLabel(QStringLiteral("Pripojen typ:"), this);
    for (QLabel *l : {Label_Panel_Time, Label_Panel_ApplicationPath, Label_Panel_DatabasePath, Label_PripojenTyp})
        statusBar()->addWidget(l);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->availableSize();
        setMinimumSize(3 * s.width() / 4, 3 * s.height() / 4);
    }
    setRestrictedMenus();
}

TFKolvary::~TFKolvary() = default;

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
    connect(actPrihlasitSa, &QAction::triggered, this, [this] {
        try {
            prihlasitSa();
        } catch (const std::exception &e) {
            TFErrorMsg::showException(e, QStringLiteral("TFKolvary.Prihlsitsa1Click"), this);
        }
    });
    connect(actSpravaPouzivatelov, &QAction::triggered, this, [this] {
        try {
            Sprvapuvateov1Click();
        } catch (const std::exception &e) {
            TFErrorMsg::showException(e, QStringLiteral("TFKolvary.Sprvapuvateov1Click"), this);
        }
    });
    connect(actVyberOrganizacie, &QAction::triggered, this, [this] {
        try {
            vyberOrganizacieClick();
        } catch (const std::exception &e) {
            TFErrorMsg::showException(e, QStringLiteral("TFKolvary.Vberorganizcie1Click"), this);
        }
    });
    connect(actReindex, &QAction::triggered, this, [this] {
        try {
            m_dm.setReindex();
        } catch (const std::exception &e) {
            TFErrorMsg::showException(e, QStringLiteral("TFKolvary.Reindex1Click"), this);
        }
    });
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
    }
    TV->expandAll();
}

QTreeWidgetItem *TFKolvary::treeItem(const QString &text) const
{
    const auto found = TV->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void TFKolvary::hideAllPages()
{
    PageControl1->setVisible(false);
}

int TFKolvary::activePage() const
{
    return PageControl1->isVisibleTo(const_cast<TFKolvary *>(this)) ? PageControl1->currentIndex() : -1;
}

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
    try {
        spustitFormActivate();
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, QStringLiteral("TFKolvary.FormActivate"), this);
    }
}

void TFKolvary::spustitFormActivate()
{
    try {
        setRestrictedMenus();
        if (QFileInfo::exists(TDM_AdsUsers::usersDatabasePath()))
            prihlasitSa();
        else
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(1) + QStringLiteral("!!"), QStringLiteral("001"), this);
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFKolvary.spustitFormActivate"));
    }
}

void TFKolvary::prihlasitSa()
{
    try {
        setRestrictedMenus();
        zastavitCasovace();
        {
            TFSignIn signIn(m_users, this);
            signIn.exec();
        }
        if (TFSignIn::getUserConnected())
            nastavitPoPrihlaseni();
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFKolvary.prihlasitSa"));
    }
}

void TFKolvary::zastavitCasovace()
{
    // The list and status timers start with the lists; none runs before an organisation is loaded.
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
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            resize(1000, qRound(screen->availableSize().height() * 0.75));
        hideAllPages();

        COrganizaciaConnection connection(m_dm, CHomeFolder::path());
        COrganizaciaConnection::Hooks hooks;
        hooks.chooseOrganisation = [this](const QString &previousIco) {
            TFVybratOrganizaciu chooser(this);
            chooser.setIco(previousIco);
            chooser.exec();
        };
        hooks.askPassword = m_askPassword;
        switch (connection.run(hooks)) {
        case COrganizaciaConnection::Result::ConnectionFailed:
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(4) + QStringLiteral(":\n") + connection.message()
                                        + QStringLiteral("\nProgram sa ukončí."),
                                    QStringLiteral("004"), this);
            ukoncitProgram(1);
            return;
        case COrganizaciaConnection::Result::VersionMismatch:
            TFErrorMsg::showMessage(connection.message(), TFErrorMsg::UnexpectedCode, this);
            ukoncitProgram(1);
            return;
        case COrganizaciaConnection::Result::Connected:
            break;
        }
        const CGlobalVar &g = CGlobalVar::instance();
        addResidentsItem();
        Label_Panel_ApplicationPath->setText(QStringLiteral("Spustený: ") + QDateTime::currentDateTime().toString(CService::getDateTimeFormat()));
        Label_Panel_DatabasePath->setText(QStringLiteral("Databáza: ") + g.getTxtIco() + QStringLiteral(" ") + g.getTxtOrganizacia());
        Label_PripojenTyp->setText(QStringLiteral("Pripojen typ: ") + (CDbConnIni::read().isLocal() ? QStringLiteral("Local") : QStringLiteral("Remote")));
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral(" TFKolvary.vybratOrganizacie"));
    }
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
            }
        }
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFKolvary.Sprvapuvateov1Click"));
    }
}

void TFKolvary::vyberOrganizacieClick()
{
    CDbConnIni::remove();
    vybratOrganizacie();
}

void TFKolvary::ukoncitProgram(int exitCode)
{
    m_ending = true;
    if (m_endProgram)
        m_endProgram(exitCode);
}

void TFKolvary::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    hideAllPages();
    const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(1), CQuestionDialog::Buttons::YesNo,
                                             CQuestionDialog::Kind::Information, this);
    if (answer != CQuestionDialog::Answer::Yes) {
        event->ignore();
        return;
    }
    m_ending = true;
    m_dm.setDisconnect();
    m_users.adsDisconnect();
    event->accept();
}
