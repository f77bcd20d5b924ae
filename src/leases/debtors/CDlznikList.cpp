#include "CDlznikList.h"

#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CReadStop.h"
#include "CService.h"
#include "CSqlCatalogueBase.h"
#include "CSqlReports.h"
#include "CWorkerConnection.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Per sort column: ordered by the number, or by the folded text (the start date by its "yyyyMMdd" key);
// searched and filtered by the folded text as shown (an amount as its plain number).
struct ColumnRule {
    bool numeric;
    bool byDateKey;
};

const ColumnRule kRules[] = {
    {false, false}, {false, true}, {true, false}, {true, false}, {true, false}, {true, false}, {false, false},
};

// Where a row keeps the start date's ordering key: after the grid's fields.
constexpr int kDateKey = 8;

// An empty text counts as none; a number is taken as it comes (its text is never empty, and making it
// for every row of the list cost more than the rest of the row).
bool isNone(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

QVariant integerValue(const QVariant &v)
{
    return isNone(v) ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(v.toLongLong());
}

// Texts as the list's table kept them: cut to the column, an empty text none.
QVariant textValue(const QVariant &v, int size)
{
    const QString s = v.toString();
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s.left(size));
}

QVariant amountValue(const QVariant &v)
{
    return isNone(v) ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble());
}

QString amountText(const QVariant &v)
{
    if (v.isNull())
        return {};
    return QString::number(v.toDouble(), 'g', 15);
}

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

CDlznikList::~CDlznikList() = default;

void CDlznikList::build(const QString &isJednorazovyPop, const QDate &today)
{
    take(read(m_db, isJednorazovyPop, today));
}

QList<QVariantList> CDlznikList::read(QSqlDatabase db, const QString &isJednorazovyPop, const QDate &today,
                                      const CReadStop *stop)
{
    // The rows are read straight from the statement: a working table filled row by row first cost
    // several times the statement itself.
    QList<QVariantList> rows;
    try {
        QSqlQuery ds = CSqlReports::getDlznik(isJednorazovyPop).exec(db);
        const QSqlRecord rec = ds.record();
        const int iId = rec.indexOf(u"zmlID"_s), iCislo = rec.indexOf(u"Cislo"_s), iOd = rec.indexOf(u"zmlOd"_s),
                  iName = rec.indexOf(u"MenoPriezvisko"_s);
        const int iAmount[] = {rec.indexOf(u"UhradaSKK"_s), rec.indexOf(u"UhradaEur"_s), rec.indexOf(u"Predpis"_s),
                               rec.indexOf(u"dlh"_s)};
        while ((!stop || !stop->stopped()) && ds.next()) {
            QVariantList row;
            row.reserve(kDateKey + 1);
            row << integerValue(ds.value(iId)) << textValue(ds.value(iCislo), 50);
            const QVariant from = ds.value(iOd);
            QDate d = from.typeId() == QMetaType::QDate ? from.toDate() : CSqlCatalogueBase::parseDate(from.toString());
            row << textValue(d.isValid() ? CService::dateToStr(d) : from.toString(), 10);
            for (const int i : iAmount)
                row << amountValue(ds.value(i));
            row << textValue(ds.value(iName), 500);
            // The chronological key of the start: today when it is no date.
            if (!d.isValid())
                d = today;
            row << u"%1"_s.arg(d.year() * 10000 + d.month() * 100 + d.day(), 8, 10, QLatin1Char('0'));
            rows << row;
        }
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" "_s + CKolvaryException::classNameOf(e)
                                + u" - TFDlznik.createAdsTableDlznik>> "_s);
    }
    return rows;
}

QList<QVariantList> CDlznikList::readApart(const QString &mainConnection, const QString &isJednorazovyPop,
                                           const QDate &today, CReadStop *stop)
{
    // A read stopped before it connects does not connect.
    if (stop && stop->stopped())
        return {};
    CWorkerConnection own(mainConnection);
    if (!stop)
        return read(own.database(), isJednorazovyPop, today);
    const CReadStop::Armed armed(*stop, own.database());
    if (stop->stopped())
        return {};
    return read(own.database(), isJednorazovyPop, today, stop);
}

void CDlznikList::take(QList<QVariantList> rows)
{
    m_rows = std::move(rows);
    m_columns = QList<Column>(sortColumns().size());
    m_sort = 0;
    m_filter.clear();
    applyView();
}

const CDlznikList::Column &CDlznikList::column(int sortIndex)
{
    Column &c = m_columns[sortIndex];
    if (c.ready)
        return c;
    // Made once per column and build, when the column is first sorted, searched or filtered by.
    const ColumnRule &rule = kRules[sortIndex];
    const int field = fieldNames().indexOf(sortColumns().at(sortIndex).field);
    // Amounts and the date keys are written in digits, signs and full stops, which fold to themselves; a
    // text's ordering key is its search text.
    c.searched.reserve(m_rows.size());
    for (const QVariantList &r : m_rows) {
        const QVariant &v = r.at(field);
        if (rule.numeric) {
            c.numbers << (v.isNull() ? -1e300 : v.toDouble());
            c.searched << amountText(v).left(14);
        } else if (rule.byDateKey) {
            // The start date is ordered by its "yyyyMMdd" key, kept after the grid's fields.
            c.texts << r.at(kDateKey).toString();
            c.searched << fold(v.toString());
        } else {
            c.searched << fold(v.toString());
        }
    }
    if (!rule.numeric && !rule.byDateKey)
        c.texts = c.searched;
    c.ready = true;
    return c;
}

QVariant CDlznikList::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_view.size())
        return {};
    const int at = fieldNames().indexOf(field);
    return at < 0 ? QVariant() : m_rows.at(m_view.at(row)).at(at);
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
    const Column &c = column(m_sort);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (prefix.isEmpty() || c.searched.at(i).startsWith(prefix))
            m_view << i;
    }
    // Stable: equal keys keep the order the query gave them.
    if (kRules[m_sort].numeric)
        std::stable_sort(m_view.begin(), m_view.end(), [&c](int a, int b) { return c.numbers.at(a) < c.numbers.at(b); });
    else
        std::stable_sort(m_view.begin(), m_view.end(), [&c](int a, int b) { return c.texts.at(a) < c.texts.at(b); });
}

int CDlznikList::locate(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    const QString prefix = fold(text);
    const Column &c = m_columns.at(m_sort);
    for (int r = 0; r < m_view.size(); ++r) {
        if (c.searched.at(m_view.at(r)).startsWith(prefix))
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
