#pragma once

#include "CSqlCatalogueBase.h"
#include "CSqlDeceasedPayments.h"
#include "CSqlTenantsPeriods.h"

#include <QByteArray>

class CSqlDialect;

// Rows taken over from older versions; they carry the links of the older one-place layout.
struct ZmluvaRestoreRow {
    OptId id;
    QString cislo;
    OptId najomnikId;
    OptId hroboveMiestoId;
    QDate zmlOd;
    QDate zmlDo;
};

struct VypovedRestoreRow {
    OptId id;
    OptId zmlId;
    QString dovod;
};

struct HroboveMiestaRestoreRow {
    OptId id;
    std::optional<qint64> cintorinCislo;
    QString hrobSekcia;
    QString hrobRad;
    std::optional<qint64> hrobCislo;
    QString hrobTyp;
    QString poznamka;
    std::optional<bool> vojnovyHrob;
    std::optional<bool> pamiatka;
    std::optional<qint64> pocetPochov;
    QByteArray hrobPicture; // the picture file's bytes; empty for none
    OptId zmluvaId;
    OptId lehotaId;
};

struct TypHrobovRestoreRow {
    OptId id;
    QString typ;
    QString popis;
    Skk sadzbaSkk;
    Eur sadzbaEur;
};

struct BasedConfigRestoreRow {
    OptId id;
    std::optional<qint64> lehotaSplatnost;
    std::optional<bool> archivaciaWithStart;
    std::optional<qint64> tleciaDoba;
};

struct PscObecRow {
    QString psc;
    QString obec;
};

// The lessor organisation (tbOrganizacia).
struct OrganizaciaRow {
    OptId id;
    QString menoPriezviskoStaros;
    QString obec;
    QString ulica;
    std::optional<qint64> supisneCislo;
    std::optional<qint64> orientacCislo;
    QString psc;
    QString ico;
    QString dic;
    QString kodObce;
};

// A recipient account as payments name it.
struct UcetPrijemcu {
    QString account;
    QString codeBank;
};

// Restore inserts of whole rows taken over from older data, and the remaining statements: dropping a
// working table, the organisation record, contracts found by a deceased's name, use of an account.
class CSqlRestore : public CSqlCatalogueBase {
public:
    // Restore inserts: plain inserts of every column, an empty value as NULL; they do not look for an
    // existing row with that ID. A row without an ID is refused.
    static SqlStatement InsertIntoZmluvaAktualization(const ZmluvaRestoreRow &row);
    static SqlStatement InsertIntoVypovedAktualization(const VypovedRestoreRow &row);
    static SqlStatement InsertIntoZosnulyAktualization(const ZosnulyRow &row);
    static SqlStatement InsertIntoPlatobneUdajeAktualization(const PlatobneUdajeRow &row);
    static SqlStatement InsertIntoHroboveMiestaAktualization(const HroboveMiestaRestoreRow &row);
    static SqlStatement InsertIntoNajomnikAktualization(const NajomnikRow &row);
    // The older layout links a period to a grave place; the contract link is written when given.
    static SqlStatement InsertIntoLehotaAktualization(const LehotaRow &row, const OptId &hroboveMiestoId);
    static SqlStatement InsertintoTypHrobovAktualization(const TypHrobovRestoreRow &row);
    static SqlStatement InsertIntoBasedConfigAktualization(const BasedConfigRestoreRow &row);
    static SqlStatement InsertIntoPSC_Obec_OkresAktualization(const PscObecRow &row);

    // Drops a connection-private working table when it exists; never a real table of the same name.
    static SqlStatement DrobTable(const CSqlDialect &dialect, const QString &workingTableName);

    static SqlStatement InsertIntoOrganizacia(const OrganizaciaRow &row);
    static SqlStatement selectOrganizacia();

    // The contracts whose grave places hold a deceased whose "first name surname" contains the text,
    // ignoring case (Slovak letters too); % and _ in the text are ordinary characters. keptKey: read the
    // key the database keeps beside each deceased (CDbTriggers::deceasedSearchColumn), else fold every name.
    // One row per contract and grave place as the search shows it (places that read alike count once):
    // ID (the contract's), Cislo, hrobMiesto ("cemetery | section | row | number") and Popis (the grave
    // type); the rest of what the search shows is given by the contract.
    static SqlStatement getZmluvaFromZoznamZmluvaByZosnulych(const QString &menoPriezvisko, bool keptKey = true);
    // The rows the search shows for rows found written into a working table ("%1": ID, hrobMiesto, Popis)
    // and numbered by its row key ("%2"), between two numbers ("?": after, up to) in their order: ID,
    // Cislo, ZmlOd, ZmlDo, MenoPriezvisko (the tenant), hrobMiesto, Popis. The contract and its tenant are
    // read as they are then; a contract gone since gives its ID and place alone.
    static QString zmluvaRowsOfFoundKeys();
    // The places of the deceased the search by that text finds (keptKey as above), one per deceased, at
    // most atMost of them (column HroboveMiestoID). With trigrams (SQLite's trigram table of the keys,
    // CDbTriggers::keepsDeceasedTrigramTable) a text of three letters or more without LIKE's wildcards is
    // looked up there; any other reads the keys.
    static SqlStatement getMiestaZosnulychByMeno(const QString &menoPriezvisko, bool keptKey, int atMost, bool trigrams = false);
    // The rows of getZmluvaFromZoznamZmluvaByZosnulych on the places a working table holds (column
    // HroboveMiestoID), as that statement gives them.
    static SqlStatement getZmluvaByZosnulychOfPlaces(const QString &placesTable);
    // The search's rows (as getZmluvaFromZoznamZmluvaByZosnulych) among the next contracts in its order,
    // at most count of them: those numbered after afterCislo (ties: an ID after afterId), or, with
    // afterCislo null, from the first; unnumbered: the contracts without a number, an ID after afterId.
    static SqlStatement getZmluvaByZosnulychAmong(const QString &menoPriezvisko, bool keptKey, bool unnumbered,
                                                  const QVariant &afterCislo, qint64 afterId, int count);
    // The last of those contracts (Cislo, ID); no row when fewer than count follow.
    static SqlStatement lastContractAmong(bool unnumbered, const QVariant &afterCislo, qint64 afterId, int count);

    static SqlStatement getNumOfUcetPrijemcaInPlatobneUdaje(const UcetPrijemcu &ucet);

    // The lower-case form the name search compares; the SQL side folds the same way.
    static QString foldForSearch(const QString &text);

private:
    static SqlStatement restoreInsert(const QString &table, const OptId &id, const Columns &columns);
};
