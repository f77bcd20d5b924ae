#include "CMapSource.h"

#include "CExceptionTrail.h"
#include "CListDefinition.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {
QString listed() { return ListDefinition::of(ListKind::HrobMiesta).source; }

// NULL and the empty text are one value of a section or row.
const char *const kSekcia = "COALESCE(m.HrobSekcia, '')";
const char *const kRad = "COALESCE(m.HrobRad, '')";

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

namespace {
// The listed places with their deceased where a condition on the place holds, in map order.
SqlStatement placesWhere(const QString &where, const QVariantList &values)
{
    return SqlStatement(QStringLiteral("SELECT m.ID, m.CintorinCislo, %1 AS HrobSekcia, %2 AS HrobRad, m.HrobCislo, "
                                       "zs.Priezvisko, zs.Meno, zs.ID AS ZosnulyID FROM (")
                            .arg(QLatin1String(kSekcia), QLatin1String(kRad))
                        + listed()
                        + QStringLiteral(") m LEFT JOIN Zosnuly zs ON zs.HroboveMiestoID = m.ID%1 "
                                         "ORDER BY m.CintorinCislo, OrderByAscii(%2), %2, OrderByAscii(%3), %3, "
                                         "m.HrobCislo, m.ID, zs.ID")
                              .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, QLatin1String(kSekcia),
                                   QLatin1String(kRad)),
                        values);
}
} // namespace

SqlStatement CMapSource::places()
{
    return placesWhere(QString(), {});
}

SqlStatement CMapSource::placesOfSection(const QVariant &cintorinCislo, const QString &hrobSekcia, bool inSection)
{
    // Plain comparisons of the columns, so that the places' position index finds the section; never
    // NULL, so that its negation holds for every other place.
    QString in = cintorinCislo.isNull() ? QStringLiteral("m.CintorinCislo IS NULL")
                                        : QStringLiteral("m.CintorinCislo IS NOT NULL AND m.CintorinCislo = ?");
    QVariantList values;
    if (!cintorinCislo.isNull())
        values << cintorinCislo;
    if (hrobSekcia.isEmpty()) {
        in += QStringLiteral(" AND (m.HrobSekcia IS NULL OR m.HrobSekcia = '')");
    } else {
        in += QStringLiteral(" AND m.HrobSekcia IS NOT NULL AND m.HrobSekcia = ?");
        values << hrobSekcia;
    }
    return placesWhere(inSection ? in : QStringLiteral("NOT (%1)").arg(in), values);
}

QString CMapSource::sectionKey(const QString &cintorinCislo, const QString &hrobSekcia)
{
    return cintorinCislo + QChar(0x1f) + hrobSekcia;
}

namespace {

// What the run needs before it draws, read in two grouped statements.
struct MapPlan {
    CMapImageCounts counts;
    QHash<QString, CMapSectionStats> stats;
    QList<QPair<QVariant, QString>> sections; // cemetery number (NULL kept), section; in map order
    int places = 0;
};

MapPlan planOf(const QSqlDatabase &db)
{
    MapPlan plan;
    // Every place by cemetery, section and row as they are stored: grouped along the places' position
    // index, without a sort. NULL and the empty text are one section or row, merged here.
    QSqlQuery all = SqlStatement(QStringLiteral("SELECT m.CintorinCislo, m.HrobSekcia, m.HrobRad, MAX(m.HrobCislo), "
                                                "CASE WHEN m.CintorinCislo IN (SELECT Cislo FROM Cintorin) THEN 1 ELSE 0 END "
                                                "FROM HroboveMiesta m GROUP BY m.CintorinCislo, m.HrobSekcia, m.HrobRad"))
                        .exec(db);
    QHash<QString, QSet<QString>> rowsOf;
    QSet<QString> registeredSections;
    QSet<QString> registeredRows;
    while (all.next()) {
        const QString key = CMapSource::sectionKey(text(all.value(0)), all.value(1).toString());
        const QString rad = all.value(2).toString();
        rowsOf[key].insert(rad);
        if (all.value(4).toInt() == 1) {
            registeredSections.insert(key);
            registeredRows.insert(key + QChar(0x1f) + rad);
            if (!all.value(3).isNull())
                plan.counts.maxNumber = qMax(plan.counts.maxNumber, all.value(3).toInt());
        }
    }
    all.finish();
    plan.counts.rows = int(registeredRows.size());
    plan.counts.sections = int(registeredSections.size());
    for (auto it = rowsOf.cbegin(); it != rowsOf.cend(); ++it) {
        CMapSectionStats &s = plan.stats[it.key()];
        s.rows = int(it.value().size());
        if (s.rows > 0)
            s.maxNumber = 0;
    }
    // The listed places by section, in map order: the largest grave number for the frame, the count.
    QSqlQuery listedSections = SqlStatement(QStringLiteral("SELECT m.CintorinCislo, %1 AS s, MAX(m.HrobCislo) AS n, COUNT(*) FROM (")
                                                .arg(QLatin1String(kSekcia))
                                            + listed()
                                            + QStringLiteral(") m GROUP BY m.CintorinCislo, %1 ORDER BY m.CintorinCislo, OrderByAscii(%1), %1")
                                                  .arg(QLatin1String(kSekcia)))
                                   .exec(db);
    while (listedSections.next()) {
        const QString sekcia = listedSections.value(1).toString();
        plan.sections.append({listedSections.value(0), sekcia});
        plan.places += listedSections.value(3).toInt();
        if (listedSections.value(2).isNull())
            continue;
        CMapSectionStats &s = plan.stats[CMapSource::sectionKey(text(listedSections.value(0)), sekcia)];
        s.maxNumber = qMax(s.maxNumber, listedSections.value(2).toInt());
    }
    return plan;
}

} // namespace

void CMapSource::run(const QSqlDatabase &db, const Callbacks &callbacks, const std::atomic_bool &stop, int blockSize)
{
    MapPlan plan;
    try {
        plan = planOf(db);
        if (callbacks.sized)
            callbacks.sized(plan.counts, plan.places);
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("CRajz.setImage2"));
    }
    if (stop)
        return;
    try {
        CMapLayout layout([&plan](const QString &cintorin, const QString &sekcia) {
            return plan.stats.value(sectionKey(cintorin, sekcia));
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
        // The first section by itself, then every other place in one statement: a statement per section
        // would join the deceased once per section, which some engines do by reading them all each time.
        QList<SqlStatement> parts;
        if (!plan.sections.isEmpty()) {
            parts << placesOfSection(plan.sections.first().first, plan.sections.first().second);
            if (plan.sections.size() > 1)
                parts << placesOfSection(plan.sections.first().first, plan.sections.first().second, false);
        }
        for (const SqlStatement &part : parts) {
            QSqlQuery q = part.exec(db);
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
        }
        if (have)
            lay();
        if (!block.isEmpty() || layout.placesDone() == 0)
            flush();
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("CRajz.temetoKirajzolasa3"));
    }
}
