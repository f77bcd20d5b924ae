#pragma once

#include "CSqlCatalogueBase.h"

// One cemetery as its upsert writes it.
struct CintorinRow {
    OptId id;
    std::optional<qint64> cislo;
    QString nazov;
    QString adresa;
};

// One grave type; its rates are stored as the text of the number.
struct TypHrobovRow {
    OptId id;
    QString typ;
    QString popis;
    Eur sadzbaEur;
    Skk sadzbaSkk;
};

// One dated rate of a grave type, keyed by (typHrobFK, datum). The date is kept as ISO text, so that
// it orders and compares as a date on both engines; the selects give it back as "dd.mm.yyyy".
struct TypHrobovSadzbaRow {
    QString typHrobFK;
    QDate datum;
    Eur sadzbaEur;
    Skk sadzbaSkk;
};

// The tenant and lease-period values that getAktualizationZmluvaExsist looks for; an empty value
// matches only NULL.
struct ZmluvaExistenceQuery {
    QString nmRodCislo1;
    QString nmRodCislo2;
    QDate lhPrenajateOd;
    QDate lhPrenajateDo;
    std::optional<double> lhPoplatokNaRok;
    QDate lhVystaveni;
    QDate lhSplatnost;
    std::optional<double> lhPracovnaSadzb;
    std::optional<double> lhPredpis;
    std::optional<double> lhUhradaSKK;
    std::optional<double> lhUhradaEur;
};

// Statements of the code lists: cemeteries, grave types and their dated rates, and the sign of life.
class CSqlCodeLists : public CSqlCatalogueBase {
public:
    static SqlStatement InsertIntoCintorin(const CintorinRow &row);
    static SqlStatement getInsertIntoCintorin(const CintorinRow &row) { return InsertIntoCintorin(row); }
    static SqlStatement getCintorinMaxID();
    static SqlStatement deleteFromCintorinEmpthyRow();
    // All cemeteries, or those changed on or after the day of lastModifiDate (the column keeps the day).
    static SqlStatement getCintoriny(const QDateTime &lastModifiDate = {});

    static SqlStatement getInsertIntoTypHrobov(const TypHrobovRow &row);
    static SqlStatement getTypHrobovMaxID();
    static SqlStatement deleteFromTypHrobovEmpthyRow();
    // Every grave type (or those changed since the stamp) with its newest rate, in the natural order
    // of the codes (column aTyp); a type without rates has NULL rate columns.
    static SqlStatement getTypHrobovLefJoinTypHrobovSadzby(const QDateTime &lastModifiDate = {});

    static SqlStatement getTypHrobovSadzbyMaxID();
    static SqlStatement getInsertIntoTypHrobovSadzby(const TypHrobovSadzbaRow &row);
    // The rates of one type, oldest first (Datum as "dd.mm.yyyy", aDatum as "yyyy-MM-dd").
    static SqlStatement getTypHrobovSadzbyByTypHrobFK(const QString &typHrobFK, const QDateTime &lastModifiDate = {});
    // The newest rate valid on datumVystavenia (dated on or before it); no row when the date precedes
    // every rate of the type, in which case getTypHrobovDefSadzbaBy gives the oldest.
    static SqlStatement getTypHrobovSadzSadzbaByOldestDatumFromDatumVystavenia(const QString &typHrobov,
                                                                              const QDate &datumVystavenia);
    static SqlStatement getTypHrobovDefSadzbaBy(const QString &typHrobov);

    // Records that userName is alive: IamHere = now, TTL only ever grows; inserts the row when missing.
    static SqlScript updateLocalTbUsrName(const QString &userName, int ttl, const QDateTime &now);

    // Contracts (ID, LehotaID) whose tenant and one of whose lease periods hold exactly these values.
    static SqlStatement getAktualizationZmluvaExsist(const ZmluvaExistenceQuery &q);
    // The same over the birth number and the first five period values only.
    static SqlStatement getAktualizationZmluvaExsist2(const ZmluvaExistenceQuery &q);

private:
    static SqlStatement zmluvaExistence(const ZmluvaExistenceQuery &q, bool allPeriodColumns);
};
