#pragma once

#include "CSqlCatalogueBase.h"

// One tenant, a person or a company (table Najomnik).
struct NajomnikRow {
    OptId id;
    QString rodCislo1;
    QString rodCislo2;
    QString menoPriezvisko;
    QString titul;
    QString cisloOP;
    QString ulica;
    std::optional<qint64> supisneCislo;
    QString psc;
    QString obec;
    QString orientacCislo;
    QString ico;
    QString dicIcdph;
};

// One lease period of a contract (table Lehota). The sums are the texts of numbers.
struct LehotaRow {
    OptId id;
    QDate prenajateOd;
    QDate prenajateDo;
    QString poplatokNaRok; // years the fee covers
    QDate vystaveni;
    QDate splatnost;
    Eur pracovnaSadzb; // sum of the yearly rates of the contract's places
    Eur predpis;       // amount due, in the period's currency
    Skk uhradaSkk;
    Eur uhradaEur;
    OptId zmluvaId;
};

// A tenant's birth number, the two halves kept apart.
struct RodneCislo {
    QString prvaCast;
    QString druhaCast;
};

// A company's identification and tax numbers.
struct IcoDic {
    QString ico;
    QString dic;
};

// Statements of the tenants and of the lease periods of contracts.
class CSqlTenantsPeriods : public CSqlCatalogueBase {
public:
    static const QStringList &najomnikDataColumns();
    static const QStringList &lehotaDataColumns();
    static Columns najomnikColumns(const NajomnikRow &row);
    static Columns lehotaColumns(const LehotaRow &row);

    // Tenants
    // The upsert of the tenant, then a stamp on every contract of the tenant, so that incremental
    // contract lists see them changed.
    static SqlScript InsertIntoNajomnik(const NajomnikRow &row);
    static SqlStatement InsertIntoNajomnikEmptyRow(const OptId &id);
    static SqlStatement selectNajomnikEmthyRow(const OptId &id);
    static SqlStatement deleteFromNajomnikEmpthyRow();
    static SqlStatement getNajomnikMaxID();
    // An empty ID selects every tenant.
    static SqlStatement SelectNajomnikByID(const OptId &id);
    // An empty name matches on the birth number alone.
    static SqlStatement getNajomnikIDByRodneCisloMenoPriezvisko(const RodneCislo &rodneCislo, const QString &menoPriezvisko);
    static SqlStatement SelectViewDataNajomnikByModiFyDate(const QDateTime &modifyDate);
    static SqlStatement getNajomnikIDICODIC(const IcoDic &icoDic);
    static SqlStatement getNajomnikByZmluvaCislo(const QString &cisloZmluvy);

    // Lease periods
    static SqlStatement InsertIntoLehota(const LehotaRow &row);
    static SqlStatement InsertIntoLehotaEmthyRow(const OptId &id);
    static SqlStatement selectLehotaEmthyRow(const OptId &id);
    // A period row of a working table that holds nothing but its ID and contract.
    static SqlStatement selectLehotaEmthyRowInDB(const OptId &id, const OptId &zmluvaId, const QString &tbName);
    static SqlStatement deleteFromLehotaEmpthyRow();
    static SqlStatement getLehotaMaxID();
    // An empty contract ID selects the periods of every contract; ordered by start date.
    static SqlStatement SelectLehotaByZmluvaIDAll(const OptId &zmluvaId);
    static SqlStatement SelectLehotaByZmluvaID(const OptId &zmluvaId);
    // The highest period ID of the contract of a period that has a payment (NULL without payments).
    static SqlStatement getMaxIDFromLehotaByPlatUdajeLehotaID(const OptId &lehotaId);
    // An empty ID selects every period.
    static SqlStatement SelectLehotaByID(const OptId &id);
    // The contract's current period.
    static SqlStatement SelectLehotaByHroboveMiestoID(const OptId &zmluvaId);
    static SqlStatement UpdateLehotaUhradaEur(const OptId &lehotaId);
    static SqlStatement UpdateLehotaUhradaSkk(const OptId &lehotaId);
    // Rate sum of the contract's places (current euro rates of their grave types) and the amount due.
    static SqlStatement UpdatePracovnaSadzbPredpis(const OptId &zmluvaId, const OptId &lehotaId);
    static SqlStatement selectMaxPrenajateDoByZmluvaIDLehotaID(const OptId &zmluvaId, const OptId &lehotaId);
};
