#pragma once

#include "CSqlCatalogueBase.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The statements behind the printed reports and lists. Every result column carries a fixed alias, written
// quoted so its letter case survives on PostgreSQL: report templates bind to these names.
class CSqlReports : public CSqlCatalogueBase {
public:
    // A range of days; each statement says whether its bounds are included.
    struct DateRange {
        QDate Datefrom;
        QDate DateTo;
    };

    // The fee overview's two ranges: issue date and due date, every bound excluded.
    struct PrehladPoplatkovRange {
        QDate VystaveniDatfrom;
        QDate VystaveniDateTo;
        QDate SplatnostDatfrom;
        QDate SplatnostDateTo;
    };

    // The balance test of the "Stav" master-detail report, numbered as the print window numbers its
    // combinations of "Dlh je väčšia ako nula", "Dlh je menšia ako nula" and "Dlh je nulový".
    enum class StavPodmienka {
        Preplatok = 1,          // above 0
        Dlh = 2,                // below 0
        Vyrovnane = 3,          // exactly 0
        Vsetky = 4,             // any balance
        DlhAleboPreplatok = 5,  // not 0
        PreplatokAleboNula = 6, // 0 or above
        DlhAleboNula = 7,       // 0 or below
    };

    // Sort order of the deceased reports, as offered by the print window's order list.
    enum class ZosnulyOrderBy { Default, ZmluvaCislo, HrobMiesto, MenoZosnulych, TypHrobu, MenoNajomnika };
    // Maps the order list's text ("Zmluva číslo", "Hrobové miesto", ...); any other text gives Default.
    static ZosnulyOrderBy zosnulyOrderByFromText(const QString &text);

    // Mode of the accounting computation: "na mesiac a rok" keeps the periods starting in the chosen
    // month, "na rok" every period.
    enum class NamesiacRok { NaMesiacARok, NaRok };

    // Last day of a period that counts as ended, and last day that counts as ending soon, at the given
    // clock. A period ends at the first moment of its PrenajateDo; "soon" is before clock + lead months
    // (a day past the target month's end becomes its last day). Ended: PrenajateDo <= lastEnded.
    // Ending soon: lastEnded < PrenajateDo <= lastEnding.
    struct LeaseDeadlines {
        QDate lastEnded;
        QDate lastEnding;
    };
    static LeaseDeadlines leaseDeadlines(const QDateTime &clock, int leadMonths);

    // Contract data for the prints.
    static SqlStatement NajomnaZmluvaUdajeByZmlID(qint64 id);
    static SqlStatement HromadnaNajomnaZmluvaUdaje();
    static SqlStatement SelectNajomnikOrganizaciaZmluvaByZmluvaID(qint64 id);
    static SqlStatement NajomnaZmluvaUdajeByZmlCislo2(const QString &cislo);
    static SqlStatement NajomnaZmluvaUdajeByZmlCisloZosnuly(const QString &cislo);
    // The same places of one contract by its ID: contract numbers need not be unique.
    static SqlStatement NajomnaZmluvaUdajeByZmlID2(qint64 id);
    static SqlStatement NajomnaZmluvaUdajeByZmlIDZosnuly(qint64 id);
    static SqlStatement VypovedUdajeByZmlID(qint64 id);

    // Tenant picker: tenants ("NJ") followed by the register's residents ("OB", ID -2).
    static SqlStatement getNajomnikPelmo();
    // Its two parts alone, each with a condition on its own table (written after WHERE; empty: all rows).
    static SqlStatement getNajomnikPelmoTenants(const SqlStatement &where = {});
    static SqlStatement getNajomnikPelmoResidents(const SqlStatement &where = {});

    // Debts and balances. isJednorazovyPop is the raw text of the setting JednoRazPopl.
    static SqlStatement getDlznik(const QString &isJednorazovyPop);
    static SqlStatement NezaplatPoplatky(const QString &isJednorazovyPop);
    static SqlStatement NezaplatPoplatkyMaster();
    static SqlStatement NezaplatPoplatkyDetail();
    static SqlStatement stav(const QString &isJednorazovyPop);
    static SqlStatement StavMaster(StavPodmienka parPodmienka);
    static SqlStatement StavDetail(StavPodmienka parPodmienka);

    // Fee overview: periods issued and due strictly inside the ranges.
    static SqlStatement PrehladPoplatkov(const PrehladPoplatkovRange &range);
    static SqlStatement PrehladPoplatkovMaster(const PrehladPoplatkovRange &range);
    static SqlStatement PrehladPoplatkovDetailHrobMiest(const PrehladPoplatkovRange &range);
    static SqlStatement PrehladPoplatkovDetailLehota(const PrehladPoplatkovRange &range);
    static SqlStatement PrehladPoplatkovDetailPlatby(const PrehladPoplatkovRange &range);

    // Payments dated within the range, both days included.
    static SqlStatement PlatbyZadanomTerm(const DateRange &range);
    static SqlStatement PlatbyZadanomTermMaster(const DateRange &range);
    static SqlStatement PlatbyZadanomTermDetailHrobMiest(const DateRange &range);
    static SqlStatement PlatbyZadanomTermMasterDetailLehota(const DateRange &range);
    static SqlStatement PlatbyZadanomTermMasterDetailPlatby(const DateRange &range);

    // Lease deadlines of the current periods of open contracts, by the program clock.
    static SqlStatement getAllOznamenieSkoncPlat(const QDateTime &clock);
    static SqlStatement getAllUpozornenieUplynutieLehoty(int LehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia,
                                                  const QDateTime &clock);
    static SqlStatement KoniecPlatnostouPrenajmu(const DateRange &range);

    // Grave places and contracts.
    static SqlStatement ObsadeneHroboveMiestaSoZmluvou();
    static SqlStatement ObsadeneHroboveMiestaBezZmluvou();
    static SqlStatement ObsadeneHroboveMiestaBezAZoZmluvou();
    static SqlStatement UkonceneZmluvy();

    // Deceased.
    static SqlStatement ZosnulyByDate(const DateRange &range);
    static SqlStatement Tlac_Zosnuly_SoZmlvou(ZosnulyOrderBy orderBy);
    static SqlStatement Tlac_Zosnuly_BezZmlvou(ZosnulyOrderBy orderBy);
    static SqlStatement Tlac_Zosnuly_SoABezZmlvou(ZosnulyOrderBy orderBy);

    // Accounting computation as at dt, the last day of the chosen month; the fee follows the one-off-fee
    // setting (its raw text) as the debtor reports do.
    static SqlStatement tlac_VypocetUhradyZaUctovanie(NamesiacRok mode, const QDate &dt, const QString &isJednorazovyPop);
};
