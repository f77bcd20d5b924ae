#include "CKolvaryException.h"
#include "CStatementRunner.h"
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

KOLVARY_BOTH_ENGINES(StatementRunner);
