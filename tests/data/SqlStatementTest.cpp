#include "CKeptStatements.h"
#include "CKolvaryException.h"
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

KOLVARY_BOTH_ENGINES(BoundValues);
