#pragma once

#include "CSqlCatalogueBase.h"

// One deceased person (table Zosnuly) as the catalogue writes it.
struct ZosnulyRow {
    OptId id;
    QString rodCislo1;
    QString rodCislo2;
    QString priezvisko;
    QString meno;
    QString roden;
    QDate datumNarod;
    QString narodRok;
    QString miestoNarod;
    QString psc;
    QString obec;
    QString ulica;
    std::optional<qint64> supisneCislo;
    QString orientacCislo;
    QDate datumUmrtia;
    QString umrtRok;
    QString miestoUmrtia;
    QDate datumUlozenia;
    QString ulozenRok;
    QString nebezpChoroba;
    std::optional<double> hlbka; // depth in metres
    QString specHr;
    OptId hroboveMiestoId;
};

// One payment made against a lease period (table PlatobneUdaje).
struct PlatobneUdajeRow {
    OptId id;
    OptId lehotaId;
    std::optional<qint64> rodCislo1; // the payer's birth number halves are kept as numbers
    std::optional<qint64> rodCislo2;
    QString platitelPriezvisko;
    QString platitelMeno;
    QString platitelTitul;
    QString cisloUctuPlatitela;
    QString kodBankyPlatitela;
    QString cisloUctuPrijemcu;
    QString kodBankyPrijemcu;
    QString variabilSymbol;
    QString potrvCislo;
    QString vypisCislo;
    QDate datumPlatby;
    QString poznamka;
    Eur platbaEur;
    Skk platbaSkk;
    QString ibanPlatitela;
    QString ibanPrijemcu;
};

// Order of a payment list.
enum class PlatbyOrder { None, ById };
// Order of the deceased-with-place list.
enum class ZosnulyOrder { None, ByName, ByPlace };

// Statements of the deceased buried in grave places and of the payments made against lease periods.
class CSqlDeceasedPayments : public CSqlCatalogueBase {
public:
    // Columns that a reservation row leaves empty.
    static const QStringList &zosnulyDataColumns();
    static const QStringList &platobneUdajeDataColumns();
    // The written columns of a row, in the table's order.
    static Columns zosnulyColumns(const ZosnulyRow &row);
    static Columns platobneUdajeColumns(const PlatobneUdajeRow &row, bool withIban = true);

    // Deceased
    static SqlStatement InsertIntoZosnulyByAll(const ZosnulyRow &row);
    static SqlStatement InsertIntoZosnulyEmpthyRow(const OptId &id);
    static SqlStatement selectZosnulyEmpthyRow(const OptId &id);
    static SqlStatement deleteFromZosnulyEmpthyRow();
    static SqlStatement getZosnulyMaxID();
    static SqlStatement SelectPocetZosnuly();
    // An empty ID counts / lists every deceased.
    static SqlStatement SelectPocetZosnulyByHroboveMiestoID(const OptId &hroboveMiestoId);
    static SqlStatement SelectZosnulyByHroboveMiestoID(const OptId &hroboveMiestoId);
    static SqlStatement SelectZosnulyByHroboveMiestoID2(const OptId &hroboveMiestoId, const QString &tbName);
    static SqlStatement SelectZosnulyByIDToKolvary(bool sOtvorenouZmluvou, bool bezZmluvy, ZosnulyOrder orderby);
    static SqlStatement SelectPocetZosnulyByIDToKolvary();
    // The deceased list's view: every row, or those stamped at or after modifyDate.
    static SqlStatement SelectViewDataZosnulyBymodifyDateToKolvary(const QDateTime &modifyDate = {});
    static SqlStatement selectMaxDateUlozenByHrobMiestoID(const OptId &hroboveMiestoId);

    // Payments
    static SqlStatement InsertIntoPlatobneUdajeByAll(const PlatobneUdajeRow &row);
    static SqlStatement InsertIntoPlatobneUdajeEmptyRow(const OptId &id);
    static SqlStatement selectPlatUdajeEmpthyRow(const OptId &id);
    static SqlStatement deleteFromPlatobneUdajeEmpthyRow();
    static SqlStatement getPlatobneUdajeMaxID();
    static SqlStatement getPlatUdateIDIFExsistOnlyOneTable();
    // An empty period ID lists every payment.
    static SqlStatement SelectPlatobneUdajeByLehotaID(const OptId &lehotaId, PlatbyOrder orderby);
    static SqlStatement SelectPlatobneUdajeByLehotaID2(const OptId &lehotaId, PlatbyOrder orderby, const QString &tbName);
    // Upsert into a payments working table; the IBANs are not written there.
    static SqlStatement InsertIntoPlatobneUdajeByTbName(const PlatobneUdajeRow &row, const QString &tbName);
    // Payments of open contracts in the older one-place layout.
    static SqlStatement selectPlatUdajeByModifyDate(const QDateTime &modifyDate);
    // The payment list's view: every row, or those stamped at or after modifyDate.
    static SqlStatement selectViewDataPlatUdajeByModifyDate(const QDateTime &modifyDate = {});
    static SqlStatement selectPlatUdajeBy(PlatbyOrder orderby);
};
