#pragma once

#include "SqlStatement.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// Argument types of the catalogue. Amounts in euros and in crowns are distinct types so that the two
// cannot be swapped at a call; both carry the text of the number as the user typed it (the rate
// columns of the code lists are text), an empty text meaning "no value".
struct Eur {
    QString text;
    Eur() = default;
    explicit Eur(QString t) : text(std::move(t)) {}
    explicit Eur(double v) : text(QString::number(v, 'g', 15)) {}
};

struct Skk {
    QString text;
    Skk() = default;
    explicit Skk(QString t) : text(std::move(t)) {}
    explicit Skk(double v) : text(QString::number(v, 'g', 15)) {}
};

using OptId = std::optional<qint64>;

// The conventions every family of the SQL catalogue shares. Statements come back with "?" placeholders
// and their bound values; the catalogue runs nothing and keeps nothing between calls.
//  - an empty argument (empty text, invalid date, std::nullopt) is written as NULL;
//  - dates are bound as ISO text ("yyyy-MM-dd", stamps "yyyy-MM-dd HH:mm:ss"), which SQLite stores and
//    compares as text and PostgreSQL reads into its date and timestamp columns;
//  - ModifyDate is stamped by the database's triggers, so no statement writes it;
//  - table and column names come only from code and are checked against the tables the catalogue knows.
class CSqlCatalogueBase {
public:
    // One column of a row-writing statement with its bound value (a null QVariant writes NULL).
    struct Column {
        QString name;
        QVariant value;
    };
    using Columns = QList<Column>;

    // Bound forms of the argument types; each gives a null QVariant for an empty argument.
    static QVariant text(const QString &value);
    static QVariant date(const QDate &value);
    static QVariant timestamp(const QDateTime &value);
    static QVariant id(const OptId &value);
    static QVariant number(const std::optional<qint64> &value) { return id(value); }
    static QVariant logical(const std::optional<bool> &value);
    static QVariant amount(const Eur &value) { return text(value.text); }
    static QVariant amount(const Skk &value) { return text(value.text); }

    // A change stamp as the selects return it ("dd.MM.yyyy HH:mm:ss" from GetDateTimeInCHAR) or in ISO
    // form; an invalid QDateTime when the text is neither.
    static QDateTime parseStamp(const QString &text);
    // Whether text is a stamp as timestamp() writes it ("yyyy-MM-dd HH:mm:ss" of a real day and time):
    // told without building a QDateTime, whose local time costs a look at the time zone.
    static bool isStamp(const QString &text);
    // A date as the selects return it ("dd.MM.yyyy") or in ISO form; invalid when it is neither.
    static QDate parseDate(const QString &text);

    // The SQL name of a connection-private working table ("#TempZmluva" -> "tmp_TempZmluva"); throws
    // CKolvaryException for a name that is not one of the program's working tables.
    static QString workingTable(const QString &originalName);

    // A plain insert of one new row: every column listed in order and every value bound (an empty one
    // as NULL), so the text depends only on the table and the column names, and a bulk writer prepares
    // it once for all its rows (CStatementRunner::insert). The caller gives a free key. stampSql, when
    // given, is the database's own "now" as the stamp trigger writes it (CSqlDialect): the row then
    // carries its ModifyDate from the start, and the trigger, evaluated in the same statement, finds it
    // already current and leaves the row alone instead of writing it a second time.
    static SqlStatement insertRow(const QString &table, const Columns &columns, const QString &stampSql = {});

protected:
    // The ID of an operation that cannot work without one; throws CKolvaryException naming the
    // operation when the ID is empty.
    static qint64 requireId(const OptId &value, const char *operation);
    // Throws CKolvaryException unless table is one the catalogue writes or reads (a working table by
    // the name workingTable() gives it).
    static const QString &checkedTable(const QString &table);

    // Writes a whole row by its key: inserts it with the non-empty columns, or overwrites every data
    // column of the existing row (empty ones with NULL). Key columns are never assigned.
    static SqlStatement upsert(const QString &table, const Columns &key, const Columns &data);
    static SqlStatement upsertById(const QString &table, qint64 id, const Columns &data);

    // Next free ID in column num: the largest ID plus 1, 1 for an empty table.
    static SqlStatement nextId(const QString &table);
    // A reservation row that holds only its ID.
    static SqlStatement placeholderInsert(const QString &table, qint64 id);
    // One row, one column countAlias: 1 when the row with that ID exists and all dataColumns and its
    // ModifyDate are NULL (the triggers leave a reservation unstamped).
    static SqlStatement placeholderCount(const QString &table, qint64 id, const QString &countAlias,
                                         const QStringList &dataColumns);
    // Removes every reservation row (ID set, all dataColumns and ModifyDate NULL).
    static SqlStatement placeholderDelete(const QString &table, const QStringList &dataColumns);

    // Incremental selects: appends "<keyword> <column> >= ?" when since is valid. Rows stamped in the
    // same second as the last seen stamp are taken again (the caller merges by ID) rather than missed.
    // dayOnly is for a stamp column that keeps the day only (Cintorin), compared by the stamp's day.
    static void appendChangedSince(SqlStatement &st, const QString &keyword, const QString &column,
                                   const QDateTime &since, bool dayOnly = false);

    // Appends "<keyword> <column> = ?" with the value, or "<keyword> <column> IS NULL" for an empty one
    // (empty texts are stored as NULL, so an empty value must match NULL).
    static void appendEquals(SqlStatement &st, const QString &keyword, const QString &column, const QVariant &value);

    // Every row of a view, or those stamped at or after since.
    static SqlStatement viewChangedSince(const QString &view, const QDateTime &since);

    // The rate of a grave type valid on a date: the newest TypHrobovSadzby row dated on or before it
    // (no row when the date precedes them all), and the oldest row, which applies then. Columns
    // aDatum (the rate's date), SadzbaSKK, SadzbaEUR.
    static SqlStatement rateValidOn(const QString &typHrobFK, const QDate &day);
    static SqlStatement oldestRate(const QString &typHrobFK);

    // A date kept as ISO text in a character column ("yyyy-MM-dd"), read back as "dd.mm.yyyy".
    static QString isoTextAsDisplayDate(const QString &column);

    // "a is null and b is null ..." over the given columns, each prefixed with prefix.
    static QString allNull(const QStringList &columns, const QString &prefix = {});
};
