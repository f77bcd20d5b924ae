/*
 * Checks how working tables, the temporary copies that windows and lists show and edit, are made,
 * filled, updated, emptied and dropped, on PostgreSQL and SQLite alike. A typical case seeds
 * source rows, builds a table with a CControlFields builder, hands a query or statement to the
 * matching setter and reads the copy back. A name has to be dropped before a builder can use it
 * again, while createOrEmpty accepts one that exists. Rows are addressed by the table's own row
 * key, which rowKeyOfId finds from an ID. Some cases go on to a CWorkingTableModel over the table,
 * to check its display, its refusals and that it leaves no read open.
 */
#include "CControlFields.h"
#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CKolvaryException.h"
#include "CSqliteStatement.h"
#include "CWorkingTableModel.h"
#include "OrganisationDbTest.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

class WorkingTables : public OrganisationDbTest {
protected:
    // A fully read source, as the data module hands it out.
    QSqlQuery source(const QString &sql, const QVariantList &values = {}) { return SqlStatement(sql, values).exec(db, false); }
    QList<QSqlRecord> rows(const CWorkingTable &t) { return t.rows(); }
};

// NULL reads as an empty text here and as 0 in num(), so a check that a field is NULL has to go to
// the record's value().
QString str(const QSqlRecord &r, const char *f) { return r.value(QLatin1String(f)).toString(); }
qint64 num(const QSqlRecord &r, const char *f) { return r.value(QLatin1String(f)).toLongLong(); }

} // namespace

// A window opened again finds the working table the last one left: of the same layout it is emptied
// where it stands (no schema change, which would make SQLite compile the connection's statements
// again), of another layout it is dropped and made with the new columns.
TEST_P(WorkingTables, CreateOrEmptyEmptiesTheSameLayoutAndRemakesAnother)
{
    const QString name = QStringLiteral("tmp_Emptied");
    // wider differs from layout in two ways: Meno grows from 20 to 40 characters and Obec is
    // added.
    const QList<WorkField> layout = {{"ID", DbColumnType::Integer}, {"Meno", DbColumnType::Char, 20}};
    const QList<WorkField> wider = {{"ID", DbColumnType::Integer}, {"Meno", DbColumnType::Char, 40}, {"Obec", DbColumnType::Char, 30}};
    // What a drop and a create change: the table's object on PostgreSQL, the temporary schema's
    // version on SQLite.
    auto made = [&] {
        // PostgreSQL folds an unquoted name to lower case, hence tmp_emptied. A table dropped and
        // made again gets another oid, and SQLite raises the schema version with each change, so
        // an equal number before and after means the table stayed in place.
        return GetParam() == DbEngine::PostgreSQL
                   ? scalar("SELECT CAST(oid AS bigint) FROM pg_class WHERE relname = 'tmp_emptied' AND relnamespace = pg_my_temp_schema()")
                         .toLongLong()
                   : scalar("PRAGMA temp.schema_version").toLongLong();
    };
    auto columns = [&] {
        // The condition is never true: the query gives no rows but still describes its columns.
        // The names are lowered because the two engines report their case differently.
        QSqlQuery q = run("SELECT * FROM " + name + " WHERE 1 = 0");
        QStringList names;
        for (int i = 0; i < q.record().count(); ++i)
            names << q.record().fieldName(i).toLower();
        return names;
    };

    CWorkingTable first = CWorkingTable::create(db, name, layout);
    first.appendRow({{"ID", 1}, {"Meno", "Novák"}});
    first.appendRow({{"ID", 2}, {"Meno", "Horváth"}});
    const qint64 before = made();
    // A lookup that finds no table reads as 0, and comparing 0 with 0 further down would prove
    // nothing.
    ASSERT_NE(before, 0);

    CWorkingTable again = CWorkingTable::createOrEmpty(db, name, layout);
    EXPECT_EQ(again.rowCount(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + name), 0);
    EXPECT_EQ(made(), before) << "the table of the same layout was made again";
    again.appendRow({{"ID", 3}, {"Meno", "Kováč"}});
    ASSERT_EQ(again.rows().size(), 1);
    EXPECT_EQ(str(again.rows().first(), "Meno"), "Kováč");

    CWorkingTable other = CWorkingTable::createOrEmpty(db, name, wider);
    EXPECT_EQ(other.rowCount(), 0);
    EXPECT_NE(made(), before) << "the table of another layout was kept";
    // The row key column comes first, ahead of the fields of the layout.
    EXPECT_EQ(columns(), QStringList({CWorkingTable::rowKeyName().toLower(), "id", "meno", "obec"}));
    // 25 characters: too long for the old length of 20, within the new one of 40.
    const QString longName = QStringLiteral("Nováková-Horváthová Mária");
    other.appendRow({{"ID", 4}, {"Meno", longName}, {"Obec", "Senec"}});
    ASSERT_EQ(other.rows().size(), 1);
    EXPECT_EQ(str(other.rows().first(), "Meno"), longName);
    EXPECT_EQ(str(other.rows().first(), "Obec"), "Senec");
}

// A table emptied to be filled again keeps nothing of the rows it held: on the server their pages are given
// back at once (a temporary table is never vacuumed, and every read would go through them again).
TEST_P(WorkingTables, AnEmptiedTableKeepsNothingOfItsRows)
{
    const QString name = QStringLiteral("tmp_Refilled");
    const QList<WorkField> layout = {{"ID", DbColumnType::Integer}, {"Meno", DbColumnType::Char, 40}};
    CWorkingTable t = CWorkingTable::create(db, name, layout);
    const bool server = GetParam() == DbEngine::PostgreSQL;
    auto pages = [&] {
        // On PostgreSQL the size in bytes is divided by the usual page of 8192; on SQLite dbstat
        // gives one row for each page, so counting rows counts pages. SQLite compares the name
        // with its case, so it is written there just as the table was created.
        return server ? scalar("SELECT pg_relation_size(c.oid) / 8192 FROM pg_class c WHERE relname = 'tmp_refilled' "
                               "AND relnamespace = pg_my_temp_schema()")
                            .toLongLong()
                      : scalar("SELECT COUNT(*) FROM dbstat('temp') WHERE name = 'tmp_Refilled'").toLongLong();
    };
    // One statement writes all 20000 rows, past appendRow, so it has to supply the row key itself.
    // The fixed part of the name is 24 bytes in UTF-8, which makes 480,000 bytes of text, or more
    // than 58 pages of 8192, before any overhead.
    run(QStringLiteral("INSERT INTO %1 (%2, ID, Meno) SELECT n, n, 'Nováková-Horváthová ' || n FROM (%3) s")
            .arg(name, CWorkingTable::rowKeyName(),
                 server ? QStringLiteral("SELECT generate_series(1, 20000) AS n")
                        : QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 20000) SELECT n FROM r")));
    // The table must have grown first, or the small size after emptying would say nothing.
    ASSERT_GT(pages(), 50);
    CWorkingTable again = CWorkingTable::createOrEmpty(db, name, layout);
    EXPECT_EQ(again.rowCount(), 0);
    // One page is allowed because SQLite keeps a root page even for an empty table.
    EXPECT_LE(pages(), 1);
    again.appendRow({{"ID", 1}, {"Meno", "Kováč"}});
    ASSERT_EQ(again.rows().size(), 1);
    EXPECT_EQ(str(again.rows().first(), "Meno"), "Kováč");
    // The new row goes into the first page, not behind space left by the old rows.
    EXPECT_LE(pages(), 1);
}

// One burial slot per row: source rows first, then blank rows numbered from countZosnuly.
TEST_P(WorkingTables, BurialSlots)
{
    exec("INSERT INTO Zosnuly (ID, Priezvisko, HroboveMiestoID) VALUES (7, 'Novák', 40), (8, 'Nováková', 40)");
    // pocetPoch is the number of rows wanted and caps the source rows too: with two rows and one
    // slot only 7 is kept. A blank row gets count plus its position from 0, not plus the number of
    // blanks so far: after source row 7 in position 0, count 100 gives 101 and 102, while an empty
    // source with count 50 gives 50 and 51.
    struct Case {
        const char *name;
        const char *where;
        qint64 count;
        int pocetPoch;
        std::vector<qint64> ids;
    } cases[] = {
        {"one source row, three slots", "ID = 7", 100, 3, {7, 101, 102}},
        {"no slots", "ID IN (7, 8)", 100, 0, {}},
        {"two rows, one slot", "ID IN (7, 8)", 100, 1, {7}},
        {"empty source", "ID = 0", 50, 2, {50, 51}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds the same name again, which fails while the table exists. On the first
        // pass there is nothing to drop, and drop has to accept that.
        CWorkingTable::drop(db, "tmp_TempZosnuly");
        CWorkingTable tb = CControlFields::CreateAdsTableZosnuly(db, "tmp_TempZosnuly");
        QSqlQuery ds = source(QStringLiteral("SELECT * FROM Zosnuly WHERE %1 ORDER BY ID").arg(QLatin1String(c.where)));
        CControlFields::setAdsTableZosnuly(ds, c.count, c.pocetPoch, "3", "A", "2", "15", "40", tb);
        const QList<QSqlRecord> r = rows(tb);
        ASSERT_EQ(r.size(), qsizetype(c.ids.size()));
        for (qsizetype i = 0; i < r.size(); ++i) {
            EXPECT_EQ(num(r[i], "ID"), c.ids[i]);
            // The grave's place comes from the arguments for source rows and blank rows alike: the
            // seeded rows hold no cemetery number, section, row or grave number. The setter takes
            // these as texts, and "3" and "15" read back as numbers.
            EXPECT_EQ(num(r[i], "CintorinCislo"), 3);
            EXPECT_EQ(str(r[i], "HrobSekcia"), "A");
            EXPECT_EQ(str(r[i], "HrobRad"), "2");
            EXPECT_EQ(num(r[i], "HrobCislo"), 15);
            EXPECT_EQ(num(r[i], "HroboveMiestoID"), 40);
            EXPECT_FALSE(r[i].value("ModifyDate").isNull());
            // One fill stamps all its rows with the same moment.
            EXPECT_EQ(r[i].value("ModifyDate"), r[0].value("ModifyDate"));
        }
        // The test for emptiness comes first because the case without slots has no ids[0] to look
        // at.
        if (!r.isEmpty() && c.ids[0] == 7) {
            EXPECT_EQ(str(r[0], "Priezvisko"), "Novák");
        }
    }
}

// What an empty source gives: one ID-only row, one with DovodInt -1, or nothing.
TEST_P(WorkingTables, EmptySourceRules)
{
    using Build = CWorkingTable (*)(QSqlDatabase, const QString &);
    // build makes the table and fill runs the setter with the ID fixed in its lambda, so the 12
    // passed for the contract is the 12 expected in its row. In expected, an empty QVariant stands
    // for a column that must be NULL.
    struct Case {
        const char *name;
        Build build;
        std::function<void(QSqlQuery &, CWorkingTable &)> fill;
        int rows;
        QVariantMap expected;
    } cases[] = {
        {"contract", [](QSqlDatabase d, const QString &n) { return CControlFields::CreateAdsTableZmluva(d, n); },
         [](QSqlQuery &ds, CWorkingTable &t) { CControlFields::setAdsTableZmluva(ds, 12, t); }, 1,
         {{"ID", 12}, {"Cislo", QVariant()}, {"Hotovosti", QVariant()}}},
        {"grave place", [](QSqlDatabase d, const QString &n) { return CControlFields::CreateAdsTableHroboveMiesta(d, n); },
         [](QSqlQuery &ds, CWorkingTable &t) { CControlFields::setAdsTableHroboveMiesta(ds, 13, t); }, 1, {{"ID", 13}}},
        {"tenant", [](QSqlDatabase d, const QString &n) { return CControlFields::CreateAdsTableNajomnik(d, n); },
         [](QSqlQuery &ds, CWorkingTable &t) { CControlFields::setAdsTableNajomnik(ds, 14, t); }, 1, {{"ID", 14}}},
        {"notice", CControlFields::CreateAdsTableVypoved,
         [](QSqlQuery &ds, CWorkingTable &t) { CControlFields::setAdsTableVypoved(ds, 15, t); }, 1,
         {{"ID", 15}, {"DovodInt", -1}, {"Dovod", QVariant()}}},
        {"place for a contract", [](QSqlDatabase d, const QString &n) { return CControlFields::CreateAdsTableHroboveMiesta(d, n); },
         [](QSqlQuery &ds, CWorkingTable &t) { CControlFields::setAdsTableHroboveMiestaAZmluvaID(ds, 3, t); }, 0, {}},
        {"periods of a contract", [](QSqlDatabase d, const QString &n) { return CControlFields::CreateAdsTableLehota(d, n); },
         [](QSqlQuery &ds, CWorkingTable &t) { CControlFields::setAdsTableLehota2(ds, t); }, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CWorkingTable::drop(db, "tmp_T");
        CWorkingTable tb = c.build(db, "tmp_T");
        // The same empty result serves every case, whatever table its setter is meant for: without
        // a row there is no field to read.
        QSqlQuery ds = source("SELECT * FROM Zmluva WHERE ID = -1");
        c.fill(ds, tb);
        const QList<QSqlRecord> r = rows(tb);
        ASSERT_EQ(r.size(), c.rows);
        // Cases that expect no row have an empty map, so the loop never reaches for r[0] there.
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            // NULL is checked apart, since toLongLong() would turn it into 0 and let it pass for a
            // real zero.
            if (it.value().isNull())
                EXPECT_TRUE(r[0].value(it.key()).isNull()) << it.key().toStdString();
            else
                EXPECT_EQ(r[0].value(it.key()).toLongLong(), it.value().toLongLong()) << it.key().toStdString();
        }
    }
}

// A builder refuses a name that is taken, and wraps the database's error in a text of its own. The
// name becomes free only through an explicit drop.
TEST_P(WorkingTables, BuildingANameTwiceFailsWithTheBuildersText)
{
    // The returned object is thrown away at once, yet the table stays on the connection: the
    // second build below still collides with it.
    CControlFields::CreateAdsTableZmluva(db, "tmp_TempZmluva");
    try {
        CControlFields::CreateAdsTableZmluva(db, "tmp_TempZmluva");
        FAIL() << "built twice";
    } catch (const CKolvaryException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("CControlFields.CreateAdsTableZmluva "));
    }
    // Dropping is qualified: a real table of a working table's name is never touched.
    EXPECT_THROW(CWorkingTable::drop(db, "Zmluva"), CKolvaryException);
    CWorkingTable::drop(db, "tmp_TempZmluva");
    EXPECT_NO_THROW(CControlFields::CreateAdsTableZmluva(db, "tmp_TempZmluva"));
}

// Payments: padded birth numbers, the period of the argument, the contract of the arguments.
TEST_P(WorkingTables, PaymentCopyPadsBirthNumbersAndTakesThePeriodOfTheArgument)
{
    // Birth numbers are stored as numbers and so have lost their leading zeros. The copy pads the
    // first part to six digits and the second to four: 51234 becomes 051234 and 12 becomes 0012.
    exec("INSERT INTO PlatobneUdaje (ID, LehotaID, RodCislo1, RodCislo2, DatumPlatby, PlatbaEur) VALUES"
         " (1, 9, 51234, 12, '2020-03-05', 10.5), (2, 8, NULL, NULL, NULL, NULL)");
    CWorkingTable tb = CControlFields::CreateAdsTablePlatUdaje(db, "tmp_TempPlatobneUdaje");
    QSqlQuery ds = source("SELECT * FROM PlatobneUdaje ORDER BY ID");
    // The period "4" replaces the 9 and 8 of the source rows. The two dates are the contract's
    // start and end, where an empty text becomes NULL; "77" is the ID for the single row written
    // when the source is empty.
    CControlFields::setAdsTablePlatUdaje(ds, tb, "4", "Z-1", "01.02.2019", "", "77");
    const QList<QSqlRecord> r = rows(tb);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(str(r[0], "RodCislo1"), "051234");
    EXPECT_EQ(str(r[0], "RodCislo2"), "0012");
    // A payer without a birth number keeps none (not 000000/0000).
    EXPECT_TRUE(r[1].value("RodCislo1").isNull());
    EXPECT_TRUE(r[1].value("RodCislo2").isNull());
    for (const QSqlRecord &row : r) {
        EXPECT_EQ(num(row, "LehotaID"), 4);
        EXPECT_EQ(str(row, "ZmlCislo"), "Z-1");
        // The text is read day first: 01.02.2019 is the first of February.
        EXPECT_EQ(row.value("ZmlOd").toDate(), QDate(2019, 2, 1));
        EXPECT_TRUE(row.value("ZmlDo").isNull());
    }
    EXPECT_EQ(r[0].value("DatumPlatby").toDate(), QDate(2020, 3, 5));
    EXPECT_DOUBLE_EQ(r[0].value("PlatbaEur").toDouble(), 10.5);

    QSqlQuery none = source("SELECT * FROM PlatobneUdaje WHERE ID = -1");
    // Emptied, not dropped, so the same tb can be filled again. Without this the two earlier rows
    // would still be counted.
    tb.clear();
    CControlFields::setAdsTablePlatUdaje(none, tb, "4", "Z-1", "", "", "77");
    ASSERT_EQ(tb.rowCount(), 1);
    EXPECT_EQ(num(rows(tb)[0], "ID"), 77);
}

// The grave-place copy keeps the whole contract number and the picture's bytes.
TEST_P(WorkingTables, GravePlaceCopyKeepsLongContractNumberAndPicture)
{
    // The length is given because the bytes include zeros: taken as a C string, the picture would
    // end after its first four bytes.
    const QByteArray picture("\x89PNG\0\r\n\x1a\n\0\xff", 11);
    const QString cislo = QString(50, QLatin1Char('7'));
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, VojnovyHrob, hrobPicture, ZmluvaID)"
         " VALUES (5, 1, 'A', '2', 3, ?, ?, 9)",
         {true, picture});
    exec("INSERT INTO Zmluva (ID, Cislo, ZmlOd) VALUES (9, ?, '2001-02-03')", {cislo});
    CWorkingTable tb = CControlFields::CreateAdsTableHroboveMiesta(db, "tmp_TempHroboveMiesta");
    QSqlQuery place = source("SELECT * FROM HroboveMiesta WHERE ID = 5");
    // The place has to be copied first: it makes the row whose key the contract's data are then
    // written to.
    CControlFields::setAdsTableHroboveMiesta(place, 5, tb);
    QSqlQuery contract = source("SELECT Cislo, ZmlOd, ZmlDo FROM Zmluva WHERE ID = 9");
    CControlFields::setAdsTableHroboveMiestaZmluvUdaje(contract, tb, tb.rowKeys().first());
    const QSqlRecord r = rows(tb).first();
    EXPECT_EQ(r.value("hrobPicture").toByteArray(), picture);
    EXPECT_EQ(str(r, "Cislo"), cislo);
    EXPECT_EQ(r.value("ZmlOd").toDate(), QDate(2001, 2, 3));
    EXPECT_TRUE(r.value("VojnovyHrob").toBool());
    EXPECT_EQ(num(r, "HrobCislo"), 3);
}

// An update operation over one row takes each source row in turn: the last one stays.
TEST_P(WorkingTables, UpdateFromTwoRowSourceKeepsTheSecond)
{
    exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (1, 10, 'Prvý', 'A'), (2, 20, 'Druhý', 'B')");
    CWorkingTable tb = CControlFields::CreateAdsTableCintoriny(db, "tmp_TempCintoriny");
    QSqlQuery all = source("SELECT * FROM Cintorin ORDER BY ID");
    CControlFields::setAdsTableCintoriny(all, tb);
    ASSERT_EQ(tb.rowCount(), 2);
    // The update addresses a row by its row key, which is not the ID column and has to be looked
    // up.
    const qint64 first = tb.rowKeyOfId(1);
    // A query of its own, so the update does not depend on where the copy left the first one.
    QSqlQuery again = source("SELECT * FROM Cintorin ORDER BY ID");
    // Both source rows are written to the one row with ID 1: Cislo becomes 10 and then 20, Nazov
    // first Prvý and then Druhý. The ID of the second source row is not carried over.
    CControlFields::updateAdsTableCintoriny(again, tb, first);
    const QSqlRecord r = tb.row(first);
    EXPECT_EQ(num(r, "ID"), 1); // never written
    EXPECT_EQ(num(r, "Cislo"), 20);
    EXPECT_EQ(str(r, "Nazov"), "Druhý");
}

// The picker's copy takes one record at a time and derives further columns from it: a joined birth
// number and numeric forms of texts such as the postcode, which can then be sorted as numbers.
TEST_P(WorkingTables, PickerCopiesNumbersAsWholeNumbersBeyond32Bits)
{
    exec("CREATE TEMP TABLE src (ID integer, oznac varchar(2), MenoPriezvisko varchar(500), CisloOP varchar(15),"
         " ICO varchar(10), DIC_ICDPH varchar(15), PSC varchar(6), Obec varchar(50), Ulica varchar(50),"
         " SupisneCislo integer, OrientacCislo varchar(10), Priezvisko varchar(50), Meno varchar(50), Titul varchar(20),"
         " RodCislo1 varchar(6), RodCislo2 varchar(4))");
    exec("INSERT INTO src VALUES (1, 'NJ', ?, 'AB1', '', '2020123456', '811 01', 'Obec', 'Ulica', 1234, '5', 'P', 'M', '',"
         " NULL, NULL)",
         {QString(300, QLatin1Char('x'))});
    CWorkingTable tb = CControlFields::CreateAdsTableNajomnikPelmo(db, "tmp_TempNameNajomnikPelmo");
    QSqlQuery ds = source("SELECT * FROM src");
    // The setter takes the current record, so the query has to stand on a row before the call.
    ASSERT_TRUE(ds.next());
    CControlFields::setAdsTableNajomnikPelmoOneRows(ds.record(), tb, true);
    // Stepping stays with the caller: after the copy the query is still on its first row.
    EXPECT_EQ(ds.at(), 0);
    const QSqlRecord r = rows(tb).first();
    // Both halves of the birth number are NULL, so only the slash between them is left.
    EXPECT_EQ(str(r, "RodCislo"), "/");
    EXPECT_EQ(r.value("DIC_ICDPHInt").toLongLong(), 2020123456LL);
    // The space inside the postcode is dropped before it becomes a number: '811 01' gives 81101.
    EXPECT_EQ(num(r, "PSCInt"), 81101);
    // An empty text gives NULL, not 0.
    EXPECT_TRUE(r.value("ICOInt").isNull());
    EXPECT_EQ(str(r, "MenoPriezvisko").size(), 200); // the picker keeps 200 characters
    EXPECT_EQ(str(r, "SupisneCisloStr"), "123");
    EXPECT_TRUE(r.value("Zomrel").toBool());
}

TEST_P(WorkingTables, RateDatesBecomeSortableNumbers)
{
    // Dates and rates are plain text in this source, so the setter has to parse both.
    exec("CREATE TEMP TABLE src (TypHrobFK varchar(50), Datum varchar(10), SadzbaEUR varchar(10), SadzbaSKK varchar(10))");
    exec("INSERT INTO src VALUES ('D', '01.01.2009', '12.500', '377'), ('D', '31.12.2010', '', NULL)");
    CWorkingTable tb = CControlFields::CreateAdsTableTypHrobovSadzby(db, "tmp_TempViewDataTypHrobovSadzby");
    // This sorts texts, not dates. It gives the order the checks rely on because '01.01.2009'
    // comes before '31.12.2010' as text too.
    QSqlQuery ds = source("SELECT * FROM src ORDER BY Datum");
    CControlFields::setAdsTableTypHrobovSadzby(ds, tb);
    const QList<QSqlRecord> r = rows(tb);
    ASSERT_EQ(r.size(), 2);
    // Year, month and day are put together as year * 10000 + month * 100 + day: 01.01.2009 gives
    // 20090000 + 100 + 1 = 20090101. Numbers of this form sort in the order of their dates.
    EXPECT_EQ(num(r[0], "aDatum"), 20090101);
    EXPECT_EQ(num(r[1], "aDatum"), 20101231);
    EXPECT_DOUBLE_EQ(r[0].value("SadzbaEUR").toDouble(), 12.5);
    // An empty rate is unknown and stays NULL; it does not become a rate of 0.
    EXPECT_TRUE(r[1].value("SadzbaEUR").isNull());
    CWorkingTableModel model(tb);
    // The table holds the number 12.5; the three decimals are added by the model when it shows the
    // value.
    EXPECT_EQ(model.data(model.index(0, model.column("SadzbaEUR"))).toString(), QStringLiteral("12.500"));
}

// A window's model holds every row of its working table at once, however many: no read of it stays
// open, so the connection may drop another working table (a window opened from this one, a list
// built again by its poll) while the model is shown.
TEST_P(WorkingTables, ModelReadsEveryRowAndLeavesNoReadOpen)
{
    const QList<WorkField> fields{{QStringLiteral("ID"), DbColumnType::Integer}, {QStringLiteral("Nazov"), DbColumnType::Char, 20}};
    CWorkingTable many = CWorkingTable::create(db, QStringLiteral("tmp_Many"), fields);
    // One transaction around the 700 single inserts, so that SQLite does not commit each of them
    // on its own.
    db.transaction();
    for (int i = 1; i <= 700; ++i)
        many.appendRow({{QStringLiteral("ID"), i}, {QStringLiteral("Nazov"), QStringLiteral("riadok %1").arg(i)}});
    db.commit();
    // Made before the model, so that it can be dropped while the model is in use.
    CWorkingTable::create(db, QStringLiteral("tmp_Other"), fields);
    CWorkingTableModel model(many);
    EXPECT_EQ(model.rowCount(), 700);
    // Index 699 is the last of the 700 rows. A model that loads its rows in batches would not have
    // reached it yet and would still hold a read open.
    EXPECT_EQ(model.value(699, QStringLiteral("ID")).toInt(), 700);
    EXPECT_TRUE(CSqliteStatement::readingStatements(db).isEmpty()) << CSqliteStatement::readingStatements(db).join(';').toStdString();
    EXPECT_NO_THROW(CWorkingTable::drop(db, QStringLiteral("tmp_Other")));
    // Reading again must leave no read open either, which the create and the drop that follow
    // confirm.
    EXPECT_TRUE(model.select());
    EXPECT_EQ(model.rowCount(), 700);
    EXPECT_NO_THROW(CWorkingTable::createOrEmpty(db, QStringLiteral("tmp_Other"), {{QStringLiteral("X"), DbColumnType::Integer}}));
    EXPECT_NO_THROW(CWorkingTable::drop(db, QStringLiteral("tmp_Other")));
    // What follows is a rule of SQLite alone: it refuses to drop a table while a statement on the
    // same connection is still being read.
    if (GetParam() != DbEngine::SQLite)
        return;
    // A read left open is named by the refused drop, for the error log.
    CWorkingTable::create(db, QStringLiteral("tmp_Other"), fields);
    // The open read is on tmp_Many, not on the table being dropped: a read of another table is
    // enough to block the drop.
    QSqlQuery reading = SqlStatement(QStringLiteral("SELECT ID FROM tmp_Many")).exec(db);
    ASSERT_TRUE(reading.next());
    try {
        CWorkingTable::drop(db, QStringLiteral("tmp_Other"));
        // Only records the failure, unlike FAIL(), so the case still goes on to close the read.
        ADD_FAILURE() << "dropped while a read was open";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("SELECT ID FROM tmp_Many"))) << e.message().toStdString();
    }
    // finish() ends the read but keeps the query object, and the drop refused before then goes
    // through.
    reading.finish();
    EXPECT_NO_THROW(CWorkingTable::drop(db, QStringLiteral("tmp_Other")));
}

TEST_P(WorkingTables, DebtorCopyKeepsDateAndAmountsAsText)
{
    exec("CREATE TEMP TABLE src (zmlID integer, Cislo varchar(50), zmlOd date, UhradaSKK double precision,"
         " UhradaEur double precision, Predpis double precision, dlh double precision, MenoPriezvisko varchar(50))");
    // The first row has a date but no amount in SKK; the second has amounts of zero and no date.
    exec("INSERT INTO src VALUES (1, 'Z1', '2018-03-05', NULL, 12.5, 20, -7.5, 'A'), (2, 'Z2', NULL, 0, 0, 0, 0, 'B')");
    CWorkingTable tb = CControlFields::CreateAdsTableDlznik(db, "tmp_TempDlznik");
    QSqlQuery ds = source("SELECT * FROM src ORDER BY zmlID");
    // The date passed in takes the place of a missing contract start in the sort text: the second
    // row gets 20260102.
    CControlFields::setAdsTableDlznik(ds, tb, QDate(2026, 1, 2));
    const QList<QSqlRecord> r = rows(tb);
    ASSERT_EQ(r.size(), 2);
    // The start date is kept twice, as a text to show with the day first and as one that sorts by
    // year, month and day.
    EXPECT_EQ(str(r[0], "zmlOd"), "05.03.2018");
    EXPECT_EQ(str(r[0], "zmlOdDate"), "20180305");
    EXPECT_EQ(str(r[0], "dlhStr"), "-7.5");
    // A missing amount stays NULL and does not turn into the text of a zero.
    EXPECT_TRUE(r[0].value("UhradaSKKStr").isNull());
    EXPECT_EQ(str(r[1], "zmlOdDate"), "20260102");
}

// The editing copy refuses a text longer than the real column and leaves the row as it was.
TEST_P(WorkingTables, EditingModelRefusesTooLongTextAndRevertsToThePreviousTenant)
{
    exec("INSERT INTO Najomnik (ID, MenoPriezvisko, PSC, ModifyDate) VALUES (1, 'Ján Prvý', '81101', '2020-01-01 10:00:00'),"
         " (2, 'Eva Druhá', '90101', NULL)");
    CWorkingTable tb = CControlFields::CreateAdsTableNajomnik(db, "tmp_TempNajomnik");
    QSqlQuery ds = source("SELECT * FROM Najomnik WHERE ID = 1");
    CControlFields::setAdsTableNajomnik(ds, 1, tb);
    CWorkingTableModel model(tb);
    QStringList signalled;
    // Collects each refusal as a code followed by its text, so one refusal adds two entries to the
    // list.
    QObject::connect(&model, &CWorkingTableModel::refused,
                     [&](const QString &text, const QString &code) { signalled << code << text; });
    ASSERT_EQ(model.rowCount(), 1);
    // Six characters are refused where the five of "81102" are accepted below.
    EXPECT_FALSE(model.setValue(0, "PSC", "811011"));
    EXPECT_EQ(model.lastRefusal().code, QStringLiteral("31"));
    // Compared before the next refusal, which would add entries of its own. The signal and
    // lastRefusal() have to tell the same story.
    EXPECT_EQ(signalled, (QStringList{QStringLiteral("31"), model.lastRefusal().text()}));
    // A number column refuses a text that is not a whole number.
    EXPECT_FALSE(model.setValue(0, "SupisneCislo", "12a"));
    EXPECT_TRUE(model.setValue(0, "PSC", "81102"));

    QSqlQuery other = source("SELECT * FROM Najomnik WHERE ID = 2");
    // Writes the other tenant into row 0 of the model, its ID included, as edits that can still be
    // taken back.
    CControlFields::editAdsTableNajomnik(other, model, 0);
    EXPECT_EQ(model.value(0, "MenoPriezvisko").toString(), QStringLiteral("Eva Druhá"));
    EXPECT_EQ(model.value(0, "ID").toLongLong(), 2);
    EXPECT_FALSE(model.value(0, "ModifyDate").isNull()); // kept
    // Takes back all the edits of the row together, the new postcode as well as the other tenant's
    // data.
    model.revertAll();
    EXPECT_EQ(model.value(0, "MenoPriezvisko").toString(), QStringLiteral("Ján Prvý"));
    EXPECT_EQ(model.value(0, "ID").toLongLong(), 1);
}

// List copies: built set-based, free places get ZmluvaID 0, names are cut, sort keys computed.
TEST_P(WorkingTables, ListCopyOfGravePlaces)
{
    // Place 1 has no contract; place 2 belongs to contract 5, inserted next.
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES"
         " (1, 1, 'A10', '2', 1, NULL), (2, 1, 'A9', '2', 2, 5)");
    exec("INSERT INTO Zmluva (ID, Cislo) VALUES (5, '12/2020')");
    // A statement, not a query already run: the setter gets the SQL with its bound value and
    // builds the whole list from it.
    const SqlStatement list("SELECT hm.ID, hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo, z.Cislo, hm.ZmluvaID,"
                            " hm.ModifyDate FROM HroboveMiesta hm LEFT JOIN Zmluva z ON z.ID = hm.ZmluvaID WHERE hm.ID > ?",
                            {0});
    CWorkingTable tb = CControlFields::CreateAdsTableHrobMiestaEV(db, "tmp_TempViewDataHroboveMiesta");
    CControlFields::setAdsTableHrobMiestaEV(list, tb);
    CControlFields::createIndexes(tb, {{"aHrobSekcia", "aHrobRad"}, {"ID"}});
    ASSERT_EQ(tb.rowCount(), 2);
    // The list has no ORDER BY, so the rows are looked up by ID instead of relying on their order.
    const QList<QSqlRecord> r{tb.row(tb.rowKeyOfId(1)), tb.row(tb.rowKeyOfId(2))};
    EXPECT_EQ(num(r[0], "ZmluvaID"), 0);
    EXPECT_TRUE(CControlFields::isFreePlace(r[0].value("ZmluvaID")));
    // Both forms count as free: the 0 of the copy and the NULL of the source table.
    EXPECT_TRUE(CControlFields::isFreePlace(QVariant()));
    EXPECT_FALSE(CControlFields::isFreePlace(r[1].value("ZmluvaID")));
    EXPECT_TRUE(r[0].value("Cislo").isNull());
    EXPECT_TRUE(r[0].value("aCislo").isNull());
    EXPECT_EQ(num(r[1], "ZmluvaID"), 5);
    // The columns that start with a hold sort keys. Each has to equal what orderByAscii gives for
    // the same text, whether the row came from the list or from a single update.
    EXPECT_EQ(str(r[1], "aCislo"), CDbFunctions::orderByAscii("12/2020"));
    EXPECT_EQ(str(r[0], "aHrobSekcia"), CDbFunctions::orderByAscii("A10"));

    // One row over an existing one: ID and ModifyDate stay.
    QSqlQuery changed = source("SELECT 99 AS ID, 2 AS CintorinCislo, 'B' AS HrobSekcia, '1' AS HrobRad, 4 AS HrobCislo,"
                               " NULL AS Cislo, NULL AS ZmluvaID, NULL AS ModifyDate");
    // As with the picker, the update takes a record, so the query must be on its row first.
    ASSERT_TRUE(changed.next());
    const qint64 key = tb.rowKeyOfId(2);
    CControlFields::updateAdsTableHrobMiestaEV(changed.record(), tb, key);
    const QSqlRecord u = tb.row(key);
    // The source says 99, but the row remains the one with ID 2.
    EXPECT_EQ(num(u, "ID"), 2);
    EXPECT_EQ(num(u, "ZmluvaID"), 0);
    EXPECT_EQ(str(u, "HrobSekcia"), "B");
    // The sort key has to change with the section, or the row would go on being sorted under A9.
    EXPECT_EQ(str(u, "aHrobSekcia"), CDbFunctions::orderByAscii("B"));
}

// One contract with nearly everything missing: the list still has to take it, with its long name
// cut and zeros in place of the absent period and grave.
TEST_P(WorkingTables, ContractListCutsNamesAndGivesZeroForMissingPlace)
{
    // Typed NULLs: PostgreSQL takes an untyped NULL of a select list for text.
    const SqlStatement list(
        "SELECT 1 AS ID, 2 AS NajomnikID, CAST(NULL AS integer) AS LehotaID, 'Z1' AS Cislo, CAST(NULL AS date) AS ZmlOd,"
        " CAST(NULL AS date) AS ZmlDo, CAST(NULL AS integer) AS CintorinCislo, CAST(NULL AS varchar(20)) AS HrobSekcia,"
        " CAST(NULL AS varchar(20)) AS HrobRad, CAST(NULL AS integer) AS HrobCislo,"
        " CAST(? AS varchar(500)) AS MenoPriezvisko, CAST(NULL AS date) AS PrenajateOd, CAST(NULL AS date) AS PrenajateDo,"
        " CAST(NULL AS date) AS Vystaveni, CAST(NULL AS double precision) AS PracovnaSadzb,"
        " CAST(NULL AS double precision) AS UhradaSKK, CAST(NULL AS double precision) AS UhradaEur,"
        " CAST(NULL AS timestamp) AS ModifyDate",
        {QString(400, QLatin1Char('m'))});
    CWorkingTable tb = CControlFields::CreateAdsTableZmluvaEV(db, "tmp_TTempViewDataZmluva");
    CControlFields::setAdsTableZmluvaEV(list, tb);
    const QSqlRecord r = rows(tb).first();
    // The name of 400 characters is cut to the 252 the list keeps, without an error.
    EXPECT_EQ(str(r, "MenoPriezvisko").size(), 252);
    EXPECT_EQ(num(r, "LehotaID"), 0);
    EXPECT_EQ(num(r, "CintorinCislo"), 0);
    EXPECT_EQ(num(r, "HrobCislo"), 0);
    EXPECT_DOUBLE_EQ(r.value("ennyitKellettEddigKifizetni").toDouble(), 0.0);
    // A missing date stays missing; only the numbers get a zero.
    EXPECT_TRUE(r.value("ZmlOd").isNull());
}

// Several connections can belong to one user. The list shows the user's name once and numbers the
// names as it adds them.
TEST_P(WorkingTables, ConnectedStationsListEachNameOnce)
{
    exec("CREATE TEMP TABLE src (n integer, UserName varchar(50))");
    exec("INSERT INTO src VALUES (1, 'anna'), (2, 'boris'), (3, 'anna')");
    CWorkingTable tb = CControlFields::CreateAdsTableUsersEV(db, "tmp_TempUsers");
    // The order is fixed so that anna is met first and the numbering can be checked.
    QSqlQuery ds = source("SELECT * FROM src ORDER BY n");
    CControlFields::setAdsTableUsersEV(ds, tb);
    const QList<QSqlRecord> r = rows(tb);
    ASSERT_EQ(r.size(), 2);
    // src has no ID column: anna gets 1, boris 2, and the second anna adds neither a row nor a
    // number.
    EXPECT_EQ(num(r[0], "ID"), 1);
    EXPECT_EQ(num(r[1], "ID"), 2);
}

// The cases above take their engine from GetParam(), and GoogleTest runs a TEST_P case only for a
// suite that has been instantiated with parameters.
KOLVARY_BOTH_ENGINES(WorkingTables);
