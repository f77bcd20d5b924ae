#pragma once

#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QList>
#include <QStringList>
#include <QDateTime>
#include <QSqlDatabase>

// The database keeps its change stamps itself: every row's ModifyDate, the stamps of SynchTables and
// DeleteSynchTables, and the contract list tbDataZmluva, by triggers on both engines. The triggers and
// the tenant view use plain SQL only (no program-registered function), so any SQLite tool or psql
// session can write the database and the stamps still move.
class CDbTriggers {
public:
    // The views: the tenant list's view, and for the contracts, grave places, deceased and payments
    // the rows the main window's lists show (without their sort keys, which need the program's
    // functions), each with the ModifyDate of its row.
    struct View {
        QString name;
        QString select;
    };
    static const QList<View> &views();
    static SqlScript viewStatements(const CSqlDialect &dialect);
    // The views a database made by an earlier version lacks (presentViews: the names it has, in any case).
    static QList<View> missingViews(const QStringList &presentViews);
    static SqlStatement createView(const View &view);
    static SqlScript triggerStatements(const CSqlDialect &dialect);
    // The triggers of some tables only (names as the schema has them), and the statements that drop
    // exactly those (nothing fails when one is missing).
    static SqlScript triggerStatements(const CSqlDialect &dialect, const QStringList &tables);
    static SqlScript dropStatements(const CSqlDialect &dialect, const QStringList &tables);

    // What the triggers do row by row, for a bulk writer that set them aside (CBulkRewrite):
    // The tables whose rows make the rows of tbDataZmluva.
    static const QStringList &contractListSources();
    // Adds every missing row of tbDataZmluva, stamped now (the statement the triggers run for one
    // contract or place).
    static SqlStatement contractListFill(const CSqlDialect &dialect);
    // The SQL of now as the table's ModifyDate keeps it (the day or the second); empty when it has none.
    static QString stampSql(const QString &table, const CSqlDialect &dialect);
    // Stamps ModifyDate now on every row of the table that holds data and has none; an empty
    // statement when the table has no ModifyDate.
    static SqlStatement stampUnstampedRows(const QString &table, const CSqlDialect &dialect);
    // Moves the table's row of SynchTables or DeleteSynchTables (stampTable) forward to now.
    static SqlStatement moveTableStamp(const QString &stampTable, const QString &table, const CSqlDialect &dialect);
    // The bookkeeping the lists read beside the stamps: per stamped table a count of its committed writes
    // (SynchCount), and the log of deleted rows (DeleteSynchLog: an ascending Seq in commit order, the
    // table, the row's ID, or NULL when the whole table was rewritten, and the time). Neither is part of
    // the archived tables: they describe changes, not data.
    static QString changeCountTable() { return QStringLiteral("SynchCount"); }
    static QString deletionLogTable() { return QStringLiteral("DeleteSynchLog"); }
    // Creates both where they are missing, with a count row for every stamped table (nothing fails when
    // they are there).
    static SqlScript bookkeepingStatements(const CSqlDialect &dialect);
    // What brings a database made by an older version up to these triggers: the bookkeeping tables and
    // every trigger (SQLite) or trigger function (PostgreSQL) whose text differs from the program's.
    // names, when given, receives the names of the objects added or replaced. Empty when up to date.
    static SqlScript upgradeStatements(QSqlDatabase db, QStringList *names = nullptr);
    // For a bulk writer that set the triggers aside: counts a write of the table, and records that its
    // rows went all at once.
    static SqlStatement countTableChange(const QString &table);
    static SqlStatement logTableEmptied(const QString &table, const CSqlDialect &dialect);
    // Forgets the deletions logged before a time; the newest entry stays, so the sequence never restarts.
    static SqlStatement pruneDeletionLog(const QDateTime &before);

    // The deceased's name as the search by a deceased compares it ("first name surname" in lower case, the
    // accented capitals too; NULL when both are empty), kept beside the row in a column of Zosnuly by its
    // triggers and indexed with the place, so a search reads it instead of folding every name. The
    // column is no part of the schema's table: archives and imports neither carry nor see it.
    static QString deceasedSearchColumn() { return QStringLiteral("MenoHladanie"); }
    // The fold of any text expression, the same on both engines whatever the server's collation.
    static QString foldedSql(const QString &expr);
    // "first name surname" of a row (row: "NEW." in a trigger, "zs." or "" in a statement on Zosnuly).
    static QString deceasedName(const QString &row);
    // The key over a row's Meno and Priezvisko, in one expression (PostgreSQL's trigger, and a statement
    // on either engine).
    static QString deceasedSearchKey(const QString &row);
    // The same in two steps for SQLite's triggers, inside which the one expression nests deeper than its
    // parser takes: the first over the row, the second over the key column the first wrote.
    static QStringList deceasedSearchSteps(const QString &row);
    // Adds the column and its index to a database that lacks them, and fills it (with the triggers set
    // aside by the caller, so no stamp moves).
    static SqlScript deceasedSearchStatements(const CSqlDialect &dialect);
    // Fills the column of every row in one pass; on a SQLite connection that has CDbFunctions' KeyFold
    // the letters are folded by it (the same key, a chain of two dozen REPLACEs less per row).
    static SqlScript fillDeceasedSearch(const QSqlDatabase &db = QSqlDatabase());
    // The upper-case letters that foldedSql folds beside those LOWER folds.
    static const QString &foldedCapitals();
    // The index of the key with the place, made where it is missing, and its removal (a bulk writer
    // fills the key before it makes the index).
    static SqlStatement deceasedSearchIndex();
    static SqlStatement dropDeceasedSearchIndex();
    static bool keepsDeceasedSearch(QSqlDatabase db);
    // The search key also gets a trigram index, so a search for a part of a name reads the index instead
    // of every deceased's key: on the server a GIN index of the extension pg_trgm, on SQLite a full-text
    // table of the keys split in trigrams (FTS5), which triggers of its own keep with the key column.
    // Empty where the index is there already, and where the engine does not offer it (the server lacks the
    // extension or this role may not install it; SQLite built without FTS5): the search then reads the
    // key column as before.
    static QString deceasedTrigramIndex() { return QStringLiteral("ix_Zosnuly_MenoHladanie_trgm"); }
    static QString deceasedTrigramTable() { return QStringLiteral("Zosnuly_MenoHladanie_trgm"); }
    static SqlScript deceasedTrigramStatements(QSqlDatabase db);
    // Removes the index, so that a bulk writer that set the triggers aside writes the rows without it and
    // makes it anew, in one pass, when it is done.
    static SqlScript dropDeceasedTrigramStatements(const CSqlDialect &dialect);
    // Whether a search may read SQLite's trigram table (the server's index needs nothing of the statement).
    static bool keepsDeceasedTrigramTable(QSqlDatabase db);

    // Where the sort keys cost more to compute than to read (CSqlDialect::keepsSortKeyColumns), tbDataZmluva
    // keeps the keys of the contract list's orders beside each row, as columns the server computes as the
    // row is written: the natural-order key of the number (aCislo) and the Slovak keys of the place's
    // section and row and of the tenant's name. A copy of the list then copies them instead of computing
    // them for every row again. Like the deceased's search key they are no part of the schema's table.
    // Statements that add them to a table without them; none where the engine computes keys cheaply.
    // A change of the key rules must drop and add the columns again: the server does not recompute them.
    static SqlScript contractListKeyStatements(const CSqlDialect &dialect);
    static bool keepsContractListKeys(QSqlDatabase db);

    // Key of the transaction-level advisory lock under which the writers of stamped tables move the
    // stamps, the counts and the deletion log at commit on PostgreSQL (the single-key space; the record
    // locks use the two-key space).
    static constexpr qint64 StampLockKey = 0x4B6F6C7661727953LL;
    // The upper half of the keys of the shared lock by which a transaction that writes stamped rows on
    // PostgreSQL marks itself open from the second of its first write (the lower half) to its end.
    static constexpr qint64 OpenWriteLockClass = 0x4B6F6C66LL;
    static constexpr const char *kOpenWriteSetting = "kolvary.open_write";
    // The PL/pgSQL statement that marks the transaction as an open write (once per transaction), and
    // the same as a statement of its own for a writer that set the triggers aside.
    static QString openWriteMark();
    static SqlStatement markOpenWrite();
    // A statement giving the earliest stamp a row committed from now on can carry, where writers do
    // not wait for each other (PostgreSQL: a second before the clock, or the second of the oldest open
    // write when that is earlier); empty where one writer at a time stamps and commits (SQLite), whose
    // stamps follow the commits.
    static QString oldestOpenWriteSql(const CSqlDialect &dialect);
};
