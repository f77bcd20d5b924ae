// The settings, report and picker tables.
#include "CControlFields.h"
#include "CControlFieldsParts.h"

using namespace CControlFieldsParts;

// --- Settings, report and picker tables ----------------------------------------------------------------

CWorkingTable CControlFields::CreateAdsTableBasedConfig(QSqlDatabase db, const QString &tbName)
{
    // The layout is filled by hand and mirrors no real table, so only the typed adders are usable
    // here: m() looks its columns up in the real table, and this Layout holds a null pointer for
    // it.
    return kept("CreateAdsTableBasedConfig", [&] {
        Layout l;
        l.i("ID").i("LehotaSplatnost").l("ArchivaciaWithStart").i("TleciaDoba").l("OznNeuhrZml").l("OznPredUkonObd")
            .l("RucnaSynchUdajov").l("JednoRazPopl").l("ImportZEO").l("UpdateViaInternet").c("ImportZPelmo", 100)
            .c("SposPlatHotov", 200).c("SposPlatNaUct", 200).c("SposPlatHotovNaUct", 200).l("SposPlatNaZml");
        // Only this table and the one of CreateAdsTableOrganizacia pass Refuse; the other tables
        // created in these settings functions pass Cut. With no fifth argument build takes
        // Existing::Fails, so it goes through create and not createOrEmpty.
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
// Shared by both account tables. The field list comes from tb1 itself, so the table with Bic also
// demands a Bic column of its source, while the one without it does not. A column the source lacks
// ends the fill with an exception.
void copyAccounts(QSqlQuery &ds, CWorkingTable &tb1)
{
    // NazovBank is taken out of the plain copy because the source calls that column Nazov; left
    // in, copyFields would look for NazovBank in the source and throw.
    copyRows(ds, tb1, without(allFields(tb1), {QStringLiteral("NazovBank")}),
             [](const QSqlRecord &src, QVariantMap &row) {
                 // Read from src, not from row: row holds only the names copied so far, and Nazov
                 // is not one of them.
                 row.insert(QStringLiteral("NazovBank"), sourceValue(src, QStringLiteral("Nazov")));
             });
}
} // namespace

// Rows are appended to whatever tb1 already holds; nothing here empties it first. An empty source
// adds nothing, since copyRows is given no emptyRow.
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
        // The plain copy runs first and the adjustment then replaces two of its values. amountText
        // turns 125.0 into "125", gives a null text for null or empty, and passes a value that is
        // no number, such as "12A", through unchanged.
        copyRows(ds, tb1, allFields(tb1), [](const QSqlRecord &, QVariantMap &row) {
            // House and street numbers are numbers in the table, text here.
            for (const QString &n : {QStringLiteral("SupisneCislo"), QStringLiteral("OrientacCislo")})
                row.insert(n, amountText(row.value(n)));
        });
    });
}

// Predpis is a text of 50 here, whereas the table of CreateAdsTableDlznik holds a field of the
// same name as a number; the two are not interchangeable.
CWorkingTable CControlFields::CreateAdsTableNezaplatPoplatkyMaster(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableNezaplatPoplatkyMaster", [&] {
        return build(db, tbName,
                     Layout().i("zmlID").i("lhID").d("PrenajateOd").d("PrenajateDo").d("Vystaveni").d("Splatnost")
                         .f("UhradaSKK").f("UhradaEur").c("MenoPriezvisko", 250).c("Predpis", 50).f("dlh").c("Cislo", 50),
                     LongText::Cut);
    });
}

// A copy by name with no renaming or conversion: the query must deliver a column for each field of
// tb1, under the same name, though in any order.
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

// Goes through plain, as its filler does, while the neighbouring tables use kept. The message then
// carries the operation's name alone, and an EThreadError passes through unwrapped.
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

// The start of the contract is held twice, as readable text in zmlOd and as eight digits in
// zmlOdDate. Each of the four amounts likewise has a number field and a text twin ending in Str.
CWorkingTable CControlFields::CreateAdsTableDlznik(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableDlznik", [&] {
        return build(db, tbName,
                     Layout().i("zmlID").c("Cislo", 50).c("zmlOd", 10).f("UhradaSKK").f("UhradaEur").f("Predpis").f("dlh")
                         .c("MenoPriezvisko", 500).c("zmlOdDate", 8).c("UhradaSKKStr", 14).c("UhradaEurStr", 14)
                         .c("PredpisStr", 14).c("dlhStr", 14),
                     LongText::Cut);
    });
}

// today only stands in for a start date that cannot be read; it plays no part in rows whose zmlOd
// is a valid date.
void CControlFields::setAdsTableDlznik(QSqlQuery &ds, CWorkingTable &tb1, const QDate &today)
{
    kept("setAdsTableDlznik", [&] {
        // zmlOd is left out on purpose, as it needs converting; the adjustment below reads it from
        // the source itself and throws when the column is absent.
        const QStringList copied{QStringLiteral("zmlID"),     QStringLiteral("Cislo"),   QStringLiteral("UhradaSKK"),
                                 QStringLiteral("UhradaEur"), QStringLiteral("Predpis"), QStringLiteral("dlh"),
                                 QStringLiteral("MenoPriezvisko")};
        copyRows(ds, tb1, copied, [&](const QSqlRecord &src, QVariantMap &row) {
            const QVariant from = sourceValue(src, QStringLiteral("zmlOd"));
            // Databases differ in what they hand over: a real date is taken as it is, anything
            // else is parsed from its text.
            QDate d = from.typeId() == QMetaType::QDate ? from.toDate() : CSqlCatalogueBase::parseDate(from.toString());
            row.insert(QStringLiteral("zmlOd"), d.isValid() ? CService::dateToStr(d) : from.toString());
            // This must stay after zmlOd is set. An unreadable source text is thus kept as it came
            // in zmlOd, and only zmlOdDate falls back to today; swapped, the fallback would show
            // up as the contract's start.
            if (!d.isValid())
                d = today;
            // Year, month, day with leading zeros: 1 February 2020 becomes 20200201, which fills
            // the width of 8 exactly and sorts as text in date order.
            row.insert(QStringLiteral("zmlOdDate"), d.toString(QStringLiteral("yyyyMMdd")));
            // Works on the amounts already copied into row. With at most 15 significant digits,
            // 12.50 becomes "12.5", and a null amount gives a null text.
            for (const QString &n : {QStringLiteral("UhradaSKK"), QStringLiteral("UhradaEur"), QStringLiteral("Predpis"),
                                     QStringLiteral("dlh")})
                row.insert(n + QStringLiteral("Str"), amountText(row.value(n)));
        });
    });
}

CWorkingTable CControlFields::CreateAdsTableNajomnikPelmo(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableNajomnikPelmo", [&] {
        // RodCislo joins two parts of 6 and 4 characters with a slash, 11 in all, so it fits into
        // 12. A ten-digit ICO can exceed 2147483647, the limit of a 32-bit integer, hence wide for
        // the number fields.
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
// Sixteen fields are copied and six derived, which together make up the layout of
// CreateAdsTableNajomnikPelmo. A new column has to be added there, here and, if derived, in the
// SQL rules of setAdsTableNajomnikPelmo.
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
    // The slash is put in even when a part is null or empty, so two empty parts give "/". The SQL
    // form does the same with COALESCE.
    row.insert(QStringLiteral("RodCislo"), row.value(QStringLiteral("RodCislo1")).toString() + QLatin1Char('/')
                                               + row.value(QStringLiteral("RodCislo2")).toString());
    // Becomes an empty value when the text is no whole number. Leading zeros are lost, "00123"
    // giving 123, while the ICO text beside it keeps them.
    row.insert(QStringLiteral("ICOInt"), wholeNumber(row.value(QStringLiteral("ICO"))));
    row.insert(QStringLiteral("DIC_ICDPHInt"), wholeNumber(row.value(QStringLiteral("DIC_ICDPH"))));
    // Blanks inside a postcode are dropped before reading, so "123 45" gives 12345; without that
    // the blank would make the conversion fail and leave the field empty.
    row.insert(QStringLiteral("PSCInt"), wholeNumber(row.value(QStringLiteral("PSC")), true));
    row.insert(QStringLiteral("SupisneCisloStr"), amountText(row.value(QStringLiteral("SupisneCislo"))));
    // Taken from the argument, so the source record needs no such column, unlike the SQL fill,
    // which reads src.ZomrelFlag.
    row.insert(QStringLiteral("Zomrel"), zomrel);
    tb1.appendRow(row);
}
} // namespace

void CControlFields::setAdsTableNajomnikPelmoOneRows(const QSqlRecord &ds, CWorkingTable &tb1, bool parZomrel)
{
    kept("setAdsTableNajomnikPelmoOneRows", [&] { addPelmoRow(ds, tb1, parZomrel); });
}

// Fills the table with a single INSERT ... SELECT inside a transaction instead of row by row. The
// source must deliver the columns that the expressions below read, ZomrelFlag among them, and each
// field that is not derived.
void CControlFields::setAdsTableNajomnikPelmo(const SqlStatement &source, CWorkingTable &tb1)
{
    kept("setAdsTableNajomnikPelmo", [&] {
        // The rules of addPelmoRow, written in SQL.
        const CSqlDialect d = CSqlDialect::of(tb1.database());
        ListCopy rules;
        // The same six names must stand in computed below: a name that is fixed but has no
        // expression would put an empty one into the SELECT list. Being fixed, they are derived
        // even if the source has a column of that name.
        rules.fixed = {QStringLiteral("RodCislo"), QStringLiteral("ICOInt"), QStringLiteral("DIC_ICDPHInt"),
                       QStringLiteral("PSCInt"), QStringLiteral("SupisneCisloStr"), QStringLiteral("Zomrel")};
        rules.computed = {
            {QStringLiteral("RodCislo"), QStringLiteral("COALESCE(src.RodCislo1, '') || '/' || COALESCE(src.RodCislo2, '')")},
            {QStringLiteral("ICOInt"), d.wholeNumber(QStringLiteral("src.ICO"))},
            {QStringLiteral("DIC_ICDPHInt"), d.wholeNumber(QStringLiteral("src.DIC_ICDPH"))},
            {QStringLiteral("PSCInt"), d.wholeNumber(QStringLiteral("replace(src.PSC, ' ', '')"))},
            {QStringLiteral("SupisneCisloStr"), QStringLiteral("NULLIF(substr(CAST(src.SupisneCislo AS VARCHAR(20)), 1, 3), '')")},
            {QStringLiteral("Zomrel"), QStringLiteral("src.ZomrelFlag")}};
        fillList(source, tb1, rules);
    });
}

// The row-by-row form for a query that is already open. It marks each row as not Zomrel, whatever
// the source says; a caller that needs the flag uses setAdsTableNajomnikPelmoOneRows or the
// SqlStatement form.
void CControlFields::setAdsTableNajomnikPelmo(QSqlQuery &ds, CWorkingTable &tb1)
{
    kept("setAdsTableNajomnikPelmo", [&] {
        if (!toFirst(ds))
            return;
        // toFirst already stands on the first row, so the row is added before next() is called;
        // testing next() first would skip it.
        do
            addPelmoRow(ds.record(), tb1, false);
        while (ds.next());
    });
}

CWorkingTable CControlFields::CreateAdsTableTypHrobov(QSqlDatabase db, const QString &tbName)
{
    return kept("CreateAdsTableTypHrobov", [&] {
        return build(db, tbName,
                     // The natural-order key of a type name may be half as long again as the name (see the lists).
                     Layout().i("ID").c("Typ", 50).c("Popis", 50).f("SadzbaEUR", 3).f("SadzbaSKK", 3).c("Datum", 10)
                         .c("aTyp", 75),
                     LongText::Cut);
    });
}

namespace {
// ID is missing on purpose: an update writes these fields over an existing row, which keeps its
// ID. The fill puts ID in front of its own copy of the list.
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
    // An empty source leaves the row as it was; it is neither cleared nor removed.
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
    // The length is tested first, so at() is not reached on a shorter text. Cutting the parts
    // below needs no such guard, since mid() beyond the end gives an empty text.
    bool ok = s.size() == 10 && s.at(2) == QLatin1Char('.') && s.at(5) == QLatin1Char('.');
    // "05.11.2020" is cut into "2020", "11" and "05" and joined to "20201105".
    const QString digits = s.mid(6, 4) + s.mid(3, 2) + s.mid(0, 2);
    const qlonglong n = ok ? digits.toLongLong(&ok) : 0;
    // The number conversion alone is not enough, as it accepts a leading sign: "01.02.+999" would
    // pass as "+9990201". An empty or null date also ends here, which stops the whole fill or
    // update.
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

// Datum is day-first text and would not sort by date; aDatum carries the same date as a number
// that does. With eight digits at most, it fits an ordinary integer.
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
                     // Datum is already in row, because copyRows copies the named fields before it
                     // calls the adjustment.
                     row.insert(QStringLiteral("aDatum"), rateDateKey(row.value(QStringLiteral("Datum"))));
                 });
    });
    // The caller's own table, returned for chaining; no copy is made.
    return tb1;
}

CWorkingTable &CControlFields::updateAdsTableTypHrobovSadzby(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey)
{
    kept("updateAdsTableTypHrobovSadzby", [&] {
        // TypHrobFK is not written, so the rate stays with its type.
        overwriteFrom(ds, tb1, rowKey,
                      {QStringLiteral("Datum"), QStringLiteral("SadzbaEUR"), QStringLiteral("SadzbaSKK")},
                      [](QVariantMap &row) {
                          // aDatum has to be worked out again with each new Datum, or the row
                          // would keep sorting by its old date.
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
        // ID is left out, so the row keeps the one it was filled with.
        overwriteFrom(ds, tb1, rowKey, {QStringLiteral("Cislo"), QStringLiteral("Nazov"), QStringLiteral("Adresa")});
    });
}
