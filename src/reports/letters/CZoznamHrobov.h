#pragma once

#include "CKeptStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The list of a contract's grave places that replaces "#hroboveMiesta#", in the forms the letters use.
class CZoznamHrobov {
public:
    struct Zosnuly {
        QString priezvisko, meno;
        QString narodenie, umrtie; // the date "dd.MM.yyyy", or the year when the date is empty
    };
    struct Miesto {
        qint64 id = 0;
        QString cintorin, sekcia, rad, cislo, typ;
        QList<Zosnuly> zosnuli;
    };

    // The places of the contract with that ID by the place's ID (with their deceased when asked).
    // places: a statement kept for the places of many contracts read one after another (prepared once
    // per session of the connection).
    static QList<Miesto> nacitaj(const QSqlDatabase &db, qint64 zmluvaId, bool soZosnulymi, CKeptStatement *places = nullptr);

    // Tab table: a header line and one line per place, columns padded to their widest text and joined by
    // tabs, every line ending with a carriage return; with the deceased, a "Zosnulý:" line after each place.
    static QString tabulka(const QList<Miesto> &miesta, bool soZosnulymi);
    // The tab table's texts as the rows of a table (the header first; with the deceased, a row of one text
    // after each place), for columns of fixed widths (tableColumns(), points) in which a long value breaks
    // into lines instead of pushing the values after it under other headings.
    static QList<QStringList> tabulkaRiadky(const QList<Miesto> &miesta, bool soZosnulymi);
    static const QList<double> &tableColumns();
    // The amendment's form: every line begins with a tab.
    static QString tabulkaOdsadena(const QList<Miesto> &miesta);
    // The termination's form: the header ("Cintorín číslo" for the cemetery's name) and a line per place,
    // their cells separated by tabs, for stops fitted to each column's widest text in the letter's own font
    // (tabulkaPodlaSirkyMedzera() blanks of it between the columns: CTagFiller::Value::columnGap).
    static QString tabulkaPodlaSirky(const QList<Miesto> &miesta);
    static constexpr int tabulkaPodlaSirkyMedzera() { return 4; }
    // Notices and reminders: "cintorín/sekcia/rad/číslo," for every place.
    static QString zoznam(const QList<Miesto> &miesta);
    // The bulk print's form: like the tab table, the deceased by name only.
    static QString tabulkaHromadna(const QList<Miesto> &miesta, bool soZosnulymi);

    // Fills a text with blanks to the width + 1 when it is shorter, a "-" in it becoming a blank; a text
    // of the full width stays as it is.
    static QString doplnMedzerami(const QString &text, int width);

    static const QList<double> &tabulatoryOdsadene();  // 15, 100, 100, 100, 100 points
};
