/*
 * Reads residents and registered deceased into memory as one list and keeps a position in it. load
 * must run first; moving, searching and reading values then work on the stored records without the
 * database. The position counts from 1 and stays between 1 and the larger of 1 and the count,
 * which current relies on when it indexes the list.
 */
#include "CRegisterPick.h"

#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "TDMDefault.h"

namespace {

// Residents and registered deceased alike; "||" with COALESCE joins texts on both engines (a NULL
// part would otherwise blank the whole name).
const QString kResidents = QStringLiteral(
    "SELECT COALESCE(RodCislo1, '') || '/' || COALESCE(RodCislo2, '') AS rodnecislo, RodCislo1, RodCislo2,"
    " COALESCE(Priezvisko, '') || ' ' || COALESCE(Meno, '') AS PriezviskoMeno, Meno, Priezvisko, Titul, Rodeny,"
    " MiestoNarod, GetDateInCHAR(DatumNarod) AS DatumNarod, CisloOP, Ulica, SupisneCislo, OrientacCislo, Obec, PSC,"
    " CAST(NULL AS VARCHAR(10)) AS DatumUmrtia, CAST(NULL AS VARCHAR(252)) AS MiestoUmrtia FROM tbEOObyvatelia");
// UNION ALL pairs columns by place, so both selects must list the same columns in the same order.
// What one table lacks is filled with a NULL cast to a text type: CisloOP here, the death columns
// above.
const QString kDeceased = QStringLiteral(
    "SELECT COALESCE(RodCislo1, '') || '/' || COALESCE(RodCislo2, '') AS rodnecislo, RodCislo1, RodCislo2,"
    " COALESCE(Priezvisko, '') || ' ' || COALESCE(Meno, '') AS PriezviskoMeno, Meno, Priezvisko, Titul, Rodeny,"
    " MiestoNarod, GetDateInCHAR(DatumNarod) AS DatumNarod, CAST(NULL AS VARCHAR(20)) AS CisloOP, Ulica, SupisneCislo,"
    " OrientacCislo, Obec, PSC, GetDateInCHAR(DatumUmrtia) AS DatumUmrtia, MiestoUmrtia FROM tbEOZomr");

} // namespace

CRegisterPick::CRegisterPick(TDMDefault &dm) : m_dm(dm) {}

void CRegisterPick::load(Order order)
{
    // DISTINCT merges only rows equal in every column. Someone in both tables with a death date in
    // just one of them stays listed twice.
    QString sql = QStringLiteral("SELECT DISTINCT hr.* FROM (") + kResidents + QStringLiteral(" UNION ALL ") + kDeceased
                  + QStringLiteral(") hr");
    // Names in the Slovak alphabet (Č after C, Ch after H), letter case aside, as in the program's lists;
    // ordered outside the DISTINCT, whose ORDER BY may name only selected columns.
    if (order == Order::BySurname)
        sql = QStringLiteral("SELECT d.* FROM (%1) d ORDER BY %2, d.PriezviskoMeno")
                  .arg(sql, CSqlDialect::of(m_dm.getAdsConnection()).slovakSortKey(QStringLiteral("d.PriezviskoMeno")));
    else if (order == Order::ByBirthNumber)
        sql += QStringLiteral(" ORDER BY hr.rodnecislo");
    try {
        // The old rows are cleared only after the query has succeeded, so a query that throws
        // leaves the previous list and position usable.
        QSqlQuery q = m_dm.getDataSet(SqlStatement(sql));
        m_rows.clear();
        while (q.next())
            m_rows << q.record();
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFImportZomrely.openDB"));
    }
    m_position = 1;
}

QString CRegisterPick::positionLabel() const
{
    // An empty list reads "1 z 1", because the total is raised to at least 1 to match the
    // position.
    return QStringLiteral("%1 z %2").arg(m_position).arg(std::max(1, count()));
}

QSqlRecord CRegisterPick::current() const
{
    return m_rows.isEmpty() ? QSqlRecord() : m_rows.at(m_position - 1);
}

// An empty list, a NULL and a column the record doesn't have all give an empty string, so callers
// need no check of their own.
QString CRegisterPick::value(const QString &column) const
{
    const QSqlRecord r = current();
    return r.isEmpty() || r.value(column).isNull() ? QString() : r.value(column).toString();
}

// Scans from the top on every call, so a longer text narrows from the first match again and not
// from the present position. Empty text is turned away because every name begins with it and the
// list would jump to the first person.
bool CRegisterPick::search(Order mode, const QString &text)
{
    if (mode == Order::None || text.isEmpty())
        return false;
    const QString column = mode == Order::BySurname ? QStringLiteral("PriezviskoMeno") : QStringLiteral("rodnecislo");
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).value(column).toString().startsWith(text, Qt::CaseInsensitive)) {
            m_position = i + 1;
            return true;
        }
    }
    return false;
}

// Judges a key by the length of the text before it. After "123456" the length is 6 and only "/"
// passes; "123456/7890" has 11 characters and takes nothing more. The limit of 128 keeps out
// digits of other scripts, which isDigit accepts.
bool CRegisterPick::acceptsBirthNumberKey(const QString &text, QChar typed)
{
    const qsizetype pos = text.size(); // 0-based position of the typed character
    if (pos >= 11)
        return false;
    if (pos == 6)
        return typed == QLatin1Char('/');
    return typed.isDigit() && typed.unicode() < 128;
}
