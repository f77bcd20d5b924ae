#pragma once

#include "CNumberedRows.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The contracts under which a deceased of a given name is buried, without a window: one row per
// contract, tenant, grave place and grave type, so a contract with two matching places comes twice.
//
// A search puts its rows (the contract's ID and the place as shown), in their order, into the
// connection's working table, and the rows are read a block at a time as they are shown, with their
// contract's number, dates and tenant: a common ending finds tens of thousands of rows, and reading each
// of them into the program before the first screen was most of the wait.
//
// A name that few deceased bear is searched in one statement. A text that many names contain (a common
// ending) is searched a piece at a time, the contracts taken in the search's order: the first rows come
// with the first piece, and the rest follow a piece at each step(), so no wait grows with the town.
class CZmluvyPodlaZosnulych {
public:
    struct Row {
        QString id;
        QString cislo;
        QDate zmlOd;
        QDate zmlDo;
        QString menoPriezvisko; // the tenant
        QString hrobMiesto;     // cemetery | section | row | number
        QString popis;          // the grave type
    };
    static constexpr int kBlockRows = CNumberedRows::kBlockRows;

    explicit CZmluvyPodlaZosnulych(QSqlDatabase db);

    // Deceased whose "first name surname" contains the text (letter case ignored, Slovak letters too; "%"
    // and "_" are plain characters), ordered by contract number. Returns the number of rows found so far:
    // all of them, or for a search in pieces at least the first screen's where there are so many, unless
    // it is still under way after kFirstScreenMs (then none may have come yet). A text of blanks only
    // finds nothing and runs no query.
    int find(const QString &text);
    // One more piece of a search under way; false once it is complete (rowCount() is then all).
    bool step();
    bool isComplete() const { return !m_piece.has_value(); }
    int rowCount() const { return m_rows.rowCount(); }
    // Above this many deceased found, the search goes in pieces of kPieceContracts contracts.
    static constexpr int kFewDeceased = 3000;
    static constexpr int kPieceContracts = 2000;
    static constexpr int kFirstPieceContracts = 250;
    static constexpr int kFirstRows = 60;
    static constexpr int kFirstScreenMs = 100;
    // Row i of the last search (0 .. rowCount() - 1), read with its block. Asked as a grid paints, it
    // raises nothing: a block that cannot be read (the connection lost) gives empty rows until the next
    // search.
    Row row(int i);

    // Every row found, read at once.
    static QList<Row> search(QSqlDatabase db, const QString &text);

private:
    // Where the next piece starts: after that contract, among the numbered or the unnumbered ones.
    struct Piece {
        bool unnumbered = false;
        QVariant afterCislo;
        qint64 afterId = 0;
        int groupsLeft = 2; // the numbered and the unnumbered contracts, in the engine's order
    };
    QSqlDatabase m_db;
    CNumberedRows m_rows;
    CNumberedRows m_places; // the places of the deceased found, while they are few
    QString m_text;
    bool m_keptKey = true;
    std::optional<Piece> m_piece;
};
