#pragma once

#include "SqlStatement.h"

#include <QByteArrayView>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The database-side functions (GetDateInCHAR, OrderByAscii, dlh2, ...). On SQLite they are registered
// on every connection in C++; on PostgreSQL they are SQL functions created with the schema. Both
// compute in double precision with the same operations in the same order, so the engines agree to
// the last bit. The money functions (kifizetendo, dlh2, dlh, PredpisVEUR) are the rules of
// CMoneyRules: on SQLite they call it, the PostgreSQL text is written from its constants.
class CDbFunctions {
public:
    // Registers the functions on an open SQLite connection; does nothing on PostgreSQL. Throws
    // CKolvaryException when the connection gives no SQLite handle.
    static void registerOn(QSqlDatabase &db);
    // CREATE FUNCTION statements of the PostgreSQL side.
    static SqlScript postgresDefinitions();
    // Signatures of PostgreSQL functions that earlier versions created and this one no longer has
    // (a function whose arguments changed is a new function there, the old one stays beside it).
    static QStringList postgresRetiredSignatures();

    // The same rules for C++ callers. An empty optional stands for SQL NULL.
    // Natural sort key: each run of digits becomes its length and its digits without leading zeros
    // ("2" -> "12", "10" -> "210"), so "2" < "10" < "A"; other characters stay as they are.
    static QString orderByAscii(const QString &text);
    // Slovak sort key, compared byte by byte: case and the accents that do not make a letter of their
    // own are dropped (á = a, ľ = l), while ä, č, ch, ô, ř, š, ž sort after their base letter as the
    // Slovak alphabet has them (written as the base letter followed by DEL, "ch" as "h" + DEL).
    // CSqlDialect::slovakSortKey gives the same key in SQL; SQLite calls this one as SkFold.
    static QString slovakSortKey(const QString &text);
    // The keys that the key of a value beginning with text (case and accents aside) begins with, in
    // ascending order: the text's own key, and where the text ends in "c" that of the letter "ch" as
    // well, which has a key of its own ("Richter" begins with "Ric", its key does not with that of "Ric").
    static QStringList slovakPrefixKeys(const QString &text);
    // The same key of a UTF-8 text, appended to out in UTF-8 (for callers that hold the bytes).
    static void appendSlovakSortKey(QByteArrayView utf8, QByteArray &out);
    static QString getMeno(const QString &fullName);
    static QString getPriezvisko(const QString &fullName);
    // Fee of a lease period: the rate sum once for a one-off fee (flag exactly "True"), else the rate
    // sum times the years (year difference, plus one when the end month is later than the start month).
    static std::optional<double> kifizetendo(const QDate &prenajateDo, const QDate &prenajateOd, const QString &flag,
                                             std::optional<double> pracovnaSadzb);
    // Balance of a period (CMoneyRules::zostatok): paid minus due, to the cent, in the period's
    // currency; below 0 in arrears.
    static std::optional<double> dlh2(const QDate &vystaveni, std::optional<double> uhradaSkk,
                                      std::optional<double> uhradaEur, std::optional<double> due);
    // Balance as at a date: nothing is due before the period starts; from then on the fee of the whole
    // period as kifizetendo gives it for the one-off-fee flag, reckoned as dlh2.
    static std::optional<double> dlh(const QDate &asAt, const QDate &prenajateOd, const QDate &prenajateDo,
                                     const QDate &vystaveni, std::optional<double> pracovnaSadzb,
                                     std::optional<double> uhradaSkk, std::optional<double> uhradaEur,
                                     const QString &flag);
    static std::optional<double> predpisVEur(const QDate &vystaveni, std::optional<double> predpis);
    // The number rounded to the decimals (halves to even), "." as decimal point; the width never cuts.
    static QString floatToChar(double value, int decimals);
    // To the cent, halves to the even cent.
    static double toCents(double value);
};
