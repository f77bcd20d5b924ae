#pragma once

#include "CNumberedRows.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The contracts under which a deceased of a given name is buried, without a window: one row per
// contract, tenant, grave place and grave type, so a contract with two matching places comes twice.
//
// A search puts its rows, in their order, into the connection's working table, and they are read from
// there a block at a time as they are shown: a common ending finds tens of thousands of rows, and
// reading each of them into the program before the first screen was most of the wait.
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
    // and "_" are plain characters), ordered by contract number. Returns the number of rows found; a text
    // of blanks only finds nothing and runs no query.
    int find(const QString &text);
    int rowCount() const { return m_rows.rowCount(); }
    // Row i of the last search (0 .. rowCount() - 1), read with its block. Asked as a grid paints, it
    // raises nothing: a block that cannot be read (the connection lost) gives empty rows until the next
    // search.
    Row row(int i);

    // Every row found, read at once.
    static QList<Row> search(QSqlDatabase db, const QString &text);

private:
    QSqlDatabase m_db;
    CNumberedRows m_rows;
};
