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

SqlStatement CMapSource::sectionCondition(const QVariant &cintorinCislo, const QString &hrobSekcia)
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
    return {in, values};
}

SqlStatement CMapSource::placesOfSection(const QVariant &cintorinCislo, const QString &hrobSekcia, bool inSection)
{
    const SqlStatement in = sectionCondition(cintorinCislo, hrobSekcia);
    return placesWhere(inSection ? in.sql : QStringLiteral("NOT (%1)").arg(in.sql), in.values);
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

// The first section of the map, found without reading the town: the first cemetery in the map's
// order (a seek of the places' position index), its distinct sections (one seek each), put in the
// map's order by the engine, and the first of them with a listed place, with its frame's sizes. Not
// found when that cemetery lists no place: the whole plan finds the first section then.
struct FirstSection {
    bool found = false;
    QVariant cemetery;
    QString section;
    CMapSectionStats stats;
};

// The places of a cemetery (a NULL number: those without one), as a condition on m with its values.
QPair<QString, QVariantList> ofCemetery(const QVariant &cintorinCislo)
{
    if (cintorinCislo.isNull())
        return {QStringLiteral("m.CintorinCislo IS NULL"), {}};
    return {QStringLiteral("m.CintorinCislo = ?"), {cintorinCislo}};
}

FirstSection firstSectionOf(const QSqlDatabase &db)
{
    FirstSection first;
    QSqlQuery top = SqlStatement(QStringLiteral("SELECT m.CintorinCislo FROM HroboveMiesta m ORDER BY m.CintorinCislo LIMIT 1")).exec(db);
    if (!top.next())
        return first;
    const QVariant cemetery = top.value(0);
    top.finish();
    const auto [inCemetery, cemeteryValues] = ofCemetery(cemetery);
    const auto scalar = [&db](const QString &sql, const QVariantList &values) {
        QSqlQuery q = SqlStatement(sql, values).exec(db);
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    };
    // Every section but the empty one is the next value the index holds. An empty text, not a null one:
    // a null one is bound as NULL.
    const QString empty(QLatin1String(""));
    QStringList sections;
    // NULL and the empty text are one section (two seeks: SQLite reads the cemetery's range for an OR).
    if (!scalar(QStringLiteral("SELECT m.ID FROM HroboveMiesta m WHERE %1 AND m.HrobSekcia IS NULL LIMIT 1").arg(inCemetery), cemeteryValues)
             .isNull()
        || !scalar(QStringLiteral("SELECT m.ID FROM HroboveMiesta m WHERE %1 AND m.HrobSekcia = '' LIMIT 1").arg(inCemetery), cemeteryValues)
                .isNull())
        sections << empty;
    for (QString last = empty;;) {
        const QVariant next = scalar(QStringLiteral("SELECT m.HrobSekcia FROM HroboveMiesta m WHERE %1 AND m.HrobSekcia > ? "
                                                    "ORDER BY m.HrobSekcia LIMIT 1")
                                         .arg(inCemetery),
                                     QVariantList(cemeteryValues) << last);
        if (next.isNull())
            break;
        last = next.toString();
        sections << last;
    }
    if (sections.isEmpty())
        return first;
    // The map's order of sections is the engine's, as the whole map's statement sorts them.
    QStringList picks;
    QVariantList values;
    for (const QString &s : std::as_const(sections)) {
        picks << QStringLiteral("SELECT CAST(? AS varchar(20)) AS s");
        values << s;
    }
    QSqlQuery ordered = SqlStatement(QStringLiteral("SELECT x.s FROM (%1) x ORDER BY OrderByAscii(x.s), x.s").arg(picks.join(QStringLiteral(" UNION ALL "))),
                                     values)
                            .exec(db);
    sections.clear();
    while (ordered.next())
        sections << ordered.value(0).toString();
    ordered.finish();
    for (const QString &sekcia : std::as_const(sections)) {
        const SqlStatement in = CMapSource::sectionCondition(cemetery, sekcia);
        QSqlQuery listedHere = SqlStatement(QStringLiteral("SELECT COUNT(*), MAX(m.HrobCislo) FROM (") + listed()
                                                + QStringLiteral(") m WHERE ") + in.sql,
                                            in.values)
                                   .exec(db);
        const bool any = listedHere.next() && listedHere.value(0).toLongLong() > 0;
        const QVariant maxNumber = any ? listedHere.value(1) : QVariant();
        listedHere.finish();
        if (!any)
            continue;
        // Its rows among all its places (NULL and the empty row as one), as the whole plan counts them.
        first.stats.rows = int(scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT COALESCE(m.HrobRad, '') AS r "
                                                     "FROM HroboveMiesta m WHERE %1) x")
                                          .arg(in.sql),
                                      in.values)
                                   .toLongLong());
        first.stats.maxNumber = first.stats.rows > 0 ? 0 : -1;
        if (!maxNumber.isNull())
            first.stats.maxNumber = qMax(first.stats.maxNumber, maxNumber.toInt());
        first.found = true;
        first.cemetery = cemetery;
        first.section = sekcia;
        return first;
    }
    return first;
}

} // namespace

void CMapSource::run(const QSqlDatabase &db, const Callbacks &callbacks, const std::atomic_bool &stop, int blockSize)
{
    MapPlan plan;
    FirstSection first;
    bool planned = false;
    bool planning = false; // a failure of the plan carries the plan's step
    const auto makePlan = [&] {
        try {
            plan = planOf(db);
            planned = true;
            if (callbacks.sized)
                callbacks.sized(plan.counts, plan.places);
        } catch (const std::exception &e) {
            throw CExceptionTrail::wrap(e, QStringLiteral("CRajz.setImage2"));
        }
    };
    try {
        first = firstSectionOf(db);
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("CRajz.setImage2"));
    }
    if (!first.found) {
        makePlan();
        if (!plan.sections.isEmpty()) {
            first.cemetery = plan.sections.first().first;
            first.section = plan.sections.first().second;
        }
    }
    if (stop)
        return;
    const QString firstKey = sectionKey(text(first.cemetery), first.section);
    try {
        // The first section's frame is known before the whole plan is.
        CMapLayout layout([&](const QString &cintorin, const QString &sekcia) {
            const QString key = sectionKey(cintorin, sekcia);
            return !planned && key == firstKey ? first.stats : plan.stats.value(key);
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
        const auto draw = [&](const SqlStatement &part) {
            QSqlQuery q = part.exec(db);
            while (q.next()) {
                if (stop)
                    return false;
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
            return true;
        };
        if (first.found || !plan.sections.isEmpty()) {
            if (!draw(placesOfSection(first.cemetery, first.section)))
                return;
            // The section's last place is complete: the whole section goes out before anything else is read.
            if (have)
                lay();
            have = false;
            if (!block.isEmpty())
                flush();
            if (!planned) {
                planning = true;
                makePlan();
                planning = false;
                if (stop)
                    return;
            }
            if (plan.sections.size() > 1 && !draw(placesOfSection(first.cemetery, first.section, false)))
                return;
        }
        if (have)
            lay();
        if (!block.isEmpty() || layout.placesDone() == 0)
            flush();
    } catch (const std::exception &e) {
        if (planning)
            throw;
        throw CExceptionTrail::wrap(e, QStringLiteral("CRajz.temetoKirajzolasa3"));
    }
}
