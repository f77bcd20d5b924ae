/*
 * Holds the database schema as lists of table descriptions and turns them into the SQL that
 * creates or updates a database. The two lists are built once, on first use, and shared by the
 * look-ups, the statement builders and the index update, so a column or index changed there
 * changes in each of these. Creating a database first gathers the whole script, taking functions,
 * triggers, views and shipped rows from other classes, and then runs it in a single transaction.
 * The order of the script matters, since later statements refer to what earlier ones create.
 */
#include "CDbSchema.h"

#include "CDbFunctions.h"
#include "CDbShippedRows.h"
#include "CDbTriggers.h"
#include "CKolvaryException.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// These one-letter builders fill DbColumn by position (name, type, size), so the order of its
// fields must stay as it is. A builder that passes no size leaves it at 0.
DbColumn I(const char *n) { return {QLatin1String(n), DbColumnType::Integer}; }
// The one builder with a size: a length in characters, which the working tables check texts
// against.
DbColumn C(const char *n, int size) { return {QLatin1String(n), DbColumnType::Char, size}; }
DbColumn D(const char *n) { return {QLatin1String(n), DbColumnType::Date}; }
DbColumn T(const char *n) { return {QLatin1String(n), DbColumnType::Timestamp}; }
DbColumn L(const char *n) { return {QLatin1String(n), DbColumnType::Logical}; }
DbColumn F(const char *n) { return {QLatin1String(n), DbColumnType::Double}; }
DbColumn N(const char *n) { return {QLatin1String(n), DbColumnType::Numeric}; }
DbColumn M(const char *n) { return {QLatin1String(n), DbColumnType::Memo}; }
DbColumn B(const char *n) { return {QLatin1String(n), DbColumnType::Blob}; }

// Index named after its table and columns.
DbIndex X(const QString &table, const QStringList &columns, bool unique = false)
{
    // X("Vypoved", {"ZmlID"}) gives ix_Vypoved_ZmlID. The table is part of the name because index
    // names share one namespace in a database or schema. PostgreSQL cuts names at 63 bytes, and a
    // cut name would no longer match in missingIndexes. The four-column index of HroboveMiesta
    // takes 59, so wider indexes get a short name by hand.
    return {QStringLiteral("ix_%1_%2").arg(table, columns.join(QLatin1Char('_'))), columns, unique};
}

// Table with ID as primary key. Each inner list of indexed becomes one plain index over its
// columns together, and a ModifyDate column adds one more: Lehota passes three lists and ends up
// with four indexes. Unique indexes cannot be asked for here.
DbTable keyed(const char *name, QList<DbColumn> columns, const QList<QStringList> &indexed = {})
{
    DbTable t{QLatin1String(name), std::move(columns), true, {}};
    for (const QStringList &cols : indexed)
        t.indexes << X(t.name, cols);
    // Looked up in t, since the columns parameter has been moved from by now.
    if (t.hasColumn(QStringLiteral("ModifyDate")))
        t.indexes << X(t.name, {QStringLiteral("ModifyDate")});
    return t;
}

// Table without a primary key, even where it has a column called ID. It takes finished indexes
// instead of column lists, so that a caller can make one unique. The ModifyDate index is still
// added here and must not be passed in as well.
DbTable unkeyed(const char *name, QList<DbColumn> columns, QList<DbIndex> indexes = {})
{
    DbTable t{QLatin1String(name), std::move(columns), false, std::move(indexes)};
    if (t.hasColumn(QStringLiteral("ModifyDate")))
        t.indexes << X(t.name, {QStringLiteral("ModifyDate")});
    return t;
}

// Builds the list in creation order. An index appended through t.last() belongs to the table added
// just before it, so such a line must stay directly behind its table.
QList<DbTable> buildOrganisationTables()
{
    using SL = QStringList;
    QList<DbTable> t;
    t << keyed("Cintorin", {I("ID"), I("Cislo"), C("Nazov", 250), C("Adresa", 250), D("ModifyDate")}, {SL{"Cislo"}});
    // The rates are text of up to 10 characters here and in TypHrobovSadzby, while the sums in
    // Lehota are doubles: they must be converted before any reckoning.
    t << keyed("TypHrobov", {I("ID"), C("Typ", 50), C("Popis", 50), C("SadzbaSKK", 10), C("SadzbaEUR", 10), T("ModifyDate")},
               {SL{"Typ"}});
    // The pair (TypHrobFK, Datum) is what the rate upsert matches; its ID is no key.
    t << unkeyed("TypHrobovSadzby",
                 {C("TypHrobFK", 50), C("Datum", 10), C("SadzbaEUR", 10), C("SadzbaSKK", 10), T("ModifyDate"), I("ID")},
                 {X("TypHrobovSadzby", {"TypHrobFK", "Datum"}, true)});
    // HrobTyp is text of the same width as TypHrobov.Typ, not an ID. ZmluvaID sits on the place,
    // so one contract can have several places; an empty one marks a free place.
    t << keyed("HroboveMiesta",
               {I("ID"), I("CintorinCislo"), C("HrobSekcia", 20), C("HrobRad", 20), I("HrobCislo"), C("HrobTyp", 50),
                C("Poznamka", 250), L("VojnovyHrob"), L("Pamiatka"), I("PocetPochov"), B("hrobPicture"), I("ZmluvaID"),
                I("LehotaID"), T("ModifyDate")},
               {SL{"CintorinCislo", "HrobSekcia", "HrobRad", "HrobCislo"}, SL{"HrobTyp"}, SL{"LehotaID"}});
    // The places of a contract; and the free places (no contract) as the picker shows them, read from the
    // index alone in their positions' order: fetching the wide rows instead reads pages all over the table
    // (the server needs the ID in the index to read it alone).
    t.last().indexes << DbIndex{QStringLiteral("ix_HroboveMiesta_ZmluvaID_Miesto"),
                                {"ZmluvaID", "CintorinCislo", "HrobSekcia", "HrobRad", "HrobCislo", "HrobTyp", "ID"}};
    // HroboveMiestoID has room for a single place. The full set of a contract's places is found
    // through HroboveMiesta.ZmluvaID.
    t << keyed("Zmluva",
               {I("ID"), C("Cislo", 50), I("NajomnikID"), I("LehotaID"), I("HroboveMiestoID"), D("ZmlOd"), D("ZmlDo"),
                L("Hotovosti"), C("VarSymb", 10), C("Iban", 35), C("Bic", 8), T("ModifyDate")},
               {SL{"Cislo"}, SL{"NajomnikID"}, SL{"LehotaID"}, SL{"HroboveMiestoID"}});
    // The birth number is kept as two texts, 6 and 4 characters, so leading zeros survive. The
    // index covers both parts together and serves a search by the first part, but not by the
    // second alone.
    t << keyed("Najomnik",
               {I("ID"), C("RodCislo1", 6), C("RodCislo2", 4), C("MenoPriezvisko", 500), C("Titul", 10), C("CisloOP", 12),
                C("Ulica", 250), I("SupisneCislo"), C("PSC", 5), C("Obec", 252), C("OrientacCislo", 10), C("ICO", 8),
                C("DIC_ICDPH", 10), D("DatumNarod"), T("ModifyDate")},
               {SL{"RodCislo1", "RodCislo2"}, SL{"ICO"}});
    t << keyed("Lehota",
               {I("ID"), D("PrenajateOd"), D("PrenajateDo"), N("PoplatokNaRok"), D("Vystaveni"), D("Splatnost"),
                F("PracovnaSadzb"), F("Predpis"), F("UhradaSKK"), F("UhradaEur"), I("ZmluvaID"), I("HroboveMiestoID"),
                T("ModifyDate")},
               // The periods ending within a few months or a year, with their contracts, read from the index.
               {SL{"ZmluvaID"}, SL{"HroboveMiestoID"}, SL{"PrenajateDo", "ZmluvaID"}});
    // RodCislo1 and RodCislo2 are numbers here but text in Najomnik and Zosnuly: "0512" there is
    // 512 here, so comparing them needs the zeros put back.
    t << keyed("PlatobneUdaje",
               {I("ID"), I("LehotaID"), N("RodCislo1"), N("RodCislo2"), C("PlatitelTitul", 252), C("PlatitelMeno", 252),
                C("PlatitelPriezvisko", 252), C("CisloUctuPlatitela", 26), C("KodBankyPlatitela", 4),
                C("IbanPlatitela", 35), C("CisloUctuPrijemcu", 26), C("KodBankyPrijemcu", 4), C("IbanPrijemcu", 35),
                C("VariabilSymbol", 10), C("PotrvCislo", 50), C("VypisCislo", 50), D("DatumPlatby"), C("Poznamka", 252),
                F("PlatbaEur"), F("PlatbaSkk"), T("ModifyDate")},
               // The payments of a date range and their periods, read from the index alone.
               {SL{"LehotaID"}, SL{"DatumPlatby", "LehotaID"}});
    t << keyed("Vypoved", {I("ID"), I("ZmlID"), C("Dovod", 800), I("DovodInt"), T("ModifyDate")}, {SL{"ZmlID"}});
    t << keyed("Zosnuly",
               {I("ID"), C("RodCislo1", 6), C("RodCislo2", 4), C("Priezvisko", 252), C("Meno", 252), C("Roden", 52),
                D("DatumNarod"), C("NarodRok", 4), C("MiestoNarod", 102), C("PSC", 5), C("Obec", 252), C("Ulica", 252),
                I("SupisneCislo"), C("OrientacCislo", 10), D("DatumUmrtia"), C("UmrtRok", 4), C("MiestoUmrtia", 252),
                D("DatumUlozenia"), C("UlozenRok", 4), C("NebezpChoroba", 252), N("Hlbka"), C("SpecHr", 252),
                I("HroboveMiestoID"), T("ModifyDate")},
               // By birth number: whether a tenant or a resident is a registered deceased, one look-up each.
               {SL{"HroboveMiestoID"}, SL{"Priezvisko"}, SL{"RodCislo1", "RodCislo2"}});
    // The deceased lists read every column they show of a place's deceased from this index alone, in the
    // places' order: fetching the wide rows instead reads pages all over the table.
    t.last().indexes << DbIndex{QStringLiteral("ix_Zosnuly_HroboveMiestoID_Lists"),
                                {"HroboveMiestoID", "DatumUmrtia", "UmrtRok", "Meno", "Priezvisko", "Roden", "NarodRok", "DatumNarod"}};
    // Shared by the next two tables, which therefore keep the same layout; a column added here
    // lands in both.
    const QList<DbColumn> placeCopy{I("ID"), I("ZmluvaID"), I("CintorinCislo"), C("HrobSekcia", 20), C("HrobRad", 20),
                                    I("HrobCislo"), C("HrobTyp", 50), N("Sadzba"), T("ModifyDate")};
    // One ID is shared by all the rows of one amendment or one printed contract, so ID is no key here.
    t << unkeyed("DodatokHrobMiesta", placeCopy,
                 {X("DodatokHrobMiesta", {"ID"}), X("DodatokHrobMiesta", {"ZmluvaID"})});
    t << unkeyed("HrobMiestaTlacZmluva", placeCopy,
                 {X("HrobMiestaTlacZmluva", {"ID"}), X("HrobMiestaTlacZmluva", {"ZmluvaID"})});
    t << keyed("tbUcetPrijemca", {I("ID"), C("Account", 26), C("CodeBank", 4), C("Iban", 35)}, {SL{"CodeBank"}});
    t << unkeyed("tbBanky", {C("Kod", 4), C("Nazov", 200), C("Bic", 8)}, {X("tbBanky", {"Kod"}, true)});
    t << keyed("tbOrganizacia",
               {I("ID"), C("MenoPriezviskoStaros", 250), C("Obec", 250), C("Ulica", 250), N("SupisneCislo"),
                N("OrientacCislo"), C("PSC", 5), C("ICO", 8), C("DIC", 10), C("KodObce", 6), T("ModifyDate")});
    // formularMeno: the fixed name "SposPlatHotovNaUct" has 18 characters.
    t << keyed("tbEditedFormular", {I("ID"), C("formularMeno", 20), I("groupf"), L("selected"), M("rtf")},
               {SL{"formularMeno"}, SL{"groupf"}});
    t << unkeyed("tbVerzia", {C("version", 20)});
    // Column order fixed: a statement inserts into it without a column list.
    t << unkeyed("tbUsrName", {C("UserName", 50), I("TTL"), T("IamHere")});
    // The birth number index is not unique, so a look-up by it must be ready for more than one
    // row.
    t << unkeyed("tbEOObyvatelia",
                 {C("RodCislo1", 6), C("RodCislo2", 4), C("Meno", 252), C("Priezvisko", 252), C("Titul", 50),
                  C("Rodeny", 252), C("MiestoNarod", 252), D("DatumNarod"), C("CisloOP", 20), C("Ulica", 252),
                  I("SupisneCislo"), C("OrientacCislo", 10), C("Obec", 252), C("PSC", 10), C("ICO", 12),
                  C("DIC_ICDPH", 12), T("ModifyDate")},
                 {X("tbEOObyvatelia", {"RodCislo1", "RodCislo2"})});
    t << unkeyed("tbEOZomr",
                 {C("RodCislo1", 6), C("RodCislo2", 4), C("Meno", 252), C("Priezvisko", 252), C("Titul", 50),
                  C("Rodeny", 252), C("MiestoNarod", 252), D("DatumNarod"), C("Ulica", 252), I("SupisneCislo"),
                  C("OrientacCislo", 10), C("Obec", 252), C("PSC", 10), D("DatumUmrtia"), C("MiestoUmrtia", 252),
                  T("ModifyDate")},
                 {X("tbEOZomr", {"RodCislo1", "RodCislo2"})});
    // The unique index allows one row per table name, so a newer time has to replace the old one
    // rather than be added beside it. The same holds for DeleteSynchTables.
    t << unkeyed("SynchTables", {C("tbName", 50), T("lstModNum")}, {X("SynchTables", {"tbName"}, true)});
    t << unkeyed("DeleteSynchTables", {C("tbName", 50), T("lstModNum")}, {X("DeleteSynchTables", {"tbName"}, true)});
    // One row per grave place of a contract, kept by triggers; HroboveMiestoID tells the rows of a
    // contract apart.
    t << unkeyed("tbDataZmluva",
                 {I("ID"), I("NajomnikID"), I("LehotaID"), C("Cislo", 50), D("ZmlOd"), D("ZmlDo"), I("CintorinCislo"),
                  C("HrobSekcia", 20), C("HrobRad", 20), I("HrobCislo"), I("HroboveMiestoID"), C("MenoPriezvisko", 500),
                  D("PrenajateOd"), D("PrenajateDo"), D("Vystaveni"), F("PracovnaSadzb"), F("UhradaSKK"),
                  F("UhradaEur"), T("ModifyDate")},
                 {X("tbDataZmluva", {"ID", "HroboveMiestoID"}, true), X("tbDataZmluva", {"HroboveMiestoID"}),
                  X("tbDataZmluva", {"NajomnikID"}), X("tbDataZmluva", {"LehotaID"})});
    t << keyed("tbControlTrigger", {I("ID"), C("tbName", 50), C("Popis", 250)});
    t << keyed("BasedConfig", {I("ID"), I("LehotaSplatnost"), L("ArchivaciaWithStart"), I("TleciaDoba"), T("ModifyDate")});
    // A plain index, because one PSC may stand in several rows with different Obec values.
    t << unkeyed("PSC_Obec_Okres", {C("PSC", 10), C("Obec", 252)}, {X("PSC_Obec_Okres", {"PSC"})});
    return t;
}

// The account table is written out in full because keyed makes plain indexes only, and here the
// index on Name must be unique so that no two accounts share a name.
QList<DbTable> buildUsersTables()
{
    // Passw holds a salted PBKDF2 string, not the 32-digit digest of old.
    DbTable account{QStringLiteral("tbUserAccount"),
                    {I("ID"), C("Name", 25), C("Passw", 200), C("Authority", 10)},
                    true,
                    {X(QStringLiteral("tbUserAccount"), {QStringLiteral("Name")}, true)}};
    return {account};
}

// Returns a pointer into the list passed in, so the list must outlive the pointer. The callers
// pass the static lists, whose tables stay in place until the program ends; a temporary list would
// leave the pointer dangling.
const DbTable *findTable(const QList<DbTable> &tables, const QString &name)
{
    for (const DbTable &t : tables) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

} // namespace

// The pointer refers to an element of this table's own columns and is lost when the table is
// destroyed or its column list changes.
const DbColumn *DbTable::column(const QString &columnName) const
{
    for (const DbColumn &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Names in declaration order, which is also the order of the columns in CREATE TABLE: tbUsrName
// gives UserName, TTL, IamHere.
QStringList DbTable::columnNames() const
{
    QStringList names;
    names.reserve(columns.size());
    for (const DbColumn &c : columns)
        names << c.name;
    return names;
}

// A function-local static is initialised once, even when several threads call at the same time,
// and is const afterwards. That is why references and pointers into it can be kept.
const QList<DbTable> &CDbSchema::organisationTables()
{
    static const QList<DbTable> tables = buildOrganisationTables();
    return tables;
}

const QList<DbTable> &CDbSchema::usersTables()
{
    static const QList<DbTable> tables = buildUsersTables();
    return tables;
}

const DbTable *CDbSchema::organisationTable(const QString &name)
{
    return findTable(organisationTables(), name);
}

const DbTable *CDbSchema::usersTable(const QString &name)
{
    return findTable(usersTables(), name);
}

// A ModifyDate column alone does not put a table here: BasedConfig and tbOrganizacia have one and
// are not listed. A new table that is to be stamped must be added by name.
const QStringList &CDbSchema::stampedTables()
{
    static const QStringList names{
        QStringLiteral("Cintorin"),      QStringLiteral("TypHrobov"),     QStringLiteral("TypHrobovSadzby"),
        QStringLiteral("HroboveMiesta"), QStringLiteral("Zmluva"),        QStringLiteral("Najomnik"),
        QStringLiteral("Lehota"),        QStringLiteral("PlatobneUdaje"), QStringLiteral("Vypoved"),
        QStringLiteral("Zosnuly"),       QStringLiteral("tbDataZmluva")};
    return names;
}

// Gives CREATE TABLE first and the indexes after it, as an index needs its table. No foreign keys
// are written, so columns such as ZmluvaID are plain values in the table definition.
SqlScript CDbSchema::tableStatements(const DbTable &table, const CSqlDialect &dialect)
{
    QStringList defs;
    for (const DbColumn &c : table.columns) {
        QString def = c.name + QLatin1Char(' ') + dialect.columnType(c.type, c.size);
        // This comparison is case-sensitive, unlike DbTable::column: a key column spelt "Id" would
        // be created without PRIMARY KEY and without any error.
        if (table.idKey && c.name == QLatin1String("ID"))
            def += QStringLiteral(" PRIMARY KEY");
        defs << def;
    }
    SqlScript script;
    script << SqlStatement(QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, defs.join(QStringLiteral(", "))));
    script << indexStatements(table);
    return script;
}

namespace {

// With ifNotExists, the index of Vypoved reads CREATE INDEX IF NOT EXISTS ix_Vypoved_ZmlID ON
// Vypoved (ZmlID). The engines check the name alone, not the columns.
SqlStatement indexStatement(const DbTable &table, const DbIndex &ix, bool ifNotExists)
{
    return SqlStatement(QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
                            .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                                 ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), ix.name, table.name,
                                 ix.columns.join(QStringLiteral(", "))));
}

} // namespace

// Written without IF NOT EXISTS: an index name already in use makes the statement fail, which fits
// creation in an empty database.
SqlScript CDbSchema::indexStatements(const DbTable &table)
{
    SqlScript script;
    for (const DbIndex &ix : table.indexes)
        script << indexStatement(table, ix, false);
    return script;
}

// Compares by name only. An index whose columns change under an unchanged name, as is possible
// with the names given by hand, stays in its old form in existing databases; it needs a new name
// to be built there.
QList<CDbSchema::NamedIndexStatement> CDbSchema::missingIndexes(const QStringList &existingTables, const QStringList &presentIndexes)
{
    QList<NamedIndexStatement> missing;
    for (const DbTable &t : organisationTables()) {
        // CREATE INDEX on an absent table would fail, so tables the database does not have are
        // passed over. Case is ignored because PostgreSQL folds unquoted names to lower case.
        if (!existingTables.contains(t.name, Qt::CaseInsensitive))
            continue;
        for (const DbIndex &ix : t.indexes) {
            if (!ix.unique && !presentIndexes.contains(ix.name, Qt::CaseInsensitive))
                missing << NamedIndexStatement{ix.name, indexStatement(t, ix, true)};
        }
    }
    return missing;
}

// Passes no present names, so it returns the plain indexes of the given tables whether or not they
// are there already, and leaves it to IF NOT EXISTS to skip those.
SqlScript CDbSchema::missingIndexStatements(const QStringList &existingTables)
{
    SqlScript script;
    for (const NamedIndexStatement &ix : missingIndexes(existingTables))
        script << ix.statement;
    return script;
}

// Runs the script in order and stops at the first failure. Both engines can roll back DDL, so
// tables created before the failure go too. The marker is added to the error to tell which
// operation failed. A transaction must not already be open on the connection.
void CDbSchema::runInTransaction(QSqlDatabase &db, const SqlScript &script, const QString &marker)
{
    if (!db.transaction())
        throw CKolvaryException(db.lastError().text() + QStringLiteral(" >>") + marker);
    try {
        for (const SqlStatement &st : script) {
            if (!st.values.isEmpty()) {
                st.exec(db);
                continue;
            }
            // PostgreSQL cannot prepare DDL: statements without values run as they are.
            QSqlQuery q(db);
            if (!q.exec(st.sql))
                throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + st.sql);
        }
    } catch (const std::exception &e) {
        // The error text is already held by the exception, so the rollback cannot overwrite it.
        db.rollback();
        throw CKolvaryException::wrap(e, marker);
    }
    if (!db.commit()) {
        // Read before the rollback, which may replace the connection's last error with its own.
        const QString text = db.lastError().text();
        db.rollback();
        throw CKolvaryException(text + QStringLiteral(" >>") + marker);
    }
}

// Expects an empty database. The script is complete before the transaction opens, so an exception
// while building it leaves no transaction behind.
void CDbSchema::createOrganisationDatabase(QSqlDatabase &db)
{
    const CSqlDialect dialect = CSqlDialect::of(db);
    SqlScript script;
    if (dialect.isPostgres())
        script << CDbFunctions::postgresDefinitions();
    for (const DbTable &t : organisationTables())
        script << tableStatements(t, dialect);
    script << CDbTriggers::deceasedSearchStatements(dialect);
    // Takes the connection itself, unlike its neighbours, which need only the dialect.
    script << CDbTriggers::deceasedTrigramStatements(db);
    script << CDbTriggers::contractListKeyStatements(dialect);
    script << CDbTriggers::viewStatements(dialect);
    script << CDbTriggers::bookkeepingStatements(dialect);
    script << CDbTriggers::triggerStatements(dialect);
    // The shipped rows come last: their tables exist by then, and the triggers are already in
    // place when the rows go in.
    script << CDbShippedRows::organisationRows(dialect);
    runInTransaction(db, script, QStringLiteral("CDbSchema.createOrganisationDatabase"));
}

// Creates the table and its index only. No rows are inserted, so the new database has no account
// yet.
void CDbSchema::createUsersDatabase(QSqlDatabase &db)
{
    const CSqlDialect dialect = CSqlDialect::of(db);
    SqlScript script;
    for (const DbTable &t : usersTables())
        script << tableStatements(t, dialect);
    runInTransaction(db, script, QStringLiteral("CDbSchema.createUsersDatabase"));
}
