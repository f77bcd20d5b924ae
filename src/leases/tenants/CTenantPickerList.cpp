#include "CTenantPickerList.h"

#include "CControlFields.h"
#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "CSqlReports.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"tmp_TempNameNajomnikPelmo"_s;

// The searched field as an expression: the house number is searched as the text of the number (the
// copy's three-character text would cut four-digit numbers).
QString searchedExpr(const QString &field)
{
    if (field == u"SupisneCisloStr"_s)
        return u"COALESCE(CAST(SupisneCislo AS TEXT), '')"_s;
    return u"COALESCE(%1, '')"_s.arg(field);
}

QString nonEmpty(const QString &s)
{
    return s.trimmed();
}

} // namespace

const QList<CTenantPickerList::SortColumn> &CTenantPickerList::sortColumns()
{
    static const QList<SortColumn> cols{
        {u"MenoPriezvisko"_s, u"MenoPriezvisko"_s, u"MenoPriezvisko"_s, 200, u"Meno nájomníka"_s},
        {u"CisloOP"_s, u"CisloOP"_s, u"CisloOP"_s, 15, u"Číslo OP"_s},
        {u"RodCislo"_s, u"RodCislo"_s, u"RodCislo"_s, 12, u"Rod. číslo"_s},
        {u"ICO"_s, u"ICOInt"_s, u"ICO"_s, 8, u"IČO"_s},
        {u"DIC_ICDPH"_s, u"DIC_ICDPHInt"_s, u"DIC_ICDPH"_s, 10, u"DIČ/IČ DPH"_s},
        {u"PSC"_s, u"PSCInt"_s, u"PSC"_s, 5, u"PSČ"_s},
        {u"Obec"_s, u"Obec"_s, u"Obec"_s, 250, u"Obec"_s},
        {u"Ulica"_s, u"Ulica"_s, u"Ulica"_s, 250, u"Ulica"_s},
        {u"SupisneCislo"_s, u"SupisneCislo"_s, u"SupisneCisloStr"_s, 5, u"Súpis. č."_s},
        {u"OrientacCislo"_s, u"OrientacCislo"_s, u"OrientacCislo"_s, 10, u"Orient. č."_s},
    };
    return cols;
}

QStringList CTenantPickerList::fieldNames()
{
    return {u"ID"_s,           u"oznac"_s,         u"MenoPriezvisko"_s, u"CisloOP"_s,       u"RodCislo"_s,
            u"ICO"_s,          u"DIC_ICDPH"_s,     u"PSC"_s,            u"Obec"_s,          u"Ulica"_s,
            u"SupisneCislo"_s, u"OrientacCislo"_s, u"ICOInt"_s,         u"DIC_ICDPHInt"_s,  u"PSCInt"_s,
            u"SupisneCisloStr"_s, u"Priezvisko"_s, u"Meno"_s,           u"Titul"_s,         u"RodCislo1"_s,
            u"RodCislo2"_s,    u"Zomrel"_s};
}

CTenantPickerList::CTenantPickerList(QSqlDatabase db) : m_db(std::move(db)) {}

CTenantPickerList::~CTenantPickerList()
{
    try {
        CWorkingTable::drop(m_db, kTable);
    } catch (...) {
        // The copy ends with its connection anyway.
    }
}

void CTenantPickerList::build()
{
    try {
        CWorkingTable::drop(m_db, kTable);
        QSqlQuery count = SqlStatement(u"SELECT COUNT(*) AS num FROM tbEOObyvatelia"_s).exec(m_db);
        m_residents = count.next() ? count.value(0).toInt() : 0;
        count.finish();
        m_table = CControlFields::CreateAdsTableNajomnikPelmo(m_db, kTable);

        // One statement for everyone, run inside the database: the deceased's birth numbers are joined
        // as one distinct set (a test per person would scan the deceased once for each of 100,000
        // people), and only a full birth number is looked up (a company has none and must not match
        // every deceased recorded without one).
        QStringList columns;
        for (const char *c : {"ID", "oznac", "RodCislo1", "RodCislo2", "MenoPriezvisko", "Titul", "CisloOP", "Ulica",
                              "SupisneCislo", "OrientacCislo", "PSC", "Obec", "ICO", "DIC_ICDPH", "Priezvisko", "Meno"})
            columns << u"s.\"%1\" AS %1"_s.arg(QLatin1String(c));
        const SqlStatement all = SqlStatement(u"SELECT "_s + columns.join(u", "_s)
                                              + u", (d.RodCislo1 IS NOT NULL) AS ZomrelFlag FROM ("_s)
                                 + CSqlReports::getNajomnikPelmo()
                                 + u") s LEFT JOIN (SELECT DISTINCT RodCislo1, RodCislo2 FROM Zosnuly WHERE RodCislo1 <> '' "
                                   "AND RodCislo2 <> '') d ON d.RodCislo1 = s.\"RodCislo1\" AND d.RodCislo2 = s.\"RodCislo2\" "
                                   "AND s.\"RodCislo1\" <> '' AND s.\"RodCislo2\" <> ''"_s;
        CControlFields::setAdsTableNajomnikPelmo(all, m_table);
        SqlStatement(u"CREATE INDEX %1_oznac ON %1 (oznac)"_s.arg(kTable)).exec(m_db);
    } catch (const std::exception &e) {
        if (m_db.isOpen())
            m_db.rollback();
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" "_s + CKolvaryException::classNameOf(e)
                                + u" - TFZoznamNajomnikov.createAdsTableNajomnikPelmo>> "_s);
    }
    m_sort = 0;
    m_filter.clear();
    m_source = Source::Tenants;
    m_rows = -1;
    ++m_revision;
}

void CTenantPickerList::setSource(Source s)
{
    m_source = s;
    m_rows = -1;
    ++m_revision;
}

void CTenantPickerList::sortBy(int sortIndex)
{
    if (sortIndex < 0 || sortIndex >= sortColumns().size())
        return;
    m_sort = sortIndex;
    m_filter.clear();
    m_rows = -1;
    ++m_revision;
}

void CTenantPickerList::setFilterText(const QString &text)
{
    m_filter = QString(text).replace(u',', u'.');
    m_rows = -1;
    ++m_revision;
}

QString CTenantPickerList::keyExpr() const
{
    const QString key = sortColumns().at(m_sort).key;
    const WorkField *f = m_table.field(key);
    if (f && f->type == DbColumnType::Char)
        return CSqlDialect::of(m_db).slovakSortKey(u"COALESCE(%1, '')"_s.arg(key));
    return u"COALESCE(%1, -1)"_s.arg(key);
}

QString CTenantPickerList::orderBy() const
{
    return keyExpr() + u", "_s + CWorkingTable::rowKeyName();
}

SqlStatement CTenantPickerList::where() const
{
    SqlStatement w;
    if (m_source == Source::Tenants)
        w = SqlStatement(u"oznac = 'NJ'"_s);
    else if (m_source == Source::Residents)
        w = SqlStatement(u"oznac = 'OB'"_s);
    else
        w = SqlStatement(u"1 = 1"_s);
    if (!m_filter.isEmpty()) {
        const QString expr = CSqlDialect::of(m_db).slovakSortKey(searchedExpr(sortColumns().at(m_sort).searched));
        const QString key = CDbFunctions::slovakSortKey(m_filter);
        w += SqlStatement(u" AND substr(%1, 1, %2) = ?"_s.arg(expr).arg(key.size()), {key});
    }
    return w;
}

int CTenantPickerList::rowCount()
{
    if (!m_table.isValid())
        return 0;
    if (m_rows < 0) {
        QSqlQuery q = (SqlStatement(u"SELECT COUNT(*) FROM %1 WHERE "_s.arg(kTable)) + where()).exec(m_db);
        m_rows = q.next() ? q.value(0).toInt() : 0;
    }
    return m_rows;
}

QList<QVariantList> CTenantPickerList::rows(int first, int count)
{
    QList<QVariantList> out;
    if (!m_table.isValid() || count <= 0)
        return out;
    QSqlQuery q = (SqlStatement(u"SELECT %1 FROM %2 WHERE "_s.arg(fieldNames().join(u", "_s), kTable)) + where()
                   + SqlStatement(u" ORDER BY %1 LIMIT ? OFFSET ?"_s.arg(orderBy()), {count, first}))
                      .exec(m_db);
    const int n = fieldNames().size();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

int CTenantPickerList::firstMatch(const SqlStatement &condition)
{
    if (!m_table.isValid())
        return -1;
    const QString rk = CWorkingTable::rowKeyName();
    QSqlQuery q = (SqlStatement(u"SELECT %1, %2 FROM %3 WHERE ("_s.arg(keyExpr(), rk, kTable)) + where() + u") AND "_s
                   + condition + SqlStatement(u" ORDER BY %1 LIMIT 1"_s.arg(orderBy())))
                      .exec(m_db);
    if (!q.next())
        return -1;
    const QVariant key = q.value(0);
    const QVariant rowKey = q.value(1);
    q.finish();
    QSqlQuery c = (SqlStatement(u"SELECT COUNT(*) FROM %1 WHERE ("_s.arg(kTable)) + where()
                   + SqlStatement(u") AND (%1 < ? OR (%1 = ? AND %2 < ?))"_s.arg(keyExpr(), rk), {key, key, rowKey}))
                      .exec(m_db);
    return c.next() ? c.value(0).toInt() : -1;
}

int CTenantPickerList::locate(const QString &text)
{
    if (text.isEmpty())
        return -1;
    const QString expr = CSqlDialect::of(m_db).slovakSortKey(searchedExpr(sortColumns().at(m_sort).searched));
    const QString key = CDbFunctions::slovakSortKey(text);
    return firstMatch(SqlStatement(u"substr(%1, 1, %2) = ?"_s.arg(expr).arg(key.size()), {key}));
}

int CTenantPickerList::locateName(const QString &menoPriezvisko)
{
    if (menoPriezvisko.isEmpty())
        return -1;
    const QString expr = CSqlDialect::of(m_db).slovakSortKey(searchedExpr(u"MenoPriezvisko"_s));
    const QString key = CDbFunctions::slovakSortKey(menoPriezvisko);
    return firstMatch(SqlStatement(u"substr(%1, 1, %2) = ?"_s.arg(expr).arg(key.size()), {key}));
}

int CTenantPickerList::positionOfId(const QString &id)
{
    bool ok = false;
    const qint64 n = (id.trimmed().isEmpty() ? u"0"_s : id.trimmed()).toLongLong(&ok);
    if (!ok)
        return -1;
    return firstMatch(SqlStatement(u"ID = ?"_s, {n}));
}

bool CTenantPickerList::choosable(const QVariantList &row)
{
    const int z = fieldNames().indexOf(u"Zomrel"_s);
    return z < row.size() && !row.at(z).toBool();
}

TenantChoice CTenantPickerList::choose(const QVariantList &row) const
{
    TenantChoice c;
    if (!choosable(row))
        return c;
    const QStringList names = fieldNames();
    auto v = [&](const char *f) { return row.value(names.indexOf(QString::fromLatin1(f))).toString(); };
    c.fromResidents = v("oznac") == u"OB"_s;
    c.titul = v("Titul");
    c.menoPriezvisko = v("MenoPriezvisko");
    c.priezvisko = v("Priezvisko");
    c.meno = v("Meno");
    c.cisloOP = v("CisloOP");
    c.rodCislo1 = v("RodCislo1");
    c.rodCislo2 = v("RodCislo2");
    c.psc = v("PSC");
    c.obec = v("Obec");
    c.ulica = v("Ulica");
    c.supisneCislo = v("SupisneCislo");
    c.orientacCislo = v("OrientacCislo");
    if (c.fromResidents) {
        c.id = -2;
        // A resident who is already a stored tenant: same name and the full person identity. The
        // company half of the lookup would compare empty values and match every tenant of that name.
        if (!nonEmpty(c.rodCislo1).isEmpty() && !nonEmpty(c.rodCislo2).isEmpty()) {
            QSqlQuery q = SqlStatement(u"SELECT ID FROM Najomnik WHERE MenoPriezvisko = ? AND RodCislo1 = ? AND "
                                       "RodCislo2 = ? AND COALESCE(CisloOP, '') = ? ORDER BY ID"_s,
                                       {c.menoPriezvisko, c.rodCislo1, c.rodCislo2, c.cisloOP})
                              .exec(m_db);
            if (q.next())
                c.storedTenantId = q.value(0).toLongLong();
        }
    } else {
        bool ok = false;
        const qint64 id = v("ID").toLongLong(&ok);
        c.id = ok ? id : -2;
    }
    return c;
}
