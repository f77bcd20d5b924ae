#pragma once

#include "IListPage.h"

#include <QString>
#include <QStringList>

class TDMDefault;

// The start-up after an organisation's database has been connected, free of any window: checks
// the program's files, checks the tables, removes reservation rows left behind by an interrupted
// run, works out the status panel's texts and the list settings, has the lists built and opened.
// It runs on the main thread on the main connection, so nothing else uses the database meanwhile;
// what it shows or asks of a window goes through its Listener.
class CStartupLoader {
public:
    // The main window's settings read at start and after the settings window closes.
    struct Settings {
        bool oznNeuhrZml = false;      // mark contracts in arrears
        bool oznPredUkonObd = false;   // mark contracts whose lease period ends or has ended
        bool rucnaSynchUdajov = false; // manual synchronisation of the lists
    };

    struct StatusTexts {
        QString applicationPath; // "Spustený: " + the running program
        QString databasePath;    // "Databáza: " + the database file, or the server and database
        QString connectionType;  // "Pripojen typ: " + Local or Remote
        QStringList applicationInform;
    };

    // What the loader needs of the main window, in the order it asks.
    class Listener {
    public:
        virtual ~Listener() = default;
        // A notice the start goes on after (messages 36 and 20).
        virtual void showNotice(const QString &text, const QString &code) = 0;
        virtual void setBusy(bool visible) = 0;
        virtual void showStatus(const StatusTexts &texts) = 0;
        virtual void applySettings(const Settings &settings) = 0;
        // Builds one list's local copy and reads its first stamps.
        virtual void buildList(ListPageId page) = 0;
        // Shows the loading window while the lists are opened; throws CSilentAbort when the user
        // interrupts the start there.
        virtual void showLoadingWindow() = 0;
    };

    CStartupLoader(TDMDefault &dm, QString homePath);

    // The steps up to the closed loading window. A failure raises: the start cannot go on.
    void run(Listener &listener);

    // The required message texts "CSV/ErroTextRiesenie.csv"; missing raises the text the start ends with.
    void requireMessageFile() const;
    bool errorLogExists() const;
    // The first missing file of the notice generator's templates: "DefReporty/DezurReport.ini" itself,
    // or the first template it names (in file order) that is not in DefReporty; empty when all exist.
    QString missingReportTemplate() const;
    // Removes the reservation rows (the rows another connection holds locked stay); returns how many.
    int clearEmptyRows();
    // Forgets the logged deletions older than kDeletionLogDays (nothing where the database keeps no log).
    void pruneDeletionLog();
    static constexpr int kDeletionLogDays = 7;
    StatusTexts statusTexts() const;
    // Reads the list settings from INI/BasedConfig.ini and stores the per-contract payment method
    // in CGlobalVar.
    static Settings readSettings(const QString &basedConfigFile);

private:
    TDMDefault &m_dm;
    QString m_home;
};
