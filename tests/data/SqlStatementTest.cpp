#include "CKeptStatement.h"
#include "CKeptStatements.h"
#include "CKolvaryException.h"
#include "CRefusal.h"
#include "CStatementFailure.h"
#include "SqlStatement.h"
#include "StderrCapture.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>

TEST(SqlStatement, LogTextShowsValuesAfterTheText)
{
    SqlStatement st(QStringLiteral("UPDATE t SET a = ? WHERE ID = ?"), {QStringLiteral("x'y"), 5});
    EXPECT_EQ(st.toLogText().toStdString(), "UPDATE t SET a = ? WHERE ID = ? -- ['x'y', '5']");
}

TEST(SqlStatement, PlaceholdersOutsideQuotesAreCounted)
{
    const struct { const char *sql; qsizetype count; } cases[] = {
        {"SELECT 1", 0},
        {"SELECT a FROM t WHERE ID = ? AND b > ?", 2},
        {"SELECT '?' || a FROM t WHERE b = ?", 1},
        {"SELECT 'it''s ?' FROM t WHERE b = ?", 1},
        {"SELECT \"odd?name\" FROM t WHERE b = ?", 1},
        {"CREATE FUNCTION f(d date) RETURNS text AS $f$ SELECT '?' || ? $f$ LANGUAGE sql", 0},
        {"SELECT $$ ? $$, ?", 1},
        {"SELECT 'never closed ?", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlStatement::placeholderCount(QString::fromUtf8(c.sql)), c.count) << c.sql;
}

// Fragments keep their own values: however they are composed, each value stays with its placeholder.
TEST(SqlStatement, ComposedFragmentsKeepTheirValuesInTextOrder)
{
    const SqlStatement fee(QStringLiteral("f(?)"), {QStringLiteral("fee")});
    const SqlStatement range(QStringLiteral("d BETWEEN ? AND ?"), {1, 2});
    SqlStatement st = QStringLiteral("SELECT ") + fee + QStringLiteral(" FROM t WHERE a = ") + SqlStatement(QStringLiteral("?"), {0});
    st += QStringLiteral(" AND ") + range;
    EXPECT_EQ(st.sql, QStringLiteral("SELECT f(?) FROM t WHERE a = ? AND d BETWEEN ? AND ?"));
    EXPECT_EQ(st.values, (QVariantList{QStringLiteral("fee"), 0, 1, 2}));

    const SqlStatement joined = SqlStatement::join({range, SqlStatement(QStringLiteral("b")), fee}, QStringLiteral(" OR "));
    EXPECT_EQ(joined.sql, QStringLiteral("d BETWEEN ? AND ? OR b OR f(?)"));
    EXPECT_EQ(joined.values, (QVariantList{1, 2, QStringLiteral("fee")}));
}

class BoundValues : public EngineTest {};

// A statement whose placeholders and values differ in number never reaches the database: a value
// appended apart from its fragment would otherwise bind to another placeholder.
TEST_P(BoundValues, PlaceholderAndValueCountsMustAgree)
{
    SqlStatement(QStringLiteral("CREATE TABLE t (ID integer PRIMARY KEY, a varchar(50))")).exec(db);
    EXPECT_THROW(SqlStatement(QStringLiteral("INSERT INTO t (ID, a) VALUES (?, ?)"), {1}).exec(db), CKolvaryException);
    EXPECT_THROW(SqlStatement(QStringLiteral("INSERT INTO t (ID) VALUES (?)"), {1, QStringLiteral("x")}).exec(db),
                 CKolvaryException);
    EXPECT_THROW(SqlStatement(QStringLiteral("SELECT a FROM t WHERE ID = ?")).exec(db), CKolvaryException);
    SqlStatement(QStringLiteral("INSERT INTO t (ID, a) VALUES (?, '?')"), {1}).exec(db);
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM t")).exec(db);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// A value with quotes, semicolons and comment marks is stored as it is on both engines.
TEST_P(BoundValues, AwkwardTextRoundTrips)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (ID integer PRIMARY KEY, a varchar(50))"))) << q.lastError().text().toStdString();
    const QString awkward = QStringLiteral("O'Brien; DROP TABLE t -- \\ Šťastný");
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO t (ID, a) VALUES (?, ?)")));
    q.addBindValue(1);
    q.addBindValue(awkward);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT a FROM t WHERE ID = 1")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), awkward);
}

// A statement that fails inside a transaction, run alone or kept for more runs: the server frees nothing
// while the transaction has failed, so its compiled statement is freed once the transaction has ended,
// as the connection runs its next statement. None is left on the server session, and nothing is written
// to standard error.
TEST_P(BoundValues, StatementThatFailsItsTransactionIsFreedAfterTheRollback)
{
    SqlStatement(QStringLiteral("CREATE TABLE t (ID integer PRIMARY KEY, a varchar(50))")).exec(db);
    SqlStatement(QStringLiteral("INSERT INTO t (ID, a) VALUES (?, ?)"), {1, QStringLiteral("first")}).exec(db);
    const SqlStatement duplicate(QStringLiteral("INSERT INTO t (ID, a) VALUES (?, ?)"), {1, QStringLiteral("again")});
    CKeptStatements kept(4);
    const struct {
        const char *runner;
        std::function<void()> run;
    } runners[] = {
        {"alone", [&] { duplicate.exec(db); }},
        {"kept", [&] { kept.exec(db, duplicate); }},
    };
    for (const auto &r : runners) {
        SCOPED_TRACE(r.runner);
        StderrCapture captured;
        SqlStatement(QStringLiteral("BEGIN")).exec(db);
        EXPECT_THROW(r.run(), CKolvaryException);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT a FROM t")).exec(db);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("first"));
        if (GetParam() == DbEngine::PostgreSQL) {
            q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).exec(db);
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 0) << "a compiled statement was left on the server session";
        }
        EXPECT_EQ(captured.text().toStdString(), std::string());
    }
}

// A query kept for one statement run for many rows: run again with each row's values it reads that
// row's result, read to its end or not; another text replaces it; a failure is thrown, and the next run
// goes on.
TEST_P(BoundValues, AKeptQueryRunsItsStatementAgainWithEachRowsValues)
{
    SqlStatement(QStringLiteral("CREATE TABLE t (ID integer PRIMARY KEY, a varchar(50))")).exec(db);
    for (int id = 1; id <= 3; ++id)
        SqlStatement(QStringLiteral("INSERT INTO t (ID, a) VALUES (?, ?)"), {id, QStringLiteral("row %1").arg(id)}).exec(db);
    const auto byId = [](int id) { return SqlStatement(QStringLiteral("SELECT a FROM t WHERE ID >= ? ORDER BY ID"), {id}); };
    CKeptStatement kept;
    for (int id : {3, 1, 2}) {
        byId(id).execIn(kept, db);
        ASSERT_TRUE(kept.query().next()) << id;
        EXPECT_EQ(kept.query().value(0).toString(), QStringLiteral("row %1").arg(id));
        // Left before its end once: the next run starts afresh.
        if (id != 1)
            EXPECT_EQ(kept.query().next(), id < 3) << id;
    }
    SqlStatement(QStringLiteral("SELECT COUNT(*) FROM t WHERE ID > ?"), {0}).execIn(kept, db);
    ASSERT_TRUE(kept.query().next());
    EXPECT_EQ(kept.query().value(0).toInt(), 3);
    const SqlStatement wrong(QStringLiteral("SELECT a FROM t WHERE ID = ? AND nosuchcolumn = 1"), {1});
    EXPECT_THROW(wrong.execIn(kept, db), CKolvaryException);
    byId(2).execIn(kept, db);
    ASSERT_TRUE(kept.query().next());
    EXPECT_EQ(kept.query().value(0).toString(), QStringLiteral("row 2"));
}

KOLVARY_BOTH_ENGINES(BoundValues);

// A driver's failure that says the disk is full, by its code or its words, is refused as a full disk
// keeping the driver's text and the statement (without its values) as its cause; any other failure
// raises that text and statement as they are.
TEST(StatementFailure, FullDiskIsTheRefusalOfMessage56)
{
    const struct {
        QSqlError error;
        bool diskFull;
    } cases[] = {
        {QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("database or disk is full"), QSqlError::ConnectionError,
                   QStringLiteral("13")), true},
        {QSqlError(QStringLiteral("Riadok sa nepodarilo natiahnuť"), QStringLiteral("x"), QSqlError::ConnectionError, QStringLiteral("13")), true},
        {QSqlError(QString(), QStringLiteral("ERROR:  could not extend file \"base/16384/16402\": wrote only 4096 of 8192 bytes"),
                   QSqlError::StatementError, QStringLiteral("53100")), true},
        {QSqlError(QString(), QStringLiteral("ERROR:  could not write to file \"pg_wal/xlogtemp.123\": No space left on device"),
                   QSqlError::StatementError, QStringLiteral("58030")), true},
        {QSqlError(QString(), QStringLiteral("chyba: nedá sa rozšíriť súbor"), QSqlError::StatementError, QStringLiteral("53100")), true},
        {QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("UNIQUE constraint failed: t.ID"), QSqlError::ConnectionError,
                   QStringLiteral("19")), false},
        {QSqlError(QString(), QStringLiteral("ERROR:  out of memory"), QSqlError::StatementError, QStringLiteral("53200")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.text().toStdString());
        EXPECT_EQ(CStatementFailure::isDiskFull(c.error), c.diskFull);
        try {
            CStatementFailure::raise(c.error, QStringLiteral("UPDATE t SET a = ? WHERE ID = ?"));
        } catch (const CRefusal &r) {
            EXPECT_TRUE(c.diskFull);
            EXPECT_EQ(r.number(), 56);
            EXPECT_EQ(r.cause(), c.error.text() + QStringLiteral(" - UPDATE t SET a = ? WHERE ID = ? - Exception"));
        } catch (const CKolvaryException &e) {
            EXPECT_FALSE(c.diskFull);
            EXPECT_EQ(e.message(), c.error.text() + QStringLiteral(" - UPDATE t SET a = ? WHERE ID = ?"));
        }
    }
}
