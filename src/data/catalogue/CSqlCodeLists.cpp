/*
 * Builds the SQL for cemeteries, grave types, their dated rates and the users' sign of life, and
 * finds contracts by tenant and lease values. Simple writes go through the base class's upsert,
 * next-ID and reservation helpers; statements that need more are composed here. Nothing is run or
 * remembered, so the caller executes what it gets. Rates are linked to a grave type by its code,
 * not by its ID.
 */
#include "CSqlCodeLists.h"

#include "CKolvaryException.h"

namespace {
const QString kCintorin = QStringLiteral("Cintorin");
const QString kTypHrobov = QStringLiteral("TypHrobov");
const QString kTypHrobovSadzby = QStringLiteral("TypHrobovSadzby");
} // namespace

// Serves a new and an existing cemetery alike. An empty field overwrites the stored value with
// NULL, so the caller passes the whole row, not just the changes.
SqlStatement CSqlCodeLists::InsertIntoCintorin(const CintorinRow &row)
{
    return upsertById(kCintorin, requireId(row.id, "InsertIntoCintorin"),
                      {{QStringLiteral("Cislo"), number(row.cislo)},
                       {QStringLiteral("Nazov"), text(row.nazov)},
                       {QStringLiteral("Adresa"), text(row.adresa)}});
}

SqlStatement CSqlCodeLists::getCintorinMaxID()
{
    return nextId(kCintorin);
}

SqlStatement CSqlCodeLists::deleteFromCintorinEmpthyRow()
{
    return placeholderDelete(kCintorin, {QStringLiteral("Cislo"), QStringLiteral("Nazov"), QStringLiteral("Adresa")});
}

SqlStatement CSqlCodeLists::getCintoriny(const QDateTime &lastModifiDate)
{
    SqlStatement st(QStringLiteral("SELECT * FROM Cintorin"));
    // The column holds a day without a time: compared with 2024-05-03 14:20:00, a row dated
    // 2024-05-03 would count as older and be missed, so the stamp is reduced to its day as well.
    appendChangedSince(st, QStringLiteral("WHERE"), QStringLiteral("ModifyDate"), lastModifiDate, true);
    return st;
}

SqlStatement CSqlCodeLists::getInsertIntoTypHrobov(const TypHrobovRow &row)
{
    return upsertById(kTypHrobov, requireId(row.id, "getInsertIntoTypHrobov"),
                      {{QStringLiteral("Typ"), text(row.typ)},
                       {QStringLiteral("Popis"), text(row.popis)},
                       {QStringLiteral("SadzbaEUR"), amount(row.sadzbaEur)},
                       {QStringLiteral("SadzbaSKK"), amount(row.sadzbaSkk)}});
}

SqlStatement CSqlCodeLists::getTypHrobovMaxID()
{
    return nextId(kTypHrobov);
}

SqlStatement CSqlCodeLists::deleteFromTypHrobovEmpthyRow()
{
    return placeholderDelete(kTypHrobov, {QStringLiteral("Typ"), QStringLiteral("Popis"), QStringLiteral("SadzbaSKK"),
                                          QStringLiteral("SadzbaEUR")});
}

// The inner select keeps the row whose date is the largest for its type; ISO text makes that the
// latest day. Today's date plays no part, so a rate dated ahead already shows. ORDER BY must
// follow the optional WHERE.
SqlStatement CSqlCodeLists::getTypHrobovLefJoinTypHrobovSadzby(const QDateTime &lastModifiDate)
{
    SqlStatement st(QStringLiteral(
        "SELECT th.ID, th.Typ, th.Popis, OrderByAscii(th.Typ) AS aTyp, d.SadzbaEUR, d.SadzbaSKK,"
        " %1 AS Datum"
        " FROM TypHrobov th LEFT JOIN"
        " (SELECT s.TypHrobFK, s.Datum, s.SadzbaEUR, s.SadzbaSKK FROM TypHrobovSadzby s"
        "  WHERE s.Datum = (SELECT MAX(s2.Datum) FROM TypHrobovSadzby s2 WHERE s2.TypHrobFK = s.TypHrobFK)) d"
        " ON th.Typ = d.TypHrobFK").arg(isoTextAsDisplayDate(QStringLiteral("d.Datum"))));
    appendChangedSince(st, QStringLiteral("WHERE"), QStringLiteral("th.ModifyDate"), lastModifiDate);
    st.sql += QStringLiteral(" ORDER BY aTyp");
    return st;
}

SqlStatement CSqlCodeLists::getTypHrobovSadzbyMaxID()
{
    return nextId(kTypHrobovSadzby);
}

SqlStatement CSqlCodeLists::getInsertIntoTypHrobovSadzby(const TypHrobovSadzbaRow &row)
{
    if (row.typHrobFK.isEmpty() || !row.datum.isValid())
        throw CKolvaryException(QStringLiteral("getInsertIntoTypHrobovSadzby: chýba typ hrobu alebo dátum"),
                                QStringLiteral("CSQLCommand"));
    // A new rate takes the next ID in the same statement; a rate kept keeps its ID, and one stored
    // without an ID gets one.
    const QVariant eur = amount(row.sadzbaEur);
    const QVariant skk = amount(row.sadzbaSkk);
    QVariantList values{text(row.typHrobFK), date(row.datum)};
    // An empty rate becomes a literal NULL and binds nothing, so marks and values stay equal in
    // number. With EUR 12.5 and no SKK there are four values: type, date, 12.5 for the insert and
    // 12.5 again for the update.
    const auto mark = [&values](const QVariant &v) {
        if (v.isNull())
            return QStringLiteral("NULL");
        values << v;
        return QStringLiteral("?");
    };
    // One mark at a time: the values are bound in the order the marks are written.
    QString sql = QStringLiteral("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR, SadzbaSKK, ID) VALUES (?, ?, ");
    sql += mark(eur);
    sql += QStringLiteral(", ");
    sql += mark(skk);
    sql += QStringLiteral(", (SELECT COALESCE(MAX(ID), 0) + 1 FROM TypHrobovSadzby))"
                          " ON CONFLICT (TypHrobFK, Datum) DO UPDATE SET SadzbaEUR = ");
    sql += mark(eur);
    sql += QStringLiteral(", SadzbaSKK = ");
    sql += mark(skk);
    // With 41 as the largest ID, excluded.ID is 42: a stored rate with ID 7 keeps 7, one whose ID
    // is NULL gets 42.
    sql += QStringLiteral(", ID = COALESCE(TypHrobovSadzby.ID, excluded.ID)");
    return SqlStatement(sql, values);
}

SqlStatement CSqlCodeLists::getTypHrobovSadzbyByTypHrobFK(const QString &typHrobFK, const QDateTime &lastModifiDate)
{
    SqlStatement st(QStringLiteral("SELECT TypHrobFK, %1 AS Datum, SadzbaEUR, SadzbaSKK,"
                                   " Datum AS aDatum FROM TypHrobovSadzby WHERE TypHrobFK = ?")
                        .arg(isoTextAsDisplayDate(QStringLiteral("Datum"))),
                    {text(typHrobFK)});
    appendChangedSince(st, QStringLiteral("AND"), QStringLiteral("ModifyDate"), lastModifiDate);
    // Sorts by the ISO column, since the display text would put 02.01.2024 before 15.03.2020.
    st.sql += QStringLiteral(" ORDER BY TypHrobFK, aDatum");
    return st;
}

// With rates dated 2010-01-01 and 2020-01-01, a day in 2015 gets the 2010 one; a day in 2009 gets
// no row, and getTypHrobovDefSadzbaBy() supplies the 2010 rate.
SqlStatement CSqlCodeLists::getTypHrobovSadzSadzbaByOldestDatumFromDatumVystavenia(const QString &typHrobov,
                                                                                  const QDate &datumVystavenia)
{
    return rateValidOn(typHrobov, datumVystavenia);
}

SqlStatement CSqlCodeLists::getTypHrobovDefSadzbaBy(const QString &typHrobov)
{
    return oldestRate(typHrobov);
}

SqlScript CSqlCodeLists::updateLocalTbUsrName(const QString &userName, int ttl, const QDateTime &now)
{
    if (userName.isEmpty())
        throw CKolvaryException(QStringLiteral("updateLocalTbUsrName: chýba meno používateľa"),
                                QStringLiteral("CSQLCommand"));
    // For a known user the UPDATE does the work and the INSERT selects nothing; for a new one it
    // is the other way round. With ttl 60 a stored 30 rises to 60 and a stored 90 stays. NULL is
    // tested apart because NULL < 60 is not true, and ELSE would keep the NULL.
    return {
        SqlStatement(QStringLiteral("UPDATE tbUsrName SET IamHere = ?,"
                                    " TTL = CASE WHEN TTL IS NULL OR TTL < ? THEN ? ELSE TTL END WHERE UserName = ?"),
                     {timestamp(now), ttl, ttl, userName}),
        SqlStatement(QStringLiteral("INSERT INTO tbUsrName (UserName, TTL, IamHere) SELECT ?, ?, ?"
                                    " WHERE NOT EXISTS (SELECT 1 FROM tbUsrName WHERE UserName = ?)"),
                     {userName, ttl, timestamp(now), userName}),
    };
}

SqlStatement CSqlCodeLists::getAktualizationZmluvaExsist(const ZmluvaExistenceQuery &q)
{
    return zmluvaExistence(q, true);
}

SqlStatement CSqlCodeLists::getAktualizationZmluvaExsist2(const ZmluvaExistenceQuery &q)
{
    return zmluvaExistence(q, false);
}

// Each condition ends in AND, so the join conditions appended last must stay last to close the
// clause. Periods are joined by their ZmluvaID, so one other than zm.LehotaID can match, yet the
// LehotaID returned is the contract's own. Two matching periods return the contract twice.
SqlStatement CSqlCodeLists::zmluvaExistence(const ZmluvaExistenceQuery &q, bool allPeriodColumns)
{
    SqlStatement st(QStringLiteral("SELECT zm.ID, zm.LehotaID FROM Zmluva zm, Lehota lh, Najomnik nm WHERE"));
    auto condition = [&st](const QString &column, const QVariant &value) {
        // In SQL a comparison with = NULL is never true, so an empty value needs its own form,
        // which binds nothing.
        if (value.isNull()) {
            st.sql += QLatin1Char(' ') + column + QStringLiteral(" IS NULL AND");
        } else {
            st += SqlStatement(QLatin1Char(' ') + column + QStringLiteral(" = ? AND"), {value});
        }
    };
    auto real = [](const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); };
    condition(QStringLiteral("nm.RodCislo1"), text(q.nmRodCislo1));
    condition(QStringLiteral("nm.RodCislo2"), text(q.nmRodCislo2));
    condition(QStringLiteral("lh.PrenajateOd"), date(q.lhPrenajateOd));
    condition(QStringLiteral("lh.PrenajateDo"), date(q.lhPrenajateDo));
    condition(QStringLiteral("lh.PoplatokNaRok"), real(q.lhPoplatokNaRok));
    condition(QStringLiteral("lh.Vystaveni"), date(q.lhVystaveni));
    condition(QStringLiteral("lh.Splatnost"), date(q.lhSplatnost));
    if (allPeriodColumns) {
        condition(QStringLiteral("lh.PracovnaSadzb"), real(q.lhPracovnaSadzb));
        condition(QStringLiteral("lh.Predpis"), real(q.lhPredpis));
        condition(QStringLiteral("lh.UhradaSKK"), real(q.lhUhradaSKK));
        condition(QStringLiteral("lh.UhradaEur"), real(q.lhUhradaEur));
    }
    st.sql += QStringLiteral(" lh.ZmluvaID = zm.ID AND nm.ID = zm.NajomnikID");
    return st;
}
