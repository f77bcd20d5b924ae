#include "CBulkRewrite.h"
#include "CKolvaryException.h"
#include "CStatementRunner.h"
#include "CWriteTransaction.h"
#include "EventWait.h"
#include "OrganisationDbTest.h"

using Columns = CSqlCatalogueBase::Columns;

class StatementRunner : public OrganisationDbTest {};

// Rows inserted through one prepared statement per table and column list: values and NULLs land in
// their own columns, a changed column list is prepared anew, and a failing row is refused naming the
// statement and leaving the rows before it.
TEST_P(StatementRunner, InsertBindsEachRowsValuesToItsOwnColumns)
{
    CStatementRunner sql(db);
    struct Case {
        Columns columns;
        const char *expected; // Cislo|Nazov|Adresa of the row with that ID
    };
    const Case cases[] = {
        {{{"ID", 1}, {"Cislo", 5}, {"Nazov", "Horný"}, {"Adresa", "Hlavná 1"}}, "5|Horný|Hlavná 1"},
        {{{"ID", 2}, {"Cislo", 6}, {"Nazov", QVariant()}, {"Adresa", "Dolná 2"}}, "6||Dolná 2"},
        {{{"ID", 3}, {"Cislo", QVariant()}, {"Nazov", "Nový"}, {"Adresa", QVariant()}}, "|Nový|"},
        // Another column list for the same table: its own statement.
        {{{"ID", 4}, {"Nazov", "Bočný"}}, "|Bočný|"},
        {{{"ID", 5}, {"Adresa", "Záhradná"}, {"Cislo", 9}, {"Nazov", "Zadný"}}, "9|Zadný|Záhradná"},
    };
    for (const Case &c : cases)
        sql.insert(QStringLiteral("Cintorin"), c.columns);
    for (const Case &c : cases) {
        const qint64 id = c.columns.first().value.toLongLong();
        const QSqlRecord r = row(QStringLiteral("Cintorin"), id);
        QStringList got;
        for (const char *column : {"Cislo", "Nazov", "Adresa"})
            got << (r.value(column).isNull() ? QString() : r.value(column).toString());
        EXPECT_EQ(got.join(QLatin1Char('|')), QString::fromUtf8(c.expected)) << "ID " << id;
    }
    try {
        sql.insert(QStringLiteral("Cintorin"), {{"ID", 1}, {"Cislo", 7}, {"Nazov", "Dvojník"}, {"Adresa", "x"}});
        ADD_FAILURE() << "a second row with ID 1 was written";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("INSERT INTO Cintorin"))) << e.what();
    }
    EXPECT_EQ(rowCount(QStringLiteral("Cintorin")), 5);
    EXPECT_THROW(sql.insert(QStringLiteral("NoSuchTable"), {{"ID", 1}}), CKolvaryException);
}

// Inserted rows carry the database clock's stamp of the second they are written in, as the trigger
// would stamp them: the second and the day, across a change of second. The triggers are set aside,
// as in a bulk fill, so the stamps are the runner's own.
TEST_P(StatementRunner, InsertedRowsAreStampedWithTheDatabaseClock)
{
    CWriteTransaction transaction(db);
    CBulkRewrite rewrite(db, {QStringLiteral("Zosnuly"), QStringLiteral("Cintorin")});
    CStatementRunner sql(db);
    // PostgreSQL gives a timestamp, SQLite the text it keeps.
    auto stampOf = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                                  : QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    const QString clock = CSqlDialect::of(db).nowTimestampSql();
    auto now = [&] { return stampOf(scalar(QStringLiteral("SELECT ") + clock)); };
    QList<std::pair<QDateTime, QDateTime>> spans; // the clock before and after each row
    for (int id = 1; id <= 3; ++id) {
        const QDateTime start = now();
        if (id > 1) {
            ASSERT_TRUE(waitUntil([&] { return now() != start; })) << "the database's clock stood at " << start.toString().toStdString();
        }
        const QDateTime before = now();
        sql.insert(QStringLiteral("Zosnuly"), {{"ID", id}, {"Priezvisko", "Nový"}});
        sql.insert(QStringLiteral("Cintorin"), {{"ID", id}, {"Nazov", "Horný"}});
        spans.append({before, now()});
    }
    rewrite.finish();
    transaction.commit();
    for (int id = 1; id <= 3; ++id) {
        const QDateTime stamp = stampOf(row(QStringLiteral("Zosnuly"), id).value("ModifyDate"));
        ASSERT_TRUE(stamp.isValid() && spans.at(id - 1).first.isValid()) << id;
        EXPECT_GE(stamp, spans.at(id - 1).first) << id;
        EXPECT_LE(stamp, spans.at(id - 1).second) << id;
        // Cintorin keeps the day only.
        const QVariant day = row(QStringLiteral("Cintorin"), id).value("ModifyDate");
        EXPECT_EQ(day.typeId() == QMetaType::QDate ? day.toDate() : QDate::fromString(day.toString(), Qt::ISODate),
                  stamp.date())
            << id;
    }
}

KOLVARY_BOTH_ENGINES(StatementRunner);
