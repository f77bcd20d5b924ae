#include "CExceptionTrail.h"
#include "CZone.h"
#include "EventWait.h"
#include "MapFixture.h"
#include "TMyThread.h"

#include <QCoreApplication>

#include <QRegularExpression>

namespace {

struct Place {
    int cem;
    const char *sekcia;
    const char *rad;
    int cislo;
    int lease = 0; // MapFixture::Lease
};

struct LayoutCase {
    const char *name;
    QList<Place> places;
    QList<QRect> frames;
    QList<QPoint> graves; // kezdoPont of every drawn grave, in drawing order
};

QList<QPoint> points(const QList<RRegion> &graves)
{
    QList<QPoint> out;
    for (const RRegion &r : graves)
        out << r.sirhely.kezdoPont;
    return out;
}

QList<QRect> rects(const QList<CMapFrame> &frames)
{
    QList<QRect> out;
    for (const CMapFrame &f : frames)
        out << f.rect;
    return out;
}

} // namespace

class MapLayout : public MapFixture {};

// The geometry's reference cases: frames at their origin with their size, graves at their slots.
TEST_P(MapLayout, PlacesFramesAndGravesByTheGeometry)
{
    const QList<LayoutCase> cases = {
        // Free places only, no contract in the database at all: they still size the frame. The second
        // section starts 45 below the last row, at x = 5.
        {"two rows of three, then a second section",
         {{1, "A", "1", 1}, {1, "A", "1", 2}, {1, "A", "1", 3}, {1, "A", "2", 1}, {1, "A", "2", 2}, {1, "A", "2", 3},
          {1, "B", "1", 1}},
         {QRect(0, 0, 68, 92), QRect(5, 95, 26, 57)},
         {{5, 15}, {26, 15}, {47, 15}, {5, 50}, {26, 50}, {47, 50}, {10, 110}}},
        {"numbers 1 and 4 leave two empty slots", {{1, "A", "1", 1}, {1, "A", "1", 4}}, {QRect(0, 0, 89, 57)}, {{5, 15}, {68, 15}}},
        // Row 3 holds only a place of an ended contract: the frame counts it, the next section does not,
        // so the two frames overlap by 32 pixels. A place under an open contract is drawn.
        {"a row under ended contracts only",
         {{1, "A", "1", 1}, {1, "A", "1", 2, MapFixture::Open}, {1, "A", "2", 1}, {1, "A", "3", 1, MapFixture::Ended},
          {1, "B", "1", 1}},
         {QRect(0, 0, 47, 127), QRect(5, 95, 26, 57)},
         {{5, 15}, {26, 15}, {5, 50}, {10, 110}}},
        {"cemeteries follow each other downwards", {{1, "A", "1", 1}, {2, "A", "1", 2}},
         {QRect(0, 0, 26, 57), QRect(5, 60, 47, 57)}, {{5, 15}, {31, 75}}},
        {"a grave number met twice keeps its slot", {{1, "A", "1", 2}, {1, "A", "1", 2}, {1, "A", "1", 3}},
         {QRect(0, 0, 68, 57)}, {{26, 15}, {26, 15}, {47, 15}}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM HroboveMiesta");
        exec("DELETE FROM Zmluva");
        qint64 id = 0;
        for (const Place &p : c.places)
            grave(++id, p.cem, QLatin1String(p.sekcia), QLatin1String(p.rad), p.cislo, Lease(p.lease));
        const Drawn d = draw();
        EXPECT_EQ(rects(d.frames), c.frames);
        EXPECT_EQ(points(d.graves), c.graves);
        // Each frame lies inside the image.
        for (const CMapFrame &f : d.frames)
            EXPECT_TRUE(QRect(QPoint(0, 0), d.image()).contains(f.extent())) << f.caption.toStdString();
    }
}

TEST_P(MapLayout, CaptionsAndRegionsCarryTheGravesIdentifiers)
{
    grave(1, 3, "C", "2", 4);
    const Drawn d = draw();
    ASSERT_EQ(d.frames.size(), 1);
    EXPECT_EQ(d.frames[0].caption, QStringLiteral("Cintorin číslo - 3, Sekcia - C"));
    EXPECT_EQ(d.frames[0].captionAt, QPoint(2, 2));
    ASSERT_EQ(d.graves.size(), 1);
    const RRegion &r = d.graves[0];
    EXPECT_EQ(r.cintorinCislo, 3);
    EXPECT_EQ(r.HrobSekcia, QStringLiteral("C"));
    EXPECT_EQ(r.HrobRad, QStringLiteral("2"));
    EXPECT_EQ(r.sirhely.hrobCisloI, 4);
    // The click region is the symbol's body: the lower 20 of the slot's 30 pixels, 16 wide.
    EXPECT_EQ(r.Rgn, QRect(68, 25, 16, 20));
}

// The first place of a row gets each name after a blank, the others joined by ";".
TEST_P(MapLayout, NamesOfTheDeceasedByTheirPlaceInTheRow)
{
    grave(1, 1, "A", "1", 1);
    grave(2, 1, "A", "1", 2);
    deceased(11, 1, "Nováková", "Mária");
    deceased(12, 1, "Novák", "Ján");
    deceased(21, 2, "Kováč", "Peter");
    deceased(22, 2, "Kováčová", "Eva");
    const Drawn d = draw();
    ASSERT_EQ(d.graves.size(), 2);
    EXPECT_EQ(d.graves[0].sirhely.eltemtettszemelyNeve, QStringLiteral(" Nováková Mária Novák Ján"));
    EXPECT_EQ(d.graves[1].sirhely.eltemtettszemelyNeve, QStringLiteral("Kováč Peter;Kováčová Eva"));
}

// The image counts every place of a registered cemetery, also one under an ended contract; a
// cemetery without places adds nothing to the width.
TEST_P(MapLayout, ImageIsSizedByAllPlacesOfTheCemeteries)
{
    cemetery(1);
    cemetery(2);
    cemetery(3);
    grave(1, 1, "A", "1", 3);
    grave(2, 1, "A", "2", 9, Ended);
    grave(3, 2, "A", "1", 1);
    grave(4, 2, "B", "1", 2);
    const Drawn d = draw();
    EXPECT_EQ(d.counts.maxNumber, 9);
    EXPECT_EQ(d.counts.rows, 4);
    EXPECT_EQ(d.counts.sections, 3);
    EXPECT_EQ(d.total, 3);
    EXPECT_EQ(CMapLayout::imageSize(d.counts), QSize(21 * 9 + 15, 35 * 4 + 22 * 3 + 25));
}

// Twelve sections of one row: the formula's height alone would cut the last frame off.
TEST_P(MapLayout, TwelveSectionsAreWhollyInsideTheImage)
{
    cemetery(1);
    for (int s = 0; s < 12; ++s)
        grave(s + 1, 1, QStringLiteral("S%1").arg(s, 2, 10, QLatin1Char('0')), "1", 1);
    const Drawn d = draw();
    ASSERT_EQ(d.frames.size(), 12);
    const QRect image(QPoint(0, 0), d.image());
    for (const CMapFrame &f : d.frames)
        EXPECT_TRUE(image.contains(f.extent())) << f.caption.toStdString();
    for (const RRegion &r : d.graves)
        EXPECT_TRUE(image.contains(CMapGeometry::slot(r.sirhely.kezdoPont)));
    EXPECT_LT(CMapLayout::imageSize(d.counts).height(), d.frames.last().extent().bottom());
}

// A map of more than 100 places reaches the window in steps of 100, and once more after the last.
TEST_P(MapLayout, HandsTheDrawingOverInBlocks)
{
    db.transaction();
    for (int i = 1; i <= 250; ++i)
        grave(i, 1, "A", QString::number((i - 1) / 50 + 1), (i - 1) % 50 + 1);
    db.commit();
    const Drawn d = draw();
    EXPECT_EQ(d.handOvers, (QList<int>{100, 200, 250}));
    EXPECT_EQ(d.graves.size(), 250);
}

TEST_P(MapLayout, EmptyMapDrawsNothing)
{
    const Drawn d = draw();
    EXPECT_TRUE(d.frames.isEmpty());
    EXPECT_TRUE(d.graves.isEmpty());
    EXPECT_EQ(d.total, 0);
    CZone zone;
    zone.append(d.graves);
    EXPECT_EQ(zone.firstAt(QPoint(10, 30)), -1);
    EXPECT_EQ(zone.lastAt(QPoint(10, 30)), -1);
    EXPECT_EQ(zone.find("0", "0", "0", "0"), -1);
}

TEST_P(MapLayout, StopEndsTheRunAtTheNextRow)
{
    db.transaction();
    for (int i = 1; i <= 500; ++i)
        grave(i, 1, "A", QString::number((i - 1) / 50 + 1), (i - 1) % 50 + 1);
    db.commit();
    const Drawn d = draw(100, [this](Drawn &) { m_stop = true; });
    EXPECT_EQ(d.handOvers, QList<int>{100});
}

TEST_P(MapLayout, FailingStatementCarriesTheStepOnItsTrail)
{
    grave(1, 1, "A", "1", 1);
    // PostgreSQL keeps a table a view reads: the deceased list's view goes first.
    exec("DROP VIEW viewDataZosnuly");
    exec("DROP TABLE Zosnuly");
    try {
        draw();
        FAIL() << "no failure";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CRajz.temetoKirajzolasa3"))) << e.message().toStdString();
    }
}

// Hover takes the last region under the mouse, a click the first; the search compares the cemetery and
// grave numbers as the text of the number and the section and row exactly as typed.
TEST_P(MapLayout, ZoneFindsRegionsByPointAndByIdentifiers)
{
    grave(1, 1, "A", "2", 7);
    grave(2, 1, "A", "2", 7); // a second place with the same number shares the slot
    grave(3, 1, "B", "2", 8);
    CZone zone;
    zone.append(draw().graves);
    ASSERT_EQ(zone.getRegionCount(), 3);
    const QPoint inFirst = zone.getRgn(0).center();
    EXPECT_EQ(zone.firstAt(inFirst), 0);
    EXPECT_EQ(zone.lastAt(inFirst), 1);
    EXPECT_EQ(zone.firstAt(zone.getRgn(0).topLeft() - QPoint(0, 1)), -1); // the arch is not part of it

    struct Search {
        const char *cem, *sek, *rad, *cislo;
        int found;
    };
    const Search searches[] = {{"1", "A", "2", "7", 0}, {"1", "A", "2", "07", -1}, {"1", "a", "2", "7", -1},
                               {"1", "B", "2", "8", 2},  {"01", "A", "2", "7", -1}, {"0", "0", "0", "0", -1}};
    for (const Search &s : searches)
        EXPECT_EQ(zone.find(s.cem, s.sek, s.rad, s.cislo), s.found) << s.sek << s.cislo;
}

// The first section, then the others: the run draws the listed places in the order of the whole map,
// cemeteries (a missing number too), sections in natural order with NULL and the empty section as one,
// rows, numbers.
TEST_P(MapLayout, DrawsTheFirstSectionAndTheRestInTheWholeMapsOrder)
{
    const QVariant noText(QMetaType::fromType<QString>());
    const QVariant noNumber(QMetaType::fromType<int>());
    const auto stored = [&](qint64 id, const QVariant &cem, const QVariant &sekcia, const QVariant &rad, const QVariant &cislo) {
        exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo) VALUES (?, ?, ?, ?, ?)",
             {id, cem, sekcia, rad, cislo});
    };
    stored(1, 2, "10", "1", 1);
    stored(2, 2, "2", "1", 5);
    stored(3, 2, "2", "1", 4);
    stored(4, 1, noText, "2", 1);
    stored(5, 1, "", "1", 2);
    stored(6, noNumber, "A", "1", 1);
    stored(7, 1, "B", noText, 3);
    stored(8, 1, "B", "", 1);
    stored(9, 1, "B", "10", noNumber);
    stored(10, 1, "B", "9", 2);
    stored(11, 1, "b", "1", 1);
    grave(12, 1, "B", "9", 1, Open);
    grave(13, 1, "B", "9", 3, Ended);
    deceased(1, 10, "Hudák", "Karol");
    deceased(2, 10, "Hudáková", "Eva");
    QList<qint64> expected;
    QSqlQuery q = CMapSource::places().exec(db);
    while (q.next()) {
        if (expected.isEmpty() || expected.last() != q.value(0).toLongLong())
            expected << q.value(0).toLongLong();
    }
    q.finish();
    ASSERT_EQ(expected.size(), 12);
    const Drawn d = draw(3);
    QList<qint64> drawn;
    for (const RRegion &r : d.graves)
        drawn << r.hroboveMiestoID;
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(d.total, 12);
}

// The first section is handed over while the later ones are still unread: a place added to a later
// section meanwhile is drawn with it.
TEST_P(MapLayout, FirstSectionIsHandedOverBeforeTheNextIsRead)
{
    for (int i = 1; i <= 4; ++i)
        grave(i, 1, "A", "1", i);
    grave(5, 1, "B", "1", 1);
    grave(6, 1, "B", "1", 3);
    bool added = false;
    const Drawn d = draw(2, [&](Drawn &so) {
        if (added)
            return;
        added = true;
        EXPECT_EQ(so.graves.size(), 2);
        grave(7, 1, "B", "1", 2);
    });
    QList<qint64> drawn;
    for (const RRegion &r : d.graves)
        drawn << r.hroboveMiestoID;
    EXPECT_EQ(drawn, (QList<qint64>{1, 2, 3, 4, 5, 7, 6}));
}

// The first section is drawn before the whole town is counted, with the frame the whole count gives it:
// NULL and the empty section as one, NULL and the empty row as one, rows of every place, the largest
// number of the listed ones. A first cemetery that lists nothing is counted first.
TEST_P(MapLayout, FirstSectionIsDrawnBeforeTheTownIsCounted)
{
    const QVariant noText(QMetaType::fromType<QString>());
    struct Stored {
        int cem;
        QVariant sekcia, rad;
        int cislo;
        Lease lease;
    };
    struct Case {
        const char *name;
        QList<Stored> places;
        bool countedFirst;
        QList<QRect> frames;
        QList<QPoint> graves;
    };
    const QList<Case> cases = {
        {"empty sections and rows merged, an ended lease's number left out",
         {{1, noText, "1", 1, Free}, {1, "", noText, 2, Free}, {1, "", "1", 9, Ended}, {1, noText, "", 4, Ended},
          {1, "B", "1", 1, Free}},
         false,
         {QRect(0, 0, 47, 92), QRect(5, 95, 26, 57)},
         {{26, 15}, {5, 50}, {10, 110}}},
        {"the first cemetery lists no place", {{1, "A", "1", 1, Ended}, {2, "C", "1", 3, Free}}, true, {QRect(0, 0, 68, 57)}, {{47, 15}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM HroboveMiesta");
        exec("DELETE FROM Zmluva");
        qint64 id = 0;
        for (const Stored &p : c.places) {
            grave(++id, p.cem, QString(), QString(), p.cislo, p.lease);
            exec("UPDATE HroboveMiesta SET HrobSekcia = ?, HrobRad = ? WHERE ID = ?", {p.sekcia, p.rad, id});
        }
        int totalAtFirst = -2;
        const Drawn d = draw(1, [&](Drawn &so) {
            if (totalAtFirst == -2)
                totalAtFirst = so.total;
        });
        EXPECT_EQ(totalAtFirst >= 0, c.countedFirst) << totalAtFirst;
        EXPECT_EQ(d.total, c.graves.size());
        EXPECT_EQ(rects(d.frames), c.frames);
        EXPECT_EQ(points(d.graves), c.graves);
    }
}

KOLVARY_BOTH_ENGINES(MapLayout);

// The worker draws on a connection of its own and hands over what the run on the main connection draws.
class MapWorker : public MapFixture {};

TEST_P(MapWorker, DrawsOnItsOwnConnectionWhatTheMainConnectionWould)
{
    db.transaction();
    for (int i = 1; i <= 150; ++i)
        grave(i, 1 + i / 100, "A", QString::number(i % 3 + 1), i, i % 7 == 0 ? Ended : Free);
    db.commit();
    deceased(1, 5, "Hudák", "Karol");
    const Drawn expected = draw();

    QList<QPoint> drawn;
    QStringList names;
    int frames = 0;
    TMyThread worker(dm->getAdsConnection().connectionName());
    QObject::connect(&worker, &TMyThread::drawn, [&](const CMapBlock &b) {
        frames += int(b.frames.size());
        for (const RRegion &r : b.graves) {
            drawn << r.sirhely.kezdoPont;
            names << r.sirhely.eltemtettszemelyNeve;
        }
    });
    worker.start();
    ASSERT_TRUE(worker.wait(kEventWaitMs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(worker.failure());
    EXPECT_EQ(frames, expected.frames.size());
    EXPECT_EQ(drawn, points(expected.graves));
    EXPECT_TRUE(names.contains(QStringLiteral("Hudák Karol")) || names.contains(QStringLiteral(" Hudák Karol")));
}

KOLVARY_BOTH_ENGINES(MapWorker);
