#pragma once

#include "CReportDocument.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

class QTextDocument;

// The bulk print of the lease contracts, without the window: the options (INI/HromadnaTlac.ini), the
// contract list, and one contract's letter per step, saved as an RTF file in the chosen folder or handed
// to a printer. Each letter is filled like the single print of the contract (every tag), with the
// bulk print's list of grave places. Everything runs on the caller's thread and connection.
class CHromadnaTlac {
public:
    struct Nastavenia {
        bool lenDoSuboru = false;
        QString priecinok;
        bool zosnulym = false;
    };
    static Nastavenia nacitajNastavenia(const QString &homePath);
    static void ulozNastavenia(const QString &homePath, const Nastavenia &n);
    // The last folder chosen for the files (INI/DialogInitialDir.ini).
    static QString poslednyPriecinok(const QString &homePath);
    static void zapamatajPriecinok(const QString &homePath, const QString &folder);

    // The contract number as a file name carries it: a path separator and the characters other systems
    // refuse in names (\ / : * ? " < > |) become "-", so "1/2006" is written "1-2006".
    static QString cisloVSubore(const QString &cislo);
    // A contract number a file name can carry once mapped: not empty, no "..", no control character.
    static bool bezpecneCislo(const QString &cislo);
    // "ssMMHHddMMyyyy" (seconds, month, hours, day, month, year) + "ZmluvaC" + the mapped number + ".rtf".
    static QString menoSuboru(const QDateTime &cas, const QString &cislo);

    CHromadnaTlac(const QSqlDatabase &db, QString homePath);

    // Reads the contract list (every contract once, by ID and number). Throws CKolvaryException.
    void otvor();
    qsizetype pocet() const { return m_zmluvy.size(); }
    qsizetype hotovo() const { return m_next; }

    // Checks the run before anything is written: the default contract template exists and, when saving
    // to files, the folder exists and every contract number can be part of a file name. Returns the
    // message that ends the run, or nothing.
    std::optional<QString> skontroluj(const Nastavenia &n);
    // One contract: fills its letter and saves it (or calls print with the laid-out letter). Returns false
    // when there is no contract left. Throws when a letter cannot be saved or printed, or when the
    // connection is lost. A contract whose data cannot be read otherwise still gets its letter with the
    // values that could be read; the failure is kept in chyby(). Each step reads on the connection's
    // session of the moment, so a run goes on after the connection was opened again between steps.
    bool krok(const Nastavenia &n, const std::function<void(const CReportDocument &)> &print = {},
              const QDateTime &cas = QDateTime::currentDateTime());
    const QStringList &chyby() const { return m_chyby; }
    const QStringList &subory() const { return m_subory; }

    // The letter of one contract (the bulk print's form of the list of places).
    void list(qint64 id, const QString &cislo, bool zosnulym, QTextDocument &doc);

private:
    struct Zmluva {
        qint64 id;
        QString cislo;
    };
    QSqlDatabase m_db;
    QString m_home;
    QList<Zmluva> m_zmluvy;
    qsizetype m_next = 0;
    QString m_sablona;
    QString m_reportFile;
    std::optional<CReportTemplate> m_report;
    // The page the letters saved to files are given: the bulk print report's.
    std::optional<CReportTemplate::RichPage> m_strana;
    QSet<QString> m_pouzite;
    QStringList m_chyby, m_subory;
};
