#pragma once

#include "CNumberedRows.h"

#include <QList>
#include <QString>

class TDMDefault;

// The free grave places that a contract may take: complete (position and grave type given), without a
// contract, and not among the places the contract holds already; in position order. They are written
// into a working table of the connection and read a block at a time as the picker's grid paints them,
// as the lists are: a large town has a hundred thousand free places.
class CGravePlacePicker {
public:
    struct Place {
        qint64 id = -1;
        QString cintorinCislo;
        QString hrobSekcia;
        QString hrobRad;
        QString hrobCislo;
    };

    explicit CGravePlacePicker(TDMDefault &dm);

    // Finds the free places, except excludedIds; their number.
    int open(const QList<qint64> &excludedIds);
    int rowCount() const { return m_rows.rowCount(); }
    // The place at that row (id -1 out of range, or where its block cannot be read).
    Place place(int row);
    // Whether there is such a place (the contract editor opens the picker only for at least one): the
    // database stops at the first, where a count would read every free place of the town.
    static bool anyFree(TDMDefault &dm, const QList<qint64> &excludedIds);

    // The row of the first place that matches every text given: the cemetery number equal to the
    // first, section and row beginning with the second and third (letter case ignored), the grave number
    // equal to the fourth read as an integer. An empty text matches every place; -1 when no place
    // matches or nothing was given.
    int search(const QString &cintorin, const QString &sekcia, const QString &rad, const QString &cislo);

private:
    CNumberedRows m_rows;
};
