#pragma once

#include <QMainWindow>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDMDefault;
class TDM_AdsUsers;

// The main window: the start-up on its first activation (sign-in, organisation, version check), the
// menus in their restricted and full states, and the orderly end. The lists, the tree's commands and
// the status panel's timers grow into the regions laid out here.
class TFKolvary : public QMainWindow {
    Q_OBJECT
public:
    TFKolvary(TDMDefault &dm, TDM_AdsUsers &users, QWidget *parent = nullptr);
    ~TFKolvary() override;

    // Start-up steps (see the first activation).
    void FormActivate();
    void spustitFormActivate();
    void prihlasitSa();
    void nastavitPoPrihlaseni();
    void vybratOrganizacie();
    void zastavitCasovace();
    void Sprvapuvateov1Click();
    void vyberOrganizacieClick();

    // No list page shown; activePage() is then -1.
    void hideAllPages();
    int activePage() const;

    // Menu states before and after a sign-in.
    void setRestrictedMenus();
    void setFullMenus();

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
    QTabWidget *PageControl1 = nullptr;
    QLabel *Label_Panel_Time = nullptr;
    QLabel *Label_Panel_ApplicationPath = nullptr;
    QLabel *Label_Panel_DatabasePath = nullptr;
    QLabel *Label_PripojenTyp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildTree();
    void addResidentsItem();
    QTreeWidgetItem *treeItem(const QString &text) const;

    TDMDefault &m_dm;
    TDM_AdsUsers &m_users;
    bool m_activated = false;
    bool m_ending = false;
    std::function<void(int)> m_endProgram;
    std::function<std::optional<QString>(const QString &, const QString &)> m_askPassword;
};
