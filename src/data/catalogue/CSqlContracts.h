#pragma once

#include "CSqlCatalogueBase.h"

// One contract as its upsert writes it. Hotovosti, VarSymb, Iban and Bic are written only through the
// contract editor's locked row copy, never here.
struct ZmluvaRow {
    OptId id;
    QString cislo;
    OptId najomnikID;
    OptId lehotaID;
    QDate zmlOd;
    QDate zmlDo; // invalid: the contract is open
};

// One termination notice as its upsert writes it.
struct VypovedRow {
    OptId id;
    OptId zmlID;
    QString dovod;
    std::optional<qint64> dovodInt;
};

// Which contracts the older-layout contract list shows.
enum class ZmluvaStateFilter { All, Open, Ended };
// Its fixed sort orders.
enum class ZmluvaListOrder { ID, Cislo, MenoPriezvisko, ZmlOd, ZmlDo, Position };

// Statements of the lease contracts (Zmluva) and their termination notices (Vypoved).
class CSqlContracts : public CSqlCatalogueBase {
public:
    // The data columns a contract's upsert writes (not its ID).
    static Columns zmluvaColumns(const ZmluvaRow &row);
    static SqlStatement InsertIntoZmluva(const ZmluvaRow &row);
    static SqlStatement InsertIntoZmluvaEmthyRow(const OptId &id);
    static SqlStatement selectCountZmluvaEmthyRow(const OptId &id);
    static SqlStatement deleteFromZmluvaEmpthyRow();
    static SqlStatement getZmluvaMaxID();

    // The contract that holds the grave place; no row for a free place.
    static SqlStatement selectZmluvaByHroboveMiestoID(const OptId &hroboveMiestoId);
    // The contract with its payment columns, one row per grave place of the contract.
    static SqlStatement selectZmluvaByZmluvaID(const OptId &zmluvaId);
    // num: how many other contracts carry the number cislo.
    static SqlStatement selectEqualsZmlCislo(const QString &cislo, const OptId &id);
    static SqlStatement selectVypovedByZmlID(const OptId &zmluvaId);

    static SqlStatement getVypovedMaxID();
    static SqlStatement InsertIntoVypoved(const VypovedRow &row);
    static SqlStatement InsertIntoVypovedEmpthyRow(const OptId &id);
    static SqlStatement selectVypovedEmpthyRow(const OptId &id);
    static SqlStatement deleteFromVypovedEmpthyRow();

    // Statements of the older one-place layout.
    static SqlStatement selectZmulva(ZmluvaStateFilter zmldo, ZmluvaListOrder orderby);
    static SqlStatement selectZmulvaByModifyDate(const QDateTime &modifyDate = {});
    static SqlStatement selectViewDataZmluvaByModifyDate(const QDateTime &modifyDate = {});
    static SqlStatement selectPocetZmluvaByHroboveMiestoID(const OptId &hroboveMiestoId);
    static SqlStatement selectZmluvaByID(const OptId &id);
    // One contract, or every contract when id is empty.
    static SqlStatement selectZmluvaByZmlID(const OptId &id = std::nullopt);
    static SqlStatement selectDovodByZmluvaCislo(const QString &cislo);
};
