/*
 * Fills the grave tables and gathers what one drawing run reports. A test stores its places first,
 * then calls draw(), which merges the blocks from the run's callbacks into a single Drawn to
 * compare with expected frames and graves.
 */
#pragma once

#include "CMapSource.h"
#include "RecordsFixture.h"

#include <QDate>
#include <atomic>

// Grave places on any cemetery and the drawing run on the fixture's connection, collected as the
// window would receive it.
class MapFixture : public RecordsFixture {
protected:
    enum Lease { Free, Open, Ended };

    struct Drawn {
        CMapImageCounts counts;
        // Stays -1 until the run reports its sizes, which can come after the first hand-over.
        int total = -1;
        QList<CMapFrame> frames;
        QList<RRegion> graves;
        QList<int> handOvers; // places done at each hand-over
        QRect extent;
        QSize image() const { return CMapLayout::imageSize(counts, extent); }
    };

    void cemetery(int cislo)
    {
        exec("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (?, ?, ?)", {100 + cislo, cislo, QStringLiteral("Cintorín %1").arg(cislo)});
    }
    // A place; an open or ended lease gets a contract of its own.
    void grave(qint64 id, int cem, const QString &sekcia, const QString &rad, int cislo, Lease lease = Free)
    {
        // A typed null, stored as NULL when the place has no contract.
        QVariant zmluva(QMetaType::fromType<qint64>());
        if (lease != Free) {
            // Derived from the place, so place 13 gets contract 1013.
            zmluva = 1000 + id;
            exec("INSERT INTO Zmluva (ID, Cislo, ZmlOd, ZmlDo) VALUES (?, ?, ?, ?)",
                 {zmluva, QStringLiteral("%1/2020").arg(id), QDate(2020, 1, 1),
                  lease == Ended ? QVariant(QDate(2024, 1, 1)) : QVariant(QMetaType::fromType<QDate>())});
        }
        exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES (?, ?, ?, ?, ?, ?)",
             {id, cem, sekcia, rad, cislo, zmluva});
    }

    // The callbacks write to the local result by reference; afterBlock sees it with the current
    // block already merged and may add places or set m_stop.
    Drawn draw(int blockSize = 100, const std::function<void(Drawn &)> &afterBlock = {})
    {
        Drawn d;
        CMapSource::Callbacks cb;
        cb.sized = [&](const CMapImageCounts &c, int total) {
            d.counts = c;
            d.total = total;
        };
        cb.drawn = [&](CMapBlock &&b) {
            d.frames += b.frames;
            d.graves += b.graves;
            // A running total: 250 places in blocks of 100 give 100, 200, 250.
            d.handOvers << b.placesDone;
            for (const CMapFrame &f : b.frames)
                d.extent |= f.extent();
            for (const RRegion &r : b.graves)
                d.extent |= CMapGeometry::slot(r.sirhely.kezdoPont);
            if (afterBlock)
                afterBlock(d);
        };
        CMapSource::run(dm->getAdsConnection(), cb, m_stop, blockSize);
        return d;
    }

    // draw() does not reset it, so it stays set for later runs in the same test.
    std::atomic_bool m_stop{false};
};
