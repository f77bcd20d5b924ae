#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

// The map's geometry in pixels: a grave symbol is W wide in a slot H high, G apart; areas are A apart.
struct CMapGeometry {
    static constexpr int getSirhelySzelessege() { return 16; }    // W
    static constexpr int getSirhelyHossza() { return 30; }        // H
    static constexpr int getSirhelyekKozottiHely() { return 5; }  // G
    static constexpr int getResAtartomanyokKozott() { return 5; } // A
    static constexpr int slotWidth() { return getSirhelySzelessege() + getSirhelyekKozottiHely(); } // 21
    static constexpr int rowHeight() { return getSirhelyHossza() + getSirhelyekKozottiHely(); }     // 35

    // The symbol's body (the click region): W wide, the lower two thirds of the slot at p.
    static QRect body(QPoint p)
    {
        const int top = getSirhelyHossza() / 3;
        return QRect(p.x(), p.y() + top, getSirhelySzelessege(), getSirhelyHossza() - top);
    }
    // Everything a symbol at p paints on.
    static QRect slot(QPoint p) { return QRect(p, QSize(getSirhelySzelessege() + 1, getSirhelyHossza() + 1)); }
};

// One drawn grave: its number, the names of the deceased buried there, the top-left corner of its slot.
struct Rsirhely {
    int hrobCisloI = 0;
    QString eltemtettszemelyNeve;
    QPoint kezdoPont;
};

// One click region: the symbol's body with the grave's identifiers and the ID of the place drawn (a
// position can also hold older places under ended contracts).
struct RRegion {
    QRect Rgn;
    int cintorinCislo = 0;
    QString HrobSekcia;
    QString HrobRad;
    Rsirhely sirhely;
    qint64 hroboveMiestoID = 0;
};

// A section's frame and its caption.
struct CMapFrame {
    QRect rect; // the closed outline runs along left, top, left + width, top + height
    QString caption;
    QPoint captionAt;
    QRect extent() const { return rect.adjusted(0, 0, 1, 1); }
};

// One grave place as the layout reads it (every value as text; a missing value is empty).
struct CMapPlace {
    qint64 id = 0;
    QString cintorinCislo;
    QString hrobSekcia;
    QString hrobRad;
    QString hrobCislo;
    QStringList names; // "surname name" of each deceased buried there
};

// What the layout drew since the last hand-over: new section frames and new graves, in drawing order.
struct CMapBlock {
    QList<CMapFrame> frames;
    QList<RRegion> graves;
    int placesDone = 0;
    bool isEmpty() const { return frames.isEmpty() && graves.isEmpty(); }
};

// A section's size for its frame: r, its distinct rows among all its places, and m, the largest grave
// number among the places listed on the map (-1 when it has no row at all).
struct CMapSectionStats {
    int rows = 0;
    int maxNumber = -1;
};

// The counts the image is sized by, over every grave place of the registered cemeteries.
struct CMapImageCounts {
    int maxNumber = 0;
    int rows = 0;
    int sections = 0;
};

// The layout run without a window: takes the listed grave places in map order (cemetery, section,
// row, grave number) and places every section frame, caption and grave symbol.
class CMapLayout {
public:
    using SectionLookup = std::function<CMapSectionStats(const QString &cintorinCislo, const QString &hrobSekcia)>;

    explicit CMapLayout(SectionLookup sections);

    // Places one grave place, appending what it drew to out.
    void addPlace(const CMapPlace &place, CMapBlock &out);
    int placesDone() const { return m_placesDone; }
    // Everything drawn so far (empty before the first place).
    QRect extent() const { return m_extent; }

    // The image before the layout: 21 n + 15 wide and 35 rows + 22 sections + 25 high.
    static QSize imageSize(const CMapImageCounts &counts);
    // The image after (or while) drawing: the size above, grown to hold everything drawn with a margin A
    // to the right and below, so that no section is cut off however many there are.
    static QSize imageSize(const CMapImageCounts &counts, const QRect &drawn);
    static QString caption(const QString &cintorinCislo, const QString &hrobSekcia);

private:
    SectionLookup m_sections;
    QPoint m_section;
    QPoint m_row;
    QString m_cemetery = QStringLiteral("-1");
    QString m_sekcia = QStringLiteral("-1");
    QString m_rad = QStringLiteral("-1");
    QString m_cislo = QStringLiteral("0");
    bool m_firstOfRow = true;
    bool m_anySection = false;
    int m_placesDone = 0;
    QRect m_extent;
};
