/*
 * Turns a sorted stream of grave places into pixel positions, keeping the current section, row and
 * number between calls. Each addPlace compares the place with that state, opens a new section or
 * row where it differs, then moves right by the grave number. Input out of order would start the
 * same section again further down. The extent gathered on the way lets imageSize enlarge the size
 * estimated from counts.
 */
#include "CMapLayout.h"

#include <utility>

namespace {
using G = CMapGeometry;
constexpr int A = G::getResAtartomanyokKozott();
constexpr int Gap = G::getSirhelyekKozottiHely();

int number(const QString &text)
{
    // Text that is not a whole number counts as 0.
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}
} // namespace

CMapLayout::CMapLayout(SectionLookup sections) : m_sections(std::move(sections)) {}

QString CMapLayout::caption(const QString &cintorinCislo, const QString &hrobSekcia)
{
    return QStringLiteral("Cintorin číslo - ") + cintorinCislo + QStringLiteral(", Sekcia - ") + hrobSekcia;
}

void CMapLayout::addPlace(const CMapPlace &place, CMapBlock &out)
{
    const bool newCemetery = place.cintorinCislo != m_cemetery;
    if (newCemetery)
        m_cemetery = place.cintorinCislo;

    // The cemetery is checked too, since two cemeteries can use the same section name.
    if (place.hrobSekcia != m_sekcia || newCemetery) {
        m_sekcia = place.hrobSekcia;
        // Each later section starts below the last row drawn, whatever the frame above counted.
        m_section = m_anySection ? QPoint(A, m_row.y() + G::getSirhelyHossza() + Gap + 2 * A) : QPoint(0, m_row.y());
        m_anySection = true;
        const CMapSectionStats stats = m_sections(m_cemetery, m_sekcia);
        // With a largest number of 10 and 2 rows the frame is 21 * 10 + 5 = 215 wide and 35 * 2 +
        // 17 + 5 = 92 high.
        const CMapFrame frame{QRect(m_section, QSize(G::slotWidth() * stats.maxNumber + A, G::rowHeight() * stats.rows + 17 + A)),
                              caption(m_cemetery, m_sekcia), m_section + QPoint(2, 2)};
        out.frames.append(frame);
        m_extent |= frame.extent();
        m_row = QPoint(m_section.x() + A, m_section.y() + 3 * Gap);
        m_rad = place.hrobRad;
        m_cislo = QStringLiteral("0");
        m_firstOfRow = true;
    } else if (place.hrobRad != m_rad) {
        m_row = QPoint(m_section.x() + A, m_row.y() + G::rowHeight());
        m_rad = place.hrobRad;
        m_cislo = QStringLiteral("0");
        m_firstOfRow = true;
    }

    int gap = 0;
    QString names;
    // A place repeating the previous number in its row skips this block and lands on the same
    // slot, with no names.
    if (place.hrobCislo != m_cislo) {
        gap = number(place.hrobCislo) - number(m_cislo);
        m_cislo = place.hrobCislo;
        if (m_firstOfRow) {
            for (const QString &n : place.names)
                names += QLatin1Char(' ') + n;
        } else {
            names = place.names.join(QLatin1Char(';'));
            m_row.rx() += G::slotWidth();
        }
        m_firstOfRow = false;
    }
    // Missing numbers leave empty slots: a row with 1, 2 and 5 puts them at offsets 0, 21 and 84,
    // and a row starting at 3 begins at 42.
    if (gap > 1)
        m_row.rx() += G::slotWidth() * (gap - 1);

    RRegion grave{G::body(m_row), number(m_cemetery), m_sekcia, m_rad, Rsirhely{number(m_cislo), names, m_row}, place.id};
    m_extent |= G::slot(m_row);
    out.graves.append(std::move(grave));
    // A running total over all blocks, not the number of graves in this one.
    out.placesDone = ++m_placesDone;
}

QSize CMapLayout::imageSize(const CMapImageCounts &c)
{
    return QSize(G::slotWidth() * qMax(0, c.maxNumber) + 3 * A,
                 G::rowHeight() * c.rows + (A + 17) * c.sections + 5 * A);
}

QSize CMapLayout::imageSize(const CMapImageCounts &counts, const QRect &drawn)
{
    const QSize base = imageSize(counts);
    if (drawn.isEmpty())
        return base;
    // QRect's right and bottom are the last pixels inside, hence the 1: a drawing 300 wide from 0
    // has right 299 and needs 305.
    return base.expandedTo(QSize(drawn.right() + 1 + A, drawn.bottom() + 1 + A));
}
