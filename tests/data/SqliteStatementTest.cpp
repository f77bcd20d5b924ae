/*
 * Checks a statement prepared straight on SQLite's handle against the same work done through Qt's
 * driver. The cases write or read equal rows both ways in one temporary database and compare what
 * SQLite then holds or gives back, with the driver's result as the expected one. The fixture opens
 * the connection first, because the handle is taken from the open database. Failure cases check
 * that one statement object goes on working after a refused call.
 */
#include "CKolvaryException.h"
#include "CSqliteStatement.h"
#include "SqlStatement.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SqliteStatement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each case registers the same connection name, so it relies on TearDown having removed
        // the one before.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlite-statement"));
        db.setDatabaseName(dir.filePath(QStringLiteral("t.db")));
        ASSERT_TRUE(db.open());
        // v has no declared type, so SQLite keeps the storage class a value arrives with; a typed
        // column could convert it and hide a difference. The default of w lets an insert name only
        // id and v.
        SqlStatement(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v, w TEXT NOT NULL DEFAULT 'x')")).exec(db);
    }
    void TearDown() override
    {
        db.close();
        // The member lets go of the connection first: Qt warns when one is removed while a
        // QSqlDatabase still refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("sqlite-statement"));
    }
    // The storage class and the literal of what a row holds.
    QString stored(int id)
    {
        // quote() turns NULL into the text NULL, so a stored null gives "null NULL" and stays
        // distinct from a missing row.
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT typeof(v) || ' ' || quote(v) FROM t WHERE id = ?"), {id}).exec(db);
        return q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }

    QTemporaryDir dir;
    QSqlDatabase db;
};

} // namespace

// Every value a bulk writer binds is stored exactly as Qt's driver stores it.
TEST_F(SqliteStatement, StoresEveryValueAsTheDriverDoes)
{
    const struct {
        const char *name;
        QVariant value;
    } cases[] = {
        {"null", QVariant()},
        {"typed null text", QVariant(QMetaType::fromType<QString>())},
        {"null text", QVariant(QString())},
        {"empty text", QVariant(QStringLiteral(""))},
        {"text", QVariant(QStringLiteral("Žltý kôň's \"hrob\""))},
        {"whole number", QVariant(42)},
        {"large number", QVariant(qint64(1) << 40)},
        {"negative number", QVariant(qint64(-7))},
        {"unsigned", QVariant(4000000000u)},
        {"typed null number", QVariant(QMetaType::fromType<qint64>())},
        {"truth", QVariant(true)},
        {"typed null truth", QVariant(QMetaType::fromType<bool>())},
        {"real", QVariant(1.25)},
        {"bytes", QVariant(QByteArray("a\0b", 3))},
        {"null bytes", QVariant(QByteArray())},
    };
    // Prepared once for the whole loop, so a binding left over from one case would show in the
    // next.
    CSqliteStatement native(CSqliteStatement::handleOf(db), QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"));
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CSqliteStatement::bindable({c.value}));
        ++id;
        // The driver's row sits 1000 higher: the first case compares rows 1 and 1001.
        SqlStatement(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"), {id + 1000, c.value}).exec(db);
        EXPECT_EQ(native.exec({id, c.value}), 1);
        EXPECT_EQ(stored(id), stored(id + 1000));
    }
    // Types the driver turns into text of its own are left to it.
    EXPECT_FALSE(CSqliteStatement::bindable({1, QDate(2020, 1, 2)}));
    EXPECT_FALSE(CSqliteStatement::bindable({QDateTime(QDate(2020, 1, 2), QTime(3, 4))}));
    // A null needs no text made for it, so its date type does not matter.
    EXPECT_TRUE(CSqliteStatement::bindable({QVariant(QMetaType::fromType<QDate>())}));
}

TEST_F(SqliteStatement, FailuresNameTheStatementAndLeaveItUsable)
{
    EXPECT_EQ(CSqliteStatement::handleOf(QSqlDatabase()), nullptr);
    try {
        CSqliteStatement(CSqliteStatement::handleOf(db), QStringLiteral("INSERT INTO missing VALUES (?)"));
        FAIL() << "prepared";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains("missing")) << e.message().toStdString();
    }
    CSqliteStatement insert(CSqliteStatement::handleOf(db), QStringLiteral("INSERT INTO t (id, v, w) VALUES (?, ?, ?)"));
    EXPECT_THROW(insert.exec({1, 2}), CKolvaryException); // one value short
    // Id 1 is still free: the call with two values for three placeholders inserted nothing.
    EXPECT_EQ(insert.exec({1, QStringLiteral("a"), QStringLiteral("b")}), 1);
    try {
        insert.exec({1, QStringLiteral("again"), QStringLiteral("c")});
        FAIL() << "inserted twice";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains("UNIQUE")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("INSERT INTO t")) << e.message().toStdString();
        // Never the row's values: they are what the clerk typed, and the trail reaches the error log.
        EXPECT_FALSE(e.message().contains("again")) << e.message().toStdString();
    }
    // The default 'x' does not help here: it applies only when an insert leaves w out.
    EXPECT_THROW(insert.exec({2, QStringLiteral("a"), QVariant()}), CKolvaryException); // NOT NULL
    EXPECT_EQ(insert.exec({2, QStringLiteral("after"), QStringLiteral("d")}), 1);
    EXPECT_EQ(stored(2), "text 'after'");
    CSqliteStatement update(CSqliteStatement::handleOf(db), QStringLiteral("UPDATE t SET w = ? WHERE id >= ?"));
    EXPECT_EQ(update.exec({QStringLiteral("z"), 1}), 2);
}

// A read gives every storage class as the text Qt's driver gives for it.
TEST_F(SqliteStatement, ReadsEveryValueAsTheDriverGivesItsText)
{
    // -9007199254740993 is one past 2^53 in size, so a detour through a double would change its
    // last digit; 1e20 is beyond 64 bits and is stored as a real.
    const char *literals[] = {"NULL", "''", "'  Žltý kôň '", "42", "-9007199254740993", "1.5", "0.1", "1e20", "-2.5e-7",
                              "x'61626364'"};
    int id = 0;
    for (const char *l : literals)
        SqlStatement(QStringLiteral("INSERT INTO t (id, v) VALUES (%1, %2)").arg(++id).arg(QLatin1String(l))).exec(db);
    CSqliteStatement native(CSqliteStatement::handleOf(db), QStringLiteral("SELECT id, v AS Value FROM t WHERE id >= ? ORDER BY id"));
    EXPECT_EQ(native.columnIndex(QStringLiteral("VALUE")), 1);
    EXPECT_EQ(native.columnIndex(QStringLiteral("none")), -1);
    native.start({QString::number(1)}); // a temporary: the read keeps its own copy
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT id, v FROM t ORDER BY id")).exec(db);
    int rows = 0;
    while (native.next()) {
        ASSERT_TRUE(q.next());
        SCOPED_TRACE(literals[rows]);
        EXPECT_EQ(native.text(1), q.value(1).toString());
        // A null and an empty QString compare equal, so the line above cannot tell NULL from ''.
        EXPECT_EQ(native.text(1).isNull(), q.value(1).isNull());
        ++rows;
    }
    // Catches a native read that stops early, which the loop alone would let pass.
    EXPECT_EQ(rows, id);
    // Read again from the start, and from a later row.
    native.start({3});
    ASSERT_TRUE(native.next());
    EXPECT_EQ(native.text(0), "3");
}
