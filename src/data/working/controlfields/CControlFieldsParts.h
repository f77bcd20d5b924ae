#pragma once

// What the working-table builders and fillers of CControlFields share: the layouts, the trails of their
// failures, the row copies and the list-copy rules. For CControlFields' own files only.
#include "CControlFields.h"
#include "CDbSchema.h"
#include "CFieldValidators.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CScopedTransaction.h"
#include "CService.h"
#include "CSqlCatalogueBase.h"
#include "CWorkingTableModel.h"

#include <QSet>
#include <QSqlField>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <optional>

namespace CControlFieldsParts {

using LongText = CWorkingTable::LongText;


// A layout: fields in creation order; m() takes a column of the mirrored real table in its type and width.
class Layout {
public:
    explicit Layout(const char *realTable = nullptr)
        : m_real(realTable ? CDbSchema::organisationTable(QLatin1String(realTable)) : nullptr)
    {
        if (realTable && !m_real)
            throw CKolvaryException(QStringLiteral("Neznáma tabuľka: ") + QLatin1String(realTable));
    }
    Layout &m(std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            const DbColumn *c = m_real->column(QLatin1String(n));
            if (!c)
                throw CKolvaryException(QStringLiteral("Tabuľka %1 nemá stĺpec %2.").arg(m_real->name, QLatin1String(n)));
            m_fields << WorkField{c->name, c->type, c->size};
        }
        return *this;
    }
    Layout &c(const char *n, int size) { return add(n, DbColumnType::Char, size); }
    Layout &i(const char *n) { return add(n, DbColumnType::Integer); }
    Layout &wide(const char *n)
    {
        add(n, DbColumnType::Integer);
        m_fields.last().wide = true;
        return *this;
    }
    Layout &d(const char *n) { return add(n, DbColumnType::Date); }
    Layout &t(const char *n) { return add(n, DbColumnType::Timestamp); }
    Layout &f(const char *n, int decimals = -1)
    {
        add(n, DbColumnType::Double);
        m_fields.last().displayDecimals = decimals;
        return *this;
    }
    Layout &l(const char *n) { return add(n, DbColumnType::Logical); }
    Layout &memo(const char *n) { return add(n, DbColumnType::Memo); }
    operator QList<WorkField>() const { return m_fields; }

private:
    Layout &add(const char *n, DbColumnType type, int size = 0)
    {
        m_fields << WorkField{QLatin1String(n), type, size};
        return *this;
    }
    const DbTable *m_real;
    QList<WorkField> m_fields;
};

inline QString marker(const char *operation)
{
    return QStringLiteral("CControlFields.") + QLatin1String(operation) + QLatin1Char(' ');
}

// The trail of the editing and list tables: the operation's name alone; what failed is kept as the
// cause, for the error log. A use from a thread that does not own the connection is a fault of the
// program, not of the table, and travels on as it is.
template <typename F>
inline auto plain(const char *operation, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const CKolvaryException &e) {
        if (e.className() == QLatin1String("EThreadError"))
            throw;
        throw CKolvaryException(marker(operation)).replacing(e);
    }
}

// The trail of the settings, report and picker tables: the cause is kept.
template <typename F>
inline auto kept(const char *operation, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const CKolvaryException &e) {
        throw CKolvaryException::wrap(e, marker(operation));
    }
}

inline CWorkingTable build(QSqlDatabase db, const QString &name, const QList<WorkField> &fields, LongText longText,
                           CControlFields::Existing existing = CControlFields::Existing::Fails)
{
    return existing == CControlFields::Existing::Emptied ? CWorkingTable::createOrEmpty(db, name, fields, longText)
                                                        : CWorkingTable::create(db, name, fields, longText);
}

// Moves ds to its first row; false when it has none. A forward-only source already on a row starts there.
inline bool toFirst(QSqlQuery &ds)
{
    if (!ds.isActive())
        throw CKolvaryException(QStringLiteral("Zdroj nie je otvorený."));
    if (ds.at() == QSql::BeforeFirstRow)
        return ds.next();
    if (ds.isForwardOnly())
        return ds.at() >= 0;
    return ds.first();
}

inline QVariant sourceValue(const QSqlRecord &src, const QString &name)
{
    const int i = src.indexOf(name);
    if (i < 0)
        throw CKolvaryException(QStringLiteral("Zdroj nemá stĺpec ") + name);
    return src.value(i);
}

inline void copyFields(const QSqlRecord &src, const QStringList &names, QVariantMap &row)
{
    for (const QString &n : names)
        row.insert(n, sourceValue(src, n));
}

// Every row of ds copied field by field; adjust may change a row before it is added.
// With emptyRow set, an empty source gives that one row instead.
inline void copyRows(QSqlQuery &ds, CWorkingTable &tb1, const QStringList &names,
              const std::function<void(const QSqlRecord &, QVariantMap &)> &adjust = {},
              const std::optional<QVariantMap> &emptyRow = std::nullopt)
{
    if (!toFirst(ds)) {
        if (emptyRow)
            tb1.appendRow(*emptyRow);
        return;
    }
    do {
        const QSqlRecord src = ds.record();
        QVariantMap row;
        copyFields(src, names, row);
        if (adjust)
            adjust(src, row);
        tb1.appendRow(row);
    } while (ds.next());
}

inline QStringList allFields(const CWorkingTable &tb) { return tb.fieldNames(); }

inline QStringList without(QStringList names, const QStringList &drop)
{
    for (const QString &d : drop)
        names.removeAll(d);
    return names;
}

inline QDateTime programClock()
{
    QDateTime now = CGlobalVar::instance().GerverTime();
    if (!now.isValid())
        now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

inline const QStringList &deceasedFields()
{
    static const QStringList names{
        QStringLiteral("RodCislo1"),     QStringLiteral("RodCislo2"),    QStringLiteral("Priezvisko"),
        QStringLiteral("Meno"),          QStringLiteral("Roden"),        QStringLiteral("DatumNarod"),
        QStringLiteral("NarodRok"),      QStringLiteral("MiestoNarod"),  QStringLiteral("PSC"),
        QStringLiteral("Obec"),          QStringLiteral("Ulica"),        QStringLiteral("SupisneCislo"),
        QStringLiteral("OrientacCislo"), QStringLiteral("DatumUmrtia"),  QStringLiteral("UmrtRok"),
        QStringLiteral("MiestoUmrtia"),  QStringLiteral("DatumUlozenia"), QStringLiteral("UlozenRok"),
        QStringLiteral("NebezpChoroba"), QStringLiteral("Hlbka"),        QStringLiteral("SpecHr")};
    return names;
}

inline QVariantMap position(const QString &cintorinCislo, const QString &hrobSekcia, const QString &hrobRad,
                     const QString &hrobCislo)
{
    return {{QStringLiteral("CintorinCislo"), cintorinCislo},
            {QStringLiteral("HrobSekcia"), hrobSekcia},
            {QStringLiteral("HrobRad"), hrobRad},
            {QStringLiteral("HrobCislo"), hrobCislo}};
}

inline void merge(QVariantMap &into, const QVariantMap &from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        into.insert(it.key(), it.value());
}

// A whole number read from a text, blanks removed where asked; empty when it is none.
inline QVariant wholeNumber(const QVariant &v, bool dropBlanks = false)
{
    QString s = v.toString();
    if (dropBlanks)
        s.remove(QLatin1Char(' '));
    bool ok = false;
    const qlonglong n = s.trimmed().toLongLong(&ok);
    return ok ? QVariant(qint64(n)) : QVariant();
}

inline QString amountText(const QVariant &v)
{
    if (v.isNull() || v.toString().isEmpty())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'g', 15) : v.toString();
}

// --- List copies ------------------------------------------------------------------------------------

struct ListCopy {
    QSet<QString> integerCopied; // empty gives 0
    QMap<QString, QString> computed; // field -> SQL expression over src (used when the source lacks it)
    QSet<QString> fixed;              // always computed, even when the source has the column
};

inline QSet<QString> lowerSet(const QStringList &names)
{
    QSet<QString> s;
    for (const QString &n : names)
        s.insert(n.toLower());
    return s;
}

// The INSERT ... SELECT that copies the source's rows into the list copy, with the source's values.
inline SqlStatement listFillStatement(const SqlStatement &source, const CWorkingTable &tb1, const ListCopy &rules)
{
    QSqlDatabase db = tb1.database();
    const QString inner = QStringLiteral("(") + source.sql.trimmed().remove(QRegularExpression(QStringLiteral(";\\s*$")))
                          + QStringLiteral(") src");
    // The probe's compiled statement is freed at once, on the session it was made on: freed after the
    // fill, on a session that ended during it, it would ask a closed connection.
    const QSqlRecord srcRecord = [&] {
        return SqlStatement(QStringLiteral("SELECT * FROM ") + inner + QStringLiteral(" WHERE 1 = 0"), source.values).exec(db).record();
    }();

    // Numbering the rows with a window function first materialises the whole source; where the engine
    // numbers an omitted key itself (in the same order, after the largest), it is left to it.
    QStringList targets, exprs;
    if (!CSqlDialect::of(db).numbersOmittedIntegerKey()) {
        targets << CWorkingTable::rowKeyName();
        exprs << QStringLiteral("(SELECT COALESCE(MAX(%1), 0) FROM %2) + ROW_NUMBER() OVER ()")
                     .arg(CWorkingTable::rowKeyName(), tb1.name());
    }
    for (const WorkField &f : tb1.fields()) {
        QString e;
        const bool has = srcRecord.indexOf(f.name) >= 0;
        if (rules.fixed.contains(f.name) || (!has && rules.computed.contains(f.name))) {
            e = rules.computed.value(f.name);
        } else if (!has) {
            throw CKolvaryException(QStringLiteral("Zdroj nemá stĺpec ") + f.name);
        } else if (rules.integerCopied.contains(f.name)) {
            e = QStringLiteral("COALESCE(src.%1, 0)").arg(f.name);
        } else if (f.type == DbColumnType::Char && f.size > 0) {
            e = QStringLiteral("NULLIF(substr(src.%1, 1, %2), '')").arg(f.name).arg(f.size);
        } else {
            e = QStringLiteral("src.") + f.name;
        }
        targets << f.name;
        exprs << e;
    }
    return SqlStatement(QStringLiteral("INSERT INTO ") + tb1.name() + QStringLiteral(" (") + targets.join(QStringLiteral(", "))
                            + QStringLiteral(") SELECT ") + exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + inner,
                        source.values);
}

inline void fillList(const SqlStatement &source, CWorkingTable &tb1, const ListCopy &rules)
{
    const SqlStatement insert = listFillStatement(source, tb1, rules);
    // A merge fills inside its own transaction, which this joins.
    CScopedTransaction transaction(tb1.database());
    insert.exec(tb1.database());
    transaction.commit();
}

// One row of a list copy from a source row: integer-copied fields give 0 for an empty value.
inline QVariantMap listRow(const QSqlRecord &src, const CWorkingTable &tb1, const ListCopy &rules, const QStringList &skip = {})
{
    QVariantMap row;
    for (const WorkField &f : tb1.fields()) {
        if (skip.contains(f.name) || rules.fixed.contains(f.name))
            continue;
        const int i = src.indexOf(f.name);
        if (i < 0) {
            if (rules.computed.contains(f.name))
                continue;
            throw CKolvaryException(QStringLiteral("Zdroj nemá stĺpec ") + f.name);
        }
        QVariant v = src.value(i);
        if (rules.integerCopied.contains(f.name) && (v.isNull() || v.toString().isEmpty()))
            v = qint64(0);
        row.insert(f.name, v);
    }
    return row;
}

// Sort keys the source did not deliver are computed here, by the database function of the lists.
inline void addSortKeys(const QSqlRecord &src, const CWorkingTable &tb1, QVariantMap &row)
{
    static const QList<QPair<QString, QString>> keys{{QStringLiteral("aCislo"), QStringLiteral("Cislo")},
                                                     {QStringLiteral("aHrobSekcia"), QStringLiteral("HrobSekcia")},
                                                     {QStringLiteral("aHrobRad"), QStringLiteral("HrobRad")}};
    for (const auto &[key, from] : keys) {
        if (!tb1.field(key) || src.indexOf(key) >= 0)
            continue;
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT OrderByAscii(?)"), {row.value(from)}).exec(tb1.database());
        row.insert(key, q.next() ? q.value(0) : QVariant());
        while (q.next()) {
        }
    }
}

inline const ListCopy &deceasedList()
{
    static const ListCopy r{{}, {{QStringLiteral("aHrobSekcia"), QStringLiteral("OrderByAscii(src.HrobSekcia)")},
                                 {QStringLiteral("aHrobRad"), QStringLiteral("OrderByAscii(src.HrobRad)")}}, {}};
    return r;
}

inline const ListCopy &contractList()
{
    static const ListCopy r{{QStringLiteral("ID"), QStringLiteral("NajomnikID"), QStringLiteral("LehotaID"),
                             QStringLiteral("CintorinCislo"), QStringLiteral("HrobCislo")},
                            {{QStringLiteral("aCislo"), QStringLiteral("OrderByAscii(src.Cislo)")},
                             {QStringLiteral("ennyitKellettEddigKifizetni"), QStringLiteral("0.0")}},
                            {QStringLiteral("ennyitKellettEddigKifizetni")}};
    return r;
}

inline const ListCopy &placeList()
{
    static const ListCopy r{{QStringLiteral("ID"), QStringLiteral("CintorinCislo"), QStringLiteral("HrobCislo"),
                             QStringLiteral("ZmluvaID")},
                            {{QStringLiteral("aHrobSekcia"), QStringLiteral("OrderByAscii(src.HrobSekcia)")},
                             {QStringLiteral("aHrobRad"), QStringLiteral("OrderByAscii(src.HrobRad)")},
                             {QStringLiteral("aCislo"), QStringLiteral("OrderByAscii(src.Cislo)")}},
                            {}};
    return r;
}

inline const ListCopy &paymentList()
{
    static const ListCopy r{{}, {{QStringLiteral("aCislo"), QStringLiteral("OrderByAscii(src.Cislo)")}}, {}};
    return r;
}

inline const ListCopy &tenantList()
{
    static const ListCopy r{{}, {}, {}};
    return r;
}

// One source row added to a list copy, or written over one of its rows (skip: fields that keep their
// values); sort keys the source lacks are computed; extra fields are set as given.
inline qint64 appendListRow(const QSqlRecord &src, CWorkingTable &tb1, const ListCopy &rules, const QVariantMap &extra = {})
{
    QVariantMap row = listRow(src, tb1, rules);
    addSortKeys(src, tb1, row);
    merge(row, extra);
    return tb1.appendRow(row);
}

inline void updateListRow(const QSqlRecord &src, CWorkingTable &tb1, qint64 rowKey, const ListCopy &rules,
                          const QStringList &skip = {}, const QVariantMap &extra = {})
{
    QVariantMap row = listRow(src, tb1, rules, skip);
    addSortKeys(src, tb1, row);
    merge(row, extra);
    tb1.updateRow(rowKey, row);
}

} // namespace CControlFieldsParts
