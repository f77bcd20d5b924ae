#pragma once

#include <QString>

class CListPage;
class TDMDefault;
class IMainWindow;

// The main menu's housekeeping commands and the checks of the register item, kept out of the main
// window, which only wires them to its menu and tree.
class CMainCommands {
public:
    CMainCommands(IMainWindow &window, TDMDefault &dm);

    // "Konfigurácia": the lists pause (busy, timers stopped), the active page is left, the settings
    // window runs, the settings are read again, every list timer starts and the page left resumes.
    void konfiguracia();
    // "Reindex": asks, rebuilds the indexes and says how it ended.
    void reindex();
    // "Kontrola aktualizácií": the update page in the desktop's browser.
    void kontrolaAktualizacii();
    // "Pomocník": the program's help at its first page.
    void pomocnik();
    // "Vlastný email".
    void vlastnyEmail();
    // The code-list windows of the tenants' side: recipient accounts and the organisation.
    void uctyPrijemcu();
    void organizacia();
    // The debtors list (the contract page's "Dlžník" legend) and the search of contracts by a buried
    // person's name: a contract chosen there becomes the contract list's current row.
    void dlznik(CListPage &contracts);
    void hladatPodlaZosnulych(CListPage &contracts);
    // Moves the list to its first row, then to the row of that ID; nothing for an empty ID.
    static void locateChosen(CListPage &list, const QString &id);

    // Opens address in the desktop's default browser; false when there is none to open it with. Only
    // web addresses are opened: a setting never starts a local file or program.
    static bool openInDefaultBrowser(const QString &address);
    // The update page: INI/BasedConfig.ini [KontrolaAktualizacii] adresa, else the default.
    static QString updatePageAddress(const QString &basedConfigFile);
    static QString defaultUpdatePageAddress() { return QStringLiteral("https://www.kolvary.sk/aktualizacie"); }

    // Whether the residents' register database that the register program's client configuration
    // (adsIniFile) names exists, pointed at the municipality kodObce.
    static bool registerDatabaseFound(const QString &adsIniFile, const QString &kodObce);

private:
    IMainWindow &m_window;
    TDMDefault &m_dm;
};
