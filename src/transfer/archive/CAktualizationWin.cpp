/*
 * Restores an organisation's tables from an archive in one transaction. convert() checks the
 * source, takes the lock, opens the transaction, has the target tables emptied and calls readDBF
 * for each table the source has; readDBF picks whole-row or field-by-field copying, and copyTable
 * writes one row for each source row it accepts. Field-by-field copying is driven by the rules
 * table, with extra steps for birth numbers, tenants and years. The contract list is filled last,
 * because it is derived from the copied rows. Any exception leaves before the commit.
 */
#include "CAktualizationWin.h"

#include "CArchiveSource.h"
#include "CBulkRewrite.h"
#include "CColumnValue.h"
#include "CDatabaseLock.h"
#include "CDbSchema.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CWriteTransaction.h"
#include "SqlStatement.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace {

const QString kId = QStringLiteral("ID");
const QString kModifyDate = QStringLiteral("ModifyDate");
const QString kContractList = QStringLiteral("tbDataZmluva");
const QString kNoDate = QStringLiteral("01.01.1111");
const QString kNoYear = QStringLiteral("1111");
const QString kUnknown = QStringLiteral("Neznamy");

// A field of an older table and what it gets when the source lacks it or leaves it empty
// (a null default leaves the field empty).
struct FieldRule {
    QString name;
    std::optional<QString> fallback;
};

// The lists work separately: skipOn decides whether a row is converted, copied and fields decide
// what is written. A link named in skipOn alone would be checked and then bound as null, so the
// rules below name such links in both.
struct TableRule {
    QString copier;          // the name in failure texts
    QStringList skipOn;      // a row lacking one of these is not converted (ID always)
    QStringList copied;      // links taken over unchanged
    QList<FieldRule> fields; // the rest, in order
};

FieldRule with(const char *name, const QString &fallback)
{
    return {QLatin1String(name), fallback};
}
// Still needed for a field without a default: copyTable reads the source by these names, so a
// field left out of the rule would lose its value even where the source has one.
FieldRule empty(const char *name)
{
    return {QLatin1String(name), std::nullopt};
}

// Keyed by exact table name, and also the list of tables readDBF accepts. The last three entries
// have no field rules: the two place tables are copied whole whatever columns they have, and the
// rates join a restore just when their layout is complete. They need an entry all the same, for
// that check and for the name in failure texts.
const QHash<QString, TableRule> &rules()
{
    static const QHash<QString, TableRule> r{
        {QStringLiteral("Cintorin"),
         {QStringLiteral("CreateArchCintorin"), {}, {},
          {with("Cislo", QStringLiteral("-1")), with("Nazov", kUnknown), with("Adresa", kUnknown)}}},
        {QStringLiteral("TypHrobov"),
         {QStringLiteral("CreateArchTypHrobu"), {}, {},
          {with("Typ", QStringLiteral("-1")), with("Popis", QStringLiteral("-1")), with("SadzbaSKK", QStringLiteral("0.0")),
           with("SadzbaEUR", QStringLiteral("0.0"))}}},
        {QStringLiteral("HroboveMiesta"),
         {QStringLiteral("CreateArchHroboveMiesta"), {}, {},
          {with("CintorinCislo", QStringLiteral("0")), with("HrobSekcia", QStringLiteral("0")), with("HrobRad", QStringLiteral("0")),
           with("HrobCislo", QStringLiteral("0")), with("HrobTyp", QStringLiteral("0")), empty("Poznamka"),
           with("VojnovyHrob", QStringLiteral("False")), with("Pamiatka", QStringLiteral("False")),
           with("PocetPochov", QStringLiteral("0")), empty("hrobPicture"), empty("ZmluvaID")}}},
        {QStringLiteral("Lehota"),
         {QStringLiteral("CreateArchLehota"), {QStringLiteral("ZmluvaID")}, {QStringLiteral("ZmluvaID")},
          {with("PrenajateOd", kNoDate), with("PrenajateDo", kNoDate), with("PoplatokNaRok", QStringLiteral("0")),
           with("Vystaveni", kNoDate), with("Splatnost", kNoDate), with("PracovnaSadzb", QStringLiteral("0")),
           with("Predpis", QStringLiteral("0")), with("UhradaSKK", QStringLiteral("0.0")), with("UhradaEur", QStringLiteral("0.0"))}}},
        {QStringLiteral("Najomnik"),
         {QStringLiteral("CreateArchNajomnik"), {}, {},
          {with("MenoPriezvisko", kUnknown), empty("Titul"), empty("Ulica"), with("SupisneCislo", QStringLiteral("0")),
           empty("OrientacCislo"), with("PSC", QStringLiteral("00000")), with("Obec", kUnknown)}}},
        {QStringLiteral("PlatobneUdaje"),
         {QStringLiteral("CreateArchPlatobneUdaje"), {QStringLiteral("LehotaID")}, {QStringLiteral("LehotaID")},
          {empty("PlatitelTitul"), empty("PlatitelMeno"), empty("PlatitelPriezvisko"), empty("CisloUctuPlatitela"),
           empty("KodBankyPlatitela"), empty("CisloUctuPrijemcu"), empty("KodBankyPrijemcu"), empty("VariabilSymbol"),
           empty("PotrvCislo"), empty("VypisCislo"), with("DatumPlatby", kNoDate), empty("Poznamka"),
           with("PlatbaEur", QStringLiteral("0.0")), with("PlatbaSkk", QStringLiteral("0.0"))}}},
        {QStringLiteral("Zmluva"),
         {QStringLiteral("CreateArchZmluva"), {QStringLiteral("NajomnikID"), QStringLiteral("LehotaID")},
          {QStringLiteral("NajomnikID"), QStringLiteral("LehotaID")},
          {with("Cislo", QStringLiteral("-1")), with("ZmlOd", kNoDate), empty("ZmlDo")}}},
        {QStringLiteral("Vypoved"),
         {QStringLiteral("CreateArchVypoved"), {QStringLiteral("ZmlID")}, {QStringLiteral("ZmlID")}, {empty("Dovod")}}},
        {QStringLiteral("Zosnuly"),
         {QStringLiteral("CreateArchZosnuly"), {QStringLiteral("HroboveMiestoID")}, {QStringLiteral("HroboveMiestoID")},
          {with("Priezvisko", kUnknown), with("Meno", kUnknown), empty("Roden"), empty("DatumNarod"), empty("MiestoNarod"),
           empty("PSC"), empty("Obec"), empty("Ulica"), empty("SupisneCislo"), empty("OrientacCislo"), empty("DatumUmrtia"),
           empty("MiestoUmrtia"), empty("DatumUlozenia"), empty("NebezpChoroba"), empty("Hlbka"), empty("SpecHr")}}},
        {QStringLiteral("HrobMiestaTlacZmluva"), {QStringLiteral("CreateArchHrobMiestaTlacZmluva"), {}, {}, {}}},
        {QStringLiteral("DodatokHrobMiesta"), {QStringLiteral("CreateArchDodatokHrobMiesta"), {}, {}, {}}},
        {QStringLiteral("TypHrobovSadzby"), {QStringLiteral("CreateArchTypHrobovSadzby"), {}, {}, {}}},
    };
    return r;
}

// These tables are copied as whole rows even when the source lacks some of their columns, so no
// row is dropped for a missing link; an absent column is passed on as null.
bool isPlaceCopy(const QString &table)
{
    return table == QLatin1String("HrobMiestaTlacZmluva") || table == QLatin1String("DodatokHrobMiesta");
}

using Row = QHash<QString, QVariant>;

// Turns an absent column, a null and whatever CColumnValue counts as empty into one null value, so
// the code below needs no test but isNull().
QVariant given(const CSourceRow &src, const QString &name)
{
    const QVariant v = src.value(name);
    return CColumnValue::isEmpty(v) ? QVariant() : v;
}

// A birth number taken over unchanged whenever the source has the field, the placeholder when it has none.
void birthNumber(const CSourceRow &src, Row &out)
{
    // Each half is decided by itself. A source with an empty RodCislo1 column and no RodCislo2
    // column gives null and "0000".
    out[QStringLiteral("RodCislo1")] = src.has(QStringLiteral("RodCislo1")) ? given(src, QStringLiteral("RodCislo1")) : QVariant(QStringLiteral("000000"));
    out[QStringLiteral("RodCislo2")] = src.has(QStringLiteral("RodCislo2")) ? given(src, QStringLiteral("RodCislo2")) : QVariant(QStringLiteral("0000"));
}

// A tenant's identity: taken over as it is; a tenant known by nothing gets the placeholder birth
// number, one without company numbers and card the placeholder card, a company no card.
void tenantIdentity(const CSourceRow &src, Row &out)
{
    const QVariant rc1 = given(src, QStringLiteral("RodCislo1"));
    const QVariant rc2 = given(src, QStringLiteral("RodCislo2"));
    const QVariant ico = given(src, QStringLiteral("ICO"));
    const QVariant dic = given(src, QStringLiteral("DIC_ICDPH"));
    QVariant op = given(src, QStringLiteral("CisloOP"));
    // One filled number is enough to count as a company or as a person, and a tenant can be both.
    // With ICO alone, the birth number stays null and any card is dropped; with ICO and RodCislo1,
    // the card is kept as given; with RodCislo1 and no card, the card becomes "ff000000"; with a
    // card alone, the card stays and the birth number becomes "000000" and "0000".
    const bool company = !ico.isNull() || !dic.isNull();
    const bool person = !rc1.isNull() || !rc2.isNull();
    out[QStringLiteral("RodCislo1")] = !person && !company ? QVariant(QStringLiteral("000000")) : rc1;
    out[QStringLiteral("RodCislo2")] = !person && !company ? QVariant(QStringLiteral("0000")) : rc2;
    if (company && !person)
        op = QVariant();
    else if (!company && op.isNull())
        op = QStringLiteral("ff000000");
    out[QStringLiteral("ICO")] = ico;
    out[QStringLiteral("DIC_ICDPH")] = dic;
    out[QStringLiteral("CisloOP")] = op;
}

// A deceased has either a full date or only the year: the year stays empty beside a date, else it is
// the source's year, else "1111".
void yearRule(const CSourceRow &src, Row &out, const char *dateField, const char *yearField)
{
    // The date is looked up in out, so the field loop must have run before. It also relies on the
    // date fields having no default: with "01.01.1111" filled in, a date would seem present and
    // the source's year would be lost. An empty DatumUmrtia with UmrtRok 1987 keeps 1987; with a
    // full date the year becomes null.
    const QString year = QLatin1String(yearField);
    if (!out.value(QLatin1String(dateField)).isNull())
        out[year] = QVariant();
    else if (src.has(year) && !given(src, year).isNull())
        out[year] = given(src, year);
    else
        out[year] = kNoYear;
}

} // namespace

// The source is kept by reference and must outlive this object. The QSqlDatabase is a handle to
// the caller's connection, so writes here belong to the transaction opened there.
CAktualizationWin::CAktualizationWin(QSqlDatabase db, const CArchiveSource &source) : m_db(std::move(db)), m_source(source)
{
}

QStringList CAktualizationWin::getStringsOfOldDBTables() const
{
    return m_source.tables();
}

QStringList CAktualizationWin::replacedTables(const CArchiveSource &source)
{
    QStringList tables = CGlobalVar::getupdatelendoTablak();
    const DbTable *rates = CDbSchema::organisationTable(QStringLiteral("TypHrobovSadzby"));
    // A source without this table reports no columns, so the rates are left out of the result, and
    // the restore then neither empties nor fills them. ModifyDate may be missing without making
    // the layout incomplete.
    const QStringList have = source.columns(rates->name);
    bool whole = !have.isEmpty();
    for (const QString &c : rates->columnNames())
        whole = whole && (c == kModifyDate || have.contains(c, Qt::CaseInsensitive));
    if (whole)
        tables << rates->name;
    return tables;
}

void CAktualizationWin::readDBF(const QString &tableName)
{
    const auto rule = rules().constFind(tableName);
    const DbTable *table = CDbSchema::organisationTable(tableName);
    // Unknown names end here without an error. The name is compared once more so that only the
    // exact schema spelling goes on, even if the schema lookup is more lenient.
    if (rule == rules().constEnd() || !table || table->name != tableName)
        return;
    try {
        // The inner handler adds the copier's name and the outer one the method's, while the class
        // name of the first error is carried through both. A failed insert into Zmluva reads
        // "CAktualization.readDBF EDatabaseError - CAktualization.CreateArchZmluva EDatabaseError
        // - " and then the database's text.
        try {
            const QStringList have = m_source.columns(tableName);
            // One missing column other than ModifyDate sends the entire table through the field
            // rules. Extra columns in the source do not matter, as ours are looked up by name.
            bool whole = true;
            for (const DbColumn &c : table->columns)
                whole = whole && (c.name == kModifyDate || have.contains(c.name, Qt::CaseInsensitive));
            copyTable(*table, whole || isPlaceCopy(tableName));
        } catch (const std::exception &e) {
            throw CKolvaryException(QStringLiteral("CAktualization.") + rule->copier + QLatin1Char(' ')
                                        + CKolvaryException::classNameOf(e) + QStringLiteral(" - ")
                                        + CKolvaryException::messageOf(e),
                                    CKolvaryException::classNameOf(e));
        }
    } catch (const std::exception &e) {
        throw CKolvaryException(QStringLiteral("CAktualization.readDBF ") + CKolvaryException::classNameOf(e)
                                    + QStringLiteral(" - ") + CKolvaryException::messageOf(e),
                                CKolvaryException::classNameOf(e));
    }
}

void CAktualizationWin::copyTable(const DbTable &table, bool wholeRows)
{
    // Both counters start again for each table, so they do not add up over a restore.
    m_written = m_skipped = 0;
    const QList<DbColumn> &columns = table.columns;
    QStringList names, marks;
    for (const DbColumn &c : columns) {
        names << c.name;
        marks << QStringLiteral("?");
    }
    // Prepared once and run again for each row. The names come from our own schema, and the marks
    // stand in the order of table.columns, which is why both binding loops below can use the
    // column's index as the position.
    QSqlQuery insert(m_db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        throw CKolvaryException(insert.lastError().text(), QStringLiteral("EDatabaseError"));
    // value() returns a copy; binding it to a const reference keeps that copy alive until the
    // function ends, which covers the row visitor below.
    const TableRule &rule = rules().value(table.name);
    const bool keyed = table.idKey;
    auto post = [&] {
        if (!insert.exec())
            throw CKolvaryException(insert.lastError().text(), QStringLiteral("EDatabaseError"));
        ++m_written;
    };
    Row out;
    // Whole rows: where each of our columns stands in the source, found once.
    QList<int> at;
    m_source.forEachRow(table.name, [&](const CSourceRow &src) {
        if (wholeRows) {
            // Filled at the first row and valid for the rest, since a source hands over the same
            // column list for a whole table. A column the source lacks gets -1 and is bound from a
            // null value.
            if (at.isEmpty())
                for (const DbColumn &c : columns)
                    at << src.indexOf(c.name);
            // Applies just to tables whose ID is a key; elsewhere a row without an ID is still
            // written.
            if (keyed && given(src, kId).isNull()) {
                ++m_skipped;
                return;
            }
            for (int i = 0; i < columns.size(); ++i)
                insert.bindValue(i, CColumnValue::bindable(at.at(i) >= 0 ? src.values.value(at.at(i)) : QVariant(), columns.at(i)));
            post();
            return;
        }
        if (given(src, kId).isNull()) {
            ++m_skipped;
            return;
        }
        // The return leaves the visitor, not the copy: the row is counted once as skipped and the
        // next one follows. A Zmluva row without LehotaID ends here.
        for (const QString &link : rule.skipOn)
            if (given(src, link).isNull()) {
                ++m_skipped;
                return;
            }
        // The map is shared by all rows, so without clearing it a value of the previous row could
        // reach this one.
        out.clear();
        out[kId] = given(src, kId);
        for (const QString &link : rule.copied)
            out[link] = given(src, link);
        // The source's value wins, then the default, then null. An empty PSC of a Najomnik becomes
        // "00000", while an empty Titul stays null.
        for (const FieldRule &f : rule.fields) {
            const QVariant v = given(src, f.name);
            out[f.name] = !v.isNull() ? v : (f.fallback ? QVariant(*f.fallback) : QVariant());
        }
        if (table.name == QLatin1String("PlatobneUdaje") || table.name == QLatin1String("Zosnuly"))
            birthNumber(src, out);
        if (table.name == QLatin1String("Najomnik"))
            tenantIdentity(src, out);
        // Must follow the field loop, because the year rule looks at the dates just stored in out.
        if (table.name == QLatin1String("Zosnuly")) {
            yearRule(src, out, "DatumNarod", "NarodRok");
            yearRule(src, out, "DatumUmrtia", "UmrtRok");
            yearRule(src, out, "DatumUlozenia", "UlozenRok");
        }
        const QVariant stamp = given(src, kModifyDate);
        out[kModifyDate] = stamp.isNull() ? QVariant(kNoDate) : stamp;
        // Walks our columns, not the map: a column that no rule filled is bound from a null value,
        // and an entry without a column of ours is ignored.
        for (int i = 0; i < columns.size(); ++i)
            insert.bindValue(i, CColumnValue::bindable(out.value(columns.at(i).name), columns.at(i)));
        post();
    });
}

void CAktualizationWin::convert(QSqlDatabase db, const CArchiveSource &source,
                                const std::function<void(int, const QString &)> &step)
{
    // Done before the lock and the transaction, so an incomplete archive is turned away while the
    // target is still untouched.
    source.requireTables(CGlobalVar::getkotelezoOregTablak(), QStringLiteral("Nedalo sa nájst súbor:"));
    const QStringList tables = replacedTables(source);
    // Refused while a clerk edits a record: the restored rows would be overwritten by that clerk's save.
    const CDatabaseLock others(db);
    // The order of these objects matters. The emptying has to fall inside the transaction to be
    // undone with it, and since locals are destroyed in reverse order, the lock is held until the
    // transaction has ended, after a failure too.
    CWriteTransaction transaction(db);
    CBulkRewrite rewrite(db, tables);
    CAktualizationWin conversion(db, source);
    for (int i = 0; i < tables.size(); ++i) {
        // Reported for tables the source lacks as well, so the index runs through the full list
        // without gaps. Such a table is not copied and stays empty.
        if (step)
            step(i, tables.at(i));
        if (source.hasTable(tables.at(i)))
            conversion.readDBF(tables.at(i));
    }
    // Must wait until all tables are copied, because the list is built from contracts and places.
    // The stamps come second: they are set by UPDATE, which needs the rows to be there.
    if (rewrite.setsTriggersAside() && rewrite.tables().contains(kContractList)) {
        rewrite.fillContractList();
        conversion.keepContractListStamps();
    }
    // Finishing comes before the commit, so its work is kept or undone together with the copied
    // rows.
    rewrite.finish();
    transaction.commit();
}

void CAktualizationWin::keepContractListStamps()
{
    // A source without its own list reports no columns and leaves here, as does one lacking any of
    // the three columns; the stamps from filling the list then stay.
    const QStringList have = m_source.columns(kContractList);
    for (const char *c : {"ID", "HroboveMiestoID", "ModifyDate"})
        if (!have.contains(QLatin1String(c), Qt::CaseInsensitive))
            return;
    QSqlQuery update(m_db);
    // Matched on contract and place together, because a contract can cover several places. With ID
    // alone, contract 7 on places 3 and 4 would get the stamp read last on both rows. A source row
    // without a counterpart changes nothing and is no error.
    if (!update.prepare(QStringLiteral("UPDATE tbDataZmluva SET ModifyDate = ? WHERE ID = ? AND HroboveMiestoID = ?")))
        throw CKolvaryException(update.lastError().text(), QStringLiteral("EDatabaseError"));
    const DbColumn *stamp = CDbSchema::organisationTable(kContractList)->column(kModifyDate);
    m_source.forEachRow(kContractList, [&](const CSourceRow &src) {
        const QVariant at = given(src, kModifyDate);
        if (at.isNull() || given(src, kId).isNull() || given(src, QStringLiteral("HroboveMiestoID")).isNull())
            return;
        update.bindValue(0, CColumnValue::bindable(at, *stamp));
        update.bindValue(1, src.value(kId));
        update.bindValue(2, src.value(QStringLiteral("HroboveMiestoID")));
        if (!update.exec())
            throw CKolvaryException(update.lastError().text(), QStringLiteral("EDatabaseError"));
    });
}
