#pragma once

#include "COrganizacie.h"
#include "CUpdateSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Vestrel's run: for every organisation of the list whose database exists below the installation
// folder it reindexes the database's "tb" tables, completes the four letter templates of
// tbEditedFormular from the template database, runs SQL/sql.txt and SQL/sql2.txt and stamps tbVerzia
// with the program's version, all of one organisation in one transaction, so an organisation is
// either updated whole or left as it was. A failed organisation is reported by name and the run goes
// on with the next one; the result flag (tempDir/UpdateDB/InstallPath.ini below the installation
// folder, made when missing) is "True" only when every listed organisation was updated.
//
// An organisation that Kolvary (or any other connection) has open is not written: the run waits, saying
// so, until it is closed, or leaves it untouched when told to stop waiting. The trace files go to the
// folder VestrelLog of the program folder.
//
// The run opens its own connections on the thread that calls run(); the window's events are called
// on that thread too (the window forwards them to the main thread).
class CUpdateRun {
public:
    struct Events {
        std::function<void(const QString &caption)> caption;        // the current step
        std::function<void(const QString &name)> listed;            // an organisation with a database
        std::function<void(const QString &name)> updated;           // that organisation is done
        std::function<void()> uncheckAll;
        std::function<void(bool connected, const QString &path)> connection;
        std::function<void(int ms)> wait;                           // the pause that keeps a step visible
        // Called again and again while an organisation is open in another program (Kolvary), after the
        // window has said so; it pauses a little and answers whether to go on waiting. Without it such
        // an organisation is left at once.
        std::function<bool()> stillWaiting;
    };
    enum class End {
        Finished,            // every organisation was tried; see failures
        NoInstallPath,       // InstallPath.ini names no installation folder: nothing was done
        NoTemplateDatabase,  // the template database cannot be opened: nothing was done
        NoOrganisationList,  // the result "False" was written
    };
    struct Result {
        End end = End::Finished;
        bool resultWritten = false;
        bool success = false;
        QStringList updated;   // names of the organisations updated
        QStringList failures;  // one text per failure, naming the organisation
        QStringList refused;   // organisations left untouched because another program had them open
    };

    // The four templates every organisation must hold: name and group.
    struct TemplateName {
        QString name;
        int group;
    };
    static QList<TemplateName> requiredTemplates();

    CUpdateRun(CUpdateSettings &settings, Events events);

    Result run(const std::optional<QList<COrganizacie::Organizacia>> &organisations);

private:
    void show(const QString &caption, bool log = false);
    void wait();
    void trace(const QString &file, const QString &line);
    // The failure's text, empty when the organisation was updated; refused is set when it was left
    // untouched because another program had it open.
    QString updateOrganisation(const COrganizacie::Organizacia &org, const QString &dbPath,
                               const QHash<QString, QVariant> &templates, bool &refused);
    void writeResult(const QString &installPath, Result &result);

    CUpdateSettings &m_settings;
    Events m_events;
    int m_waitMs;
    int m_step = 0;
};
