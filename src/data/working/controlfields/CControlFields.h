#pragma once

#include "CWorkingTable.h"
#include "SqlStatement.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

class CWorkingTableModel;

// The working tables of the windows: builders (CreateAdsTable...), fillers (setAdsTable...) and row
// editors (editAdsTable..., update...). The checks of typed values are CFieldValidators'; a window shows
// a failed one (TFErrorMsg::showCheck).
//
// Builders create a TEMP table of the connection (names "tmp_..."); callers drop an earlier table of
// that name first (CWorkingTable::drop), since building a name that exists fails. Fillers copy the
// rows of a source query by type, field by field from the source column of the same name; a source
// that lacks a column of the copy list fails. A source on the same connection must be fully read (a
// scrollable query, as TDMDefault::getDataSet gives), since the filler writes while it reads. The editing copies hold the columns of the real table in
// its types and widths and refuse longer text; the list and picker copies cut long names.
//
// Failures raise CKolvaryException with the trail of the operation: "CControlFields.<operation> " for
// the editing and list tables, old message + " - " + class + " >>CControlFields.<operation> " for the
// settings, report and picker tables.
class CControlFields {
public:
    // What a builder does with a table of its name that the connection already has: fail, or (for a
    // window opened again) empty it when its layout is the builder's (CWorkingTable::createOrEmpty).
    enum class Existing { Fails, Emptied };

    // --- Editing copies ---------------------------------------------------------------------------
    static CWorkingTable CreateAdsTableZmluva(QSqlDatabase db, const QString &tbName, Existing existing = Existing::Fails);
    // Every row of ds; an empty ds gives one row with ID = id.
    static void setAdsTableZmluva(QSqlQuery &ds, qint64 id, CWorkingTable &tb1);

    static CWorkingTable CreateAdsTableHroboveMiesta(QSqlDatabase db, const QString &tbName, Existing existing = Existing::Fails);
    static void setAdsTableHroboveMiesta(QSqlQuery &ds, qint64 id, CWorkingTable &tb1);
    // Like setAdsTableHroboveMiesta with ZmluvaID = zmlid; an empty ds adds nothing.
    static void setAdsTableHroboveMiestaAZmluvaID(QSqlQuery &ds, qint64 zmlid, CWorkingTable &tb1);
    // Cislo, ZmlOd, ZmlDo of the row from the first row of ds (the place's contract), empty without one.
    static void setAdsTableHroboveMiestaZmluvUdaje(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey);
    static qint64 setAdsTableHroboveMiestaEmthyRow(const QString &id, const QString &zmlID, CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableHroboveMiestaOnZmluva(QSqlDatabase db, const QString &tbName);
    static void setAdsTableHroboveMiestaOnZmluva(QSqlQuery &ds, qint64 id, CWorkingTable &tb1);

    static CWorkingTable CreateAdsTableNajomnik(QSqlDatabase db, const QString &tbName, Existing existing = Existing::Fails);
    static void setAdsTableNajomnik(QSqlQuery &ds, qint64 id, CWorkingTable &tb1);
    // Overwrites the tenant fields (all but ModifyDate) of the model's row from the first row of ds,
    // without submitting: the caller submits, or reverts to the previous tenant.
    static void editAdsTableNajomnik(QSqlQuery &ds, CWorkingTableModel &tb1, int row = 0);

    static CWorkingTable CreateAdsTableLehota(QSqlDatabase db, const QString &tbName, Existing existing = Existing::Fails);
    static void setAdsTableLehota(QSqlQuery &ds, qint64 id, CWorkingTable &tb1);
    // Every row of ds; an empty ds adds nothing.
    static void setAdsTableLehota2(QSqlQuery &ds, CWorkingTable &tb1);
    static qint64 setAdsTableLehotaEmthyRow(const QString &lhID, const QString &zmlID, CWorkingTable &tb1);

    static CWorkingTable CreateAdsTableZosnuly(QSqlDatabase db, const QString &tbName, Existing existing = Existing::Fails);
    // Exactly pocetPoch rows, one per burial slot: the rows of ds first, then blank rows whose IDs are
    // countZosnuly + their position; every row carries the place's position and the program clock.
    static void setAdsTableZosnuly(QSqlQuery &ds, qint64 countZosnuly, int pocetPoch, const QString &cintorinCislo,
                                   const QString &hrobSekcia, const QString &hrobRad, const QString &hrobCislo,
                                   const QString &hroboveMiestoID, CWorkingTable &tb1);
    // The first pocetPoch rows of ds with the place's position.
    static void setAdsTableZosnuly2(QSqlQuery &ds, int pocetPoch, const QString &cintorinCislo,
                                    const QString &hrobSekcia, const QString &hrobRad, const QString &hrobCislo,
                                    const QString &hroboveMiestoID, CWorkingTable &tb1);
    // One blank deceased row of a free burial slot. It carries its place's ID: the real placeholder row
    // stays all empty (and recognisable) until the row is saved, which then writes the place.
    static qint64 setAdsTableZosnulyEmthyRow(const QString &id, const QString &cintorinCislo, const QString &hrobSekcia,
                                             const QString &hrobRad, const QString &hrobCislo,
                                             const QString &hroboveMiestoID, CWorkingTable &tb1);

    static CWorkingTable CreateAdsTablePlatUdaje(QSqlDatabase db, const QString &tbName, Existing existing = Existing::Fails);
    // The payments of ds with LehotaID and the contract's number and dates from the arguments; the
    // payer's birth number padded with "0" to 6 and 4 digits (a payer without one stays empty). An empty
    // ds gives one row with ID = num.
    static void setAdsTablePlatUdaje(QSqlQuery &ds, CWorkingTable &tb1, const QString &lehotaID, const QString &zmlCislo,
                                     const QString &zmlOd, const QString &zmlDo, const QString &num);
    static qint64 setAdsTablePlatUdajeEmthyRow(CWorkingTable &tb1, const QString &lehotaID, const QString &zmlCislo,
                                               const QString &zmlOd, const QString &zmlDo, const QString &num);
    static void editAdsTablePlatUdaje(const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo,
                                      CWorkingTable &tb1, qint64 rowKey);

    static CWorkingTable CreateAdsTableVypoved(QSqlDatabase db, const QString &tbName);
    // Every row of ds; an empty ds gives one row with ID = id and DovodInt = -1.
    static void setAdsTableVypoved(QSqlQuery &ds, qint64 id, CWorkingTable &tb1);

    // --- Settings, report and picker tables ----------------------------------------------------------
    static CWorkingTable CreateAdsTableBasedConfig(QSqlDatabase db, const QString &tbName);
    static CWorkingTable CreateAdsTableUcetPrijemca(QSqlDatabase db, const QString &tbName);
    static void setAdsTableUcetPrijemca(QSqlQuery &ds, CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableVybratUcetPrijemca(QSqlDatabase db, const QString &tbName);
    static void setAdsTableVybratUcetPrijemca(QSqlQuery &ds, CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableOrganizacia(QSqlDatabase db, const QString &tbName);
    static void setAdsTableOrganizacia(QSqlQuery &ds, CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableNezaplatPoplatkyMaster(QSqlDatabase db, const QString &tbName);
    static void setAdsTableNezaplatPoplatkyMaster(QSqlQuery &ds, CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableNezaplatPoplatkyDetail(QSqlDatabase db, const QString &tbName);
    static void setAdsTableNezaplatPoplatkyDetail(QSqlQuery &ds, CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableNajomnaZmluva(QSqlDatabase db, const QString &tbName);
    static CWorkingTable CreateAdsTableoznamenieUplinutieObdobie(QSqlDatabase db, const QString &tbName);
    static CWorkingTable CreateAdsTableZmluvaBySearchZosnuly(QSqlDatabase db, const QString &tbName);
    static void setAdsTableZmluvaBySearchZosnuly(QSqlQuery &ds, CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableDlznik(QSqlDatabase db, const QString &tbName);
    // zmlOd as given (today when it is no date), zmlOdDate "yyyyMMdd", the amounts also as text.
    static void setAdsTableDlznik(QSqlQuery &ds, CWorkingTable &tb1, const QDate &today = QDate::currentDate());
    static CWorkingTable CreateAdsTableNajomnikPelmo(QSqlDatabase db, const QString &tbName);
    // The current row of ds (ds does not move). ICOInt, DIC_ICDPHInt and PSCInt are 64-bit copies of
    // the texts; a text that is no whole number leaves its copy empty.
    static void setAdsTableNajomnikPelmoOneRows(const QSqlRecord &ds, CWorkingTable &tb1, bool parZomrel);
    static void setAdsTableNajomnikPelmo(QSqlQuery &ds, CWorkingTable &tb1);
    // The same rows from a source statement in one INSERT ... SELECT, inside the database; the source
    // gives, besides the picker's columns, the deceased flag as the logical column ZomrelFlag.
    static void setAdsTableNajomnikPelmo(const SqlStatement &source, CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableTypHrobov(QSqlDatabase db, const QString &tbName);
    static void setAdsTableTypHrobov(QSqlQuery &ds, CWorkingTable &tb1);
    // Overwrites the row rowKey from each row of ds in turn (ID is never written).
    static void updateAdsTableTypHrobov(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey);
    static CWorkingTable CreateAdsTableTypHrobovSadzby(QSqlDatabase db, const QString &tbName);
    // aDatum = the "dd.mm.yyyy" Datum as the number yyyymmdd.
    static CWorkingTable &setAdsTableTypHrobovSadzby(QSqlQuery &ds, CWorkingTable &tb1);
    static CWorkingTable &updateAdsTableTypHrobovSadzby(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey);
    static CWorkingTable CreateAdsTableCintoriny(QSqlDatabase db, const QString &tbName);
    static void setAdsTableCintoriny(QSqlQuery &ds, CWorkingTable &tb1);
    static void updateAdsTableCintoriny(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey);

    // --- The main window's list copies ----------------------------------------------------------------
    // The all-rows fillers copy the rows of the source query inside the database in one statement
    // (INSERT ... SELECT), in one transaction: integer-copied fields give 0 for an empty value, long
    // names are cut to their field, missing sort keys (aCislo, aHrobSekcia, aHrobRad) are computed. The
    // source delivers the list's columns in their own types. The one-row operations take a source row.
    // The fillList statements' fill...EV: the statement a filler runs, to be run as the caller likes (a
    // copy made in pieces keeps it prepared for all of them).
    static CWorkingTable CreateAdsTableZosnulyEV(QSqlDatabase db, const QString &tbName);
    static void setAdsTableZosnulyEV(const SqlStatement &ds, CWorkingTable &tb1);
    static SqlStatement fillAdsTableZosnulyEV(const SqlStatement &ds, const CWorkingTable &tb1);
    static CWorkingTable &getAdsTableZosnulyEV(const SqlStatement &ds, CWorkingTable &tb1);
    static qint64 setAdsTableZosnulyEV2(const QSqlRecord &ds, CWorkingTable &tb1);
    static void updateAdsTableZosnulyEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey);

    static CWorkingTable CreateAdsTableZmluvaEV(QSqlDatabase db, const QString &tbName);
    static void setAdsTableZmluvaEV(const SqlStatement &ds, CWorkingTable &tb1);
    static SqlStatement fillAdsTableZmluvaEV(const SqlStatement &ds, const CWorkingTable &tb1);
    static qint64 setAdsTableZmluvaEV2(const QSqlRecord &ds, CWorkingTable &tb1, double ennyitKellettEddigKifizetni);
    static void updateAdsTableZmluvaEV(const QSqlRecord &ds, CWorkingTable &tb1, double ennyitKellettEddigKifizetni,
                                       qint64 rowKey);

    static CWorkingTable CreateAdsTableHrobMiestaEV(QSqlDatabase db, const QString &tbName);
    static void setAdsTableHrobMiestaEV(const SqlStatement &ds, CWorkingTable &tb1);
    static SqlStatement fillAdsTableHrobMiestaEV(const SqlStatement &ds, const CWorkingTable &tb1);
    static CWorkingTable &getAdsTableHrobMiestaEV(const SqlStatement &ds, CWorkingTable &tb1);
    static qint64 setAdsTableHrobMiestaEV2(const QSqlRecord &ds, CWorkingTable &tb1);
    // ID and ModifyDate of the row stay as they were.
    static void updateAdsTableHrobMiestaEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey);
    static CWorkingTable &getUpdateAdsTableHrobMiestaEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey);

    static CWorkingTable CreateAdsTablePlatobneUdajeEV(QSqlDatabase db, const QString &tbName);
    static void setAdsTablePlatobneUdajeEV(const SqlStatement &ds, CWorkingTable &tb1);
    static SqlStatement fillAdsTablePlatobneUdajeEV(const SqlStatement &ds, const CWorkingTable &tb1);
    static qint64 setAdsTablePlatobneUdajeEV2(const QSqlRecord &ds, CWorkingTable &tb1);
    static void updateAdsTablePlatobneUdajeEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey);

    static CWorkingTable CreateAdsTableNajomnikEV(QSqlDatabase db, const QString &tbName);
    static void setAdsTableNajomnikEV(const SqlStatement &ds, CWorkingTable &tb1);
    static SqlStatement fillAdsTableNajomnikEV(const SqlStatement &ds, const CWorkingTable &tb1);
    static CWorkingTable CreateAdsTableUsersEV(QSqlDatabase db, const QString &tbName);
    // Each user name once, with the position (from 1) of its first row in ds.
    static void setAdsTableUsersEV(QSqlQuery &ds, CWorkingTable &tb1);

    // A grave place of the list copies is free when its ZmluvaID is empty or 0 (the copy writes 0 for
    // empty); every reader asks this rather than testing for NULL.
    static bool isFreePlace(const QVariant &zmluvaID) { return zmluvaID.isNull() || zmluvaID.toLongLong() == 0; }

    // Indexes of a list copy (built after its fill): one per column list, named after table and columns.
    static void createIndexes(CWorkingTable &tb1, const QList<QStringList> &columnLists);
};
