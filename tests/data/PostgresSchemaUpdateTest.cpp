#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CPostgresSchemaUpdate.h"
#include "CSqlRestore.h"
#include "OrganisationDbTest.h"

#include <QSqlError>

// An organisation database on the server made by an older version: its functions and indexes are
// brought up to the program's, and nothing else is touched.
class PostgresSchemaUpdate : public OrganisationDbTest {
protected:
    QStringList indexNames()
    {
        QStringList names;
        for (const QVariant &v : column(SqlStatement(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                                                    "current_schema() ORDER BY indexname")),
                                        QStringLiteral("indexname")))
            names << v.toString();
        return names;
    }
};

TEST_P(PostgresSchemaUpdate, ReplacesOlderFunctionsAndBuildsMissingIndexesOnce)
{
    const QStringList current = indexNames();
    CPostgresSchemaUpdate::Summary fresh;
    EXPECT_TRUE(CPostgresSchemaUpdate(db).pendingStatements(&fresh).isEmpty());
    EXPECT_FALSE(fresh.changed());

    // What an older version left: a slower body of one function, another one missing, an index missing.
    exec("CREATE OR REPLACE FUNCTION GetDateInCHAR(d timestamp) RETURNS text LANGUAGE sql IMMUTABLE AS "
         "$f$ SELECT to_char(d, 'DD.MM.YYYY') $f$");
    exec("DROP FUNCTION GetMeno(text)");
    // The same body, but not declared parallel safe: a statement calling it would run in one process.
    exec("ALTER FUNCTION dlh2(timestamp, double precision, double precision, double precision) PARALLEL UNSAFE");
    exec("DROP INDEX ix_PlatobneUdaje_DatumPlatby_LehotaID");
    insert("Zosnuly", {{"ID", 1}, {"Meno", "Ján"}, {"Priezvisko", "Novák"}, {"DatumUmrtia", QDate(2020, 3, 5)}});

    const CPostgresSchemaUpdate::Summary done = CPostgresSchemaUpdate(db).run();
    EXPECT_EQ(done.functions, QStringList({"GetDateInCHAR", "dlh2", "GetMeno"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                    "WHERE n.nspname = current_schema() AND p.proname IN ('dlh2', 'getdateinchar', 'getmeno') "
                    "AND p.proparallel <> 's'"),
              0);
    EXPECT_EQ(done.indexes, QStringList({"ix_PlatobneUdaje_DatumPlatby_LehotaID"}));
    EXPECT_EQ(indexNames(), current);
    EXPECT_EQ(scalar("SELECT GetDateInCHAR(DatumUmrtia) || '|' || GetMeno('Ján Novák') FROM Zosnuly").toString(),
              QStringLiteral("05.03.2020|Ján"));
    EXPECT_EQ(rowCount("Zosnuly"), 1);

    EXPECT_FALSE(CPostgresSchemaUpdate(db).run().changed());
}

// An older version's balance as at a day took no one-off-fee flag. Left beside the new one it would
// still answer by the yearly fee; the update drops it, and the new one takes its place.
TEST_P(PostgresSchemaUpdate, RetiresTheBalanceWithoutTheOneOffFlag)
{
    exec("DROP FUNCTION dlh(timestamp, timestamp, timestamp, timestamp, text, text, text, text)");
    exec("DROP FUNCTION dlh(timestamp, timestamp, timestamp, timestamp, double precision, double precision, "
         "double precision, text)");
    exec("CREATE FUNCTION dlh(dt timestamp, od timestamp, pdo timestamp, vyst timestamp, sadzba double precision, "
         "skk double precision, eur double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $f$ "
         "SELECT CASE WHEN dt IS NULL OR od IS NULL THEN NULL ELSE dlh2(vyst, skk, eur, "
         "CASE WHEN dt < od THEN 0::double precision ELSE kifizetendo(pdo, od, 'False', vyst, sadzba) END) END $f$");
    exec("CREATE FUNCTION dlh(dt timestamp, od timestamp, pdo timestamp, vyst timestamp, sadzba text, skk text, "
         "eur text) RETURNS double precision LANGUAGE sql IMMUTABLE AS $f$ SELECT dlh(dt, od, pdo, vyst, "
         "NULLIF(btrim(sadzba), '')::double precision, NULLIF(btrim(skk), '')::double precision, "
         "NULLIF(btrim(eur), '')::double precision) $f$");

    const CPostgresSchemaUpdate::Summary done = CPostgresSchemaUpdate(db).run();
    EXPECT_EQ(done.functions, QStringList({"dlh"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                    "WHERE n.nspname = current_schema() AND p.proname = 'dlh' AND p.pronargs = 7"),
              0);
    EXPECT_EQ(scalar("SELECT dlh('2016-01-31', '2015-06-01', '2025-05-31', '2015-06-01', '12.5', '0.0', '12.5', "
                     "'True')")
                  .toDouble(),
              0.0);
    EXPECT_FALSE(CPostgresSchemaUpdate(db).run().changed());
}

// The deceased's search key has a trigram index where the server offers the extension: a search for a
// part of a name reads it (the planner is left no other way, on so few rows it would read the table), and
// an update makes it again where it is missing.
TEST_P(PostgresSchemaUpdate, TheDeceasedSearchKeyHasATrigramIndexThatASearchReads)
{
    if (count("SELECT COUNT(*) FROM pg_available_extensions WHERE name = 'pg_trgm'") == 0)
        GTEST_SKIP() << "the server offers no pg_trgm";
    const QString trigrams = QStringLiteral("ix_zosnuly_menohladanie_trgm");
    EXPECT_TRUE(indexNames().contains(trigrams));
    insert("Zosnuly", {{"ID", 1}, {"Meno", "Ján"}, {"Priezvisko", "Nováková"}, {"HroboveMiestoID", 7}});
    insert("Zosnuly", {{"ID", 2}, {"Meno", "Eva"}, {"Priezvisko", "Kováčová"}, {"HroboveMiestoID", 8}});

    ASSERT_TRUE(db.transaction());
    exec("SET LOCAL enable_seqscan = off");
    exec("SET LOCAL enable_indexscan = off");
    exec("SET LOCAL enable_indexonlyscan = off");
    QSqlQuery found = CSqlRestore::getMiestaZosnulychByMeno(QStringLiteral("NOVÁK"), true, 10).exec(db);
    ASSERT_TRUE(found.next());
    EXPECT_EQ(found.value(0).toInt(), 7);
    EXPECT_FALSE(found.next());
    found.finish();
    EXPECT_GT(count("SELECT pg_stat_get_xact_numscans('ix_zosnuly_menohladanie_trgm'::regclass)"), 0);
    db.rollback();

    exec("DROP INDEX ix_Zosnuly_MenoHladanie_trgm");
    const CPostgresSchemaUpdate::Summary done = CPostgresSchemaUpdate(db).run();
    EXPECT_EQ(done.indexes, QStringList({"ix_Zosnuly_MenoHladanie_trgm"}));
    EXPECT_TRUE(done.triggers.isEmpty());
    EXPECT_TRUE(indexNames().contains(trigrams));
    EXPECT_FALSE(CPostgresSchemaUpdate(db).run().changed());
}

// A role that may not install the extension makes no trigram index, and its search reads the key itself.
TEST_P(PostgresSchemaUpdate, ARoleThatMayNotInstallTheExtensionSearchesWithoutIt)
{
    exec("DROP EXTENSION IF EXISTS pg_trgm CASCADE");
    insert("Zosnuly", {{"ID", 1}, {"Meno", "Ján"}, {"Priezvisko", "Nováková"}, {"HroboveMiestoID", 7}});
    asClerk([&] {
        EXPECT_TRUE(CDbTriggers::deceasedTrigramStatements(db).isEmpty());
        QSqlQuery found = CSqlRestore::getMiestaZosnulychByMeno(QStringLiteral("nováK"), true, 10).exec(db);
        ASSERT_TRUE(found.next());
        EXPECT_EQ(found.value(0).toInt(), 7);
    });
    EXPECT_FALSE(indexNames().contains(QStringLiteral("ix_zosnuly_menohladanie_trgm")));
}

// A clerk's role may use the tables but does not own the functions: the update is refused as a whole.
TEST_P(PostgresSchemaUpdate, ARoleThatOwnsNothingChangesNothing)
{
    exec("DROP INDEX ix_PlatobneUdaje_DatumPlatby_LehotaID");
    exec("CREATE OR REPLACE FUNCTION GetMeno(s text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT s $f$");
    QString message;
    asClerk([&] {
        try {
            CPostgresSchemaUpdate(db).run();
        } catch (const std::exception &e) {
            message = CKolvaryException::messageOf(e);
        }
    });
    EXPECT_TRUE(message.contains(QStringLiteral("nič sa nezmenilo"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("must be owner"))) << message.toStdString();
    EXPECT_EQ(scalar("SELECT GetMeno('Ján Novák')").toString(), QStringLiteral("Ján Novák"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_platobneudaje_datumplatby_lehotaid'"), 0);
}

TEST(PostgresSchemaUpdateTarget, RefusesADatabaseWithoutAnOrganisation)
{
    if (!TestDatabase::postgresConfigured())
        GTEST_SKIP() << "no PostgreSQL test server";
    TestDatabase empty(DbEngine::PostgreSQL);
    ASSERT_TRUE(empty.available());
    QSqlDatabase db = empty.open();
    try {
        CPostgresSchemaUpdate(db).run();
        ADD_FAILURE() << "an empty database was taken for an organisation";
    } catch (const std::exception &e) {
        EXPECT_TRUE(CKolvaryException::messageOf(e).contains(QStringLiteral("nie je databázou organizácie")))
            << CKolvaryException::messageOf(e).toStdString();
    }
    EXPECT_TRUE(db.tables().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, PostgresSchemaUpdate, ::testing::Values(DbEngine::PostgreSQL), engineParamName);
