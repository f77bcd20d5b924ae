/*
 * Checks the kinds of statement that the catalogue repeats from table to table: upsert, next ID,
 * delete of placeholder rows, rows changed since a day, and the rate in force on a date. SetUp()
 * creates two small tables for every test, so no shipped schema is needed and each test starts
 * with empty ones. Rows are written through CSQLCommand or plain SQL, then read back to see what
 * the statement under test did. The whole suite runs on both engines.
 */
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// The shared statement families of the catalogue, on small tables of the same shape as the real ones.
class CatalogueFamilies : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base SetUp() returns from that function only, so this one has to stop by
        // itself before it uses db.
        if (IsSkipped())
            return;
        // The keys matter here: the upserts recognise an existing row by Cintorin.ID or by the
        // pair TypHrobFK and Datum. Datum is text, and written as yyyy-MM-dd it sorts in the order
        // of the dates.
        for (const char *ddl : {
                 "CREATE TABLE Cintorin (ID integer PRIMARY KEY, Cislo integer, Nazov varchar(250),"
                 " Adresa varchar(250), ModifyDate date)",
                 "CREATE TABLE TypHrobovSadzby (ID integer, TypHrobFK varchar(50), Datum varchar(10),"
                 " SadzbaEUR varchar(10), SadzbaSKK varchar(10), ModifyDate timestamp, UNIQUE (TypHrobFK, Datum))",
             }) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QString::fromLatin1(ddl))) << q.lastError().text().toStdString();
        }
    }

    QSqlQuery run(const SqlStatement &st) { return st.exec(db); }
    // Without a row the result is an invalid QVariant, which toInt() turns into 0.
    QVariant scalar(const SqlStatement &st)
    {
        QSqlQuery q = run(st);
        return q.next() ? q.value(0) : QVariant();
    }
    // With no matching row the record has no fields. Since value() of an unknown field is null as
    // well, a test for NULL columns must first assert that the record is not empty, as the upsert
    // test does.
    QSqlRecord row(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = run(SqlStatement(sql, values));
        return q.next() ? q.record() : QSqlRecord();
    }
};

TEST_P(CatalogueFamilies, UpsertInsertsThenOverwritesAndNullsEmptyColumns)
{
    // The braces fill ID, Cislo, Nazov and Adresa in that order. The empty QString must be stored
    // as NULL, not as empty text.
    run(CSQLCommand::InsertIntoCintorin({7, 3, QStringLiteral("Nový"), QString()}));
    QSqlRecord r = row(QStringLiteral("SELECT Cislo, Nazov, Adresa FROM Cintorin WHERE ID = 7"));
    EXPECT_EQ(r.value(QStringLiteral("Cislo")).toLongLong(), 3);
    EXPECT_EQ(r.value(QStringLiteral("Nazov")).toString(), QStringLiteral("Nový"));
    EXPECT_TRUE(r.value(QStringLiteral("Adresa")).isNull());

    run(CSQLCommand::InsertIntoCintorin({7, 4, QStringLiteral("Starý"), QStringLiteral("Hlavná 1")}));
    r = row(QStringLiteral("SELECT Cislo, Nazov, Adresa FROM Cintorin WHERE ID = 7"));
    EXPECT_EQ(r.value(QStringLiteral("Cislo")).toLongLong(), 4);
    EXPECT_EQ(r.value(QStringLiteral("Adresa")).toString(), QStringLiteral("Hlavná 1"));

    // All data arguments empty: the existing row keeps its ID and loses every data value.
    run(CSQLCommand::InsertIntoCintorin({7, std::nullopt, QString(), QString()}));
    r = row(QStringLiteral("SELECT Cislo, Nazov, Adresa FROM Cintorin WHERE ID = 7"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(r.value(QStringLiteral("Cislo")).isNull());
    EXPECT_TRUE(r.value(QStringLiteral("Nazov")).isNull());
    EXPECT_TRUE(r.value(QStringLiteral("Adresa")).isNull());

    // A new row with all data empty is inserted with its ID alone.
    run(CSQLCommand::InsertIntoCintorin({8, std::nullopt, QString(), QString()}));
    EXPECT_EQ(scalar(SqlStatement(QStringLiteral("SELECT COUNT(*) FROM Cintorin WHERE ID = 8 AND Nazov IS NULL"))).toInt(), 1);
}

// The ID is what decides between insert and update, so an upsert without one is refused even
// though other columns have values.
TEST_P(CatalogueFamilies, UpsertWithoutIdIsRefused)
{
    EXPECT_THROW(CSQLCommand::InsertIntoCintorin({std::nullopt, 3, QStringLiteral("X"), QString()}), CKolvaryException);
}

TEST_P(CatalogueFamilies, NextIdIsOneOnEmptyTableAndMaxPlusOneOtherwise)
{
    // For 1, 2, 5 the answer is 6: gaps are not filled. On an empty table there is no highest ID
    // to add to, and the answer must still be 1.
    struct Case { QList<qint64> ids; qint64 expected; };
    for (const Case &c : {Case{{}, 1}, Case{{1, 2, 5}, 6}, Case{{5}, 6}}) {
        // Each case needs an empty table; otherwise the 5 left by the second case would decide the
        // result of the third.
        run(SqlStatement(QStringLiteral("DELETE FROM Cintorin")));
        for (qint64 id : c.ids)
            run(CSQLCommand::InsertIntoCintorin({id, id, QStringLiteral("c"), QString()}));
        QSqlQuery q = run(CSQLCommand::getCintorinMaxID());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.record().value(QStringLiteral("num")).toLongLong(), c.expected) << c.ids.size();
    }
}

TEST_P(CatalogueFamilies, PlaceholderDeleteSparesRowsWithAnyFilledColumn)
{
    // Rows 1 and 5 have an ID alone, while 2, 3 and 4 each have a different data column filled. A
    // delete that forgot to test one of the three columns would take a row that is expected to
    // stay.
    run(SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID) VALUES (1)")));
    run(SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID, Cislo) VALUES (2, 5)")));
    run(SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID, Nazov) VALUES (3, 'n')")));
    run(SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID, Adresa) VALUES (4, 'a')")));
    run(SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID) VALUES (5)")));
    run(CSQLCommand::deleteFromCintorinEmpthyRow());
    QSqlQuery q = run(SqlStatement(QStringLiteral("SELECT ID FROM Cintorin ORDER BY ID")));
    QList<qint64> left;
    while (q.next())
        left << q.value(0).toLongLong();
    EXPECT_EQ(left, (QList<qint64>{2, 3, 4}));
}

TEST_P(CatalogueFamilies, ChangedSinceTakesRowsOfTheSameDay)
{
    run(SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, ModifyDate) VALUES (1, 1, '2018-04-15')")));
    run(SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, ModifyDate) VALUES (2, 2, '2018-04-16')")));
    run(SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, ModifyDate) VALUES (3, 3, '2018-04-17')")));
    auto ids = [this](const QDateTime &since) {
        QSqlQuery q = run(CSQLCommand::getCintoriny(since));
        QList<qint64> out;
        while (q.next())
            out << q.record().value(QStringLiteral("ID")).toLongLong();
        // The order of the rows is not part of what is checked here, so the IDs are sorted first.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids({}), (QList<qint64>{1, 2, 3}));
    // ModifyDate holds whole days while the given stamp carries a time. Row 2, dated 16 April,
    // must still be taken although the limit says 09:05:03 of that day, so the comparison goes by
    // date; row 1 from the 15th stays out.
    EXPECT_EQ(ids(CSqlCatalogueBase::parseStamp(QStringLiteral("16.04.2018 09:05:03"))), (QList<qint64>{2, 3}));
}

TEST_P(CatalogueFamilies, RateValidOnDate)
{
    const QString typ = QStringLiteral("H1");
    // The newer rate is written before the older one, so taking the last inserted row would give
    // the wrong amount. The H2 rate runs from 2000 and would show up for days before 2005 if the
    // type were not filtered.
    run(CSQLCommand::getInsertIntoTypHrobovSadzby({typ, QDate(2010, 1, 1), Eur(QStringLiteral("20")), Skk()}));
    run(CSQLCommand::getInsertIntoTypHrobovSadzby({typ, QDate(2005, 1, 1), Eur(QStringLiteral("10")), Skk(QStringLiteral("301.26"))}));
    run(CSQLCommand::getInsertIntoTypHrobovSadzby({QStringLiteral("H2"), QDate(2000, 1, 1), Eur(QStringLiteral("99")), Skk()}));

    struct Case { QDate day; QString expectedEur; };
    // A rate holds from its own day until the next one starts: 2005-01-01 gives 10, 2009-12-31
    // still gives 10 and 2010-01-01 gives 20. Days before 2005 have no rate; an empty expectedEur
    // marks these cases, and the query must then return no row at all.
    for (const Case &c : {Case{{2004, 12, 31}, {}}, Case{{2005, 1, 1}, QStringLiteral("10")},
                          Case{{2009, 12, 31}, QStringLiteral("10")}, Case{{2010, 1, 1}, QStringLiteral("20")},
                          Case{{2030, 6, 1}, QStringLiteral("20")}, Case{{2004, 1, 1}, {}}}) {
        QSqlQuery q = run(CSQLCommand::getTypHrobovSadzSadzbaByOldestDatumFromDatumVystavenia(typ, c.day));
        if (c.expectedEur.isEmpty()) {
            EXPECT_FALSE(q.next()) << c.day.toString().toStdString();
        } else {
            ASSERT_TRUE(q.next()) << c.day.toString().toStdString();
            EXPECT_EQ(q.record().value(QStringLiteral("SadzbaEUR")).toString(), c.expectedEur)
                << c.day.toString().toStdString();
        }
    }
    // Asked without a day, the result is the 2005 entry with both amounts, not the newer 20 of
    // 2010.
    QSqlQuery q = run(CSQLCommand::getTypHrobovDefSadzbaBy(typ));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("SadzbaEUR")).toString(), QStringLiteral("10"));
    EXPECT_EQ(q.record().value(QStringLiteral("SadzbaSKK")).toString(), QStringLiteral("301.26"));

    // The same type and date again overwrites both amounts instead of adding a row.
    run(CSQLCommand::getInsertIntoTypHrobovSadzby({typ, QDate(2005, 1, 1), Eur(QStringLiteral("11")), Skk()}));
    EXPECT_EQ(scalar(SqlStatement(QStringLiteral("SELECT COUNT(*) FROM TypHrobovSadzby WHERE TypHrobFK = ?"), {typ})).toInt(), 2);
    QSqlRecord r = row(QStringLiteral("SELECT SadzbaEUR, SadzbaSKK FROM TypHrobovSadzby WHERE TypHrobFK = ? AND Datum = ?"),
                       {typ, QStringLiteral("2005-01-01")});
    EXPECT_EQ(r.value(QStringLiteral("SadzbaEUR")).toString(), QStringLiteral("11"));
    // The empty Skk() has to clear the 301.26 stored earlier; an update limited to the filled
    // amounts would leave an old value beside the new 11.
    EXPECT_TRUE(r.value(QStringLiteral("SadzbaSKK")).isNull());
}

// Without this line the TEST_P bodies above would have no engine to run on.
KOLVARY_BOTH_ENGINES(CatalogueFamilies);
