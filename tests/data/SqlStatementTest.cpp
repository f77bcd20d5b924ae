#include "SqlStatement.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

TEST(SqlStatement, LogTextShowsValuesAfterTheText)
{
    SqlStatement st(QStringLiteral("UPDATE t SET a = ? WHERE ID = ?"), {QStringLiteral("x'y"), 5});
    EXPECT_EQ(st.toLogText().toStdString(), "UPDATE t SET a = ? WHERE ID = ? -- ['x'y', '5']");
}

class BoundValues : public EngineTest {};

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

KOLVARY_BOTH_ENGINES(BoundValues);
