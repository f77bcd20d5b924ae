/*
 * Runs the statements that CSQLCommand builds against a real organisation database and checks the
 * rows they leave behind or return. The fixture takes its connection and raw exec helper from
 * OrganisationDbTest and adds short helpers that run a statement and reduce its result to one
 * value, a list of IDs or a row count. A typical case fills tables through the builders or through
 * plain SQL, runs the statement under test and reads the outcome back by a separate path. The
 * engine arrives as the test parameter, so one body covers the SQL of each engine. The plain TEST
 * cases need no database: they check which arguments the builders refuse and how dates and stamps
 * are turned into text and back.
 */
#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CSqlCatalogueBase.h"
#include "CWorkingTable.h"
#include "OrganisationDbTest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <tuple>

// The statements of the code lists, contracts and grave places on an organisation database.
class CatalogueStatements : public OrganisationDbTest {
protected:
    // Hands back the executed query before its first row, so a caller has to call next() before
    // reading a value.
    QSqlQuery run(const SqlStatement &st) { return st.exec(db); }
    // Executes the statements in the order the script holds them, on the same connection, and
    // drops their results.
    void run(const SqlScript &script)
    {
        for (const SqlStatement &st : script)
            st.exec(db);
    }
    // Takes the first column of the first row. Without a row it gives an invalid QVariant, which
    // also answers isNull() with true and toInt() with 0, so a caller that must tell a missing row
    // from a NULL column or a zero has to count the rows as well.
    QVariant scalar(const SqlStatement &st)
    {
        QSqlQuery q = run(st);
        return q.next() ? q.value(0) : QVariant();
    }
    // Wraps plain SQL and its positional values, so that results can be checked without going
    // through a builder.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return scalar(SqlStatement(sql, values)); }
    // Sorts the IDs so that a comparison does not depend on the order the engine returns them in.
    // Duplicates are kept: a join that yields place 1 twice shows up as {1, 1}. Cases that check
    // an ORDER BY read the query themselves.
    QList<qint64> ids(const SqlStatement &st)
    {
        QSqlQuery q = run(st);
        QList<qint64> out;
        while (q.next())
            out << q.value(0).toLongLong();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Steps through the result instead of asking QSqlQuery::size(), which returns -1 where a
    // driver cannot report the size.
    int rowCount(const SqlStatement &st)
    {
        QSqlQuery q = run(st);
        int n = 0;
        while (q.next())
            ++n;
        return n;
    }

    // Writes a grave place through the upsert, so a second call with the same ID changes the
    // existing row. The four empty arguments are the note, the two flags and the number of
    // burials, which end up NULL. An empty zmluva makes a place without a contract.
    void place(qint64 id, qint64 cintorin, const QString &sekcia, const QString &rad, qint64 cislo,
               const QString &typ, OptId zmluva)
    {
        run(CSQLCommand::InsertIntoHroboveMiesta({id, {cintorin, sekcia, rad, cislo}, typ, {}, {}, {}, {}, zmluva}));
    }
    // Writes a contract for tenant 1 starting on 1 May 2010; leaving out zmlDo leaves it open. As
    // this too is an upsert, calling it again with the same ID can end a contract or reopen it.
    // The period comes last here but before the dates in the record.
    void contract(qint64 id, const QString &cislo, const QDate &zmlDo = {}, OptId lehota = std::nullopt)
    {
        run(CSQLCommand::InsertIntoZmluva({id, cislo, 1, lehota, QDate(2010, 5, 1), zmlDo}));
    }
};

// Sends texts with quotes, semicolons, backslashes and comment marks through each listed write and
// expects them back character for character. This holds as long as values are bound; pasted into
// the SQL, the quote in O'Brien would close the literal early.
TEST_P(CatalogueStatements, AwkwardTextIsStoredUnchangedByEveryWrite)
{
    // The statement is kept as a function because a new one has to be built for each text.
    struct Write {
        const char *name;
        std::function<SqlStatement(const QString &)> statement;
        const char *readBack; // one column of the written row
    };
    // HroboveMiesta is listed twice with the same write in order to read back two columns,
    // Poznamka and HrobSekcia. The second label is not a table name, which does no harm because it
    // matches none of the cleanup conditions in the loop.
    const QList<Write> writes = {
        {"Cintorin", [](const QString &v) { return CSQLCommand::InsertIntoCintorin({1, 1, v, v}); },
         "SELECT Nazov FROM Cintorin WHERE ID = 1"},
        {"TypHrobov", [](const QString &v) { return CSQLCommand::getInsertIntoTypHrobov({1, v, v, Eur(), Skk()}); },
         "SELECT Popis FROM TypHrobov WHERE ID = 1"},
        {"TypHrobovSadzby",
         [](const QString &v) { return CSQLCommand::getInsertIntoTypHrobovSadzby({v, QDate(2005, 1, 1), Eur(QStringLiteral("1")), Skk()}); },
         "SELECT TypHrobFK FROM TypHrobovSadzby"},
        {"Zmluva", [](const QString &v) { return CSQLCommand::InsertIntoZmluva({1, v, 1, 1, {}, {}}); },
         "SELECT Cislo FROM Zmluva WHERE ID = 1"},
        {"Vypoved", [](const QString &v) { return CSQLCommand::InsertIntoVypoved({1, 1, v, -1}); },
         "SELECT Dovod FROM Vypoved WHERE ID = 1"},
        {"HroboveMiesta",
         [](const QString &v) { return CSQLCommand::InsertIntoHroboveMiesta({1, {1, v, v, 1}, v, v, true, false, 2, {}}); },
         "SELECT Poznamka FROM HroboveMiesta WHERE ID = 1"},
        {"HroboveMiesta.HrobSekcia",
         [](const QString &v) { return CSQLCommand::InsertIntoHroboveMiesta({1, {1, v, v, 1}, v, v, true, false, 2, {}}); },
         "SELECT HrobSekcia FROM HroboveMiesta WHERE ID = 1"},
        {"DodatokHrobMiesta",
         [](const QString &v) { return CSQLCommand::InsertIntoDodatokHrobMiesta({1, 1, {1, v, v, 1}, v, 10.5}); },
         "SELECT HrobRad FROM DodatokHrobMiesta WHERE ID = 1"},
        {"HrobMiestaTlacZmluva",
         [](const QString &v) { return CSQLCommand::InsertIntoHrobMiestaTlacZmluva({1, 1, {1, v, v, 1}, v, 10.5}); },
         "SELECT HrobTyp FROM HrobMiestaTlacZmluva WHERE ID = 1"},
        {"tbUcetPrijemca", [](const QString &v) { return CSQLCommand::InsertIntoUcetPrijemca({1, v, QStringLiteral("0200"), v}); },
         "SELECT Account FROM tbUcetPrijemca WHERE ID = 1"},
    };
    // Short enough for the narrowest column written (10 characters).
    const QStringList values = {QStringLiteral("O'Brien"), QStringLiteral("a;DROP t"), QStringLiteral("C:\\x\\n"),
                                QStringLiteral("x -- y"), QStringLiteral("Š'');--")};
    for (const Write &w : writes) {
        for (const QString &v : values) {
            // Rates have no ID and are keyed by type and date, so each new text would add another
            // row. The read-back has no WHERE clause and needs the table to hold just the row
            // written last.
            if (QLatin1String(w.name) == QLatin1String("TypHrobovSadzby"))
                exec(QStringLiteral("DELETE FROM TypHrobovSadzby"));
            // Removes the row with ID 1 that the previous text left, so the read can find only
            // what this write stored. The label doubles as the table name here, so it must stay
            // exact for these two tables.
            if (QLatin1String(w.name).startsWith(QLatin1String("HrobMiestaTlac")) || QLatin1String(w.name).startsWith(QLatin1String("Dodatok")))
                exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(w.name));
            run(w.statement(v));
            EXPECT_EQ(scalar(QString::fromLatin1(w.readBack)).toString(), v) << w.name;
        }
    }
}

// Writes row 4 with full data and then again with empty data. An empty argument has to reach the
// database as NULL and replace the old value; a statement that skipped empty arguments would leave
// the earlier value standing and fail here.
TEST_P(CatalogueStatements, UpsertsOverwriteEveryDataColumnAndNullEmptyOnes)
{
    // full and empty must carry the same ID, 4, because the queries below look for it literally.
    struct Case {
        const char *table;
        SqlStatement full;
        SqlStatement empty;
        QStringList dataColumns;
    };
    // The full grave place passes false for Pamiatka and still expects the column to be non-NULL:
    // false is a stored value, and only a missing flag becomes NULL. The picture is left out of
    // the column list because the upsert does not touch it.
    const QList<Case> cases = {
        {"Cintorin", CSQLCommand::InsertIntoCintorin({4, 3, QStringLiteral("N"), QStringLiteral("A")}),
         CSQLCommand::InsertIntoCintorin({4, {}, {}, {}}), {"Cislo", "Nazov", "Adresa"}},
        {"TypHrobov", CSQLCommand::getInsertIntoTypHrobov({4, QStringLiteral("T"), QStringLiteral("P"), Eur(12.5), Skk(376.58)}),
         CSQLCommand::getInsertIntoTypHrobov({4, {}, {}, Eur(), Skk()}), {"Typ", "Popis", "SadzbaEUR", "SadzbaSKK"}},
        {"Zmluva", CSQLCommand::InsertIntoZmluva({4, QStringLiteral("Z-1"), 2, 3, QDate(2010, 1, 1), QDate(2020, 1, 1)}),
         CSQLCommand::InsertIntoZmluva({4, {}, {}, {}, {}, {}}), {"Cislo", "NajomnikID", "LehotaID", "ZmlOd", "ZmlDo"}},
        {"Vypoved", CSQLCommand::InsertIntoVypoved({4, 2, QStringLiteral("dôvod"), 3}),
         CSQLCommand::InsertIntoVypoved({4, {}, {}, {}}), {"ZmlID", "Dovod", "DovodInt"}},
        {"HroboveMiesta",
         CSQLCommand::InsertIntoHroboveMiesta({4, {1, QStringLiteral("A"), QStringLiteral("2"), 3}, QStringLiteral("T"),
                                               QStringLiteral("p"), true, false, 2, 9}),
         CSQLCommand::InsertIntoHroboveMiesta({4, {}, {}, {}, {}, {}, {}, {}}),
         {"CintorinCislo", "HrobCislo", "HrobRad", "HrobSekcia", "HrobTyp", "Poznamka", "VojnovyHrob", "Pamiatka",
          "PocetPochov", "ZmluvaID"}},
        {"tbUcetPrijemca", CSQLCommand::InsertIntoUcetPrijemca({4, QStringLiteral("123"), QStringLiteral("0200"), QStringLiteral("SK31")}),
         CSQLCommand::InsertIntoUcetPrijemca({4, {}, {}, {}}), {"Account", "CodeBank", "Iban"}},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        // The full row has to go in first, otherwise the empty write would have nothing to
        // overwrite.
        run(c.full);
        for (const QString &col : c.dataColumns)
            EXPECT_FALSE(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = 4").arg(col, table)).isNull()) << c.table << " " << col.toStdString();
        run(c.empty);
        // One row proves that the second write hit row 4 instead of adding another or removing it.
        // Without this count the NULL checks below would also pass on a missing row, since
        // scalar() gives a null value then.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1) << c.table;
        for (const QString &col : c.dataColumns)
            EXPECT_TRUE(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = 4").arg(col, table)).isNull()) << c.table << " " << col.toStdString();
        // A new row with every data argument empty holds its ID alone.
        QSqlQuery q = run(SqlStatement(c.empty.sql, QVariantList{5} + c.empty.values.mid(1)));
        // Row 5 was written with the SQL of the empty case, its first bound value changed from 4
        // to 5. This works only while the builders bind the ID first and bind it once.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = 5").arg(table)).toInt(), 1) << c.table;
    }
}

// Moves a place that has a picture and expects the picture to survive, because the upsert is given
// no picture and must not reset the column.
TEST_P(CatalogueStatements, GravePlaceUpsertKeepsTheStoredPicture)
{
    // Sized by the literal itself: the bytes after the NUL belong to the picture.
    static constexpr char kPicture[] = "\x89PNG\r\n\x1a\n\0\xff binary";
    // The minus one drops just the closing NUL of the literal. The length is passed explicitly
    // because QByteArray would otherwise measure up to the first NUL and cut the data there.
    const QByteArray picture(kPicture, sizeof kPicture - 1);
    place(1, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T"), {});
    // The picture is set with plain SQL, as the record of the upsert has no field for it.
    exec(QStringLiteral("UPDATE HroboveMiesta SET hrobPicture = ? WHERE ID = 1"), {picture});
    // The same ID with a new position. Finding the row by cemetery 2, section B, row 2, number 2
    // proves that the upsert did rewrite it, so the picture was not kept merely because nothing
    // happened.
    place(1, 2, QStringLiteral("B"), QStringLiteral("2"), 2, QStringLiteral("T"), {});
    QSqlQuery q = run(CSQLCommand::selectHroboveMiestoByCintorinCisloHrobSekciaHrobRadHrobCislo({2, QStringLiteral("B"), QStringLiteral("2"), 2}));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("hrobPicture")).toByteArray(), picture);
}

// The next ID is the largest one plus one, and 1 for an empty table. With the IDs 1, 2 and 5 it
// must be 6: counting rows would give 4, and filling the gap would give 3.
TEST_P(CatalogueStatements, NextIdOfEveryTable)
{
    struct Case { const char *table; SqlStatement next; };
    // tbUcetPrijemca appears twice because two builders answer for it and both have to agree.
    const QList<Case> cases = {
        {"Cintorin", CSQLCommand::getCintorinMaxID()},
        {"TypHrobov", CSQLCommand::getTypHrobovMaxID()},
        {"Zmluva", CSQLCommand::getZmluvaMaxID()},
        {"Vypoved", CSQLCommand::getVypovedMaxID()},
        {"HroboveMiesta", CSQLCommand::getHroboveMiestaMaxID()},
        {"DodatokHrobMiesta", CSQLCommand::getDodatokHrobMiestaMaxID()},
        {"HrobMiestaTlacZmluva", CSQLCommand::getHrobMiestaTlacZmluvaMaxID()},
        {"tbUcetPrijemca", CSQLCommand::getTbUcetPrijemcaMaxID()},
        {"tbUcetPrijemca", CSQLCommand::getUcetPrijemcaMaxID()},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        // The second tbUcetPrijemca case would otherwise start with rows 1, 2 and 5 from the first
        // and get 6 where 1 is expected.
        exec(QStringLiteral("DELETE FROM ") + table);
        QSqlQuery q = run(c.next);
        ASSERT_TRUE(q.next()) << c.table;
        // Read by name here, so the column alias num is part of what the statement has to provide;
        // below it is read by position.
        EXPECT_EQ(q.record().value(QStringLiteral("num")).toLongLong(), 1) << c.table;
        for (qint64 id : {1, 2, 5})
            exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(table), {id});
        EXPECT_EQ(scalar(c.next).toLongLong(), 6) << c.table;
    }
    // Rates are keyed by type and date; their next-ID statement still answers.
    EXPECT_EQ(scalar(CSQLCommand::getTypHrobovSadzbyMaxID()).toLongLong(), 1);
}

// A placeholder is a row that holds an ID and no data yet. Each case reserves rows 1 and 2, fills
// one column of row 2 and clears the placeholders: row 1 must go and row 2 must stay.
TEST_P(CatalogueStatements, PlaceholderRowsAreCountedAndClearedUntilFilled)
{
    // count may be an empty function for a table without a counting statement. Calling it then
    // would throw std::bad_function_call, hence the checks before each use.
    struct Case {
        const char *table;
        std::function<SqlStatement(qint64)> insert;
        std::function<SqlStatement(qint64)> count;
        SqlStatement clear;
        const char *fill; // sets one data column of row ID 2
    };
    // One filled column must be enough to make a row real, and the cases fill columns of different
    // kinds: a date, a text, a number and a rate. Where there is no builder for the placeholder, a
    // plain INSERT of the ID makes it.
    const QList<Case> cases = {
        {"Zmluva", [](qint64 id) { return CSQLCommand::InsertIntoZmluvaEmthyRow(id); },
         [](qint64 id) { return CSQLCommand::selectCountZmluvaEmthyRow(id); }, CSQLCommand::deleteFromZmluvaEmpthyRow(),
         "UPDATE Zmluva SET ZmlDo = '2020-01-01' WHERE ID = 2"},
        {"Vypoved", [](qint64 id) { return CSQLCommand::InsertIntoVypovedEmpthyRow(id); },
         [](qint64 id) { return CSQLCommand::selectVypovedEmpthyRow(id); }, CSQLCommand::deleteFromVypovedEmpthyRow(),
         "UPDATE Vypoved SET Dovod = 'x' WHERE ID = 2"},
        {"HroboveMiesta", [](qint64 id) { return CSQLCommand::InsertIntoHroboveMiestaEmthyRow(id); },
         [](qint64 id) { return CSQLCommand::selecCountHrobEmthyRow(id); }, CSQLCommand::deleteFromHroboveMiestaEmpthyRow(),
         "UPDATE HroboveMiesta SET PocetPochov = 2 WHERE ID = 2"},
        {"Cintorin", [](qint64 id) { return SqlStatement(QStringLiteral("INSERT INTO Cintorin (ID) VALUES (?)"), {id}); },
         {}, CSQLCommand::deleteFromCintorinEmpthyRow(), "UPDATE Cintorin SET Adresa = 'a' WHERE ID = 2"},
        {"TypHrobov", [](qint64 id) { return SqlStatement(QStringLiteral("INSERT INTO TypHrobov (ID) VALUES (?)"), {id}); },
         {}, CSQLCommand::deleteFromTypHrobovEmpthyRow(), "UPDATE TypHrobov SET SadzbaSKK = '1' WHERE ID = 2"},
    };
    for (const Case &c : cases) {
        run(c.insert(1));
        run(c.insert(2));
        if (c.count) {
            EXPECT_EQ(scalar(c.count(1)).toInt(), 1) << c.table;
            // ID 3 was not inserted, so the count must look at the given ID and not at
            // placeholders in general; otherwise it would be 2.
            EXPECT_EQ(scalar(c.count(3)).toInt(), 0) << c.table;
        }
        exec(QString::fromLatin1(c.fill));
        if (c.count) {
            EXPECT_EQ(scalar(c.count(2)).toInt(), 0) << c.table;
        }
        // The statement takes no ID and clears whatever is still empty. It has to run after the
        // fill, or row 2 would be removed as well.
        run(c.clear);
        EXPECT_EQ(ids(SqlStatement(QStringLiteral("SELECT ID FROM ") + QString::fromLatin1(c.table))), QList<qint64>{2}) << c.table;
    }
}

// In the working table a placeholder is recognised by its own ID and by its contract together.
TEST_P(CatalogueStatements, WorkingTablePlaceholderCountNeedsItsContract)
{
    QSqlQuery q(db);
    // A temporary table is visible only on the connection that created it, so it is made on db,
    // where the statements run too. The columns are text apart from the picture, whose binary type
    // is named differently by the engines.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "CREATE TEMPORARY TABLE tmp_TempHroboveMistaInZmluva (ID varchar(10), CintorinCislo varchar(10), HrobCislo varchar(10),"
        " HrobRad varchar(20), HrobSekcia varchar(20), HrobTyp varchar(50), Poznamka varchar(250), VojnovyHrob varchar(10),"
        " Pamiatka varchar(10), PocetPochov varchar(20), hrobPicture %1, ZmluvaID varchar(10), ModifyDate varchar(19))")
                           .arg(GetParam() == DbEngine::PostgreSQL ? QStringLiteral("bytea") : QStringLiteral("blob"))))
        << q.lastError().text().toStdString();
    exec(QStringLiteral("INSERT INTO tmp_TempHroboveMistaInZmluva (ID, ZmluvaID) VALUES ('7', '3')"));
    // The place ID stays 7, so the results below differ only through the contract and the row's
    // contents.
    auto count = [this](OptId zml) {
        return scalar(CSQLCommand::selecCountHrobEmthyRowInDB(7, zml, HrobWorkingTable::TempHroboveMistaInZmluva)).toInt();
    };
    EXPECT_EQ(count(3), 1);
    EXPECT_EQ(count(4), 0);
    // A missing contract is no wildcard: the row belongs to contract 3 and is not counted.
    EXPECT_EQ(count(std::nullopt), 0);
    // One data column is enough to end the placeholder state, while ID and ZmluvaID, both set from
    // the start, did not count as data.
    exec(QStringLiteral("UPDATE tmp_TempHroboveMistaInZmluva SET HrobRad = '1'"));
    EXPECT_EQ(count(3), 0);
    // The name of a permanent table is refused, so a statement meant for a working table cannot be
    // pointed at the real grave places by its name.
    EXPECT_THROW(CSqlCatalogueBase::workingTable(QStringLiteral("HroboveMiesta")), CKolvaryException);
}

// Despite its name the statement returns the number of other places that occupy the position, so 0
// means the position can be used. A place counts if it has no contract, if its contract does not
// exist, or if its contract is open; a place whose contract has ended does not.
TEST_P(CatalogueStatements, MiestoIsEmptyCountsOnlyPlacesStillTaken)
{
    const HrobPosition pos{1, QStringLiteral("A"), QStringLiteral("1"), 5};
    // The own ID is the place being edited and is left out of the count. Passing 99, which no
    // place here has, leaves nothing out.
    auto clashes = [&](qint64 ownId) { return scalar(CSQLCommand::miestoIsEmpty(pos, ownId)).toInt(); };

    place(1, 1, QStringLiteral("A"), QStringLiteral("1"), 5, QStringLiteral("T"), {});
    place(2, 1, QStringLiteral("A"), QStringLiteral("1"), 5, QStringLiteral("T"), 10); // contract 10 does not exist yet
    place(3, 1, QStringLiteral("A"), QStringLiteral("2"), 5, QStringLiteral("T"), {}); // other row
    // No contracts at all: every other place at the position counts.
    EXPECT_EQ(clashes(99), 2);
    // Place 1 leaves itself out, so place 2 remains. Place 3 lies in row 2 and does not take part.
    EXPECT_EQ(clashes(1), 1);

    contract(10, QStringLiteral("Z10"), QDate(2015, 1, 1)); // ended
    EXPECT_EQ(clashes(99), 1); // only the free place 1
    EXPECT_EQ(clashes(1), 0);  // the place's own ID never clashes

    // Writing contract 10 without an end date sets ZmlDo back to NULL, and place 2 counts again
    // next to place 1.
    contract(10, QStringLiteral("Z10")); // open again
    EXPECT_EQ(clashes(99), 2);
    // Without an own ID the statement could not tell the edited place from a clash, so it is
    // refused instead of counting too many.
    EXPECT_THROW(CSQLCommand::miestoIsEmpty(pos, std::nullopt), CKolvaryException);
}

// An empty part of a position is stored as NULL, and in SQL a comparison with = does not match
// NULL. The lookup therefore has to treat an empty part as a search for NULL, or place 1 could not
// be found.
TEST_P(CatalogueStatements, PositionLookupsMatchEmptyPartsAsNull)
{
    place(1, 1, QString(), QStringLiteral("1"), 5, QStringLiteral("T"), {});
    place(2, 1, QStringLiteral("A"), QStringLiteral("1"), 5, QStringLiteral("T"), {});
    // Just place 1 is expected: the empty section means "has no section" and not "any section",
    // which would bring in place 2 too.
    EXPECT_EQ(ids(CSQLCommand::selectHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo({1, QString(), QStringLiteral("1"), 5})),
              QList<qint64>{1});
    EXPECT_EQ(ids(CSQLCommand::selectHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo({1, QStringLiteral("A"), QStringLiteral("1"), 5})),
              QList<qint64>{2});
    EXPECT_EQ(scalar(CSQLCommand::selectPocetHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo({1, QStringLiteral("A"), QStringLiteral("1"), 5})).toInt(), 1);
    EXPECT_EQ(scalar(CSQLCommand::selectPocetHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo({2, QStringLiteral("A"), QStringLiteral("1"), 5})).toInt(), 0);
}

// The picker offers places that have no contract and have both a type and a section, sorted by
// position.
TEST_P(CatalogueStatements, FreePlacesForThePicker)
{
    place(1, 1, QStringLiteral("B"), QStringLiteral("1"), 1, QStringLiteral("T"), {});
    place(2, 1, QStringLiteral("A"), QStringLiteral("1"), 2, QStringLiteral("T"), {});
    place(3, 1, QStringLiteral("A"), QStringLiteral("1"), 3, QString(), {}); // no type
    place(4, 1, QString(), QStringLiteral("1"), 4, QStringLiteral("T"), {}); // no section
    place(5, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T"), 7); // leased
    place(6, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T"), {});
    QSqlQuery q = run(CSQLCommand::selectHroboveMiestaByWithOutZmluva());
    // The IDs are collected in the order of the result, because ids() would sort them and hide a
    // wrong ORDER BY.
    QList<qint64> order;
    while (q.next())
        order << q.record().value(QStringLiteral("ID")).toLongLong();
    // Place 6 is A/1/1, place 2 is A/1/2 and place 1 is B/1/1, so the section sorts first and the
    // number decides within the same section and row.
    EXPECT_EQ(order, (QList<qint64>{6, 2, 1}));
    // The list names places to leave out: of 6, 2 and 1 only 2 remains.
    EXPECT_EQ(ids(CSQLCommand::selectHroboveMiestaByWithOutZmluva({6, 1})), QList<qint64>{2});
    // The count is wider than the list. It takes each place without a contract, so 1, 2, 3, 4 and
    // 6, including the ones that lack a type or a section.
    EXPECT_EQ(scalar(CSQLCommand::pocetHroboveMiestaByWithOutZmluva()).toInt(), 5);
}

TEST_P(CatalogueStatements, PlacesOfAContract)
{
    // The place stores the type code T; Popis has to come from the TypHrobov row with that code.
    exec(QStringLiteral("INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (1, 'T', 'Dvojhrob')"));
    place(1, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T"), 7);
    place(2, 1, QStringLiteral("A"), QStringLiteral("1"), 2, QStringLiteral("T"), 7);
    place(3, 1, QStringLiteral("A"), QStringLiteral("1"), 3, QStringLiteral("T"), {});
    EXPECT_EQ(ids(CSQLCommand::selectHroboveMiestaByZmluvaID2(7)), (QList<qint64>{1, 2}));
    // No contract gives no rows, neither an exception nor the free places, although place 3 has a
    // NULL contract.
    EXPECT_EQ(rowCount(CSQLCommand::selectHroboveMiestaByZmluvaID2(std::nullopt)), 0);
    QSqlQuery q = run(CSQLCommand::selectHroboveMiestaByZmluvaID(7));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("Popis")).toString(), QStringLiteral("Dvojhrob"));
}

// A place is offered for a notice until its contract has one.
TEST_P(CatalogueStatements, PlacesForANoticeIgnoreNoticesStillReserved)
{
    const HrobPosition pos{1, QStringLiteral("A"), QStringLiteral("1"), 1};
    place(1, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T"), 7);
    // A reserved notice belongs to no contract yet. Its NULL matters because a NOT IN over a list
    // that contains NULL is not true for any value, which would make each leased place vanish from
    // the result.
    run(CSQLCommand::InsertIntoVypovedEmpthyRow(1)); // ZmlID still NULL
    EXPECT_EQ(ids(CSQLCommand::selectCountHrobForVypoved(pos)), QList<qint64>{1});
    // Now contract 7 has a real notice, and place 1 drops out.
    run(CSQLCommand::InsertIntoVypoved({2, 7, QStringLiteral("d"), 1}));
    EXPECT_TRUE(ids(CSQLCommand::selectCountHrobForVypoved(pos)).isEmpty());
    // A place at the same position without a contract is offered, whatever notices exist.
    place(2, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T"), {});
    EXPECT_EQ(ids(CSQLCommand::selectCountHrobForVypoved(pos)), QList<qint64>{2});

    contract(8, QStringLiteral("Z8"));
    // This lookup also needs the contract it is asked for to exist: contract 8 was just written,
    // while 7 is known only as a number on place 1 and on the notice.
    EXPECT_EQ(ids(CSQLCommand::selectFromVypoved(pos, 8)), (QList<qint64>{1, 2}));
    EXPECT_EQ(ids(CSQLCommand::selectFromVypoved(pos, 7)), QList<qint64>{}); // contract 7 does not exist
    place(3, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T"), 8);
    // Place 3 is at the same position but already belongs to contract 8, so it is not listed for
    // that contract.
    EXPECT_EQ(ids(CSQLCommand::selectFromVypoved(pos, 8)), (QList<qint64>{1, 2}));
}

TEST_P(CatalogueStatements, ContractSelects)
{
    contract(1, QStringLiteral("Z-1"));
    contract(2, QStringLiteral("Z-2"));
    place(1, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T"), 1);
    place(2, 1, QStringLiteral("A"), QStringLiteral("1"), 2, QStringLiteral("T"), 1);
    place(3, 1, QStringLiteral("A"), QStringLiteral("1"), 3, QStringLiteral("T"), 1);
    place(4, 1, QStringLiteral("A"), QStringLiteral("1"), 4, QStringLiteral("T"), {});

    // The statement returns one row for each place of the contract. Contract 1 has three places
    // and gives three rows that repeat the contract data; contract 2 has none and gives no row at
    // all, so this select cannot be used to check that a contract exists.
    QSqlQuery q = run(CSQLCommand::selectZmluvaByZmluvaID(1));
    int rows = 0;
    while (q.next()) {
        ++rows;
        EXPECT_EQ(q.record().value(QStringLiteral("Cislo")).toString(), QStringLiteral("Z-1"));
        // The start date arrives as text already formatted by the SQL, not as a date value.
        EXPECT_EQ(q.record().value(QStringLiteral("ZmlOd")).toString(), QStringLiteral("01.05.2010"));
        EXPECT_TRUE(q.record().contains(QStringLiteral("VarSymb")));
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(rowCount(CSQLCommand::selectZmluvaByZmluvaID(2)), 0);
    EXPECT_EQ(ids(CSQLCommand::selectZmluvaByHroboveMiestoID(2)), QList<qint64>{1});
    EXPECT_EQ(rowCount(CSQLCommand::selectZmluvaByHroboveMiestoID(4)), 0);

    // Counts other contracts with the same number. Contract 1 may keep Z-1, giving 0, while
    // contract 2 would clash with it, giving 1.
    EXPECT_EQ(scalar(CSQLCommand::selectEqualsZmlCislo(QStringLiteral("Z-1"), 1)).toInt(), 0);
    EXPECT_EQ(scalar(CSQLCommand::selectEqualsZmlCislo(QStringLiteral("Z-1"), 2)).toInt(), 1);

    // Without an ID the statement lists the contracts without restriction, including contract 2,
    // which has no places.
    EXPECT_EQ(ids(CSQLCommand::selectZmluvaByZmlID()), (QList<qint64>{1, 2}));
    EXPECT_EQ(ids(CSQLCommand::selectZmluvaByZmlID(2)), QList<qint64>{2});
    EXPECT_EQ(ids(CSQLCommand::selectZmluvaByID(2)), QList<qint64>{2});

    // An empty end date reopens the contract, an empty period clears it.
    run(CSQLCommand::InsertIntoZmluva({2, QStringLiteral("Z-2"), 1, 5, QDate(2010, 5, 1), QDate(2020, 1, 1)}));
    run(CSQLCommand::InsertIntoZmluva({2, QStringLiteral("Z-2"), 1, {}, QDate(2010, 5, 1), {}}));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT ZmlDo FROM Zmluva WHERE ID = 2")).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LehotaID FROM Zmluva WHERE ID = 2")).isNull());

    run(CSQLCommand::InsertIntoVypoved({1, 1, QStringLiteral("Úmrtie"), 2}));
    q = run(CSQLCommand::selectVypovedByZmlID(1));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("DovodInt")).toInt(), 2);
    // The reason is looked up by the contract number, a text, and not by the contract ID.
    EXPECT_EQ(scalar(CSQLCommand::selectDovodByZmluvaCislo(QStringLiteral("Z-1"))).toString(), QStringLiteral("Úmrtie"));

    // Contract 1 was written without a period, so the lookup has to go through Lehota.ZmluvaID;
    // Zmluva.LehotaID is NULL here.
    exec(QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID) VALUES (9, 1)"));
    EXPECT_EQ(ids(CSQLCommand::getZmluvaUdajeByPlatobneLehotaID(9)), QList<qint64>{1});
}

// In this layout the contract names its single place in HroboveMiestoID, and the place names its
// period in LehotaID. The rows are written with plain SQL because the contract record has no field
// for that link.
TEST_P(CatalogueStatements, OlderLayoutContractList)
{
    exec(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Ján Novák')"));
    exec(QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd) VALUES (3, 1, '2010-05-01')"));
    exec(QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, LehotaID) VALUES (2, 1, 'A', '1', 1, 3)"));
    exec(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, HroboveMiestoID, ZmlOd) VALUES (1, 'S-1', 1, 2, '2010-05-01')"));
    exec(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, HroboveMiestoID, ZmlOd, ZmlDo) VALUES (2, 'S-2', 1, 2, '2010-05-01', '2011-01-01')"));
    // Contract 2 has an end date and contract 1 has none, which is what the state filter
    // separates. The sort orders are only checked to give a statement that runs, since ids() sorts
    // the result anyway.
    EXPECT_EQ(ids(CSQLCommand::selectZmulva(ZmluvaStateFilter::All, ZmluvaListOrder::Cislo)), (QList<qint64>{1, 2}));
    EXPECT_EQ(ids(CSQLCommand::selectZmulva(ZmluvaStateFilter::Open, ZmluvaListOrder::Position)), QList<qint64>{1});
    EXPECT_EQ(ids(CSQLCommand::selectZmulva(ZmluvaStateFilter::Ended, ZmluvaListOrder::MenoPriezvisko)), QList<qint64>{2});
    EXPECT_EQ(ids(CSQLCommand::selectZmulvaByModifyDate()), (QList<qint64>{1, 2}));
    // Both contracts, the ended one included, name place 2.
    EXPECT_EQ(scalar(CSQLCommand::selectPocetZmluvaByHroboveMiestoID(2)).toInt(), 2);
    QSqlQuery q = run(CSQLCommand::selectZmulva(ZmluvaStateFilter::Open, ZmluvaListOrder::ID));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("PrenajateOd")).toString(), QStringLiteral("01.05.2010"));
}

// Starting from a cemetery or a type code, these lookups go to the places and from there to
// contracts, periods, payments, notices and deceased persons. A missing link in the chain must
// give an empty list, not an error.
TEST_P(CatalogueStatements, CrossTableLookupsCollectTheDependants)
{
    // Cemetery 1: place 1 (type T1) leased by contract 1 with period 1, payment 1, notice 1, deceased 1.
    // Cemetery 2: place 2 (type T2), free, with deceased 2.
    place(1, 1, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T1"), 1);
    place(2, 2, QStringLiteral("A"), QStringLiteral("1"), 1, QStringLiteral("T2"), {});
    // The contract names period 1, and the period inserted next names the contract, so the link
    // exists in both directions.
    contract(1, QStringLiteral("Z-1"), {}, 1);
    exec(QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID) VALUES (1, 1)"));
    exec(QStringLiteral("INSERT INTO PlatobneUdaje (ID, LehotaID) VALUES (1, 1)"));
    run(CSQLCommand::InsertIntoVypoved({1, 1, QStringLiteral("d"), 1}));
    exec(QStringLiteral("INSERT INTO Zosnuly (ID, HroboveMiestoID) VALUES (1, 1)"));
    exec(QStringLiteral("INSERT INTO Zosnuly (ID, HroboveMiestoID) VALUES (2, 2)"));

    struct Case { const char *name; SqlStatement st; QList<qint64> expected; };
    const QString t1 = QStringLiteral("T1"), t2 = QStringLiteral("T2");
    const QList<Case> cases = {
        {"payments/1", CSQLCommand::selectPlatobneudajeIDByCintorinCislo(1), {1}},
        {"payments/T1", CSQLCommand::selectPlatobneudajeIDByHrobTyp(t1), {1}},
        {"payments/zmluva", CSQLCommand::selectPlatobneudajeIDByZmluvaID(1), {1}},
        {"periods/1", CSQLCommand::selectLehotaIDByCintorinCislo(1), {1}},
        {"periods/T1", CSQLCommand::selectLehotaIDByHrobTyp(t1), {1}},
        {"deceased/1", CSQLCommand::selectZosnulyIDByCintorinCislo(1), {1}},
        {"deceased/T1", CSQLCommand::selectZosnulyIDByHrobTyp(t1), {1}},
        {"notices/1", CSQLCommand::selectVypovedIDByCintorinCislo(1), {1}},
        {"notices/T1", CSQLCommand::selectVypovedIDByHrobTyp(t1), {1}},
        {"contracts/1", CSQLCommand::selectZmluvaIDByCintorinCislo(1), {1}},
        {"contracts/T1", CSQLCommand::selectZmluvaIDByHrobTyp(t1), {1}},
        {"places/1", CSQLCommand::selectHroboveMiestoIDByCintorinCislo(1), {1}},
        {"places/T1", CSQLCommand::selectHroboveMiestoIDByHrobTyp(t1), {1}},
        // A type whose places have no contract: only places and deceased.
        {"payments/T2", CSQLCommand::selectPlatobneudajeIDByHrobTyp(t2), {}},
        {"periods/T2", CSQLCommand::selectLehotaIDByHrobTyp(t2), {}},
        {"notices/T2", CSQLCommand::selectVypovedIDByHrobTyp(t2), {}},
        {"contracts/T2", CSQLCommand::selectZmluvaIDByHrobTyp(t2), {}},
        {"deceased/T2", CSQLCommand::selectZosnulyIDByHrobTyp(t2), {2}},
        {"places/T2", CSQLCommand::selectHroboveMiestoIDByHrobTyp(t2), {2}},
        // A cemetery without places.
        {"payments/3", CSQLCommand::selectPlatobneudajeIDByCintorinCislo(3), {}},
        {"contracts/3", CSQLCommand::selectZmluvaIDByCintorinCislo(3), {}},
        {"places/3", CSQLCommand::selectHroboveMiestoIDByCintorinCislo(3), {}},
        {"deceased/3", CSQLCommand::selectZosnulyIDByCintorinCislo(3), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.st), c.expected) << c.name;

    // Counts over the older one-place links.
    exec(QStringLiteral("UPDATE Zmluva SET HroboveMiestoID = 2 WHERE ID = 1"));
    exec(QStringLiteral("UPDATE Lehota SET HroboveMiestoID = 2 WHERE ID = 1"));
    // Contract 1 and period 1 now name place 2, while place 1 still names contract 1. The counts
    // must follow HroboveMiestoID: cemetery 2 gets 1 and type T1 gets 0, the reverse of what the
    // lookups above found.
    EXPECT_EQ(scalar(CSQLCommand::selectPocetZmluvaIDByCintorinCislo(2)).toInt(), 1);
    EXPECT_EQ(scalar(CSQLCommand::selectPocetZmluvaIDByHrobTyp(t1)).toInt(), 0);
    EXPECT_EQ(scalar(CSQLCommand::selectPocetZosnulyIDByCintorinCislo(2)).toInt(), 1);
    EXPECT_EQ(scalar(CSQLCommand::selectPocetZosnulyIDByHrobTyp(t2)).toInt(), 1);
    // Payment 1 belongs to period 1, which now names place 2 and so leads to cemetery 2 and type
    // T2.
    EXPECT_EQ(scalar(CSQLCommand::selectPocetPlatobneudajeIDByCintorinCislo(2)).toInt(), 1);
    EXPECT_EQ(scalar(CSQLCommand::selectPocetPlatobneudajeIDByHrobTyp(t1)).toInt(), 0);
}

// A client that remembers the stamp of its last load asks for rows from that stamp on. The stamp
// itself is included, because another row may be written within the same second after the load and
// a strict comparison would miss it.
TEST_P(CatalogueStatements, IncrementalSelectsTakeRowsOfTheLastStampAgain)
{
    // The codes are chosen so that text order and natural order differ: as text "10" sorts before
    // "2". Type 10 gets two rates, type 2 gets none.
    run(CSQLCommand::getInsertIntoTypHrobov({1, QStringLiteral("10"), QStringLiteral("Desať"), Eur(QStringLiteral("5")), Skk()}));
    run(CSQLCommand::getInsertIntoTypHrobov({2, QStringLiteral("2"), QStringLiteral("Dva"), Eur(), Skk()}));
    run(CSQLCommand::getInsertIntoTypHrobovSadzby({QStringLiteral("10"), QDate(2005, 1, 1), Eur(QStringLiteral("5")), Skk()}));
    run(CSQLCommand::getInsertIntoTypHrobovSadzby({QStringLiteral("10"), QDate(2010, 1, 1), Eur(QStringLiteral("7")), Skk()}));

    // The stamp is taken from the database and not from the local clock, so the comparison below
    // uses exactly the time stored for type 1.
    const QDateTime stamp = CSqlCatalogueBase::parseStamp(
        scalar(QStringLiteral("SELECT GetDateTimeInCHAR(ModifyDate) FROM TypHrobov WHERE ID = 1")).toString());
    ASSERT_TRUE(stamp.isValid());

    // Natural order of the codes, newest rate of each, NULL rates for a type without any.
    QSqlQuery q = run(CSQLCommand::getTypHrobovLefJoinTypHrobovSadzby());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("Typ")).toString(), QStringLiteral("2"));
    EXPECT_TRUE(q.record().value(QStringLiteral("SadzbaEUR")).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("SadzbaEUR")).toString(), QStringLiteral("7"));
    EXPECT_EQ(q.record().value(QStringLiteral("Datum")).toString(), QStringLiteral("01.01.2010"));
    EXPECT_FALSE(q.next());

    // At least one, not exactly one: type 1 carries this very stamp, and how many rows follow
    // depends on how the writes fell across seconds.
    EXPECT_GE(rowCount(CSQLCommand::getTypHrobovLefJoinTypHrobovSadzby(stamp)), 1);
    EXPECT_EQ(rowCount(CSQLCommand::getTypHrobovLefJoinTypHrobovSadzby(stamp.addSecs(3600))), 0);
    EXPECT_EQ(rowCount(CSQLCommand::getTypHrobovSadzbyByTypHrobFK(QStringLiteral("10"))), 2);
    EXPECT_EQ(rowCount(CSQLCommand::getTypHrobovSadzbyByTypHrobFK(QStringLiteral("10"), stamp.addSecs(3600))), 0);
    // The rates of one type come oldest first, so 2005 is before 2010.
    q = run(CSQLCommand::getTypHrobovSadzbyByTypHrobFK(QStringLiteral("10")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("Datum")).toString(), QStringLiteral("01.01.2005"));

    run(CSQLCommand::InsertIntoCintorin({1, 1, QStringLiteral("Cintorín"), {}}));
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(rowCount(CSQLCommand::getCintoriny()), 1);
    // Cemeteries are compared by day and not by second: a stamp one minute ahead still finds the
    // row written today. Started at 23:59:30 that minute leads into the next day, so the expected
    // count is 0 then.
    EXPECT_EQ(rowCount(CSQLCommand::getCintoriny(now.addSecs(60))), now.addSecs(60).date() == now.date() ? 1 : 0);
    EXPECT_EQ(rowCount(CSQLCommand::getCintoriny(now.addDays(1))), 0);
}

// A user keeps one row. Each sign of life sets its time, but the TTL can only grow: 60 followed by
// 30 stays 60, and a later 90 replaces it.
TEST_P(CatalogueStatements, SignOfLifeKeepsTheLargerTtl)
{
    const QDateTime t1(QDate(2020, 1, 1), QTime(10, 0, 0));
    run(CSQLCommand::updateLocalTbUsrName(QStringLiteral("jan"), 60, t1));
    run(CSQLCommand::updateLocalTbUsrName(QStringLiteral("jan"), 30, t1.addSecs(5)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbUsrName")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TTL FROM tbUsrName WHERE UserName = 'jan'")).toInt(), 60);
    // The smaller TTL was ignored, yet the time moved on by five seconds, so the second call did
    // update the row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT GetDateTimeInCHAR(IamHere) FROM tbUsrName")).toString(),
              QStringLiteral("01.01.2020 10:00:05"));
    run(CSQLCommand::updateLocalTbUsrName(QStringLiteral("jan"), 90, t1));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TTL FROM tbUsrName WHERE UserName = 'jan'")).toInt(), 90);
}

TEST_P(CatalogueStatements, ContractExistenceMatchesEmptyValuesAsNull)
{
    exec(QStringLiteral("INSERT INTO Najomnik (ID, RodCislo1, RodCislo2) VALUES (1, '451212', '1234')"));
    contract(1, QStringLiteral("Z-1"), {}, 4);
    exec(QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, PoplatokNaRok, PracovnaSadzb)"
                        " VALUES (4, 1, '2010-05-01', '2020-04-30', 10, 12.5)"));
    // The empty members are the values that the inserted rows left NULL. They have to match those
    // NULLs, or an existing contract would be reported as missing.
    ZmluvaExistenceQuery q{QStringLiteral("451212"), QStringLiteral("1234"), QDate(2010, 5, 1), QDate(2020, 4, 30), 10.0,
                           {}, {}, 12.5, {}, {}, {}};
    QSqlQuery r = run(CSQLCommand::getAktualizationZmluvaExsist(q));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.record().value(QStringLiteral("LehotaID")).toLongLong(), 4);
    // 13.0 no longer equals the stored 12.5. The first statement compares this rate and finds
    // nothing; the second leaves it out and still finds the contract.
    q.lhPracovnaSadzb = 13.0;
    EXPECT_EQ(rowCount(CSQLCommand::getAktualizationZmluvaExsist(q)), 0);
    EXPECT_EQ(rowCount(CSQLCommand::getAktualizationZmluvaExsist2(q)), 1);
    // A value given where the stored row has none is a mismatch for the second statement too, so
    // it ignores the rate but not the issue date.
    q.lhVystaveni = QDate(2010, 5, 1);
    EXPECT_EQ(rowCount(CSQLCommand::getAktualizationZmluvaExsist2(q)), 0);
}

// The refusal comes while the statement is being built, so no connection is needed. An empty ID is
// an error in these calls, unlike in lookups where a missing contract simply gives no rows.
TEST(CatalogueArguments, OperationsWithoutTheirIdAreRefused)
{
    // Each call is wrapped in a lambda so that it throws inside EXPECT_THROW and not while the
    // list is being built. For the two rate calls at or near the end the type is given and the
    // missing part of the key is the date.
    const QList<std::function<void()>> calls = {
        [] { CSQLCommand::InsertIntoZmluva({}); },
        [] { CSQLCommand::InsertIntoZmluvaEmthyRow({}); },
        [] { CSQLCommand::selectCountZmluvaEmthyRow({}); },
        [] { CSQLCommand::selectZmluvaByHroboveMiestoID({}); },
        [] { CSQLCommand::selectZmluvaByZmluvaID({}); },
        [] { CSQLCommand::selectEqualsZmlCislo(QStringLiteral("1"), {}); },
        [] { CSQLCommand::selectVypovedByZmlID({}); },
        [] { CSQLCommand::InsertIntoVypoved({}); },
        [] { CSQLCommand::InsertIntoVypovedEmpthyRow({}); },
        [] { CSQLCommand::selectVypovedEmpthyRow({}); },
        [] { CSQLCommand::selectZmluvaByID({}); },
        [] { CSQLCommand::InsertIntoHroboveMiesta({}); },
        [] { CSQLCommand::InsertIntoHroboveMiestaEmthyRow({}); },
        [] { CSQLCommand::selecCountHrobEmthyRow({}); },
        [] { CSQLCommand::selectHrobMiestoByID({}); },
        [] { CSQLCommand::InsertIntoDodatokHrobMiesta({}); },
        [] { CSQLCommand::InsertIntoHrobMiestaTlacZmluva({}); },
        [] { CSQLCommand::InsertIntoUcetPrijemca({}); },
        [] { CSQLCommand::getZmluvaUdajeByPlatobneLehotaID({}); },
        [] { CSQLCommand::getInsertIntoTypHrobov({}); },
        [] { CSQLCommand::getInsertIntoTypHrobovSadzby({QStringLiteral("T"), {}, Eur(), Skk()}); },
        [] { CSQLCommand::getTypHrobovSadzSadzbaByOldestDatumFromDatumVystavenia(QStringLiteral("T"), {}); },
    };
    // The calls have no names, so the index is printed to identify the one that did not throw.
    for (qsizetype i = 0; i < calls.size(); ++i)
        EXPECT_THROW(calls[i](), CKolvaryException) << i;
}

// TEST_P bodies run only once their suite is instantiated; this supplies the engine that
// GetParam() returns.
KOLVARY_BOTH_ENGINES(CatalogueStatements);

TEST(CatalogueArguments, DatesAreBoundAsIsoTextAndInvalidOnesAsNull)
{
    // The short years check the padding to four digits, as year 1 must become 0001. Without it the
    // text would not be ISO and would not sort by date.
    const struct {
        QDate date;
        const char *text;
    } cases[] = {
        {QDate(2024, 2, 29), "2024-02-29"}, {QDate(1, 1, 1), "0001-01-01"},     {QDate(999, 12, 31), "0999-12-31"},
        {QDate(1111, 1, 1), "1111-01-01"},  {QDate(9999, 12, 31), "9999-12-31"}, {QDate(1900, 10, 9), "1900-10-09"},
    };
    for (const auto &c : cases) {
        const QVariant v = CSqlCatalogueBase::date(c.date);
        EXPECT_EQ(v.typeId(), QMetaType::QString) << c.text;
        EXPECT_EQ(v.toString().toStdString(), c.text);
    }
    // An invalid date gives a null that is still of type QString, so the type of the bound value
    // is the same with or without a date.
    const QVariant invalid = CSqlCatalogueBase::date(QDate());
    EXPECT_TRUE(invalid.isNull());
    EXPECT_EQ(invalid.typeId(), QMetaType::QString);
}

// Stamps are read and written by hand in the forms the program keeps: each text reads as Qt's own parser
// reads it, and each stamp is written as Qt writes it.
TEST(CatalogueStamps, HandReadAndWrittenStampsAgreeWithQt)
{
    // The reference reading: the formats are tried in turn and the first valid result wins, an
    // invalid QDateTime standing for no match.
    const auto byQt = [](const QString &t) {
        for (const char *format : {"dd.MM.yyyy HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "dd.MM.yyyy",
                                   "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
            if (dt.isValid())
                return dt;
        }
        return QDateTime();
    };
    // No expected values are written here, because Qt decides for each text. The list mixes
    // readable forms with a day the year lacks, month 13, hour 24, minute and second 60, a letter
    // among the digits, wrong separators and a one-digit hour.
    for (const char *text : {"2024-02-29 23:59:59", "2024-02-29T00:00:00", "0099-01-02 03:04:05", "9999-12-31 23:59:59",
                             " 2018-04-16 09:05:03 ", "2023-02-29 10:00:00", "2024-13-01 10:00:00", "2024-01-01 24:00:00",
                             "2024-01-01 10:60:00", "2024-01-01 10:00:60", "2024-01-01 1a:00:00", "2024-01-01 10-00-00",
                             "2024-01-01 5:06:07", "16.04.2018 09:05:03", "2018-04-16", "16.04.2018", "", "abc"}) {
        SCOPED_TRACE(text);
        // parseStamp gets the text with its surrounding spaces, while the reference is trimmed
        // first, so parseStamp has to drop them itself.
        const QDateTime ours = CSqlCatalogueBase::parseStamp(QString::fromLatin1(text));
        const QDateTime qt = byQt(QString::fromLatin1(text).trimmed());
        EXPECT_EQ(ours.isValid(), qt.isValid());
        if (qt.isValid()) {
            EXPECT_EQ(ours, qt);
        }
        // isStamp is narrower than parseStamp: it accepts one written form, so 16.04.2018 09:05:03
        // can be parsed but is not a stamp in this sense.
        EXPECT_EQ(CSqlCatalogueBase::isStamp(QString::fromLatin1(text)),
                  QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }
    // A working table's stamps and dates are bound in the form they are written in, whatever form they came in.
    const WorkField stamp{QStringLiteral("ModifyDate"), DbColumnType::Timestamp};
    const WorkField day{QStringLiteral("PrenajateOd"), DbColumnType::Date};
    // The first element spells out std::tuple to fix the element type, and the others, nullptr
    // included, convert to it. A null result means the text must be refused. The field type
    // decides the form: a bare date becomes midnight in a timestamp field, and a time of 13:00:00
    // is cut off in a date field.
    for (const auto &[field, in, out] : {std::tuple{stamp, "2024-02-29 23:59:59", "2024-02-29 23:59:59"},
                                         {stamp, " 2024-02-29T23:59:59", "2024-02-29 23:59:59"},
                                         {stamp, "29.02.2024 08:07:06", "2024-02-29 08:07:06"},
                                         {stamp, "2024-02-29", "2024-02-29 00:00:00"},
                                         {stamp, "2023-02-29 10:00:00", nullptr},
                                         {day, "2024-02-29", "2024-02-29"},
                                         {day, "29.02.2024", "2024-02-29"},
                                         {day, "2024-02-29 13:00:00", "2024-02-29"},
                                         {day, "2023-02-29", nullptr}}) {
        SCOPED_TRACE(in);
        // An unreadable text must throw; binding it as NULL would lose the value without notice.
        if (out)
            EXPECT_EQ(CWorkingTable::toBound(QString::fromLatin1(in), field).toString(), QString::fromLatin1(out));
        else
            EXPECT_THROW(CWorkingTable::toBound(QString::fromLatin1(in), field), CKolvaryException);
    }
    // Years 1 and 99 check the zero padding, and year 10000 is one that no longer fits four
    // digits. The expected text is what Qt writes for the same format.
    for (const QDateTime &dt : {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), QDateTime(QDate(99, 1, 2), QTime(3, 4, 5)),
                                QDateTime(QDate(9999, 12, 31), QTime(0, 0)), QDateTime(QDate(10000, 1, 1), QTime(1, 2, 3)),
                                QDateTime(QDate(1, 1, 1), QTime(12, 0, 7))}) {
        SCOPED_TRACE(dt.toString().toStdString());
        EXPECT_EQ(CSqlCatalogueBase::timestamp(dt).toString(), dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    EXPECT_TRUE(CSqlCatalogueBase::timestamp(QDateTime()).isNull());
}

// A date of an export or a form (dd.MM.yyyy) and one the database gives back (yyyy-MM-dd) are read as the
// calendar has them; anything else, a day the month lacks among it, is no date.
TEST(CatalogueDates, AreReadAsTheCalendarHasThem)
{
    // QDate() marks a text that must not be read as a date. Besides impossible days and months the
    // table holds year 0, which QDate does not have, and 01-01-2000, which has the separators of
    // one form and the order of the other.
    const struct {
        const char *text;
        QDate date;
    } cases[] = {
        {"02.02.2000", QDate(2000, 2, 2)},   {" 05.03.1930 ", QDate(1930, 3, 5)}, {"29.02.2024", QDate(2024, 2, 29)},
        {"29.02.2023", QDate()},             {"31.04.2000", QDate()},             {"00.01.2000", QDate()},
        {"01.13.2000", QDate()},             {"2a.01.2000", QDate()},             {"01.01.0000", QDate()},
        {"01-01-2000", QDate()},             {"2000-01-31", QDate(2000, 1, 31)},
        {"2000-02-30", QDate()},             {"", QDate()},
    };
    // Two invalid dates compare equal, so the same check serves for the accepted and the refused
    // texts.
    for (const auto &c : cases)
        EXPECT_EQ(CSqlCatalogueBase::parseDate(QString::fromUtf8(c.text)), c.date) << c.text;
}
