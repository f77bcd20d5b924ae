#pragma once

#include "CMapLayout.h"
#include "SqlStatement.h"

#include <QHash>
#include <QSqlDatabase>
#include <atomic>
#include <functional>

// Where the map's rows come from and the whole drawing run without a window. The map lists the
// grave places the grave-place list shows (free, or leased under a contract with no end date), in the
// list's position order. The run reads two grouped statements first (every place by cemetery, section
// and row for the image and the frames; the listed places by section, in map order), then the places
// with their deceased: the first section by itself, drawn as soon as its own rows are read, then all
// the others in one ordered statement.
class CMapSource {
public:
    struct Callbacks {
        // Before the layout: the image counts and the number of places to draw.
        std::function<void(const CMapImageCounts &counts, int places)> sized;
        // A block of drawing, after every blockSize places and after the last one.
        std::function<void(CMapBlock &&block)> drawn;
    };

    // The listed places with their deceased, one row per deceased (or one for a place without), ordered
    // by cemetery, section, row, grave number.
    static SqlStatement places();
    // The same rows of one section (a NULL cemetery number stands for the places without one; an empty
    // section also takes the places whose section is NULL), or, inSection false, of every other section.
    static SqlStatement placesOfSection(const QVariant &cintorinCislo, const QString &hrobSekcia, bool inSection = true);
    // Frame sizes (CMapSectionStats) are kept by this key.
    static QString sectionKey(const QString &cintorinCislo, const QString &hrobSekcia);

    // The drawing run on db (the calling thread's connection). Returns early, drawing nothing more, once
    // stop is set. A failing statement is thrown with the step's mark on its trail.
    static void run(const QSqlDatabase &db, const Callbacks &callbacks, const std::atomic_bool &stop,
                    int blockSize = 100);
};
