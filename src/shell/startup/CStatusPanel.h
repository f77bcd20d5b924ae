#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class TDMDefault;

// The texts of the main window's status panel and information lists, free of any window.
class CStatusPanel {
public:
    // "Čas: dd.MM.yyyy hh:mm:ss" (24-hour).
    static QString clockText(const QDateTime &time);
    // One tick of the program clock: sets CGlobalVar's clock to now and returns its label text.
    static QString tickClock();

    // The five lines of the statistics list. The counts of the three list copies are -1 while a
    // copy does not exist (its line then shows no number); cemeteries and terminations are counted
    // in the database.
    static QStringList informLines(TDMDefault &dm, int contracts, int gravePlaces, int deceased);
    // The same with the database's counts read already (on another thread's connection; -1: not yet).
    struct Counts {
        qint64 cemeteries = -1;
        qint64 terminations = -1;
    };
    static QStringList informLines(const Counts &counts, int contracts, int gravePlaces, int deceased);
    // Reads the database's counts on db.
    static Counts readCounts(const QSqlDatabase &db);
    // The program's version lines (FileDescription, FileVersion, LegalCopyright, OriginalFilename,
    // ProductName; those without a value are left out).
    static QStringList applicationLines();
};
