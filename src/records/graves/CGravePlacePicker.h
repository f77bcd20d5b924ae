#pragma once

#include <QList>
#include <QString>

class TDMDefault;

// The free grave places that a contract may take: complete (position and grave type given), without a
// contract, and not among the places the contract holds already; in position order.
class CGravePlacePicker {
public:
    struct Place {
        qint64 id = -1;
        QString cintorinCislo;
        QString hrobSekcia;
        QString hrobRad;
        QString hrobCislo;
    };

    static QList<Place> freePlaces(TDMDefault &dm, const QList<qint64> &excludedIds);
    // How many such places there are (the contract editor opens the picker only for at least one).
    static int freeCount(TDMDefault &dm, const QList<qint64> &excludedIds);

    // The first place that matches every text given: the cemetery number equal to the first, section
    // and row beginning with the second and third (letter case ignored), the grave number equal to the
    // fourth read as an integer. An empty text matches every place; -1 when no place matches or
    // nothing was given.
    static int search(const QList<Place> &places, const QString &cintorin, const QString &sekcia,
                      const QString &rad, const QString &cislo);
};
