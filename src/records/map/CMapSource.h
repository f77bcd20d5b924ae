#pragma once

#include "CMapLayout.h"
#include "SqlStatement.h"

#include <QHash>
#include <QSqlDatabase>
#include <atomic>
#include <functional>

// Where the map's rows come from and the whole drawing run without a window. The map lists the
// grave places the grave-place list shows (free, or leased under a contract with no end date), in the
// list's position order. The run finds the first section and its frame by seeks of the places' position
// index and draws it as soon as its own rows are read; then it reads two grouped statements (every
// place by cemetery, section and row for the image and the frames; the listed places by section, in
// map order) and draws all the other places with their deceased in one ordered statement.
class CMapSource {
public:
    struct Callbacks {
        // The image counts and the number of places to draw: after the first section is drawn (before
        // anything is drawn when the first cemetery lists no place).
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
    // The condition on the places (as m) of that section.
    static SqlStatement sectionCondition(const QVariant &cintorinCislo, const QString &hrobSekcia);
    // Frame sizes (CMapSectionStats) are kept by this key.
    static QString sectionKey(const QString &cintorinCislo, const QString &hrobSekcia);

    // The drawing run on db (the calling thread's connection). Returns early, drawing nothing more, once
    // stop is set. A failing statement is thrown with the step's mark on its trail.
    static void run(const QSqlDatabase &db, const Callbacks &callbacks, const std::atomic_bool &stop,
                    int blockSize = 100);
};
