/*
 * Checks the catalogue's view-reading selects against a small filled organisation. A table pairs
 * each select with a plain query on the base tables, and the first test compares the ids both
 * give, with no stamp and with stamps before and after the writes. The other tests read chosen
 * columns straight from the views, and on PostgreSQL drop the views and let the schema update
 * restore them. The expected results rest on the rows written by the fixture, so changing those
 * rows means changing the literals in the tests.
 */
#include "CDbTriggers.h"
#include "CPostgresSchemaUpdate.h"
#include "CSQLCommand.h"
#include "OrganisationDbTest.h"

#include <QSqlRecord>
#include <algorithm>
#include <functional>

namespace {

using Select = std::function<SqlStatement(const QDateTime &)>;

struct ViewSelect {
    const char *name;
    // Takes the oldest ModifyDate wanted; the tests pass a null QDateTime to ask for rows of any
    // age.
    Select statement;
    const char *rowsOf; // a select of the ids the view must give: the rows its list shows
};

// Every select of the catalogue that reads a view.
const ViewSelect kViewSelects[] = {
    {"selectViewDataZmluvaByModifyDate", CSQLCommand::selectViewDataZmluvaByModifyDate,
     "SELECT ID FROM tbDataZmluva"},
    {"selectViewDataHrobMiestaByModifyDate", CSQLCommand::selectViewDataHrobMiestaByModifyDate,
     "SELECT hm.ID FROM HroboveMiesta hm LEFT JOIN Zmluva zm ON zm.ID = hm.ZmluvaID "
     "WHERE hm.ZmluvaID IS NULL OR zm.ZmlDo IS NULL"},
    {"SelectViewDataZosnulyBymodifyDateToKolvary", CSQLCommand::SelectViewDataZosnulyBymodifyDateToKolvary,
     "SELECT zs.ID FROM Zosnuly zs JOIN HroboveMiesta hm ON hm.ID = zs.HroboveMiestoID "
     "LEFT JOIN Zmluva zm ON zm.ID = hm.ZmluvaID WHERE hm.ZmluvaID IS NULL OR zm.ZmlDo IS NULL"},
    {"selectViewDataPlatUdajeByModifyDate", CSQLCommand::selectViewDataPlatUdajeByModifyDate,
     "SELECT ID FROM PlatobneUdaje"},
    {"SelectViewDataNajomnikByModiFyDate", CSQLCommand::SelectViewDataNajomnikByModiFyDate, "SELECT ID FROM Najomnik"},
};

} // namespace

// Two contracts, the second ended; a free place, places of both contracts, deceased in each, payments
// of both periods.
class ViewSelects : public OrganisationDbTest {
protected:
    // Tenants go in first and payments last: the first test takes its oldest stamp from Najomnik
    // and its newest from PlatobneUdaje. By the rowsOf queries the place list must give 1, 2 and
    // 3, and the deceased list 1 and 2.
    void fillOrganisation() override
    {
        insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", "Nováková Jana"}, {"RodCislo1", "655101"}, {"RodCislo2", "1234"}});
        insert("Najomnik", {{"ID", 2}, {"MenoPriezvisko", "Horváth Peter"}});
        contract(1, "1/2020", 1, 1, {2020, 1, 1});
        contract(2, "2/2010", 2, 2, {2010, 1, 1}, {2019, 12, 31});
        period(1, 1, {2020, 1, 1}, {2029, 12, 31}, {2020, 1, 1}, 10, 100, std::nullopt, 50);
        period(2, 2, {2010, 1, 1}, {2019, 12, 31}, {2010, 1, 1}, 10, 100, std::nullopt, 100);
        place(1, 1, "A", "1", 1, "1", 1);
        place(2, 1, "A", "1", 2, "1", 1);
        place(3, 1, "B", "2", 3, "1", std::nullopt);
        // The only place of the ended contract, so it must be missing from the place list, and
        // deceased 3, who lies in it, from the deceased list.
        place(4, 2, "C", "3", 4, "1", 2);
        insert("Zosnuly", {{"ID", 1}, {"Meno", "Ján"}, {"Priezvisko", "Čierny"}, {"HroboveMiestoID", 1}});
        insert("Zosnuly", {{"ID", 2}, {"Meno", "Eva"}, {"Priezvisko", "Biela"}, {"HroboveMiestoID", 3}});
        insert("Zosnuly", {{"ID", 3}, {"Meno", "Juraj"}, {"Priezvisko", "Sivý"}, {"HroboveMiestoID", 4}});
        payment(1, 1, {2020, 2, 1}, 50, std::nullopt);
        payment(2, 2, {2010, 2, 1}, 100, std::nullopt);
    }
    // Puts ids in a fixed order but keeps duplicates, so a view whose join gives a row twice fails
    // the comparison.
    QList<qint64> sorted(QList<qint64> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_P(ViewSelects, EveryViewSelectRunsAndGivesTheRowsOfItsList)
{
    // The database's own clock stamped the rows.
    const QDateTime oldest = CSqlCatalogueBase::parseStamp(
        scalar(QStringLiteral("SELECT GetDateTimeInCHAR(MIN(ModifyDate)) FROM Najomnik")).toString());
    const QDateTime newest = CSqlCatalogueBase::parseStamp(
        scalar(QStringLiteral("SELECT GetDateTimeInCHAR(MAX(ModifyDate)) FROM PlatobneUdaje")).toString());
    // Adding seconds to an invalid QDateTime leaves it invalid, so without this check a stamp that
    // failed to parse would turn the comparison below into a repeat of the one without a stamp.
    ASSERT_TRUE(oldest.isValid() && newest.isValid());
    for (const ViewSelect &v : kViewSelects) {
        SCOPED_TRACE(v.name);
        const QList<qint64> expected = sorted(ids(SqlStatement(QString::fromLatin1(v.rowsOf))));
        // Two empty lists would compare equal and prove nothing.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(sorted(ids(v.statement(QDateTime()))), expected);
        // Rows stamped at or after the stamp: all of them a minute before the first write, none an
        // hour after the last.
        EXPECT_EQ(sorted(ids(v.statement(oldest.addSecs(-60)))), expected);
        EXPECT_TRUE(ids(v.statement(newest.addSecs(3600))).isEmpty());
        // Every row carries its stamp.
        EXPECT_FALSE(record(v.statement(QDateTime())).value(QStringLiteral("ModifyDate")).isNull());
    }
}

// The views of a list show what the list shows of its rows.
TEST_P(ViewSelects, ViewsCarryTheListsColumns)
{
    const QSqlRecord place = record(SqlStatement(QStringLiteral("SELECT * FROM viewDataHroboveMiesta WHERE ID = 1")));
    EXPECT_EQ(place.value(QStringLiteral("Cislo")).toString(), QStringLiteral("1/2020"));
    EXPECT_EQ(place.value(QStringLiteral("HrobSekcia")).toString(), QStringLiteral("A"));
    const QSqlRecord dead = record(SqlStatement(QStringLiteral("SELECT * FROM viewDataZosnuly WHERE ID = 1")));
    EXPECT_EQ(dead.value(QStringLiteral("Priezvisko")).toString(), QStringLiteral("Čierny"));
    EXPECT_EQ(dead.value(QStringLiteral("HrobCislo")).toInt(), 1);
    // Payment 2 belongs to the ended contract: unlike the place and deceased lists, this one keeps
    // such rows.
    const QSqlRecord paid = record(SqlStatement(QStringLiteral("SELECT * FROM viewDataPlatobneUdaje WHERE ID = 2")));
    EXPECT_EQ(paid.value(QStringLiteral("Cislo")).toString(), QStringLiteral("2/2010"));
    EXPECT_EQ(paid.value(QStringLiteral("PlatbaEur")).toDouble(), 100.0);
    // Place 2 shares contract 1 with place 1, so looking it up by place must still lead to tenant
    // 1.
    const QSqlRecord leased = record(SqlStatement(QStringLiteral("SELECT * FROM ViewDataZmluva WHERE HroboveMiestoID = 2")));
    EXPECT_EQ(leased.value(QStringLiteral("MenoPriezvisko")).toString(), QStringLiteral("Nováková Jana"));
}

// A database made before the views were added gets them from the update.
TEST_P(ViewSelects, PostgresUpdateCreatesTheMissingViews)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "the server's update";
    QStringList dropped;
    for (const CDbTriggers::View &v : CDbTriggers::views()) {
        // This view stays in place, so it must not be among those the update reports as created.
        if (v.name.compare(CDbSchema::tenantViewName(), Qt::CaseInsensitive) == 0)
            continue;
        // PostgreSQL refuses to drop a view that another still depends on, so a dependent view has
        // to come before its source in views().
        exec(QStringLiteral("DROP VIEW ") + v.name);
        dropped << v.name;
    }
    const CPostgresSchemaUpdate::Summary done = CPostgresSchemaUpdate(db).run();
    // List equality includes order: the update must report the views in the order of views().
    EXPECT_EQ(done.views, dropped);
    for (const ViewSelect &v : kViewSelects)
        EXPECT_FALSE(ids(v.statement(QDateTime())).isEmpty()) << v.name;
    // A second run must find nothing left to do.
    EXPECT_FALSE(CPostgresSchemaUpdate(db).run().changed());
}

KOLVARY_BOTH_ENGINES(ViewSelects);
