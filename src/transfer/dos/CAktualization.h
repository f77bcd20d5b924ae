#pragma once

#include "CStatementRunner.h"
#include "CSqlTenantsPeriods.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One lease as the DOS version kept it: a grave place, its tenant and one lease period in one row.
struct CDosLease {
    qint64 cintorinCislo = 1;
    QString hrobSekcia;
    QString hrobRad;
    qint64 hrobCislo = 1;
    QString hrobTyp;
    QString poznamka;
    bool vojnovyHrob = false;
    bool pamiatka = false;
    qint64 pocetPochov = 0;
    QDate zmlOd;
    QDate prenajateOd;
    qint64 years = 0;
    QDate prenajateDo;
    QDate vystaveni;
    QDate splatnost;
    double sadzba = 0;
    double predpis = 0;
    double uhradaSkk = 0;
    double uhradaEur = 0;
    NajomnikRow tenant; // without ID
};

// Converts the dBASE files of the DOS version, one file per object, into the connected database.
// It writes through bound statements on the caller's connection and opens no transaction of its own:
// the caller holds one around the whole conversion, so a failure leaves nothing half-written.
//
// The lookups the rows need (places by position, tenants, grave types, contract numbers, next free
// IDs) are read once when first needed and kept up to date as rows are written; nothing else writes
// those tables inside the caller's transaction.
class CAktualization {
public:
    // folderPath: the folder of the DOS files (names matched without regard to letter case).
    CAktualization(QSqlDatabase db, QString folderPath);

    // Converts one file, named without ".DBF": CINTORIN, SADZBY, HRDBF, HRADBF, PLDBF, ZSNDBF or ZSNADBF
    // (exactly so); any other name does nothing. Failures raise "CAktualization.readDBF " + class name
    // + " - " + the converter's trail.
    void readDBF(const QString &tableName);

    // How many contract numbers this object changed because the number was taken already.
    int renamedContracts() const { return m_renamed; }

    // The seven files in the order they are converted, and the eleven tables a conversion replaces.
    static const QStringList &dosFiles();
    static const QStringList &replacedTables();

    // The whole DOS conversion in one transaction on db: checks that the seven files are in folder
    // (else "Nedalo sa nájst súbor: " + file, nothing touched), empties the eleven tables that the
    // database has, and converts the files in order. step is called before each file with its index
    // and name. All or nothing. Returns the number of renamed contract numbers. Holds the database
    // lock throughout: while another connection holds a record lock it raises CRefusal (message 53)
    // and touches nothing (CDatabaseLock).

    static int convertFolder(QSqlDatabase db, const QString &folder,
                             const std::function<void(int, const QString &)> &step = {});

    // Lease splitting shared with the loaders of the older CSV exports.
    // The grave place at the position: its ID and its contract's ID; nullopt when there is none.
    struct PlaceRef {
        qint64 id = 0;
        qint64 zmluvaId = 0;
    };
    std::optional<PlaceRef> placeAt(qint64 cintorinCislo, const QString &sekcia, const QString &rad, qint64 hrobCislo);
    // Creates the grave type with description "Popis_" + code and zero rates when it is missing.
    void ensureGraveType(const QString &code);
    // The tenant with the same birth number (and the same name unless byBirthNumberOnly), created when none.
    qint64 findOrCreateTenant(const NajomnikRow &tenant, bool byBirthNumberOnly = false);
    // New place with its contract, first lease period and tenant. contractNumber: nullopt numbers
    // the contract "Zmluva_" + its own ID. printedPlace also writes the place as printed on the contract.
    PlaceRef createLeasedPlace(const CDosLease &lease, std::optional<QString> contractNumber, bool printedPlace,
                               bool tenantByBirthNumberOnly = false);
    // A further lease period of the contract; it becomes the current one when the contract's current
    // period ended on or before its start.
    void addPeriod(const CDosLease &lease, qint64 zmluvaId);
    // number, or number + "_2", "_3" … when a contract already carries it.
    QString uniqueContractNumber(const QString &number);

private:
    void createArchCintorin();
    void createArchTypHrobu();
    void createArchHroboveMiesta();
    void createArchHroboveMiestaA();
    void createArchPlatobneUdaje();
    void createArchZosnuly(bool formerLeases);

    qint64 nextId(const QString &table);
    qint64 insertPeriod(const CDosLease &lease, qint64 zmluvaId);
    void loadPlaces();
    void loadContracts();

    CStatementRunner m_sql;
    QString m_folder;
    int m_renamed = 0;
    QHash<QString, qint64> m_nextIds;
    bool m_placesLoaded = false;
    QHash<QString, PlaceRef> m_places; // by position key
    std::optional<QHash<QString, QString>> m_graveTypes; // code -> description
    QHash<QString, qint64> m_tenants;                    // birth number (+ name) -> ID
    bool m_tenantsLoaded = false;
    bool m_contractsLoaded = false;
    QSet<QString> m_contractNumbers;
    QHash<qint64, std::pair<qint64, QDate>> m_currentPeriod; // contract -> its current period and end
};
