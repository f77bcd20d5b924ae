#pragma once

#include <QDate>
#include <QString>

class CErrorText;

// The outcome of one field check: passed, or the numbered message to show with its caption, ending
// and solution code. The message window shows caption + text of the message + ending.
struct CFieldCheck {
    bool passed = true;
    int message = 0;
    QString caption;
    QString ending;
    QString code;

    static CFieldCheck ok() { return {}; }
    static CFieldCheck fail(int message, QString caption, QString code, QString ending = {})
    {
        return {false, message, std::move(caption), std::move(ending), std::move(code)};
    }
    // The label text of the error window, with the message texts of the catalogue.
    QString text(const CErrorText &texts) const;
    QString text() const;
};

// Checks of single input values of the editing windows. Pure functions of their texts: no window,
// no state. Texts are tested as typed (a blank is a character like any other). The date checks name
// today's date in their message; it is an argument so the result does not depend on the clock.
class CFieldValidators {
public:
    // Tests the rules are made of.
    static bool notEmpty(const QString &txt) { return !txt.isEmpty(); }
    static bool allDigits(const QString &txt);          // the empty text passes
    static bool isDate(const QString &txt);             // "dd.MM.yyyy"
    static bool isNumber(const QString &txt);           // "." as the decimal point
    static bool dateOrYear(const QString &date, const QString &year);

    static CFieldCheck controlCintorinCislo(const QString &txt);
    static CFieldCheck controlHrobSekcia(const QString &txt);
    static CFieldCheck controlHrobRad(const QString &txt);
    static CFieldCheck controlHrobCislo(const QString &txt);
    // The four position checks in order (the first failure only), then the count of other grave
    // places at the same position.
    static CFieldCheck miestoIsEmpty(const QString &cintcislo, const QString &hrobsek, const QString &hrobrad,
                                     const QString &hrobcislo, int equalsItemsCount);
    static CFieldCheck controlTypHrob(const QString &txt);
    static CFieldCheck controlPocetPoch() { return CFieldCheck::ok(); }
    static CFieldCheck controlRodneCislo1(const QString &txt);
    static CFieldCheck controlRodneCislo2(const QString &txt);
    static CFieldCheck controlNazov(const QString &txt);
    static CFieldCheck controlPriezvisko(const QString &txt);
    static CFieldCheck controlMeno(const QString &txt);
    static CFieldCheck controlCisloOP(const QString &txt);
    static CFieldCheck controlSupisneCislo(const QString &txt);
    static CFieldCheck controlObec(const QString &txt);
    static CFieldCheck controlPrenajate(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck controlPolpatokNaDobu(const QString &txt);
    static CFieldCheck controlPredpisOd(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck controlPredpisDo(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck controlVystaveni(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck controlSplatnost(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck controlSadzba(const QString &txt);
    static CFieldCheck controlPredpis(const QString &txt);
    static CFieldCheck controlDatumNarod(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck contrloDatumNarodANarodRok(const QString &datumNarod, const QString &narodRok);
    static CFieldCheck controlDatumUmrtia(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck controlDatumUmrtiaAUmrtRok(const QString &datumUmrtia, const QString &umrtRok);
    static CFieldCheck controlDatumUlozenia(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck controlDatumUlozeniaAUlozenRok(const QString &datumUlozenia, const QString &ulozenRok);
    static CFieldCheck controlCisloUctuPlatitela(const QString &txt);
    static CFieldCheck controlKodBankyPlatitela(const QString &txt);
    static CFieldCheck controlCisloUctuPrijemca(const QString &txt);
    static CFieldCheck controlKodBankyPrijemca(const QString &txt);
    static CFieldCheck controlVariabilnySymbol(const QString &txt);
    static CFieldCheck controlDatumPlatby(const QString &txt, const QDate &today = QDate::currentDate());
    static CFieldCheck controlPlatba(const QString &platEur, const QString &platSkk);

private:
    static CFieldCheck required(const QString &txt, const QString &caption);
    static CFieldCheck requiredDigits(const QString &txt, const QString &caption);
    static CFieldCheck date(const QString &txt, const QDate &today, int message = 6);
    static CFieldCheck fixedDigits(const QString &txt, int length, const QString &caption, const QString &code);
};
