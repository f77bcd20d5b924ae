/*
 * Checks the table definitions that CDbSchema holds in memory, and then real databases created
 * from them. The plain tests need no database; the parameterised ones run on both engines.
 * DbSchema tests start with the organisation schema in place, while DbSchemaAtomic tests call the
 * creation themselves, so they can put an obstacle in its way first. Writes that have to succeed
 * go through SqlStatement, and those whose refusal is the point go through execOk, which turns the
 * outcome into a bool.
 */
#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CDbTriggers.h"
#include "CDbShippedRows.h"
#include "CKolvaryException.h"
#include "OrganisationDbTest.h"
#include "QtPrinters.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Gives the first column of the first row. No row gives an invalid QVariant, which isNull()
// reports just like an SQL NULL and toInt() turns into 0, so a check for null cannot tell the two
// apart.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = SqlStatement(sql, values).exec(db);
    return q.next() ? q.value(0) : QVariant();
}

// Qt's plain exec() returns false on an SQL error, so a test can expect a statement to be refused.
// The SQL is run as it stands, with its values written into the text.
bool execOk(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

} // namespace

// The schema and its shipped rows exist before the test body runs; the test of a second creation
// depends on that.
class DbSchema : public OrganisationDbTest {};

// Reads only the definition in memory. The two name lists hold 21 and 5 different names, which
// makes the 26 of the size check: a new table has to be added to a list and to the count, and a
// table swapped for another fails on its name.
TEST(DbSchemaDefinition, HoldsTheTwentySixTablesWithTheRequiredOnes)
{
    const QStringList required{"Cintorin",       "HroboveMiesta", "Lehota",       "Najomnik",          "PlatobneUdaje",
                               "tbControlTrigger", "tbDataZmluva", "tbOrganizacia", "tbUcetPrijemca",   "tbUsrName",
                               "TypHrobov",      "Vypoved",       "Zmluva",       "Zosnuly",           "tbEOZomr",
                               "tbEOObyvatelia", "DeleteSynchTables", "SynchTables", "tbBanky",        "tbEditedFormular",
                               "tbVerzia"};
    EXPECT_EQ(CDbSchema::organisationTables().size(), 26);
    // The definition is asked in lower case, so the lookup has to ignore case.
    for (const QString &name : std::as_const(required))
        EXPECT_NE(CDbSchema::organisationTable(name.toLower()), nullptr) << name.toStdString();
    for (const char *name : {"TypHrobovSadzby", "DodatokHrobMiesta", "HrobMiestaTlacZmluva", "BasedConfig", "PSC_Obec_Okres"})
        EXPECT_NE(CDbSchema::organisationTable(QString::fromLatin1(name)), nullptr) << name;

    // Tables without an ID key, and the ones whose ID is no key (the amendment and print sets share
    // one ID among their rows).
    for (const DbTable &t : CDbSchema::organisationTables()) {
        // This contains() does respect case, so the names have to be spelled as in the definition.
        // Twelve tables are listed, which leaves 14 of the 26 that need an ID key.
        const bool noKey = QStringList{"TypHrobovSadzby", "tbBanky", "tbVerzia", "tbUsrName", "tbEOObyvatelia", "tbEOZomr",
                                       "SynchTables", "DeleteSynchTables", "tbDataZmluva", "PSC_Obec_Okres",
                                       "DodatokHrobMiesta", "HrobMiestaTlacZmluva"}
                               .contains(t.name);
        EXPECT_EQ(t.idKey, !noKey) << t.name.toStdString();
    }
    const DbTable *najomnik = CDbSchema::organisationTable(QStringLiteral("Najomnik"));
    // An ASSERT, because the next lines dereference the result of the same lookup.
    ASSERT_NE(najomnik->column(QStringLiteral("menopriezvisko")), nullptr);
    EXPECT_EQ(najomnik->column(QStringLiteral("MenoPriezvisko"))->size, 500);
    EXPECT_EQ(najomnik->column(QStringLiteral("DatumNarod"))->type, DbColumnType::Date);
    // Compares whole lists, so the order of the columns counts as well as their names.
    EXPECT_EQ(CDbSchema::organisationTable(QStringLiteral("tbUsrName"))->columnNames(),
              (QStringList{"UserName", "TTL", "IamHere"}));
}

TEST(DbSchemaDefinition, BankListHasNoDuplicateCodes)
{
    QSet<QString> codes, bics;
    for (const CDbShippedRows::Bank &b : CDbShippedRows::banks()) {
        // Codes are text, not numbers: "0200" would lose its leading zero as an integer and fail
        // the length check.
        const QString kod = QString::fromLatin1(b.kod);
        EXPECT_EQ(kod.size(), 4);
        // Looked up before it is inserted below, so the second occurrence of a code is the one
        // reported.
        EXPECT_FALSE(codes.contains(kod)) << b.kod;
        EXPECT_EQ(QString::fromLatin1(b.bic).size(), 8) << b.kod;
        codes.insert(kod);
    }
    for (const char *kod : {"0200", "0900", "1100", "1111", "5600", "6500", "7500", "8360", "8330"})
        EXPECT_TRUE(codes.contains(QString::fromLatin1(kod))) << kod;
}

// Every table exists with exactly the columns of the definition; the deceased also with the search key
// their triggers keep after them.
TEST_P(DbSchema, CreatesEveryTableWithItsColumns)
{
    for (const DbTable &t : CDbSchema::organisationTables()) {
        // The condition lets no row through, but the result still describes its columns, so empty
        // and filled tables are checked alike.
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.name)).exec(db);
        const QSqlRecord rec = q.record();
        // Both sides are lower-cased because PostgreSQL folds unquoted names to lower case while
        // SQLite keeps the spelling of the CREATE statement.
        QStringList expected;
        for (const DbColumn &c : t.columns)
            expected << c.name.toLower();
        if (t.name == QLatin1String("Zosnuly"))
            expected << CDbTriggers::deceasedSearchColumn().toLower();
        // Only a dialect that keeps sort keys in the table has these four, and they have to follow
        // the defined columns in this order.
        if (t.name == QLatin1String("tbDataZmluva") && CSqlDialect::of(db).keepsSortKeyColumns())
            expected << "acislo" << "sk_hrobsekcia" << "sk_hrobrad" << "sk_menopriezvisko";
        QStringList got;
        for (int i = 0; i < rec.count(); ++i)
            got << rec.fieldName(i).toLower();
        // A list comparison: a missing, an additional or a misplaced column fails alike.
        EXPECT_EQ(got, expected) << t.name.toStdString();
    }
    // The view is checked by its column names and their order alone; it may have no rows.
    QSqlQuery v = SqlStatement(QStringLiteral("SELECT * FROM ViewDataNajomnik")).exec(db);
    QStringList viewCols;
    for (int i = 0; i < v.record().count(); ++i)
        viewCols << v.record().fieldName(i).toLower();
    EXPECT_EQ(viewCols, (QStringList{"id", "menopriezvisko", "cisloop", "rodcislo", "ico", "dic_icdph", "psc", "obec",
                                     "ulica", "supisnecislo", "orientaccislo", "modifydate"}));
}

TEST_P(DbSchema, ShipsVersionBanksStampsAndTemplates)
{
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT version FROM tbVerzia")).toString(), QStringLiteral("1.2.0.1"));
    // Compared with the list in the code, so adding a bank needs no change here.
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT count(*) FROM tbBanky")).toInt(), CDbShippedRows::banks().size());
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT Nazov FROM tbBanky WHERE Kod = ?"), {QStringLiteral("0900")}).toString(),
              QStringLiteral("Slovenská sporiteľňa, a.s."));

    // Every stamp the lists read exists and converts to a date and time.
    for (const QString &name : CDbSchema::stampedTables()) {
        for (const QString &table : {QStringLiteral("SynchTables"), QStringLiteral("DeleteSynchTables")}) {
            // A table name cannot be a bound value, so it goes in through arg(), while the stamp's
            // name is bound. A missing row gives an empty text, which does not parse, so the one
            // check below covers both a missing stamp and a wrong format.
            const QString text = ::scalar(db, QStringLiteral("SELECT GetDateTimeInCHAR(lstModNum) FROM %1 WHERE tbName = ?").arg(table),
                                        {name})
                                     .toString();
            EXPECT_TRUE(QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss")).isValid())
                << table.toStdString() << " " << name.toStdString() << " '" << text.toStdString() << "'";
        }
    }
    for (const char *name : {"tbDataZmluva", "HroboveMiesta", "Zosnuly", "PlatobneUdaje", "Lehota", "Najomnik", "Cintorin",
                             "TypHrobov", "TypHrobovSadzby"})
        EXPECT_TRUE(CDbSchema::stampedTables().contains(QString::fromLatin1(name))) << name;

    // One default template per letter group; the three payment-way texts; the arrears notice.
    for (int group = 1; group <= 5; ++group) {
        // Exactly one: neither a group without a default nor one with two passes. The flag is
        // bound as a bool, which leaves its stored form to the driver of each engine.
        EXPECT_EQ(::scalar(db, QStringLiteral("SELECT count(*) FROM tbEditedFormular WHERE groupf = ? AND selected = ?"),
                         {group, true})
                      .toInt(),
                  1)
            << group;
    }
    // In group 6 the selection goes by name: each of the three texts has its own selected row, so
    // the group as a whole holds at least three, unlike groups 1 to 5.
    for (const char *name : {"SposPlatHotov", "SposPlatNaUct", "SposPlatHotovNaUct"}) {
        EXPECT_EQ(::scalar(db, QStringLiteral("SELECT count(*) FROM tbEditedFormular WHERE formularMeno = ? AND groupf = 6 "
                                            "AND selected = ?"),
                         {QString::fromLatin1(name), true})
                      .toInt(),
                  1)
            << name;
    }
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT ID FROM tbEditedFormular WHERE formularMeno = 'Zmluva-2'")).toInt(), 2);
    EXPECT_TRUE(::scalar(db, QStringLiteral("SELECT rtf FROM tbEditedFormular WHERE formularMeno = 'OznamONedopl'"))
                    .toString()
                    .contains(QStringLiteral("#zmluvaCislo#")));
}

// Statements of the catalogue write explicit IDs, ID-only placeholders and references to nothing.
TEST_P(DbSchema, AcceptsPlaceholdersAndDanglingReferencesButNotDuplicateKeys)
{
    for (const DbTable &t : CDbSchema::organisationTables()) {
        if (!t.idKey)
            continue;
        // A row with nothing but its ID has to be accepted, so no other column may demand a value.
        // ID 700 must not be used by a shipped row.
        SqlStatement(QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(t.name), {700}).exec(db);
        // The same ID again has to be refused, which shows that the key exists in the database and
        // not only in the definition.
        EXPECT_FALSE(execOk(db, QStringLiteral("INSERT INTO %1 (ID) VALUES (700)").arg(t.name))) << t.name.toStdString();
    }
    // No row with contract 999, cemetery 42 or type 'X' is written by this test: a foreign key on
    // these columns would refuse the insert.
    SqlStatement(QStringLiteral("INSERT INTO HroboveMiesta (ID, ZmluvaID, CintorinCislo, HrobTyp) VALUES (8, 999, 42, 'X')")).exec(db);
    // The key of the rates is the pair of type and date. The first two rows share type 'A' and ID
    // 1 but differ in date, so both go in; the third repeats 'A' with 01.01.2020 and is refused.
    SqlStatement(QStringLiteral("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR, ID) VALUES ('A', '01.01.2020', '5', 1)")).exec(db);
    SqlStatement(QStringLiteral("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR, ID) VALUES ('A', '01.01.2021', '6', 1)")).exec(db);
    EXPECT_FALSE(execOk(db, QStringLiteral("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum) VALUES ('A', '01.01.2020')")));
    // The placeholder keeps an empty stamp: the start-up clean-up recognises it by that.
    EXPECT_TRUE(::scalar(db, QStringLiteral("SELECT ModifyDate FROM Zmluva WHERE ID = 700")).isNull());
}

TEST_P(DbSchema, CintorinKeepsTheDayOfItsStampOnly)
{
    // The insert names no ModifyDate, so the value read below was set by the database.
    SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 3, 'Nový cintorín')")).exec(db);
    const QString stamp = ::scalar(db, QStringLiteral("SELECT GetDateTimeInCHAR(ModifyDate) FROM Cintorin WHERE ID = 1")).toString();
    // Today comes from the database's own clock, as the stamp does, and not from the clock of the
    // test program.
    const QString today = ::scalar(db, QStringLiteral("SELECT GetDateInCHAR(%1)").arg(CSqlDialect::of(db).nowDateSql())).toString();
    EXPECT_EQ(stamp, today + QStringLiteral(" 00:00:00"));
}

TEST_P(DbSchema, SecondCreationFailsAndLeavesTheDatabaseAsItWas)
{
    // A row of the user's own, to show that the failed creation neither empties nor replaces the
    // tables.
    SqlStatement(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Ján Novák')")).exec(db);
    EXPECT_THROW(CDbSchema::createOrganisationDatabase(db), CKolvaryException);
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT MenoPriezvisko FROM Najomnik WHERE ID = 1")).toString(), QStringLiteral("Ján Novák"));
    // Still one version row: the shipped rows were not written a second time.
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT count(*) FROM tbVerzia")).toInt(), 1);
}

// A TEST_P body runs only once its suite is instantiated, which happens here for both engines.
KOLVARY_BOTH_ENGINES(DbSchema);

// Starts without the schema, so a test can prepare the database before it calls the creation.
class DbSchemaAtomic : public EngineTest {};

// A failure half-way leaves nothing behind: no table of the schema exists afterwards.
TEST_P(DbSchemaAtomic, FailedCreationRollsBackEveryTable)
{
    // A table of the same name but another shape, which makes the creation fail when it comes to
    // tbVerzia.
    ASSERT_TRUE(execOk(db, QStringLiteral("CREATE TABLE tbVerzia (x integer)")));
    EXPECT_THROW(CDbSchema::createOrganisationDatabase(db), CKolvaryException);
    EXPECT_FALSE(execOk(db, QStringLiteral("SELECT count(*) FROM Cintorin")));
    // Column x belongs to the table made above, so the rollback removed only what the creation
    // itself had added.
    EXPECT_TRUE(execOk(db, QStringLiteral("SELECT x FROM tbVerzia")));
}

// The users database has its own creation call and its own tables, apart from the organisation
// schema.
TEST_P(DbSchemaAtomic, UsersDatabaseHoldsAccountsWithLongPasswordStrings)
{
    CDbSchema::createUsersDatabase(db);
    // 21 characters of prefix, 22, a separator and 43 make 87 in all. The whole string is compared
    // after reading, so a column that cuts it short is noticed.
    const QString pbkdf2 = QStringLiteral("pbkdf2-sha256$600000$") + QString(22, QLatin1Char('s')) + QLatin1Char('$') +
                           QString(43, QLatin1Char('h'));
    SqlStatement(QStringLiteral("INSERT INTO tbUserAccount (ID, Name, Passw, Authority) VALUES (?, ?, ?, ?)"),
                 {1, QStringLiteral("admin"), pbkdf2, QStringLiteral("111")})
        .exec(db);
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT Passw FROM tbUserAccount WHERE Name = ?"), {QStringLiteral("admin")}).toString(),
              pbkdf2);
    // ID 2 is free but the name is taken: a second account of the same name has to be refused.
    EXPECT_FALSE(execOk(db, QStringLiteral("INSERT INTO tbUserAccount (ID, Name) VALUES (2, 'admin')")));
}

KOLVARY_BOTH_ENGINES(DbSchemaAtomic);
