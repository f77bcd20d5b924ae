/*
 * Checks the SQL functions for dates, sort keys, rents due and paid, and split names against fixed
 * results, and holds them to the C++ helpers of CDbFunctions. The main test walks the table
 * kCases: eval turns an expression into a one-row SELECT on the fixture's connection, and the type
 * of the expected value picks the comparison. Two more tests feed the same functions bound values
 * and the columns of a stored row. The last two use no fixture: one sorts with orderByAscii alone,
 * the other opens its own SQLite connection and registers the functions there before calling
 * SkFold.
 */
#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "OrganisationDbTest.h"
#include "QtPrinters.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The type held in expected matters as much as its value, since the main test reads from it
// whether to compare as NULL, as number or as text. Build it with N, S or D below.
struct Case {
    const char *expr;
    QVariant expected; // QString, double, or an invalid QVariant for NULL
};

QVariant N() { return {}; }
// S("") is a valid variant holding an empty text, so it stays distinct from N(), which stands for
// NULL.
QVariant S(const char *s) { return QString::fromUtf8(s); }
// The double parameter turns a whole number such as D(10) into a double. A bare 10 in the table
// would become an int variant, miss the number branch and be compared as text.
QVariant D(double d) { return d; }

// One table for both engines: the rules and examples of the functions, NULL arguments and the
// change of currency between 31.12.2008 and 01.01.2009.
const Case kCases[] = {
    {"GetDateInCHAR('2018-03-05')", S("05.03.2018")},
    {"substr(GetDateInChar('2018-03-05'), 4, 2)", S("03")},
    {"GetDateInCHAR('2018-04-16 09:05:03')", S("16.04.2018")},
    {"GetDateInCHAR(NULL)", N()},
    {"GetDateTimeInCHAR('2018-04-16 09:05:03')", S("16.04.2018 09:05:03")},
    {"GetDateTimeInCHAR('2018-04-16')", S("16.04.2018 00:00:00")},
    {"GetDateTimeInCHAR('2018-12-31 23:59:59')", S("31.12.2018 23:59:59")},
    {"GetDateTimeInCHAR(NULL)", N()},
    // A year below 1000 keeps its four digits.
    {"GetDateInCHAR('0999-01-02')", S("02.01.0999")},
    {"GetDateTimeInCHAR('0999-01-02 07:08:09')", S("02.01.0999 07:08:09")},

    {"OrderByAscii('2')", S("12")},
    {"OrderByAscii('10')", S("210")},
    {"OrderByAscii('A')", S("A")},
    {"OrderByAscii('')", S("")},
    {"OrderByAscii('A12b3')", S("A212b13")},
    {"OrderByAscii('007')", S("17")},
    {"OrderByAscii('0')", S("10")},
    {"OrderByAscii('2023/1234567890')", S("42023/9101234567890")},
    {"OrderByAscii(NULL)", N()},
    // Each shape the database side tells apart, at the edges of its lengths.
    {"OrderByAscii('12345678')", S("812345678")},
    {"OrderByAscii('00000000')", S("10")},
    {"OrderByAscii('99999999/00000000')", S("899999999/10")},
    {"OrderByAscii('123456789')", S("909123456789")},
    {"OrderByAscii('007/0')", S("17/10")},
    {"OrderByAscii('12345678/1')", S("812345678/11")},
    {"OrderByAscii('1/123456789')", S("11/909123456789")},
    {"OrderByAscii('12/3/4')", S("212/13/14")},
    {"OrderByAscii('/1')", S("/11")},
    {"OrderByAscii('1/')", S("11/")},
    {"OrderByAscii('B-2/1a')", S("B-12/11a")},
    {"CASE WHEN OrderByAscii('2') < OrderByAscii('10') AND OrderByAscii('10') < OrderByAscii('A') THEN 'ok' ELSE 'bad' END",
     S("ok")},

    {"kifizetendo('2020-04-30', '2010-05-01', 'True', '2010-05-01', 10)", D(10)},
    {"kifizetendo(NULL, NULL, 'True', NULL, 10)", D(10)},
    {"kifizetendo('2020-04-30', '2010-05-01', 'False', '2010-05-01', 10)", D(100)},
    {"kifizetendo('2020-04-30', '2010-05-01', '', '2010-05-01', 10)", D(100)},
    {"kifizetendo('2020-04-30', '2010-05-01', NULL, '2010-05-01', 10)", D(100)},
    {"kifizetendo('2020-04-30', '2010-05-01', 'true', '2010-05-01', 10)", D(100)},
    // Only the whole text "True" is the one-off flag.
    {"kifizetendo('2020-04-30', '2010-05-01', 'True ', '2010-05-01', 10)", D(100)},
    {"kifizetendo('2020-04-30', '2010-05-01', 'Tru', '2010-05-01', 10)", D(100)},
    // A stamp counts by its day, as a date does.
    {"kifizetendo('2020-05-01 12:00:00', '2010-04-30 08:00:00', 'False', NULL, 10)", D(110)},
    {"kifizetendo('2019-12-31', '2010-01-01', 'False', NULL, 12.5)", D(125)},
    {"kifizetendo('2020-03-14', '2010-03-15', 'False', NULL, 10)", D(100)},
    {"kifizetendo('2009-05-01', '2010-05-01', 'False', NULL, 10)", D(-10)},
    {"kifizetendo(NULL, '2010-05-01', 'False', NULL, 10)", N()},
    {"kifizetendo('2020-04-30', '2010-05-01', 'False', NULL, NULL)", D(0)},

    // 10 euros paid on 300 crowns due count as 301 whole crowns; the same against 300 euros are short.
    {"dlh2('2008-12-15', '0.0', '10', '300')", D(1)},
    {"dlh2('2009-01-15', '0.0', '10', '300')", D(-290)},
    {"dlh2('2008-12-31', '0.0', '10', '301.26')", D(-0.26)},
    {"dlh2('2008-12-31', '0.0', '10', '301')", D(0)},
    {"dlh2('2008-12-31', '0.5', '9.95', '300.25')", D(0.25)}, // 299.7537 -> 300 crowns
    {"dlh2('2009-01-01', '301.26', '0.0', '10')", D(0)},
    {"dlh2('2009-01-01', '0.0', '10', '301.26')", D(-291.26)},
    // 100 crowns are 3.32 euros to the cent (not 3 whole euros).
    {"dlh2('2009-05-01', '100', '0.0', '3.32')", D(0)},
    {"dlh2('2009-05-01', '100', '0.0', '3.33')", D(-0.01)},
    {"dlh2('2009-05-01', 0, 10.5, 10)", D(0.5)},
    {"dlh2('2009-05-01', '', '', '5')", D(-5)},
    {"dlh2('2009-05-01', NULL, NULL, '5')", D(-5)},
    {"dlh2('2009-05-01', '0.0', '0.0', NULL)", N()},
    {"dlh2(NULL, '0.0', '0.0', '5')", N()},
    {"dlh2('2010-05-01', '0.0', '100', kifizetendo('2020-04-30', '2010-05-01', 'False', '2010-05-01', 10))", D(0)},
    {"dlh2('2010-05-01', '0.0', '100', kifizetendo('2020-04-30', '2010-05-01', 'True', '2010-05-01', 10))", D(90)},

    {"dlh('2010-05-31', '2010-05-01', '2020-04-30', '2010-05-01', '10', '0.0', '100', 'False')", D(0)},
    {"dlh('2010-05-31', '2010-05-01', '2020-04-30', '2010-05-01', '10', '0.0', '50', '')", D(-50)},
    {"dlh('2010-04-30', '2010-05-01', '2020-04-30', '2010-05-01', '10', '0.0', '50', NULL)", D(50)},
    // 10 years at 301.26 crowns = 3012.6 due; 100 euros = 3012.6 crowns, paid as 3013 whole crowns.
    {"dlh('2008-12-31', '2008-06-01', '2018-05-31', '2008-06-01', '301.26', '0.0', '100', 'False')", D(0.4)},
    {"dlh(NULL, '2010-05-01', '2020-04-30', '2010-05-01', '10', '0.0', '100', 'False')", N()},
    {"dlh('2030-01-01', '2010-05-01', NULL, '2010-05-01', '10', '0.0', '100', 'False')", N()},
    // With the one-off fee the rate sum is due once, as kifizetendo has it: 12.5 paid of 12.5 is settled.
    {"dlh('2016-01-31', '2015-06-01', '2025-05-31', '2015-06-01', '12.5', '0.0', '12.5', 'True')", D(0)},
    {"dlh('2016-01-31', '2015-06-01', '2025-05-31', '2015-06-01', '12.5', '0.0', '12.5', 'False')", D(-112.5)},
    {"dlh('2016-01-31', '2015-06-01', '2025-05-31', '2015-06-01', '12.5', '0.0', '12.5', 'true')", D(-112.5)},
    {"dlh('2016-01-31', '2015-06-01', NULL, '2015-06-01', '12.5', '0.0', '10', 'True')", D(-2.5)},
    {"dlh('2015-05-31', '2015-06-01', '2025-05-31', '2015-06-01', '12.5', '0.0', '0', 'True')", D(0)},

    {"PredpisVEUR('2008-06-01', '301.26')", D(10)},
    {"PredpisVEUR('2008-12-31', '100')", D(3.32)},
    {"PredpisVEUR('2009-01-01', '301.26')", D(301.26)},
    {"PredpisVEUR('2009-01-01', 12.345)", D(12.34)},
    {"PredpisVEUR(NULL, '100')", N()},
    {"PredpisVEUR('2009-01-01', NULL)", N()},

    {"FloatToChar(-3.14159, 8, 2)", S("-3.14")},
    {"FloatToChar(2.5, 8, 0)", S("2")},
    {"FloatToChar(0, 8, 2)", S("0.00")},
    {"FloatToChar(-0.001, 8, 2)", S("0.00")},
    {"FloatToChar(1234567.891, 8, 2)", S("1234567.89")},
    {"FloatToChar(dlh2('2008-12-31', '0.0', '10', '301.26'), 8, 2)", S("-0.26")},
    {"FloatToChar(NULL, 8, 2)", N()},

    {"GetMeno('Ján Novák')", S("Ján")},
    {"GetPriezvisko('Ján Novák')", S("Novák")},
    {"GetMeno('Mária Anna Nováková')", S("Mária Anna")},
    {"GetPriezvisko('Mária Anna Nováková')", S("Nováková")},
    {"GetMeno(' Novák ')", S("")},
    {"GetPriezvisko(' Novák ')", S("Novák")},
    {"GetMeno('')", S("")},
    {"GetMeno('Mária  Anna  Nováková ')", S("Mária  Anna")},
    {"GetPriezvisko('Mária  Anna  Nováková ')", S("Nováková")},
    {"GetPriezvisko('')", S("")},
    {"GetMeno(NULL)", N()},
    {"GetPriezvisko(NULL)", N()},
};

} // namespace

class DbFunctions : public OrganisationDbTest {
protected:

    // The expression is pasted into the statement as SQL, so values may stand in it as literals or
    // as question marks, which the list fills from left to right. The result is the first column
    // of the only row, and a NULL comes back as a null variant.
    QVariant eval(const QString &expr, const QVariantList &values = {})
    {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT ") + expr, values).exec(db);
        // next() must run before value(), because a fresh query stands ahead of its first row. It
        // is EXPECT and not ASSERT because GoogleTest's fatal assertions return without a value
        // and so compile only in void functions.
        EXPECT_TRUE(q.next());
        return q.value(0);
    }
};

TEST_P(DbFunctions, EveryCaseGivesItsResult)
{
    for (const Case &c : kCases) {
        // Adds the expression to each failure message of this round, since all rows share the same
        // assertion lines. The checks below are non-fatal, so one bad row does not hide those
        // after it.
        SCOPED_TRACE(c.expr);
        const QVariant v = eval(QString::fromUtf8(c.expr));
        // NULL has to be sorted out first. An invalid variant would otherwise reach the text
        // branch, where it reads as "" and an empty text would pass for NULL.
        if (!c.expected.isValid()) {
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        } else if (c.expected.typeId() == QMetaType::Double) {
            bool ok = false;
            // The comparison is exact, so the functions must return the rounded amount itself. For
            // 301 crowns paid on 301.26 a bare subtraction of doubles gives about
            // -0.25999999999999, which would not equal the expected -0.26.
            EXPECT_EQ(v.toDouble(&ok), c.expected.toDouble());
            EXPECT_TRUE(ok);
        } else {
            EXPECT_EQ(v.toString(), c.expected.toString());
        }
    }
}

// Bound values, as the catalogue passes them.
TEST_P(DbFunctions, TakesBoundDatesAndTexts)
{
    // The date lies before 2009, so the 10 euros become 301.26 crowns, count as 301, and leave 1
    // over the 300 due.
    EXPECT_EQ(eval(QStringLiteral("dlh2(?, ?, ?, ?)"),
                   {QDate(2008, 12, 15), QStringLiteral("0.0"), QStringLiteral("10"), QStringLiteral("300")})
                  .toDouble(),
              1.0);
    EXPECT_EQ(eval(QStringLiteral("GetDateInCHAR(?)"), {QDate(2018, 3, 5)}).toString(), QStringLiteral("05.03.2018"));
    EXPECT_EQ(eval(QStringLiteral("OrderByAscii(?)"), {QStringLiteral("B7")}).toString(), QStringLiteral("B17"));
}

// The stored values of a lease period feed the functions straight from their columns.
TEST_P(DbFunctions, WorkOnTableColumns)
{
    // The lease runs exactly ten years, so the rate of 301.26 gives the same 3012.6 that is stored
    // in Predpis. The seven values follow the order of the columns after ID.
    SqlStatement(QStringLiteral("INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, Predpis, UhradaSKK, "
                                "UhradaEur) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
                 {QDate(2008, 6, 1), QDate(2018, 5, 31), QDate(2008, 6, 1), 301.26, 3012.6, 0.0, 100.0})
        .exec(db);
    // kifizetendo takes the end of the lease before its start; swapped dates give a wrong, even
    // negative, amount. Its result goes straight into dlh2 as the sum due.
    QSqlQuery q = SqlStatement(QStringLiteral(
                                   "SELECT dlh2(Vystaveni, UhradaSKK, UhradaEur, kifizetendo(PrenajateDo, PrenajateOd, 'False', "
                                   "Vystaveni, PracovnaSadzb)) AS dlh, PredpisVEUR(Vystaveni, Predpis) AS eur, "
                                   "GetDateInCHAR(PrenajateOd) AS od FROM Lehota WHERE ID = 1"))
                      .exec(db);
    // Fatal on purpose: without a row the reads below would have nothing to stand on.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("dlh")).toDouble(), 0.4); // 3012.6 due, 100 EUR paid = 3013 crowns
    // The issue date in 2008 makes the 3012.6 a sum in crowns, and 3012.6 / 30.126 = 100. From
    // 01.01.2009 on the amount would count as euros already.
    EXPECT_EQ(q.value(QStringLiteral("eur")).toDouble(), 100.0);
    EXPECT_EQ(q.value(QStringLiteral("od")).toString(), QStringLiteral("01.06.2008"));
}

// An amount that is neither empty nor a number must fail the whole statement. Empty texts and NULL
// payments are different: the table has them count as nothing paid.
TEST_P(DbFunctions, RefusesATextThatIsNoNumber)
{
    // The query is used directly because the test needs the bool that its exec returns.
    QSqlQuery q(db);
    EXPECT_FALSE(q.exec(QStringLiteral("SELECT dlh2('2009-01-01', 'abc', '0', '1')")));
}

// GoogleTest runs a TEST_P body only for parameters given by an instantiation of its fixture; the
// plain TEST cases below need none.
KOLVARY_BOTH_ENGINES(DbFunctions);

TEST(DbFunctionsCpp, NaturalKeysSortLikeNumbers)
{
    QStringList codes{"10", "2", "A", "1a", "1", "100", "B2", "B10", "9"};
    // Each run of digits is led by its length, as in the table's rows: 2 becomes 12, 10 becomes
    // 210 and 100 becomes 3100, so plain text order puts shorter numbers first. 1a becomes 11a and
    // lands right after 1, whose key is 11. From nine digits on the length is written as 9 and two
    // digits, such as 909, which still sorts after the 8 of eight digits.
    std::sort(codes.begin(), codes.end(),
              [](const QString &a, const QString &b) { return CDbFunctions::orderByAscii(a) < CDbFunctions::orderByAscii(b); });
    EXPECT_EQ(codes, (QStringList{"1", "1a", "2", "9", "10", "100", "A", "B2", "B10"}));
}

// SQLite computes the Slovak key on the text's bytes, and so do the program's readers of stored names;
// whatever the text, the key is the program's own, also where a character outside the key's letters
// sends it down the general path.
TEST(DbFunctionsSqlite, SlovakKeyOfAnyTextIsTheProgramsKey)
{
    {
        // A connection name of its own keeps this database apart from the default connection and
        // from the fixture's, and in memory it leaves no file behind.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("skfold"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        // SQLite keeps user functions per open connection, so this has to follow open() and
        // precede the first SELECT that names SkFold.
        CDbFunctions::registerOn(db);
        // Slovak sorts ch as a single letter after h, hence the pairs in mixed case, doubled, and
        // next to accented letters. The literal with \x7f is split in two because a hex escape
        // would swallow the following b as another digit.
        const char *const texts[] = {"", "a", "ABC xyz", "Chochol", "cH", "CHCH", "cch", "Čh", "ščh", "Ďábel Ôsmy",
                                     "ŽŠČŘÄÔ žščřäô", "Ľubomír Ĺ Ŕ Ň Ť Ě Ů ö Ü", "Ÿvonne", "Straße", "Łukasz", "Ἀθῆναι",
                                     "日本 ch", "😀 Ch", "Müller-Lüdenscheidt", "a\x7f" "b", "Zoë ch"};
        for (const char *t : texts) {
            const QString text = QString::fromUtf8(t);
            SCOPED_TRACE(t);
            QSqlQuery q = SqlStatement(QStringLiteral("SELECT SkFold(?), SkFold(NULL)"), {text}).exec(db);
            ASSERT_TRUE(q.next());
            // The expected key is computed, not written out, so this proves that both ways agree
            // and not what the key looks like.
            EXPECT_EQ(q.value(0).toString(), CDbFunctions::slovakSortKey(text));
            EXPECT_TRUE(q.value(1).isNull());
            // The buffer starts filled to show that the key is added at its end and what stood
            // there before survives.
            QByteArray appended("kept");
            CDbFunctions::appendSlovakSortKey(text.toUtf8(), appended);
            EXPECT_EQ(appended, "kept" + CDbFunctions::slovakSortKey(text).toUtf8());
        }
    }
    // The connection may be removed only after db and the queries on it are gone, which is why the
    // block above closes first. Qt otherwise warns that the connection is still in use, and its
    // queries stop working.
    QSqlDatabase::removeDatabase(QStringLiteral("skfold"));
}
