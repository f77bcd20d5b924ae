#include "CKolvaryException.h"
#include "CPgRows.h"
#include "CSqlDialect.h"
#include "EventWait.h"
#include "SqlStatement.h"
#include "TestDatabase.h"

#include <QSqlQuery>

class PgRows : public EngineTest {};

// The rows come back as the server sent them: whole numbers beyond 32 bits, texts as their UTF-8 bytes
// (Slovak letters untouched), NULL as 0 and an empty text.
TEST_P(PgRows, ReadsNumbersAndTextsAsTheServerSentThem)
{
    SqlStatement(QStringLiteral("CREATE TABLE t (id bigint, name text)")).exec(db);
    SqlStatement(QStringLiteral("INSERT INTO t VALUES (?, ?), (?, ?), (?, NULL), (NULL, ?)"),
                 {5000000001LL, QStringLiteral("Ďurčová Ľubica"), 2, QStringLiteral("Novák"), -7, QString()})
        .exec(db);
    const CPgRows rows(db, QStringLiteral("SELECT id, name FROM t ORDER BY id NULLS LAST"));
    ASSERT_EQ(rows.count(), 4);
    const struct {
        qint64 id;
        QByteArray name;
    } expected[] = {{-7, ""}, {2, "Novák"}, {5000000001LL, QStringLiteral("Ďurčová Ľubica").toUtf8()}, {0, ""}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows.integer(i, 0), expected[i].id) << i;
        EXPECT_EQ(rows.utf8(i, 1).toByteArray(), expected[i].name) << i;
    }
}

// A statement the server refuses raises with the server's message and the statement, and the connection
// goes on serving Qt's statements.
TEST_P(PgRows, AFailedStatementRaisesAndTheConnectionGoesOn)
{
    try {
        CPgRows(db, QStringLiteral("SELECT nothing FROM no_such_table"));
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::exception &e) {
        const QString text = CKolvaryException::messageOf(e);
        EXPECT_TRUE(text.contains(QStringLiteral("no_such_table"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("SELECT nothing FROM no_such_table"))) << text.toStdString();
    }
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT 41 + 1")).exec(db);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 42);
}

// A session the server ended: the read raises, and the connection shows as broken, as it does after a
// statement of Qt's, so that the program's rule for a lost connection takes it from there.
TEST_P(PgRows, ASessionTheServerEndedRaisesAndShowsBroken)
{
    QSqlQuery pid = SqlStatement(QStringLiteral("SELECT pg_backend_pid()")).exec(db);
    ASSERT_TRUE(pid.next());
    const int backend = pid.value(0).toInt();
    pid.finish();
    EXPECT_FALSE(CSqlDialect::of(db).isConnectionBroken(db));
    QSqlDatabase other = testDb->open(QStringLiteral("pg-rows-other"));
    QSqlQuery ended = SqlStatement(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), CAST(? AS bigint))"), {backend, kEventWaitMs}).exec(other);
    ASSERT_TRUE(ended.next());
    ASSERT_TRUE(ended.value(0).toBool());
    EXPECT_THROW(CPgRows(db, QStringLiteral("SELECT 1")), std::exception);
    EXPECT_TRUE(CSqlDialect::of(db).isConnectionBroken(db));
}

INSTANTIATE_TEST_SUITE_P(Engines, PgRows, ::testing::Values(DbEngine::PostgreSQL), engineParamName);
