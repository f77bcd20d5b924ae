#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class CArchiveSource;
struct DbTable;

// Copies the tables of an unpacked organisation database (CArchiveSource) into the connected one,
// whose tables were emptied before, so every source row becomes a new row with its ID and links.
//  - A source table that holds every column of ours (the program's own archives) is copied whole,
//    column by column, ModifyDate too.
//  - An older table (fewer or older columns) is mapped field by field: rows without their ID or their
//    required links are skipped, a missing or empty field gets its fixed default, and a deceased has
//    either a date or a year of birth, death and burial (the year rule). Rows of the printed and
//    amended place tables are all copied: their ID is shared by the places of one contract. ModifyDate
//    is the source's, or 1.1.1111 where it has none.
// Writes go through the caller's connection and open no transaction: convert() holds one around the
// emptying and the copy, so a failure leaves the organisation as it was.
class CAktualizationWin {
public:
    CAktualizationWin(QSqlDatabase db, const CArchiveSource &source);

    // The source's table names.
    QStringList getStringsOfOldDBTables() const;
    // Copies one of the eleven replaced tables (exact name); any other name does nothing. A failure
    // raises "CAktualization.readDBF " + class + " - " + "CAktualization." + copier + " " + class
    // + " - " + the cause.
    void readDBF(const QString &tableName);
    // Rows the last readDBF wrote and skipped.
    int written() const { return m_written; }
    int skipped() const { return m_skipped; }

    // The tables a restore replaces: the eleven, and the grave types' rates when the source holds
    // them in our layout.
    static QStringList replacedTables(const CArchiveSource &source);

    // The whole restore in one transaction on db: requires the nine required tables in the source
    // ("Nedalo sa nájst súbor:" + file, nothing touched), empties the replaced tables, copies them.
    // The rows keep the source's stamps, tbDataZmluva's rows those of the source's own list where it
    // has one: the triggers are set aside meanwhile (CBulkRewrite), which logs each table once as
    // rewritten whole instead of every row as deleted, and every list of every clerk then builds
    // itself again rather than looking for rows stamped after what it has seen.
    // Holds the database lock throughout: while another connection holds a record lock it raises
    // CRefusal (message 53) and touches nothing (CDatabaseLock).
    // step is called before each table with its index and name.
    static void convert(QSqlDatabase db, const CArchiveSource &source,
                        const std::function<void(int, const QString &)> &step = {});

private:
    void copyTable(const DbTable &table, bool wholeRows);
    // Gives the rows of tbDataZmluva (filled from the restored contracts and places) the stamps of the
    // source's rows of the same contract and place; rows the source lacks keep theirs.
    void keepContractListStamps();

    QSqlDatabase m_db;
    const CArchiveSource &m_source;
    int m_written = 0;
    int m_skipped = 0;
};
