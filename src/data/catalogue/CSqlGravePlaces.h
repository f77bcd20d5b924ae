#pragma once

#include "CSqlCatalogueBase.h"

// The position of a grave place as the user knows it. An empty part matches a place where that part
// is empty (NULL).
struct HrobPosition {
    std::optional<qint64> cintorinCislo;
    QString hrobSekcia;
    QString hrobRad;
    std::optional<qint64> hrobCislo;
};

// One grave place as its upsert writes it. The picture is not part of it: it is written only through
// the editor's locked row copy (as a blob), so an upsert keeps the stored picture.
struct HroboveMiestoRow {
    OptId id;
    HrobPosition position;
    QString hrobTyp;
    QString poznamka;
    std::optional<bool> vojnovyHrob;
    std::optional<bool> pamiatka;
    std::optional<qint64> pocetPochov;
    OptId zmluvaID;
};

// One place of a contract amendment (DodatokHrobMiesta) or of a printed contract (HrobMiestaTlacZmluva).
struct ContractPlaceRow {
    OptId id;
    OptId zmluvaID;
    HrobPosition position;
    QString hrobTyp;
    std::optional<double> sadzba;
};

// One recipient bank account of the organisation.
struct UcetPrijemcaRow {
    OptId id;
    QString account;
    QString codeBank;
    QString iban;
};

// The grave-place working tables that a placeholder count may be asked of.
enum class HrobWorkingTable { TempHroboveMiesta, TempHroboveMistaInZmluva };

// Statements of grave places, amendment and printed places, recipient accounts, and the lookups that
// collect the dependants of a cemetery or a grave type before a cascade delete.
class CSqlGravePlaces : public CSqlCatalogueBase {
public:
    // The data columns a place's upsert writes (not its ID).
    static Columns hroboveMiestoColumns(const HroboveMiestoRow &row);
    // Every column of an amendment or printed place row, its ID first.
    static Columns contractPlaceColumns(const ContractPlaceRow &row);
    static SqlStatement InsertIntoHroboveMiesta(const HroboveMiestoRow &row);
    static SqlStatement InsertIntoHroboveMiestaEmthyRow(const OptId &id);
    static SqlStatement selecCountHrobEmthyRow(const OptId &id);
    // countHrob: 1 when the working table's row id holds only its ID and the contract zmlID.
    static SqlStatement selecCountHrobEmthyRowInDB(const OptId &id, const OptId &zmlID, HrobWorkingTable table);
    static SqlStatement deleteFromHroboveMiestaEmpthyRow();
    static SqlStatement getHroboveMiestaMaxID();
    static SqlStatement selectHrobMiestoByID(const OptId &id);

    // equalsItemsCount: the other places (not id) at the position that still count as taken: free ones
    // and those of an open contract; every other place while no contract exists at all.
    static SqlStatement miestoIsEmpty(const HrobPosition &position, const OptId &id);
    // The complete free places, except those whose IDs are listed, in position order (freePlacesOrder());
    // unordered where the caller orders or counts them itself.
    static SqlStatement selectHroboveMiestaByWithOutZmluva(const QList<qint64> &excludedIds = {}, bool ordered = true);
    // Led by the contract, which no free place has: the order of the index of the places by contract, which
    // the engines then read in order instead of sorting the places.
    static QString freePlacesOrder() { return QStringLiteral("ZmluvaID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo"); }
    // The places of a contract; an empty ID asks for contract -1 and finds nothing.
    static SqlStatement selectHroboveMiestaByZmluvaID2(const OptId &zmlID);
    static SqlStatement selectHroboveMiestaByZmluvaID(const OptId &zmlID);
    static SqlStatement selectHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo(const HrobPosition &position);
    static SqlStatement selectHroboveMiestoByCintorinCisloHrobSekciaHrobRadHrobCislo(const HrobPosition &position);
    static SqlStatement selectPocetHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo(const HrobPosition &position);
    // The places at the position that are free or whose contract has no termination notice.
    static SqlStatement selectCountHrobForVypoved(const HrobPosition &position);
    // The places at the position outside contract zmluvaID, provided that contract is open.
    static SqlStatement selectFromVypoved(const HrobPosition &position, const OptId &zmluvaID);
    static SqlStatement pocetHroboveMiestaByWithOutZmluva();
    // The contract of a lease period (dates as date values).
    static SqlStatement getZmluvaUdajeByPlatobneLehotaID(const OptId &lehotaId);
    // The contract that holds a grave place: one row, ZmluvaID (NULL while the place is free).
    static SqlStatement getZmluvaIDByHroboveMiestoID(const OptId &hroboveMiestoId);

    static SqlStatement getDodatokHrobMiestaMaxID();
    static SqlStatement InsertIntoDodatokHrobMiesta(const ContractPlaceRow &row);
    static SqlStatement getHrobMiestaTlacZmluvaMaxID();
    static SqlStatement InsertIntoHrobMiestaTlacZmluva(const ContractPlaceRow &row);

    static SqlStatement getTbUcetPrijemcaMaxID();
    static SqlStatement getUcetPrijemcaMaxID() { return getTbUcetPrijemcaMaxID(); }
    static SqlStatement InsertIntoUcetPrijemca(const UcetPrijemcaRow &row);

    static SqlStatement selectViewDataHrobMiestaByModifyDate(const QDateTime &modifyDate = {});

    // Cross-table lookups: one column ID of the rows that hang on the places of one cemetery number or
    // one grave type.
    static SqlStatement selectPlatobneudajeIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectPlatobneudajeIDByHrobTyp(const QString &hrobTyp);
    static SqlStatement selectLehotaIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectLehotaIDByHrobTyp(const QString &hrobTyp);
    static SqlStatement selectZosnulyIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectZosnulyIDByHrobTyp(const QString &hrobTyp);
    static SqlStatement selectVypovedIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectVypovedIDByHrobTyp(const QString &hrobTyp);
    static SqlStatement selectZmluvaIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectZmluvaIDByHrobTyp(const QString &hrobTyp);
    static SqlStatement selectHroboveMiestoIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectHroboveMiestoIDByHrobTyp(const QString &hrobTyp);
    static SqlStatement selectPlatobneudajeIDByZmluvaID(const OptId &zmluvaId);
    // Counts over the links of the older one-place layout.
    static SqlStatement selectPocetZmluvaIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectPocetZmluvaIDByHrobTyp(const QString &hrobTyp);
    static SqlStatement selectPocetZosnulyIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectPocetZosnulyIDByHrobTyp(const QString &hrobTyp);
    static SqlStatement selectPocetPlatobneudajeIDByCintorinCislo(qint64 cintorinCislo);
    static SqlStatement selectPocetPlatobneudajeIDByHrobTyp(const QString &hrobTyp);

private:
    // Appends the four position conditions, the first opened by keyword, columns prefixed by alias.
    static void appendPosition(SqlStatement &st, const QString &keyword, const QString &alias, const HrobPosition &p);
    static SqlStatement contractPlaceInsert(const QString &table, const ContractPlaceRow &row, const char *operation);
};
