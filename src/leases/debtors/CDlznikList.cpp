#include "CDlznikList.h"

#include "CControlFields.h"
#include "CDbFunctions.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CSqlReports.h"
#include "CWorkingTable.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// For each sort column: the field ordered by, and the copy's text searched and filtered.
struct ColumnRule {
    const char *orderBy;
    const char *searched;
    bool numeric;
};

const ColumnRule kRules[] = {
    {"Cislo", "Cislo", false},
    {"zmlOdDate", "zmlOd", false},
    {"UhradaSKK", "UhradaSKKStr", true},
    {"UhradaEur", "UhradaEurStr", true},
    {"Predpis", "PredpisStr", true},
    {"dlh", "dlhStr", true},
    {"MenoPriezvisko", "MenoPriezvisko", false},
};

QString fold(const QString &s)
{
    return CDbFunctions::slovakSortKey(s);
}

} // namespace

const QList<CDlznikList::SortColumn> &CDlznikList::sortColumns()
{
    static const QList<SortColumn> cols{
        {u"Cislo"_s, u"Číslo"_s, 50},         {u"zmlOd"_s, u"Zmluva Od"_s, 10},
        {u"UhradaSKK"_s, u"Úhrada SKK"_s, 14}, {u"UhradaEur"_s, u"Úhrada EUR"_s, 14},
        {u"Predpis"_s, u"Predpis"_s, 14},      {u"dlh"_s, u"Dlh"_s, 14},
        {u"MenoPriezvisko"_s, u"Meno nájomníka"_s, 500},
    };
    return cols;
}

QStringList CDlznikList::fieldNames()
{
    return {u"zmlID"_s, u"Cislo"_s, u"zmlOd"_s, u"UhradaSKK"_s, u"UhradaEur"_s, u"Predpis"_s, u"dlh"_s, u"MenoPriezvisko"_s};
}

QString CDlznikList::title(const QString &field)
{
    static const QHash<QString, QString> titles{
        {u"Cislo"_s, u"Číslo"_s},          {u"zmlOd"_s, u"Zmluva Od"_s}, {u"UhradaSKK"_s, u"Uhrada SKK"_s},
        {u"UhradaEur"_s, u"Uhrada EUR"_s}, {u"Predpis"_s, u"Predpis"_s}, {u"dlh"_s, u"Dlh"_s},
        {u"MenoPriezvisko"_s, u"Meno nájomnika"_s}};
    return titles.value(field);
}

CDlznikList::CDlznikList(QSqlDatabase db) : m_db(std::move(db)) {}

CDlznikList::~CDlznikList()
{
    try {
        CWorkingTable::drop(m_db, CGlobalVar::getTemporaryTableNameDlznik());
    } catch (...) {
        // The copy ends with its connection anyway.
    }
}

void CDlznikList::build(const QString &isJednorazovyPop, const QDate &today)
{
    try {
        const QString name = CGlobalVar::getTemporaryTableNameDlznik();
        CWorkingTable::drop(m_db, name);
        CWorkingTable table = CControlFields::CreateAdsTableDlznik(m_db, name);
        {
            QSqlQuery ds = CSqlReports::getDlznik(isJednorazovyPop).exec(m_db, false);
            CControlFields::setAdsTableDlznik(ds, table, today);
        }
        m_rows.clear();
        const QStringList fields = fieldNames();
        for (const QSqlRecord &r : table.rows()) {
            Row row;
            for (const QString &f : fields)
                row.values << r.value(f);
            for (const ColumnRule &c : kRules) {
                const QVariant key = r.value(QString::fromLatin1(c.orderBy));
                row.keys << (c.numeric ? QVariant(key.isNull() ? -1e300 : key.toDouble()) : QVariant(fold(key.toString())));
                row.searched << fold(r.value(QString::fromLatin1(c.searched)).toString());
            }
            m_rows << row;
        }
        table.drop();
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" "_s + CKolvaryException::classNameOf(e)
                                + u" - TFDlznik.createAdsTableDlznik>> "_s);
    }
    m_sort = 0;
    m_filter.clear();
    applyView();
}

QVariant CDlznikList::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_view.size())
        return {};
    return m_rows.at(m_view.at(row)).values.value(fieldNames().indexOf(field));
}

qint64 CDlznikList::zmlID(int row) const
{
    return value(row, u"zmlID"_s).toLongLong();
}

void CDlznikList::sortBy(int sortIndex)
{
    if (sortIndex < 0 || sortIndex >= sortColumns().size())
        return;
    m_sort = sortIndex;
    m_filter.clear();
    applyView();
}

void CDlznikList::applyView()
{
    m_view.clear();
    const QString prefix = fold(m_filter);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (prefix.isEmpty() || m_rows.at(i).searched.at(m_sort).startsWith(prefix))
            m_view << i;
    }
    const bool numeric = kRules[m_sort].numeric;
    const int s = m_sort;
    // Stable: equal keys keep the order the query gave them.
    std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
        const QVariant &ka = m_rows.at(a).keys.at(s);
        const QVariant &kb = m_rows.at(b).keys.at(s);
        return numeric ? ka.toDouble() < kb.toDouble() : ka.toString() < kb.toString();
    });
}

int CDlznikList::locate(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    const QString prefix = fold(text);
    for (int r = 0; r < m_view.size(); ++r) {
        if (m_rows.at(m_view.at(r)).searched.at(m_sort).startsWith(prefix))
            return r;
    }
    return -1;
}

void CDlznikList::setFilterText(const QString &text)
{
    m_filter = text;
    applyView();
}

QString CDlznikList::filterTyped(const QString &text) const
{
    if (sortColumns().at(m_sort).field == u"MenoPriezvisko"_s)
        return text;
    return QString(text).replace(u',', u'.');
}

int CDlznikList::positionOfId(qint64 zmlId) const
{
    for (int r = 0; r < m_view.size(); ++r) {
        if (zmlID(r) == zmlId)
            return r;
    }
    return -1;
}
