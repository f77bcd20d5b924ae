#pragma once

#include "CFieldValidators.h"

#include <QDate>
#include <QMap>
#include <QString>

// The values of one deceased page by column name (RodCislo1 ... SpecHr), as the fields show them.
using DeceasedPage = QMap<QString, QString>;

// The field rules of a deceased page. Pure functions of the typed texts: the windows paint and show,
// these decide. Today's date is an argument so that the completion of a partly typed date is testable.
class CDeceasedChecks {
public:
    enum class Pair { Birth, Death, Burial };
    static QString dateColumn(Pair p);
    static QString yearColumn(Pair p);

    // A birth-number half: the first empty or 6 digits; the second with both halves empty, or the first
    // of 6 digits and the second of 3 or 4.
    static CFieldCheck rodCislo1(const QString &r1);
    static CFieldCheck rodCislo2(const QString &r1, const QString &r2);
    static CFieldCheck priezvisko(const QString &txt);
    static CFieldCheck meno(const QString &txt);
    static CFieldCheck obec(const QString &txt);
    // The postcode must be digits; a passing one is padded to 5 characters into *padded.
    static CFieldCheck psc(const QString &txt, QString *padded = nullptr);
    // Empty, or a number with "." as its decimal point.
    static CFieldCheck hlbka(const QString &txt);

    // A partly typed date completed: "," becomes ".", a day alone gets this month and year, a day and
    // a month get this year. A valid result is written "dd.MM.yyyy"; anything else is returned as typed.
    static QString completeDate(const QString &typed, const QDate &today);

    // The date-or-year rule of one pair. On return date holds the completed date and year is emptied
    // when the date is valid. focusInPair: the focus stays in the pair's own fields, where both empty
    // still passes.
    static CFieldCheck datePair(Pair pair, QString &date, QString &year, bool focusInPair, const QDate &today);

    // The birth is no later than today (message 72): a date against today's date, a year against this
    // year. Takes the pair as datePair left it (a valid date, or a year of 4 digits, or nothing); a
    // year "0000" stands for one not known and passes.
    static CFieldCheck birthNotAfterToday(const QString &date, const QString &year, const QDate &today);
    // The birth is no later than the death (message 71): two dates compare as dates, otherwise the
    // years compare, so a death known only by its year refuses only a birth in a later year. A year
    // "0000" on either side stands for one not known and passes.
    static CFieldCheck birthNotAfterDeath(const QString &birthDate, const QString &birthYear, const QString &deathDate,
                                          const QString &deathYear);

    // The check of a whole page before it is posted, in the window's order, stopping at the first
    // failure; the depth is checked too. Completed dates and the padded postcode are written into page.
    // failedColumn names the field that failed.
    static CFieldCheck page(DeceasedPage &page, const QDate &today, QString *failedColumn = nullptr);

    // A page whose surname and first name are both blank holds nobody: it is never written.
    static bool holdsNobody(const DeceasedPage &page);

};
