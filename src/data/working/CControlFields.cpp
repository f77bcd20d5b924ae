/*
 * Defines the columns of the temporary working tables that windows, lists, reports and pickers
 * read, and fills those tables from database results. Creation starts from a Layout, which becomes
 * a field list that build() passes to CWorkingTable. Editing, settings and picker tables are
 * filled row by row in the program through copyRows, whereas the large list copies are filled by
 * one INSERT ... SELECT in fillList. A single list row can then be added or refreshed through
 * listRow and addSortKeys, which follow the same ListCopy rules, so both routes must stay in
 * agreement. Public methods run their work inside plain() or kept(), which decide how much of a
 * failure's cause the caller sees. The fills append to whatever the table already holds.
 */
#include "CControlFields.h"

#include "CDbSchema.h"
#include "CFieldValidators.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CService.h"
#include "CSqlCatalogueBase.h"
#include "CWorkingTableModel.h"

#include <QSet>
#include <QSqlField>

namespace {

using LongText = CWorkingTable::LongText;

// A layout: fields in creation order; m() takes a column of the mirrored real table in its type and width.
class Layout {
public:
    // Without an argument m_real stays null and the layout is free: its columns come from c(),
    // i(), d() and the like. m() dereferences m_real, so it may be used on a layout that names a
    // real table and on no other.
    explicit Layout(const char *realTable = nullptr)
        : m_real(realTable ? CDbSchema::organisationTable(QLatin1String(realTable)) : nullptr)
    {
        // A null pointer here has two meanings, no table asked for or a name the schema does not
        // know. The second is an error, caught before m() could use the pointer.
        if (realTable && !m_real)
            throw CKolvaryException(QStringLiteral("Neznáma tabuľka: ") + QLatin1String(realTable));
    }
    // Columns keep the order of the names given, and a chain may return to m() after columns of
    // its own, as the layouts that end in ModifyDate do. Type and width come from the schema, so a
    // column widened there widens in the working table too.
    Layout &m(std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            const DbColumn *c = m_real->column(QLatin1String(n));
            // A misspelt or removed column stops the creation here with its name, instead of
            // giving a table without the field that the fills expect.
            if (!c)
                throw CKolvaryException(QStringLiteral("Tabuľka %1 nemá stĺpec %2.").arg(m_real->name, QLatin1String(n)));
            m_fields << WorkField{c->name, c->type, c->size};
        }
        return *this;
    }
    Layout &c(const char *n, int size) { return add(n, DbColumnType::Char, size); }
    Layout &i(const char *n) { return add(n, DbColumnType::Integer); }
    // For whole numbers that may exceed 32 bits: a code of ten digits such as 9999999999 is larger
    // than 2147483647. The flag goes on the field add() has just appended, so nothing may come
    // between the two steps.
    Layout &wide(const char *n)
    {
        add(n, DbColumnType::Integer);
        m_fields.last().wide = true;
        return *this;
    }
    Layout &d(const char *n) { return add(n, DbColumnType::Date); }
    Layout &t(const char *n) { return add(n, DbColumnType::Timestamp); }
    // A caller that names no number of decimals leaves displayDecimals at -1; the rate columns of
    // the grave types pass 3.
    Layout &f(const char *n, int decimals = -1)
    {
        add(n, DbColumnType::Double);
        m_fields.last().displayDecimals = decimals;
        return *this;
    }
    Layout &l(const char *n) { return add(n, DbColumnType::Logical); }
    Layout &memo(const char *n) { return add(n, DbColumnType::Memo); }
    // Lets a finished chain be passed straight to build(), which expects the field list and not a
    // Layout.
    operator QList<WorkField>() const { return m_fields; }

private:
    // Size matters for text columns; the other types leave it at 0.
    Layout &add(const char *n, DbColumnType type, int size = 0)
    {
        m_fields << WorkField{QLatin1String(n), type, size};
        return *this;
    }
    // Points into the schema description and is not released here; null for a free layout.
    const DbTable *m_real;
    QList<WorkField> m_fields;
};

// The blank at the end belongs to the mark, which comes out as "CControlFields.createIndexes " for
// that operation.
QString marker(const char *operation)
{
    return QStringLiteral("CControlFields.") + QLatin1String(operation) + QLatin1Char(' ');
}

// The trail of the editing and list tables: the operation's name alone. A use from a thread that does
// not own the connection is a fault of the program, not of the table, and travels on as it is.
template <typename F>
auto plain(const char *operation, F &&f) -> decltype(f())
{
    // Returning f() directly serves lambdas with and without a result, since a void expression may
    // be returned from a void function. Exceptions other than CKolvaryException are not caught and
    // pass through unchanged.
    try {
        return f();
    } catch (const CKolvaryException &e) {
        // A bare throw passes on the very object that was caught, with its class name intact, so
        // callers further up can still recognise it.
        if (e.className() == QLatin1String("EThreadError"))
            throw;
        // The text of the caught exception ends here. Messages thrown inside a plain() body, such
        // as the one naming a missing source column, do not reach the caller; to see them while
        // debugging, stop at this line.
        throw CKolvaryException(marker(operation));
    }
}

// The trail of the settings, report and picker tables: the cause is kept.
template <typename F>
auto kept(const char *operation, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const CKolvaryException &e) {
        // The caught exception is handed to wrap() together with the operation's mark. Unlike
        // plain(), no class of CKolvaryException is treated apart here.
        throw CKolvaryException::wrap(e, marker(operation));
    }
}

// The one place where tables are created, so every layout goes through the same call. The longText
// argument says how a text wider than its column is treated: tables whose contents are edited and
// saved ask for Refuse, list and report copies for Cut.
CWorkingTable build(QSqlDatabase db, const QString &name, const QList<WorkField> &fields, LongText longText)
{
    return CWorkingTable::create(db, name, fields, longText);
}

// Moves ds to its first row; false when it has none. A forward-only source already on a row starts there.
bool toFirst(QSqlQuery &ds)
{
    // A query that was not executed, or whose execution failed, is an error and not an empty
    // source; otherwise copyRows would add its empty row as if the record did not exist.
    if (!ds.isActive())
        throw CKolvaryException(QStringLiteral("Zdroj nie je otvorený."));
    if (ds.at() == QSql::BeforeFirstRow)
        return ds.next();
    // A forward-only result cannot go back, so the row it stands on counts as the first and rows
    // read earlier are not seen again. Once it has run past its end at() is negative, and the
    // source counts as empty.
    if (ds.isForwardOnly())
        return ds.at() >= 0;
    // Any other result is rewound, so a query that was already read, even to its end, is copied
    // again from its first row.
    return ds.first();
}

// QSqlRecord::value() with an unknown name gives an invalid value and a mere warning, which would
// look like an empty field. The index is looked up first so that a missing column becomes an
// error. The lookup ignores case, which is needed on PostgreSQL, where unquoted column names come
// back in lower case.
QVariant sourceValue(const QSqlRecord &src, const QString &name)
{
    const int i = src.indexOf(name);
    if (i < 0)
        throw CKolvaryException(QStringLiteral("Zdroj nemá stĺpec ") + name);
    return src.value(i);
}

// Values are stored under the name as the caller spells it, not as the source returns it. Keys of
// a QVariantMap are case-sensitive, so later steps that read or replace a value must use the same
// spelling as the list of names. A key already in the row is overwritten.
void copyFields(const QSqlRecord &src, const QStringList &names, QVariantMap &row)
{
    for (const QString &n : names)
        row.insert(n, sourceValue(src, n));
}

// Every row of ds copied field by field; adjust may change a row before it is added.
// With emptyRow set, an empty source gives that one row instead.
void copyRows(QSqlQuery &ds, CWorkingTable &tb1, const QStringList &names,
              const std::function<void(const QSqlRecord &, QVariantMap &)> &adjust = {},
              const std::optional<QVariantMap> &emptyRow = std::nullopt)
{
    // An empty source adds nothing unless the caller gave emptyRow, and that row is added as it
    // is: adjust is not run on it, so it must already hold every value it needs.
    if (!toFirst(ds)) {
        if (emptyRow)
            tb1.appendRow(*emptyRow);
        return;
    }
    // toFirst() has already placed the source on a row, so the body runs before the first next();
    // a plain while loop on next() would lose that row.
    do {
        const QSqlRecord src = ds.record();
        QVariantMap row;
        copyFields(src, names, row);
        // Runs after the copy, so adjust can replace a copied value, and it also gets the source
        // record for columns that are stored under another name.
        if (adjust)
            adjust(src, row);
        tb1.appendRow(row);
    } while (ds.next());
}

// Used as the list of names to copy where the source delivers every column of the table; one it
// lacks makes copyFields throw.
QStringList allFields(const CWorkingTable &tb) { return tb.fieldNames(); }

// The list is taken by value, so removing names from one of the shared static lists leaves that
// list as it was. Names are compared with their case.
QStringList without(QStringList names, const QStringList &drop)
{
    for (const QString &d : drop)
        names.removeAll(d);
    return names;
}

QDateTime programClock()
{
    // The clock of CGlobalVar goes first, and this computer's clock stands in when it gives no
    // valid time.
    QDateTime now = CGlobalVar::instance().GerverTime();
    if (!now.isValid())
        now = QDateTime::currentDateTime();
    // Cuts to the whole second: 10:15:30.700 becomes 10:15:30.000. A timestamp(0) column on
    // PostgreSQL would round the uncut value up to 10:15:31.
    return now.addMSecs(-now.time().msec());
}

// The personal columns that both fills of the deceased table copy from their source. Those fills
// add ID and HroboveMiestoID themselves, while the position of the grave comes from their
// arguments, so neither belongs in this list. The list is built once and shared; callers change a
// copy.
const QStringList &deceasedFields()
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

// The order is cemetery, section, row, number, which differs from the column order of several
// layouts. All four are strings, so the compiler does not notice two that are swapped.
QVariantMap position(const QString &cintorinCislo, const QString &hrobSekcia, const QString &hrobRad,
                     const QString &hrobCislo)
{
    return {{QStringLiteral("CintorinCislo"), cintorinCislo},
            {QStringLiteral("HrobSekcia"), hrobSekcia},
            {QStringLiteral("HrobRad"), hrobRad},
            {QStringLiteral("HrobCislo"), hrobCislo}};
}

// On a key both maps have, the value of from wins. Callers rely on this to put their arguments
// over copied values.
void merge(QVariantMap &into, const QVariantMap &from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        into.insert(it.key(), it.value());
}

// A whole number read from a text, blanks removed where asked; empty when it is none.
QVariant wholeNumber(const QVariant &v, bool dropBlanks = false)
{
    // With dropBlanks "811 01" gives 81101; without it the inner blank makes the conversion fail
    // and the result is an empty value. Blanks at the ends do no harm either way. Empty text and
    // text with letters give an empty value rather than 0, and leading zeros are lost: "00123456"
    // becomes 123456.
    QString s = v.toString();
    if (dropBlanks)
        s.remove(QLatin1Char(' '));
    bool ok = false;
    const qlonglong n = s.trimmed().toLongLong(&ok);
    return ok ? QVariant(qint64(n)) : QVariant();
}

QString amountText(const QVariant &v)
{
    // Null and empty text give a null string, not "0", so a field without an amount stays empty.
    if (v.isNull() || v.toString().isEmpty())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Fifteen significant digits hide the rounding noise of binary fractions and drop zeros at the
    // end: 12.50 becomes "12.5", and a sum stored as 0.30000000000000004 becomes "0.3". A value
    // that is no number keeps its own text.
    return ok ? QString::number(d, 'g', 15) : v.toString();
}

// --- List copies ------------------------------------------------------------------------------------

struct ListCopy {
    // Names in all three rule sets are matched with their case against the field names of the
    // layout, so they must be spelled as they are there.
    QSet<QString> integerCopied; // empty gives 0
    // The expressions go into the SELECT ahead of the source's own text and share its bound
    // values, so they must contain no placeholder of their own.
    QMap<QString, QString> computed; // field -> SQL expression over src (used when the source lacks it)
    // A name listed here needs an entry in computed as well: fillList takes the expression from
    // there without checking, and an absent one would leave a gap in the SELECT list.
    QSet<QString> fixed;              // always computed, even when the source has the column
};

QSet<QString> lowerSet(const QStringList &names)
{
    QSet<QString> s;
    for (const QString &n : names)
        s.insert(n.toLower());
    return s;
}

// Copies the whole result inside the database, without bringing its rows into the program. It
// first reads the source's column names, then picks one expression for each field of the table,
// then runs a single INSERT ... SELECT.
void fillList(const SqlStatement &source, CWorkingTable &tb1, const ListCopy &rules)
{
    QSqlDatabase db = tb1.database();
    // The source becomes a subquery named src, which the rules' expressions refer to. A semicolon
    // at its end would break the parenthesis, so "SELECT ID FROM t; " turns into "(SELECT ID FROM
    // t) src".
    const QString inner = QStringLiteral("(") + source.sql.trimmed().remove(QRegularExpression(QStringLiteral(";\\s*$")))
                          + QStringLiteral(") src");
    // The impossible condition returns the column names without any row. The source's placeholders
    // are still in the text, so its values must be bound here too.
    QSqlQuery probe = SqlStatement(QStringLiteral("SELECT * FROM ") + inner + QStringLiteral(" WHERE 1 = 0"), source.values)
                          .exec(db);
    const QSqlRecord srcRecord = probe.record();
    // The record is a copy and outlives the query. Finishing the query releases the statement
    // before the INSERT runs on the same connection.
    probe.finish();

    // Numbering the rows with a window function first materialises the whole source; where the engine
    // numbers an omitted key itself (in the same order, after the largest), it is left to it.
    QStringList targets, exprs;
    if (!CSqlDialect::of(db).numbersOmittedIntegerKey()) {
        targets << CWorkingTable::rowKeyName();
        // New rows continue after the largest key present: with 40 as the largest they start at
        // 41, and in an empty table COALESCE makes it 0 so they start at 1. The subquery sees the
        // table as it was before the INSERT, so the base stays the same for all new rows.
        exprs << QStringLiteral("(SELECT COALESCE(MAX(%1), 0) FROM %2) + ROW_NUMBER() OVER ()")
                     .arg(CWorkingTable::rowKeyName(), tb1.name());
    }
    for (const WorkField &f : tb1.fields()) {
        QString e;
        const bool has = srcRecord.indexOf(f.name) >= 0;
        // The order of these cases matters. A fixed field uses its expression even when the source
        // has such a column, any other computed field only when the source lacks it.
        if (rules.fixed.contains(f.name) || (!has && rules.computed.contains(f.name))) {
            e = rules.computed.value(f.name);
        } else if (!has) {
            // Thrown before anything is written, so an unsuitable source leaves the table as it
            // was.
            throw CKolvaryException(QStringLiteral("Zdroj nemá stĺpec ") + f.name);
        } else if (rules.integerCopied.contains(f.name)) {
            e = QStringLiteral("COALESCE(src.%1, 0)").arg(f.name);
        } else if (f.type == DbColumnType::Char && f.size > 0) {
            // The INSERT does not pass through appendRow, so the width is applied in SQL: a
            // section name of 25 characters keeps its first 20 in a 20-wide column. Empty text
            // becomes NULL, so both kinds of empty value look alike in the copy.
            e = QStringLiteral("NULLIF(substr(src.%1, 1, %2), '')").arg(f.name).arg(f.size);
        } else {
            e = QStringLiteral("src.") + f.name;
        }
        // The two lists grow together; the n-th expression fills the n-th column, so a case that
        // skipped one of them would shift all that follow.
        targets << f.name;
        exprs << e;
    }
    // When no transaction could be started here, own is false and neither commit nor rollback is
    // called below; ending a transaction begun elsewhere is left to whoever began it.
    const bool own = db.transaction();
    try {
        SqlStatement(QStringLiteral("INSERT INTO ") + tb1.name() + QStringLiteral(" (") + targets.join(QStringLiteral(", "))
                         + QStringLiteral(") SELECT ") + exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                         + inner,
                     source.values)
            .exec(db);
        // A commit that fails is turned into an exception so that it takes the same way out as a
        // failed INSERT: rollback, then on to the caller.
        if (own && !db.commit())
            throw CKolvaryException(QStringLiteral("COMMIT zlyhal."));
    } catch (...) {
        if (own)
            db.rollback();
        // Passed on unchanged, so that plain() around the public method still sees the exception's
        // class.
        throw;
    }
}

// One row of a list copy from a source row: integer-copied fields give 0 for an empty value.
QVariantMap listRow(const QSqlRecord &src, const CWorkingTable &tb1, const ListCopy &rules, const QStringList &skip = {})
{
    // The counterpart of fillList for one record already read. The returned map leaves out skipped
    // and fixed fields and the computed ones the source lacks; the caller supplies whichever of
    // them it needs.
    QVariantMap row;
    for (const WorkField &f : tb1.fields()) {
        if (skip.contains(f.name) || rules.fixed.contains(f.name))
            continue;
        const int i = src.indexOf(f.name);
        if (i < 0) {
            // A computed field that is absent from the source is no error here: addSortKeys()
            // fills the sort keys afterwards. A field without such a rule must be in the source.
            if (rules.computed.contains(f.name))
                continue;
            throw CKolvaryException(QStringLiteral("Zdroj nemá stĺpec ") + f.name);
        }
        QVariant v = src.value(i);
        // Covers empty text as well as null, so a contract without a tenant gets NajomnikID 0 just
        // as in the copy made by fillList.
        if (rules.integerCopied.contains(f.name) && (v.isNull() || v.toString().isEmpty()))
            v = qint64(0);
        row.insert(f.name, v);
    }
    return row;
}

// Sort keys the source did not deliver are computed here, by the database function of the lists.
void addSortKeys(const QSqlRecord &src, const CWorkingTable &tb1, QVariantMap &row)
{
    // Pairs of a key column and the text it is built from. A new sort key in a list needs an entry
    // here as well as an expression in that list's ListCopy, or rows added singly would come
    // without it.
    static const QList<QPair<QString, QString>> keys{{QStringLiteral("aCislo"), QStringLiteral("Cislo")},
                                                     {QStringLiteral("aHrobSekcia"), QStringLiteral("HrobSekcia")},
                                                     {QStringLiteral("aHrobRad"), QStringLiteral("HrobRad")}};
    for (const auto &[key, from] : keys) {
        // Two reasons to pass over a key: the table has no such column (the payment list has
        // aCislo and neither of the others), or the source delivered it and listRow has already
        // copied it.
        if (!tb1.field(key) || src.indexOf(key) >= 0)
            continue;
        // The text is read from row, so listRow() must have run before. Asking the database for
        // the key, instead of computing it here, gives a single row the same key as fillList gives
        // its neighbours; otherwise it would sort into the wrong place.
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT OrderByAscii(?)"), {row.value(from)}).exec(tb1.database());
        row.insert(key, q.next() ? q.value(0) : QVariant());
        // The loop has no body: reading to the end completes the statement, so it does not stay
        // open on the connection while the row is written.
        while (q.next()) {
        }
    }
}

// IDs are in no rule here, so an empty one stays empty. The two sort keys are computed when the
// source does not bring them.
const ListCopy &deceasedList()
{
    static const ListCopy r{{}, {{QStringLiteral("aHrobSekcia"), QStringLiteral("OrderByAscii(src.HrobSekcia)")},
                                 {QStringLiteral("aHrobRad"), QStringLiteral("OrderByAscii(src.HrobRad)")}}, {}};
    return r;
}

// IDs and grave numbers without a value show as 0. The field ennyitKellettEddigKifizetni is both
// computed and fixed: a full fill sets it to 0.0 whatever the source holds, and the methods for
// single rows put in the amount they are given.
const ListCopy &contractList()
{
    static const ListCopy r{{QStringLiteral("ID"), QStringLiteral("NajomnikID"), QStringLiteral("LehotaID"),
                             QStringLiteral("CintorinCislo"), QStringLiteral("HrobCislo")},
                            {{QStringLiteral("aCislo"), QStringLiteral("OrderByAscii(src.Cislo)")},
                             {QStringLiteral("ennyitKellettEddigKifizetni"), QStringLiteral("0.0")}},
                            {QStringLiteral("ennyitKellettEddigKifizetni")}};
    return r;
}

// A grave place without a contract has no ZmluvaID in the source and gets 0 in the copy, so code
// reading this list compares with 0, not with null.
const ListCopy &placeList()
{
    static const ListCopy r{{QStringLiteral("ID"), QStringLiteral("CintorinCislo"), QStringLiteral("HrobCislo"),
                             QStringLiteral("ZmluvaID")},
                            {{QStringLiteral("aHrobSekcia"), QStringLiteral("OrderByAscii(src.HrobSekcia)")},
                             {QStringLiteral("aHrobRad"), QStringLiteral("OrderByAscii(src.HrobRad)")},
                             {QStringLiteral("aCislo"), QStringLiteral("OrderByAscii(src.Cislo)")}},
                            {}};
    return r;
}

// Beyond the sort key of the contract number there are no rules: an ID without a value stays empty
// here.
const ListCopy &paymentList()
{
    static const ListCopy r{{}, {{QStringLiteral("aCislo"), QStringLiteral("OrderByAscii(src.Cislo)")}}, {}};
    return r;
}

// No rules at all, so the source must deliver every column of the tenant list, RodCislo included
// as one finished text.
const ListCopy &tenantList()
{
    static const ListCopy r{{}, {}, {}};
    return r;
}

} // namespace

// --- Editing copies -------------------------------------------------------------------------------------

CWorkingTable CControlFields::CreateAdsTableZmluva(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableZmluva", [&] {
        return build(db, tbName,
                     Layout("Zmluva").m({"ID", "Cislo", "NajomnikID", "LehotaID", "ZmlOd", "ZmlDo", "Hotovosti",
                                         "VarSymb", "Iban", "Bic", "ModifyDate"}),
                     LongText::Refuse);
    });
}

void CControlFields::setAdsTableZmluva(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableZmluva", [&] {
        // When the query finds no contract the table still gets one row, with the ID given and
        // nothing else, so the window has a row to edit for a new record.
        copyRows(ds, tb1, allFields(tb1), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

CWorkingTable CControlFields::CreateAdsTableHroboveMiesta(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableHroboveMiesta", [&] {
        // Cislo, ZmlOd, ZmlDo: the contract that holds the place (the whole 50-character number).
        Layout l("HroboveMiesta");
        // Cislo, ZmlOd and ZmlDo are not columns of HroboveMiesta, so they are declared here. They
        // stay empty in the main fill and are set by setAdsTableHroboveMiestaZmluvUdaje.
        l.m({"ID", "CintorinCislo", "HrobCislo", "HrobRad", "HrobSekcia", "HrobTyp", "Poznamka", "VojnovyHrob",
             "Pamiatka", "PocetPochov", "hrobPicture", "ZmluvaID"})
            .c("Cislo", 50)
            .d("ZmlOd")
            .d("ZmlDo")
            .m({"ModifyDate"});
        return build(db, tbName, l, LongText::Refuse);
    });
}

namespace {
// The columns a query over the places themselves delivers. Cislo, ZmlOd and ZmlDo are left out
// because copyFields would throw for a source that lacks them.
const QStringList &placeCopyList()
{
    static const QStringList names{QStringLiteral("ID"),          QStringLiteral("CintorinCislo"),
                                   QStringLiteral("HrobCislo"),   QStringLiteral("HrobRad"),
                                   QStringLiteral("HrobSekcia"),  QStringLiteral("HrobTyp"),
                                   QStringLiteral("Poznamka"),    QStringLiteral("VojnovyHrob"),
                                   QStringLiteral("Pamiatka"),    QStringLiteral("PocetPochov"),
                                   QStringLiteral("hrobPicture"), QStringLiteral("ZmluvaID"),
                                   QStringLiteral("ModifyDate")};
    return names;
}
} // namespace

void CControlFields::setAdsTableHroboveMiesta(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableHroboveMiesta", [&] {
        copyRows(ds, tb1, placeCopyList(), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

void CControlFields::setAdsTableHroboveMiestaAZmluvaID(QSqlQuery &ds, qint64 zmlid, CWorkingTable &tb1)
{
    plain("setAdsTableHroboveMiestaAZmluvaID", [&] {
        // ZmluvaID is taken off the copied names, so the source need not have it, and each copied
        // place is given the contract zmlid. No emptyRow is passed: a contract without places adds
        // no rows.
        copyRows(ds, tb1, without(placeCopyList(), {QStringLiteral("ZmluvaID")}),
                 [&](const QSqlRecord &, QVariantMap &row) { row.insert(QStringLiteral("ZmluvaID"), zmlid); });
    });
}

void CControlFields::setAdsTableHroboveMiestaZmluvUdaje(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey)
{
    plain("setAdsTableHroboveMiestaZmluvUdaje", [&] {
        // The three fields start as empty values, so when the query finds no contract the update
        // clears them instead of leaving the data of the former one on the place.
        QVariantMap row{{QStringLiteral("Cislo"), QVariant()}, {QStringLiteral("ZmlOd"), QVariant()},
                        {QStringLiteral("ZmlDo"), QVariant()}};
        // The names are taken from the map's own keys before copyFields writes to it. Further rows
        // of the source are not read.
        if (toFirst(ds))
            copyFields(ds.record(), row.keys(), row);
        tb1.updateRow(rowKey, row);
    });
}

qint64 CControlFields::setAdsTableHroboveMiestaEmthyRow(const QString &id, const QString &zmlID, CWorkingTable &tb1)
{
    return plain("setAdsTableHroboveMiestaEmthyRow", [&] {
        // ID and ZmluvaID are passed as text although their columns hold numbers. The result of
        // appendRow is handed back, so the caller can address the new row later.
        return tb1.appendRow({{QStringLiteral("ID"), id}, {QStringLiteral("ZmluvaID"), zmlID}});
    });
}

CWorkingTable CControlFields::CreateAdsTableHroboveMiestaOnZmluva(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableHroboveMiestaOnZmluva", [&] {
        return build(db, tbName,
                     Layout("HroboveMiesta").m({"ID", "CintorinCislo", "HrobCislo", "HrobRad", "HrobSekcia", "HrobTyp"}),
                     LongText::Refuse);
    });
}

void CControlFields::setAdsTableHroboveMiestaOnZmluva(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableHroboveMiestaOnZmluva", [&] {
        copyRows(ds, tb1, allFields(tb1), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

CWorkingTable CControlFields::CreateAdsTableNajomnik(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableNajomnik", [&] {
        return build(db, tbName,
                     Layout("Najomnik").m({"ID", "RodCislo1", "RodCislo2", "MenoPriezvisko", "Titul", "CisloOP", "Ulica",
                                           "SupisneCislo", "PSC", "Obec", "OrientacCislo", "ICO", "DIC_ICDPH",
                                           "DatumNarod", "ModifyDate"}),
                     LongText::Refuse);
    });
}

void CControlFields::setAdsTableNajomnik(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableNajomnik", [&] {
        copyRows(ds, tb1, allFields(tb1), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

// Writes through the table model field by field, not with updateRow, so the model can refuse a
// value. The ID is overwritten too, so the row then stands for the tenant that was read;
// ModifyDate keeps its value.
void CControlFields::editAdsTableNajomnik(QSqlQuery &ds, CWorkingTableModel &tb1, int row)
{
    plain("editAdsTableNajomnik", [&] {
        // Here an empty source is an error, since there is no tenant to take over; nothing has
        // been changed at this point.
        if (!toFirst(ds))
            throw CKolvaryException(QStringLiteral("Nájomník sa nenašiel."));
        const QSqlRecord src = ds.record();
        for (const QString &name : without(allFields(tb1.workingTable()), {QStringLiteral("ModifyDate")})) {
            // Fields are set one after another and the first refusal ends the loop, by which time
            // the fields before it have been set.
            if (!tb1.setValue(row, name, sourceValue(src, name)))
                throw CKolvaryException(tb1.lastRefusal().text());
        }
    });
}

CWorkingTable CControlFields::CreateAdsTableLehota(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableLehota", [&] {
        return build(db, tbName,
                     Layout("Lehota").m({"ID", "PrenajateOd", "PrenajateDo", "PoplatokNaRok", "Vystaveni", "Splatnost",
                                         "PracovnaSadzb", "Predpis", "UhradaSKK", "UhradaEur", "ZmluvaID", "ModifyDate"}),
                     LongText::Refuse);
    });
}

void CControlFields::setAdsTableLehota(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableLehota", [&] {
        copyRows(ds, tb1, allFields(tb1), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

void CControlFields::setAdsTableLehota2(QSqlQuery &ds, CWorkingTable &tb1)
{
    // Unlike setAdsTableLehota, an empty source adds no row here.
    plain("setAdsTableLehota2", [&] { copyRows(ds, tb1, allFields(tb1)); });
}

qint64 CControlFields::setAdsTableLehotaEmthyRow(const QString &lhID, const QString &zmlID, CWorkingTable &tb1)
{
    return plain("setAdsTableLehotaEmthyRow", [&] {
        return tb1.appendRow({{QStringLiteral("ID"), lhID}, {QStringLiteral("ZmluvaID"), zmlID}});
    });
}

CWorkingTable CControlFields::CreateAdsTableZosnuly(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableZosnuly", [&] {
        Layout l("Zosnuly");
        // The four position fields after HroboveMiestoID are not columns of Zosnuly; they are
        // declared here and filled from the caller's arguments.
        l.m({"ID", "RodCislo1", "RodCislo2", "Priezvisko", "Meno", "Roden", "DatumNarod", "NarodRok", "MiestoNarod",
             "PSC", "Obec", "Ulica", "SupisneCislo", "OrientacCislo", "DatumUmrtia", "UmrtRok", "MiestoUmrtia",
             "DatumUlozenia", "UlozenRok", "NebezpChoroba", "Hlbka", "SpecHr", "HroboveMiestoID"})
            .i("CintorinCislo")
            .i("HrobCislo")
            .c("HrobRad", 20)
            .c("HrobSekcia", 20)
            .m({"ModifyDate"});
        return build(db, tbName, l, LongText::Refuse);
    });
}

void CControlFields::setAdsTableZosnuly(QSqlQuery &ds, qint64 countZosnuly, int pocetPoch, const QString &cintorinCislo,
                                        const QString &hrobSekcia, const QString &hrobRad, const QString &hrobCislo,
                                        const QString &hroboveMiestoID, CWorkingTable &tb1)
{
    // Gives exactly pocetPoch rows: first those of the source, then empty ones up to that number.
    // Source rows beyond it are not copied, and with 0 nothing is added.
    plain("setAdsTableZosnuly", [&] {
        QStringList copied = deceasedFields();
        copied.prepend(QStringLiteral("ID"));
        copied << QStringLiteral("HroboveMiestoID");
        const QVariantMap where = position(cintorinCislo, hrobSekcia, hrobRad, hrobCislo);
        // Taken once before the loop, so all rows of one fill carry the same time.
        const QDateTime stamp = programClock();
        bool hasRow = toFirst(ds);
        for (int k = 0; k < pocetPoch; ++k) {
            QVariantMap row;
            if (hasRow) {
                copyFields(ds.record(), copied, row);
                // Moves on only after the current record was copied. Once this returns false the
                // remaining rounds take the branch for empty rows and the source is not asked
                // again.
                hasRow = ds.next();
            } else {
                // The number follows the row's place in the whole table, not among the empty rows.
                // With countZosnuly 100, four rows wanted and two in the source, the empty rows
                // have k 2 and 3 and get the IDs 102 and 103.
                row.insert(QStringLiteral("ID"), countZosnuly + k);
                row.insert(QStringLiteral("HroboveMiestoID"), hroboveMiestoID);
            }
            // Position and time go in after the copy and for both kinds of row, so copied and
            // empty rows agree on the grave they belong to.
            merge(row, where);
            row.insert(QStringLiteral("ModifyDate"), stamp);
            tb1.appendRow(row);
        }
    });
}

void CControlFields::setAdsTableZosnuly2(QSqlQuery &ds, int pocetPoch, const QString &cintorinCislo,
                                         const QString &hrobSekcia, const QString &hrobRad, const QString &hrobCislo,
                                         const QString &, CWorkingTable &tb1)
{
    // Differs from setAdsTableZosnuly in three ways: no empty rows are added, ModifyDate is not
    // set, and HroboveMiestoID comes from the source, which is why that argument has no name. With
    // a pocetPoch of 4 and two source rows the result is two rows.
    plain("setAdsTableZosnuly2", [&] {
        QStringList copied = deceasedFields();
        copied.prepend(QStringLiteral("ID"));
        copied << QStringLiteral("HroboveMiestoID");
        const QVariantMap where = position(cintorinCislo, hrobSekcia, hrobRad, hrobCislo);
        bool hasRow = toFirst(ds);
        for (int k = 0; k < pocetPoch && hasRow; ++k) {
            QVariantMap row;
            copyFields(ds.record(), copied, row);
            merge(row, where);
            tb1.appendRow(row);
            hasRow = ds.next();
        }
    });
}

qint64 CControlFields::setAdsTableZosnulyEmthyRow(const QString &id, const QString &cintorinCislo,
                                                  const QString &hrobSekcia, const QString &hrobRad,
                                                  const QString &hrobCislo, const QString &hroboveMiestoID,
                                                  CWorkingTable &tb1)
{
    return plain("setAdsTableZosnulyEmthyRow", [&] {
        QVariantMap row = position(cintorinCislo, hrobSekcia, hrobRad, hrobCislo);
        row.insert(QStringLiteral("ID"), id);
        row.insert(QStringLiteral("HroboveMiestoID"), hroboveMiestoID);
        return tb1.appendRow(row);
    });
}

CWorkingTable CControlFields::CreateAdsTablePlatUdaje(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTablePlatUdaje", [&] {
        // The payer's birth number is kept as padded text here; the real table keeps it as a number.
        Layout l("PlatobneUdaje");
        l.m({"ID", "LehotaID"})
            .c("RodCislo1", 6)
            .c("RodCislo2", 4)
            .m({"PlatitelTitul", "PlatitelMeno", "PlatitelPriezvisko", "CisloUctuPlatitela", "KodBankyPlatitela",
                "IbanPlatitela", "CisloUctuPrijemcu", "KodBankyPrijemcu", "IbanPrijemcu", "VariabilSymbol",
                "PotrvCislo", "VypisCislo", "DatumPlatby", "Poznamka", "PlatbaEur", "PlatbaSkk"})
            .c("ZmlCislo", 50)
            .t("ZmlOd")
            .t("ZmlDo")
            .m({"ModifyDate"});
        return build(db, tbName, l, LongText::Refuse);
    });
}

void CControlFields::setAdsTablePlatUdaje(QSqlQuery &ds, CWorkingTable &tb1, const QString &lehotaID,
                                          const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo,
                                          const QString &num)
{
    plain("setAdsTablePlatUdaje", [&] {
        // These four fields come from the arguments whether or not the source has a row, so a
        // payment shows the contract as the window knows it.
        const QVariantMap contract{{QStringLiteral("LehotaID"), lehotaID},
                                   {QStringLiteral("ZmlCislo"), zmlCislo},
                                   {QStringLiteral("ZmlOd"), zmlOd},
                                   {QStringLiteral("ZmlDo"), zmlDo}};
        QVariantMap empty = contract;
        // The number num serves as ID when the source is empty; a payment that was found keeps its
        // own ID from the source.
        empty.insert(QStringLiteral("ID"), num);
        // The contract's fields are not in the payment's source, at least not under these names as
        // far as this fill requires: taking them off the list means the source need not have them.
        const QStringList copied = without(allFields(tb1), contract.keys());
        copyRows(
            ds, tb1, copied,
            [&](const QSqlRecord &, QVariantMap &row) {
                merge(row, contract);
                // Leading zeros come back; a payer without a birth number keeps none.
                for (const auto &[name, width] : {std::pair{QStringLiteral("RodCislo1"), 6},
                                                  std::pair{QStringLiteral("RodCislo2"), 4}}) {
                    // The column may arrive as a number, so it is first turned into plain digits:
                    // 10203 in the six-wide field becomes "010203". The test for empty text must
                    // precede the filling, or a payer without a number would get a row of zeros.
                    const QString digits = amountText(row.value(name));
                    row.insert(name, digits.isEmpty() ? QString()
                                                      : CService::nullavalKitoltesAtextElejen(QStringLiteral("0"),
                                                                                              digits, width));
                }
            },
            empty);
    });
}

qint64 CControlFields::setAdsTablePlatUdajeEmthyRow(CWorkingTable &tb1, const QString &lehotaID,
                                                    const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo,
                                                    const QString &num)
{
    return plain("setAdsTablePlatUdajeEmthyRow", [&] {
        return tb1.appendRow({{QStringLiteral("ID"), num},
                              {QStringLiteral("LehotaID"), lehotaID},
                              {QStringLiteral("ZmlCislo"), zmlCislo},
                              {QStringLiteral("ZmlOd"), zmlOd},
                              {QStringLiteral("ZmlDo"), zmlDo}});
    });
}

void CControlFields::editAdsTablePlatUdaje(const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo,
                                           CWorkingTable &tb1, qint64 rowKey)
{
    plain("editAdsTablePlatUdaje", [&] {
        // Changes the contract's number and dates and nothing else; the row's LehotaID is not part
        // of the update.
        tb1.updateRow(rowKey, {{QStringLiteral("ZmlCislo"), zmlCislo},
                               {QStringLiteral("ZmlOd"), zmlOd},
                               {QStringLiteral("ZmlDo"), zmlDo}});
    });
}

CWorkingTable CControlFields::CreateAdsTableVypoved(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableVypoved", [&] {
        return build(db, tbName, Layout("Vypoved").m({"ID", "ZmlID", "Dovod", "DovodInt", "ModifyDate"}),
                     LongText::Refuse);
    });
}

void CControlFields::setAdsTableVypoved(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableVypoved", [&] {
        // The row for an empty source also carries DovodInt -1, so code reading it finds a number
        // there and can tell it from 0.
        copyRows(ds, tb1, allFields(tb1), {},
                 QVariantMap{{QStringLiteral("ID"), id}, {QStringLiteral("DovodInt"), -1}});
    });
}

// --- Settings, report and picker tables ----------------------------------------------------------------

CWorkingTable CControlFields::CreateAdsTableBasedConfig(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableBasedConfig", [&] {
        // A free layout: names, types and widths are written out here and are not checked against
        // the schema.
        Layout l;
        l.i("ID").i("LehotaSplatnost").l("ArchivaciaWithStart").i("TleciaDoba").l("OznNeuhrZml").l("OznPredUkonObd")
            .l("RucnaSynchUdajov").l("JednoRazPopl").l("ImportZEO").l("UpdateViaInternet").c("ImportZPelmo", 100)
            .c("SposPlatHotov", 200).c("SposPlatNaUct", 200).c("SposPlatHotovNaUct", 200).l("SposPlatNaZml");
        return build(db, tbName, l, LongText::Refuse);
    });
}

CWorkingTable CControlFields::CreateAdsTableUcetPrijemca(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableUcetPrijemca", [&] {
        return build(db, tbName, Layout().i("ID").c("Account", 26).c("CodeBank", 4).c("Iban", 35).c("NazovBank", 200),
                     LongText::Cut);
    });
}

namespace {
void copyAccounts(QSqlQuery &ds, CWorkingTable &tb1)
{
    // The source calls the bank's name Nazov, the working table NazovBank, so this field is left
    // out of the plain copy and added by adjust. The other names come from the table itself, so
    // the same function fills the account table and the picker; the picker's source must also
    // deliver Bic.
    copyRows(ds, tb1, without(allFields(tb1), {QStringLiteral("NazovBank")}),
             [](const QSqlRecord &src, QVariantMap &row) {
                 row.insert(QStringLiteral("NazovBank"), sourceValue(src, QStringLiteral("Nazov")));
             });
}
} // namespace

void CControlFields::setAdsTableUcetPrijemca(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableUcetPrijemca", [&] { copyAccounts(ds, tb1); });
}

CWorkingTable CControlFields::CreateAdsTableVybratUcetPrijemca(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableVybratUcetPrijemca", [&] {
        return build(db, tbName,
                     Layout().i("ID").c("Account", 26).c("CodeBank", 4).c("Iban", 35).c("NazovBank", 200).c("Bic", 8),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableVybratUcetPrijemca(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableVybratUcetPrijemca", [&] { copyAccounts(ds, tb1); });
}

CWorkingTable CControlFields::CreateAdsTableOrganizacia(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableOrganizacia", [&] {
        return build(db, tbName,
                     Layout().i("ID").c("MenoPriezviskoStaros", 250).c("Obec", 250).c("Ulica", 250).c("SupisneCislo", 10)
                         .c("OrientacCislo", 10).c("PSC", 5).c("ICO", 8).c("DIC", 10).c("KodObce", 6).t("ModifyDate"),
                     LongText::Refuse);
    });
}

void CControlFields::setAdsTableOrganizacia(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableOrganizacia", [&] {
        // The numbers are copied first and then replaced by their text under the same names, so
        // 125 becomes "125" and a missing number an empty text.
        copyRows(ds, tb1, allFields(tb1), [](const QSqlRecord &, QVariantMap &row) {
            // House and street numbers are numbers in the table, text here.
            for (const QString &n : {QStringLiteral("SupisneCislo"), QStringLiteral("OrientacCislo")})
                row.insert(n, amountText(row.value(n)));
        });
    });
}

CWorkingTable CControlFields::CreateAdsTableNezaplatPoplatkyMaster(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableNezaplatPoplatkyMaster", [&] {
        return build(db, tbName,
                     Layout().i("zmlID").i("lhID").d("PrenajateOd").d("PrenajateDo").d("Vystaveni").d("Splatnost")
                         .f("UhradaSKK").f("UhradaEur").c("MenoPriezvisko", 250).c("Predpis", 50).f("dlh").c("Cislo", 50),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableNezaplatPoplatkyMaster(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableNezaplatPoplatkyMaster", [&] { copyRows(ds, tb1, allFields(tb1)); });
}

CWorkingTable CControlFields::CreateAdsTableNezaplatPoplatkyDetail(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableNezaplatPoplatkyDetail", [&] {
        return build(db, tbName,
                     Layout().i("zmlID").i("hmID").c("HrobSekcia", 20).c("HrobRad", 20).i("HrobCislo").c("Popis", 50),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableNezaplatPoplatkyDetail(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableNezaplatPoplatkyDetail", [&] { copyRows(ds, tb1, allFields(tb1)); });
}

CWorkingTable CControlFields::CreateAdsTableNajomnaZmluva(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableNajomnaZmluva",
                [&] { return build(db, tbName, Layout().c("Zmluva", 50).memo("memo1"), LongText::Cut); });
}

CWorkingTable CControlFields::CreateAdsTableoznamenieUplinutieObdobie(QSqlDatabase db, const QString &tbName)
{
    // formularMeno holds the 18-character "SposPlatHotovNaUct" as well.
    return kept("CreateAdsTableoznamenieUplinutieObdobie", [&] {
        return build(db, tbName, Layout().i("ID").c("formularMeno", 20).memo("rtf"), LongText::Cut);
    });
}

CWorkingTable CControlFields::CreateAdsTableZmluvaBySearchZosnuly(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableZmluvaBySearchZosnuly", [&] {
        return build(db, tbName,
                     Layout().i("ID").c("Cislo", 50).d("ZmlOd").d("ZmlDo").c("MenoPriezvisko", 500).c("hrobMiesto", 500)
                         .c("Popis", 500),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableZmluvaBySearchZosnuly(QSqlQuery &ds, CWorkingTable &tb1)
{
    plain("setAdsTableZmluvaBySearchZosnuly", [&] { copyRows(ds, tb1, allFields(tb1)); });
}

CWorkingTable CControlFields::CreateAdsTableDlznik(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableDlznik", [&] {
        // Amounts are kept twice, as numbers and as text in the columns ending in Str, and the
        // start date as the text shown and as an eight-digit key in zmlOdDate.
        return build(db, tbName,
                     Layout().i("zmlID").c("Cislo", 50).c("zmlOd", 10).f("UhradaSKK").f("UhradaEur").f("Predpis").f("dlh")
                         .c("MenoPriezvisko", 500).c("zmlOdDate", 8).c("UhradaSKKStr", 14).c("UhradaEurStr", 14)
                         .c("PredpisStr", 14).c("dlhStr", 14),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableDlznik(QSqlQuery &ds, CWorkingTable &tb1, const QDate &today)
{
    kept("setAdsTableDlznik", [&] {
        // The columns whose names the source must have besides zmlOd. That date and the derived
        // text columns are not plain copies and are added by the function below.
        const QStringList copied{QStringLiteral("zmlID"),     QStringLiteral("Cislo"),   QStringLiteral("UhradaSKK"),
                                 QStringLiteral("UhradaEur"), QStringLiteral("Predpis"), QStringLiteral("dlh"),
                                 QStringLiteral("MenoPriezvisko")};
        copyRows(ds, tb1, copied, [&](const QSqlRecord &src, QVariantMap &row) {
            const QVariant from = sourceValue(src, QStringLiteral("zmlOd"));
            // The engines deliver a date differently: PostgreSQL as a date value, SQLite as text,
            // which has to be parsed first.
            QDate d = from.typeId() == QMetaType::QDate ? from.toDate() : CSqlCatalogueBase::parseDate(from.toString());
            // Text that is no date is kept as it came, so the user still sees it. This has to
            // precede the replacement by today, or today's date would be shown as the start of the
            // contract.
            row.insert(QStringLiteral("zmlOd"), d.isValid() ? CService::dateToStr(d) : from.toString());
            // A row without a usable date still gets a full key in zmlOdDate, that of today.
            if (!d.isValid())
                d = today;
            // Year first with fixed widths makes text order equal date order: 5 March 2021 becomes
            // "20210305".
            row.insert(QStringLiteral("zmlOdDate"), d.toString(QStringLiteral("yyyyMMdd")));
            // The name of each text column is the number's name with Str added, so a column
            // renamed in the layout has to be renamed as a pair.
            for (const QString &n : {QStringLiteral("UhradaSKK"), QStringLiteral("UhradaEur"), QStringLiteral("Predpis"),
                                     QStringLiteral("dlh")})
                row.insert(n + QStringLiteral("Str"), amountText(row.value(n)));
        });
    });
}

CWorkingTable CControlFields::CreateAdsTableNajomnikPelmo(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableNajomnikPelmo", [&] {
        return build(db, tbName,
                     Layout().i("ID").c("oznac", 2).c("MenoPriezvisko", 200).c("CisloOP", 15).c("RodCislo", 12)
                         .c("ICO", 10).c("DIC_ICDPH", 15).c("PSC", 6).c("Obec", 250).c("Ulica", 250).i("SupisneCislo")
                         .c("OrientacCislo", 10).wide("ICOInt").wide("DIC_ICDPHInt").wide("PSCInt")
                         .c("SupisneCisloStr", 3).c("Priezvisko", 250).c("Meno", 250).c("Titul", 20).c("RodCislo1", 6)
                         .c("RodCislo2", 4).l("Zomrel"),
                     LongText::Cut);
    });
}

namespace {
// Builds one row from a tenant record. The columns named in the list must be in the source; the
// rest are derived from them, so copyFields has to run first.
void addPelmoRow(const QSqlRecord &src, CWorkingTable &tb1, bool zomrel)
{
    QVariantMap row;
    copyFields(src,
               {QStringLiteral("ID"), QStringLiteral("oznac"), QStringLiteral("MenoPriezvisko"), QStringLiteral("CisloOP"),
                QStringLiteral("ICO"), QStringLiteral("DIC_ICDPH"), QStringLiteral("PSC"), QStringLiteral("Obec"),
                QStringLiteral("Ulica"), QStringLiteral("SupisneCislo"), QStringLiteral("OrientacCislo"),
                QStringLiteral("Priezvisko"), QStringLiteral("Meno"), QStringLiteral("Titul"), QStringLiteral("RodCislo1"),
                QStringLiteral("RodCislo2")},
               row);
    // Six and four digits with the slash make 11 characters, within the column's 12: "010203" and
    // "1234" give "010203/1234". The slash is added even when both parts are empty.
    row.insert(QStringLiteral("RodCislo"), row.value(QStringLiteral("RodCislo1")).toString() + QLatin1Char('/')
                                               + row.value(QStringLiteral("RodCislo2")).toString());
    // Number columns beside the text ones: "00123456" becomes 123456, while a code with letters,
    // such as a tax number with a country prefix, leaves its number column empty.
    row.insert(QStringLiteral("ICOInt"), wholeNumber(row.value(QStringLiteral("ICO"))));
    row.insert(QStringLiteral("DIC_ICDPHInt"), wholeNumber(row.value(QStringLiteral("DIC_ICDPH"))));
    // Postal codes are often written with a blank after the third digit, so blanks are removed
    // before the conversion; the text column PSC keeps them.
    row.insert(QStringLiteral("PSCInt"), wholeNumber(row.value(QStringLiteral("PSC")), true));
    row.insert(QStringLiteral("SupisneCisloStr"), amountText(row.value(QStringLiteral("SupisneCislo"))));
    row.insert(QStringLiteral("Zomrel"), zomrel);
    tb1.appendRow(row);
}
} // namespace

void CControlFields::setAdsTableNajomnikPelmoOneRows(const QSqlRecord &ds, CWorkingTable &tb1, bool parZomrel)
{
    // Takes a record and not a query, so the caller stays in charge of moving through its source
    // and decides about Zomrel for each row.
    kept("setAdsTableNajomnikPelmoOneRows", [&] { addPelmoRow(ds, tb1, parZomrel); });
}

// Marks every copied row as not deceased; rows with Zomrel set come in through
// setAdsTableNajomnikPelmoOneRows.
void CControlFields::setAdsTableNajomnikPelmo(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableNajomnikPelmo", [&] {
        if (!toFirst(ds))
            return;
        do
            addPelmoRow(ds.record(), tb1, false);
        while (ds.next());
    });
}

CWorkingTable CControlFields::CreateAdsTableTypHrobov(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableTypHrobov", [&] {
        return build(db, tbName,
                     Layout().i("ID").c("Typ", 50).c("Popis", 50).f("SadzbaEUR", 3).f("SadzbaSKK", 3).c("Datum", 10)
                         .c("aTyp", 10),
                     LongText::Cut);
    });
}

namespace {
// Without ID on purpose: updateAdsTableTypHrobov writes these fields over an existing row, whose
// ID must stay. The full fill puts ID in front itself.
const QStringList &typeFields()
{
    static const QStringList names{QStringLiteral("Typ"),       QStringLiteral("Popis"), QStringLiteral("SadzbaSKK"),
                                   QStringLiteral("SadzbaEUR"), QStringLiteral("Datum"), QStringLiteral("aTyp")};
    return names;
}

// Each source row in turn over one row of the table; the last one stays.
void overwriteFrom(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey, const QStringList &names,
                   const std::function<void(QVariantMap &)> &adjust = {})
{
    // An empty source leaves the row as it is.
    if (!toFirst(ds))
        return;
    do {
        QVariantMap row;
        copyFields(ds.record(), names, row);
        if (adjust)
            adjust(row);
        tb1.updateRow(rowKey, row);
    } while (ds.next());
}

// "dd.mm.yyyy" as the whole number yyyymmdd.
QVariant rateDateKey(const QVariant &datum)
{
    const QString s = datum.toString();
    // The length is tested first, and the && stops there for a shorter text, so at() is not called
    // outside the string.
    bool ok = s.size() == 10 && s.at(2) == QLatin1Char('.') && s.at(5) == QLatin1Char('.');
    // For "05.03.2021" the pieces are "2021", "03" and "05", joined to "20210305"; as whole
    // numbers such keys sort by date, which the text with the day first does not.
    const QString digits = s.mid(6, 4) + s.mid(3, 2) + s.mid(0, 2);
    const qlonglong n = ok ? digits.toLongLong(&ok) : 0;
    // toLongLong accepts a sign and surrounding blanks, hence the second test on the characters.
    // The calendar is not consulted: "31.02.2021" passes and gives 20210231.
    if (!ok || !CService::IsDigit(digits))
        throw CKolvaryException(QStringLiteral("Dátum sadzby nie je v tvare dd.mm.rrrr: ") + s);
    return qint64(n);
}
} // namespace

void CControlFields::setAdsTableTypHrobov(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableTypHrobov", [&] {
        QStringList names = typeFields();
        names.prepend(QStringLiteral("ID"));
        copyRows(ds, tb1, names);
    });
}

void CControlFields::updateAdsTableTypHrobov(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey)
{
    kept("updateAdsTableTypHrobov", [&] { overwriteFrom(ds, tb1, rowKey, typeFields()); });
}

CWorkingTable CControlFields::CreateAdsTableTypHrobovSadzby(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableTypHrobovSadzby", [&] {
        return build(db, tbName,
                     Layout().c("TypHrobFK", 50).c("Datum", 10).f("SadzbaEUR", 3).f("SadzbaSKK", 3).i("aDatum"),
                     LongText::Cut);
    });
}

CWorkingTable &CControlFields::setAdsTableTypHrobovSadzby(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableTypHrobovSadzby", [&] {
        copyRows(ds, tb1,
                 {QStringLiteral("TypHrobFK"), QStringLiteral("Datum"), QStringLiteral("SadzbaEUR"),
                  QStringLiteral("SadzbaSKK")},
                 [](const QSqlRecord &, QVariantMap &row) {
                     // aDatum must match Datum in each row. A date in another form throws here and
                     // ends the fill, with the rows before it already added; kept() preserves the
                     // message that shows the text.
                     row.insert(QStringLiteral("aDatum"), rateDateKey(row.value(QStringLiteral("Datum"))));
                 });
    });
    return tb1;
}

CWorkingTable &CControlFields::updateAdsTableTypHrobovSadzby(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey)
{
    kept("updateAdsTableTypHrobovSadzby", [&] {
        // TypHrobFK is not among the names, so the rate stays with its grave type.
        overwriteFrom(ds, tb1, rowKey,
                      {QStringLiteral("Datum"), QStringLiteral("SadzbaEUR"), QStringLiteral("SadzbaSKK")},
                      [](QVariantMap &row) {
                          // Datum may have changed with the update, so its sortable number is
                          // computed anew; otherwise the row would keep its old place.
                          row.insert(QStringLiteral("aDatum"), rateDateKey(row.value(QStringLiteral("Datum"))));
                      });
    });
    return tb1;
}

CWorkingTable CControlFields::CreateAdsTableCintoriny(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableCintoriny", [&] {
        return build(db, tbName, Layout().i("ID").i("Cislo").c("Nazov", 250).c("Adresa", 250), LongText::Cut);
    });
}

void CControlFields::setAdsTableCintoriny(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableCintoriny", [&] { copyRows(ds, tb1, allFields(tb1)); });
}

void CControlFields::updateAdsTableCintoriny(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey)
{
    kept("updateAdsTableCintoriny", [&] {
        // The ID is left out, so the row keeps it while number, name and address are replaced.
        overwriteFrom(ds, tb1, rowKey, {QStringLiteral("Cislo"), QStringLiteral("Nazov"), QStringLiteral("Adresa")});
    });
}

// --- List copies -------------------------------------------------------------------------------------------

CWorkingTable CControlFields::CreateAdsTableZosnulyEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableZosnulyEV", [&] {
        return build(db, tbName,
                     Layout().i("ID").i("HroboveMiestoID").i("CintorinCislo").c("HrobSekcia", 20).c("HrobRad", 20)
                         .i("HrobCislo").c("Meno", 252).c("Priezvisko", 252).t("ModifyDate").c("aHrobSekcia", 20)
                         .c("aHrobRad", 20),
                     LongText::Cut);
    });
}

// The list fills take the statement's text and values, not an executed query, because fillList
// builds the text into its own INSERT.
void CControlFields::setAdsTableZosnulyEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTableZosnulyEV", [&] { fillList(ds, tb1, deceasedList()); });
}

CWorkingTable &CControlFields::getAdsTableZosnulyEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("getAdsTableZosnulyEV", [&] { fillList(ds, tb1, deceasedList()); });
    return tb1;
}

qint64 CControlFields::setAdsTableZosnulyEV2(const QSqlRecord &ds, CWorkingTable &tb1)
{
    return plain("setAdsTableZosnulyEV2", [&] {
        QVariantMap row = listRow(ds, tb1, deceasedList());
        // Has to follow listRow, which puts HrobSekcia and HrobRad into the row; the keys are
        // computed from these. The same order holds in the other methods that write a single list
        // row.
        addSortKeys(ds, tb1, row);
        return tb1.appendRow(row);
    });
}

void CControlFields::updateAdsTableZosnulyEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey)
{
    plain("updateAdsTableZosnulyEV", [&] {
        QVariantMap row = listRow(ds, tb1, deceasedList());
        addSortKeys(ds, tb1, row);
        tb1.updateRow(rowKey, row);
    });
}

CWorkingTable CControlFields::CreateAdsTableZmluvaEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableZmluvaEV", [&] {
        return build(db, tbName,
                     Layout().i("ID").i("NajomnikID").i("LehotaID").c("Cislo", 50).d("ZmlOd").d("ZmlDo").i("CintorinCislo")
                         .c("HrobSekcia", 20).c("HrobRad", 20).i("HrobCislo").c("MenoPriezvisko", 252).d("PrenajateOd")
                         .d("PrenajateDo").d("Vystaveni").f("PracovnaSadzb").f("UhradaSKK").f("UhradaEur")
                         .f("ennyitKellettEddigKifizetni").t("ModifyDate").c("aCislo", 50),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableZmluvaEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTableZmluvaEV", [&] { fillList(ds, tb1, contractList()); });
}

qint64 CControlFields::setAdsTableZmluvaEV2(const QSqlRecord &ds, CWorkingTable &tb1, double ennyitKellettEddigKifizetni)
{
    return plain("setAdsTableZmluvaEV2", [&] {
        QVariantMap row = listRow(ds, tb1, contractList());
        addSortKeys(ds, tb1, row);
        // listRow passes over this field because it is fixed in contractList(), so the amount is
        // put in here. Leaving this line out would give the row no amount.
        row.insert(QStringLiteral("ennyitKellettEddigKifizetni"), ennyitKellettEddigKifizetni);
        return tb1.appendRow(row);
    });
}

void CControlFields::updateAdsTableZmluvaEV(const QSqlRecord &ds, CWorkingTable &tb1, double ennyitKellettEddigKifizetni,
                                            qint64 rowKey)
{
    plain("updateAdsTableZmluvaEV", [&] {
        QVariantMap row = listRow(ds, tb1, contractList());
        addSortKeys(ds, tb1, row);
        row.insert(QStringLiteral("ennyitKellettEddigKifizetni"), ennyitKellettEddigKifizetni);
        tb1.updateRow(rowKey, row);
    });
}

CWorkingTable CControlFields::CreateAdsTableHrobMiestaEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableHrobMiestaEV", [&] {
        return build(db, tbName,
                     Layout().i("ID").i("CintorinCislo").c("HrobSekcia", 20).c("HrobRad", 20).i("HrobCislo").c("Cislo", 50)
                         .i("ZmluvaID").t("ModifyDate").c("aHrobSekcia", 20).c("aHrobRad", 20).c("aCislo", 50),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableHrobMiestaEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTableHrobMiestaEV", [&] { fillList(ds, tb1, placeList()); });
}

CWorkingTable &CControlFields::getAdsTableHrobMiestaEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("getAdsTableHrobMiestaEV", [&] { fillList(ds, tb1, placeList()); });
    return tb1;
}

qint64 CControlFields::setAdsTableHrobMiestaEV2(const QSqlRecord &ds, CWorkingTable &tb1)
{
    return plain("setAdsTableHrobMiestaEV2", [&] {
        QVariantMap row = listRow(ds, tb1, placeList());
        addSortKeys(ds, tb1, row);
        return tb1.appendRow(row);
    });
}

void CControlFields::updateAdsTableHrobMiestaEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey)
{
    plain("updateAdsTableHrobMiestaEV", [&] {
        // ID and ModifyDate are skipped, so the record need not contain them, and the map handed
        // to updateRow does not mention them.
        QVariantMap row = listRow(ds, tb1, placeList(), {QStringLiteral("ID"), QStringLiteral("ModifyDate")});
        addSortKeys(ds, tb1, row);
        tb1.updateRow(rowKey, row);
    });
}

CWorkingTable &CControlFields::getUpdateAdsTableHrobMiestaEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey)
{
    // Does the same update as updateAdsTableHrobMiestaEV and returns the table for use in an
    // expression; a change to the skipped fields belongs in both.
    plain("getUpdateAdsTableHrobMiestaEV", [&] {
        QVariantMap row = listRow(ds, tb1, placeList(), {QStringLiteral("ID"), QStringLiteral("ModifyDate")});
        addSortKeys(ds, tb1, row);
        tb1.updateRow(rowKey, row);
    });
    return tb1;
}

CWorkingTable CControlFields::CreateAdsTablePlatobneUdajeEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTablePlatobneUdajeEV", [&] {
        return build(db, tbName,
                     Layout().i("ID").i("LehotaID").c("Cislo", 50).t("ZmlOd").t("ZmlDo").f("PlatbaEur").f("PlatbaSkk")
                         .f("Predpis").d("PrenajateOd").d("PrenajateDo").t("ModifyDate").c("aCislo", 50),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTablePlatobneUdajeEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTablePlatobneUdajeEV", [&] { fillList(ds, tb1, paymentList()); });
}

qint64 CControlFields::setAdsTablePlatobneUdajeEV2(const QSqlRecord &ds, CWorkingTable &tb1)
{
    return plain("setAdsTablePlatobneUdajeEV2", [&] {
        QVariantMap row = listRow(ds, tb1, paymentList());
        addSortKeys(ds, tb1, row);
        return tb1.appendRow(row);
    });
}

void CControlFields::updateAdsTablePlatobneUdajeEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey)
{
    // Uses kept() where the other list methods use plain(), so a failed update of a payment row
    // reaches the caller with its cause.
    kept("updateAdsTablePlatobneUdajeEV", [&] {
        QVariantMap row = listRow(ds, tb1, paymentList());
        addSortKeys(ds, tb1, row);
        tb1.updateRow(rowKey, row);
    });
}

CWorkingTable CControlFields::CreateAdsTableNajomnikEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableNajomnikEV", [&] {
        return build(db, tbName,
                     Layout().i("ID").c("MenoPriezvisko", 200).c("CisloOP", 15).c("RodCislo", 12).c("ICO", 10)
                         .c("DIC_ICDPH", 15).c("PSC", 6).c("Obec", 250).c("Ulica", 250).i("SupisneCislo")
                         .c("OrientacCislo", 10).t("ModifyDate"),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableNajomnikEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTableNajomnikEV", [&] { fillList(ds, tb1, tenantList()); });
}

CWorkingTable CControlFields::CreateAdsTableUsersEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableUsersEV",
                 [&] { return build(db, tbName, Layout().i("ID").c("UserName", 200), LongText::Cut); });
}

void CControlFields::setAdsTableUsersEV(QSqlQuery &ds, CWorkingTable &tb1)
{
    plain("setAdsTableUsersEV", [&] {
        // Starts with the names already in the table, so a second fill adds just the new ones.
        // Names are compared with their case: "Eva" and "eva" count as two users.
        QSet<QString> seen;
        for (const QSqlRecord &r : tb1.rows())
            seen.insert(r.value(QStringLiteral("UserName")).toString());
        if (!toFirst(ds))
            return;
        int position = 0;
        do {
            // Counted before the test for repeats, so the ID is the row's place in the source and
            // may leave gaps: for the names A, A, B the table gets A with 1 and B with 3.
            ++position;
            const QString name = sourceValue(ds.record(), QStringLiteral("UserName")).toString();
            if (seen.contains(name))
                continue;
            seen.insert(name);
            tb1.appendRow({{QStringLiteral("ID"), position}, {QStringLiteral("UserName"), name}});
        } while (ds.next());
    });
}

void CControlFields::createIndexes(CWorkingTable &tb1, const QList<QStringList> &columnLists)
{
    plain("createIndexes", [&] {
        for (const QStringList &cols : columnLists) {
            for (const QString &c : cols) {
                // Column names cannot be bound as values and are pasted into the statement, so
                // each must first prove to be a field of the table. All names of one list are
                // checked before its index is built.
                if (!tb1.field(c))
                    throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nemá pole %2.").arg(tb1.name(), c));
            }
            // The index name is made of the table and its columns: on a table t, HrobSekcia and
            // HrobRad give ix_t_HrobSekcia_HrobRad. The same list given twice for one table would
            // repeat the name, and the database refuses the second. The order of the columns is
            // the order of the index.
            SqlStatement(QStringLiteral("CREATE INDEX ix_%1_%2 ON %1 (%3)")
                             .arg(tb1.name(), cols.join(QLatin1Char('_')), cols.join(QStringLiteral(", "))))
                .exec(tb1.database());
        }
    });
}
