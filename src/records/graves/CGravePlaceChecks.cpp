/*
 * Holds the field rules of a grave place and the conversion between a table row and the text
 * values of the form. The editors load a row through valuesOf(), check the typed values here with
 * counts they fetched themselves, and write back what columnsOf() returns. Nothing is kept between
 * calls.
 */
#include "CGravePlaceChecks.h"


CFieldCheck CGravePlaceChecks::position(const GravePlaceValues &v)
{
    // All four checks run while the list is built; the order of the list only decides which
    // failure is reported.
    for (const CFieldCheck &c : {CFieldValidators::controlCintorinCislo(v.value(QStringLiteral("CintorinCislo"))),
                                 CFieldValidators::controlHrobSekcia(v.value(QStringLiteral("HrobSekcia"))),
                                 CFieldValidators::controlHrobRad(v.value(QStringLiteral("HrobRad"))),
                                 CFieldValidators::controlHrobCislo(v.value(QStringLiteral("HrobCislo")))}) {
        if (!c.passed)
            return c;
    }
    return CFieldCheck::ok();
}

CFieldCheck CGravePlaceChecks::uniquePosition(const GravePlaceValues &v, qint64 otherPlaces)
{
    const CFieldCheck p = position(v);
    if (!p.passed)
        return p;
    return otherPlaces == 0 ? CFieldCheck::ok() : CFieldCheck::fail(1, {}, QStringLiteral("01"));
}

CFieldCheck CGravePlaceChecks::hrobTyp(const GravePlaceValues &v)
{
    return CFieldValidators::controlTypHrob(v.value(QStringLiteral("HrobTyp")));
}

bool CGravePlaceChecks::pocetPochov(const QString &txt)
{
    bool ok = false;
    const qlonglong n = txt.toLongLong(&ok);
    // "1" and "500" pass; "0", "501" and an empty text do not.
    return ok && n > 0 && n <= maxPocetPochov;
}

CFieldCheck CGravePlaceChecks::pocetPochovLimit(const QString &txt)
{
    bool ok = false;
    const qlonglong n = txt.toLongLong(&ok);
    // Only a number that is too large fails here: "501" gives the message, while "abc", "0" and an
    // empty text pass and are left to pocetPochov().
    if (ok && n > maxPocetPochov)
        return CFieldCheck::fail(31, QStringLiteral("Počet pochovaných: "), QStringLiteral("31"),
                                 QStringLiteral(", najviac %1!").arg(maxPocetPochov));
    return CFieldCheck::ok();
}

bool CGravePlaceChecks::isBlank(const GravePlaceValues &v)
{
    for (const char *c : {"HrobSekcia", "HrobRad", "HrobCislo", "HrobTyp"}) {
        if (!v.value(QLatin1String(c)).isEmpty())
            return false;
    }
    return true;
}

CGravePlaceChecks::DeceasedStep CGravePlaceChecks::deceasedStep(const QString &typed, int recorded)
{
    bool ok = false;
    const qlonglong n = typed.toLongLong(&ok);
    if (!ok || n <= 0 || n > maxPocetPochov)
        return DeceasedStep::Nothing;
    // With "3" typed, 5 recorded gives RaiseCount, 2 recorded gives Ask and 0 recorded gives Open.
    // Typed "0" or "501" has already ended in Nothing.
    if (n < recorded)
        return DeceasedStep::RaiseCount;
    return recorded > 0 ? DeceasedStep::Ask : DeceasedStep::Open;
}

CFieldCheck CGravePlaceChecks::positionNeeded()
{
    return CFieldCheck::fail(5, {}, QStringLiteral("05"),
                             QStringLiteral("(Cintorín čislo,Horbová sekcia,Horbové rad,Horbové čislo) "));
}

namespace {
// Drives both valuesOf() and columnsOf(), so a column added here is both read and written. The
// picture is not in the list; the editors write it separately.
const char *const kColumns[] = {"CintorinCislo", "HrobSekcia", "HrobRad", "HrobCislo", "HrobTyp",
                                "Poznamka",      "PocetPochov", "Pamiatka", "VojnovyHrob"};
}

GravePlaceValues CGravePlaceChecks::valuesOf(const QSqlRecord &row)
{
    GravePlaceValues v;
    for (const char *c : kColumns) {
        const QVariant x = row.value(QLatin1String(c));
        const bool flag = qstrcmp(c, "Pamiatka") == 0 || qstrcmp(c, "VojnovyHrob") == 0;
        if (flag) {
            const QString t = x.toString().toLower();
            // The flag may arrive as true, t or 1 in either letter case; anything else, null
            // included, counts as "False".
            const bool on = t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1");
            v.insert(QLatin1String(c), on ? QStringLiteral("True") : QStringLiteral("False"));
        } else if (x.isNull()) {
            v.insert(QLatin1String(c), QString());
        } else
            v.insert(QLatin1String(c), x.toString());
    }
    return v;
}

QVariantMap CGravePlaceChecks::columnsOf(const GravePlaceValues &v)
{
    QVariantMap out;
    for (const char *c : kColumns)
        out.insert(QLatin1String(c), v.value(QLatin1String(c)));
    return out;
}
