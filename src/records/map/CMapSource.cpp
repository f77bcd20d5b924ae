#include "CMapSource.h"

#include "CExceptionTrail.h"
#include "CListDefinition.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
QString listed() { return ListDefinition::of(ListKind::HrobMiesta).source; }

// NULL and the empty text are one value of a section or row.
const char *const kSekcia = "COALESCE(m.HrobSekcia, '')";
const char *const kRad = "COALESCE(m.HrobRad, '')";

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

qint64 scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = SqlStatement(sql).exec(db);
    return q.next() ? q.value(0).toLongLong() : 0;
}
} // namespace

SqlStatement CMapSource::places()
{
    return SqlStatement(QStringLiteral("SELECT m.ID, m.CintorinCislo, %1 AS HrobSekcia, %2 AS HrobRad, m.HrobCislo, "
                                       "zs.Priezvisko, zs.Meno, zs.ID AS ZosnulyID FROM (")
                            .arg(QLatin1String(kSekcia), QLatin1String(kRad))
                        + listed()
                        + QStringLiteral(") m LEFT JOIN Zosnuly zs ON zs.HroboveMiestoID = m.ID "
                                         "ORDER BY m.CintorinCislo, OrderByAscii(%1), %1, OrderByAscii(%2), %2, "
                                         "m.HrobCislo, m.ID, zs.ID")
                              .arg(QLatin1String(kSekcia), QLatin1String(kRad)));
}

SqlStatement CMapSource::placeCount()
{
    return SqlStatement(QStringLiteral("SELECT COUNT(*) FROM (") + listed() + QStringLiteral(") m"));
}

CMapImageCounts CMapSource::imageCounts(const QSqlDatabase &db)
{
    // Every place of a registered cemetery counts, also those under ended contracts.
    const QString ofCemeteries = QStringLiteral(" FROM HroboveMiesta m WHERE m.CintorinCislo IN (SELECT Cislo FROM Cintorin)");
    CMapImageCounts c;
    c.maxNumber = int(qMax<qint64>(0, scalar(db, QStringLiteral("SELECT MAX(m.HrobCislo)") + ofCemeteries)));
    c.rows = int(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT m.CintorinCislo, %1 AS s, %2 AS r")
                                .arg(QLatin1String(kSekcia), QLatin1String(kRad))
                            + ofCemeteries + QStringLiteral(") t")));
    c.sections = int(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT m.CintorinCislo, %1 AS s")
                                    .arg(QLatin1String(kSekcia))
                                + ofCemeteries + QStringLiteral(") t")));
    return c;
}

QString CMapSource::sectionKey(const QString &cintorinCislo, const QString &hrobSekcia)
{
    return cintorinCislo + QChar(0x1f) + hrobSekcia;
}

QHash<QString, CMapSectionStats> CMapSource::sectionStats(const QSqlDatabase &db)
{
    QHash<QString, CMapSectionStats> stats;
    // r: the section's distinct rows among all its places; each row gives m at least 0.
    QSqlQuery rows = SqlStatement(QStringLiteral("SELECT m.CintorinCislo, %1 AS s, COUNT(DISTINCT %2) AS r "
                                                 "FROM HroboveMiesta m GROUP BY m.CintorinCislo, %1")
                                      .arg(QLatin1String(kSekcia), QLatin1String(kRad)))
                         .exec(db);
    while (rows.next()) {
        CMapSectionStats &s = stats[sectionKey(text(rows.value(0)), rows.value(1).toString())];
        s.rows = rows.value(2).toInt();
        if (s.rows > 0)
            s.maxNumber = 0;
    }
    // m: the largest grave number of the section's places listed on the map.
    QSqlQuery numbers = SqlStatement(QStringLiteral("SELECT m.CintorinCislo, %1 AS s, MAX(m.HrobCislo) AS n FROM (")
                                         .arg(QLatin1String(kSekcia))
                                     + listed() + QStringLiteral(") m GROUP BY m.CintorinCislo, %1").arg(QLatin1String(kSekcia)))
                            .exec(db);
    while (numbers.next()) {
        if (numbers.value(2).isNull())
            continue;
        CMapSectionStats &s = stats[sectionKey(text(numbers.value(0)), numbers.value(1).toString())];
        s.maxNumber = qMax(s.maxNumber, numbers.value(2).toInt());
    }
    return stats;
}

void CMapSource::run(const QSqlDatabase &db, const Callbacks &callbacks, const std::atomic_bool &stop, int blockSize)
{
    try {
        const CMapImageCounts counts = imageCounts(db);
        const int total = int(scalar(db, placeCount().sql));
        if (callbacks.sized)
            callbacks.sized(counts, total);
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("CRajz.setImage2"));
    }
    if (stop)
        return;
    try {
        const QHash<QString, CMapSectionStats> stats = sectionStats(db);
        CMapLayout layout([&stats](const QString &cintorin, const QString &sekcia) {
            return stats.value(sectionKey(cintorin, sekcia));
        });
        CMapBlock block;
        CMapPlace place;
        bool have = false;
        const auto flush = [&] {
            if (callbacks.drawn)
                callbacks.drawn(std::move(block));
            block = CMapBlock();
        };
        const auto lay = [&] {
            layout.addPlace(place, block);
            if (layout.placesDone() % blockSize == 0)
                flush();
        };
        QSqlQuery q = places().exec(db);
        while (q.next()) {
            if (stop)
                return;
            const qint64 id = q.value(0).toLongLong();
            if (!have || id != place.id) {
                if (have)
                    lay();
                place = CMapPlace{id, text(q.value(1)), q.value(2).toString(), q.value(3).toString(), text(q.value(4)), {}};
                have = true;
            }
            if (!q.value(7).isNull())
                place.names << text(q.value(5)) + QLatin1Char(' ') + text(q.value(6));
        }
        if (have)
            lay();
        if (!block.isEmpty() || layout.placesDone() == 0)
            flush();
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("CRajz.temetoKirajzolasa3"));
    }
}
