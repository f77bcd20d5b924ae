/*
 * Writes to the tables with plain SQL and reads back what the triggers keep: ModifyDate, the
 * stamps in SynchTables and DeleteSynchTables, the write counts and the deletion log, the contract
 * rows of tbDataZmluva and the search keys of the deceased. The upgrade tests share one path:
 * bring the database into an older state, run the script of upgradeStatements, and expect a second
 * call to have nothing left to do. Times are read from the database clock in whole seconds, and
 * stamps are first set far back so that a move shows. The last tests write through the
 * command-line shells of the engines, where the program's code is not involved.
 */
#include "CBulkRewrite.h"
#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CDbTriggers.h"
#include "CListCopy.h"
#include "CSqlRestore.h"
#include "EventWait.h"
#include "OrganisationDbTest.h"
#include "QtPrinters.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

namespace {

// Gives the first column of the first row, or an invalid QVariant if there is no row; isNull() is
// true for that as well as for an SQL NULL.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = SqlStatement(sql, values).exec(db);
    return q.next() ? q.value(0) : QVariant();
}

// For statements whose result does not matter. The :: in the calls picks this function even where
// the fixture has a member of the same name.
void run(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    SqlStatement(sql, values).exec(db);
}

} // namespace

// Adds readers that fetch each time as text and parse it, so what they return has no fraction of a
// second. Where no row matches, the text is empty and the result is an invalid QDateTime.
class DbTriggers : public OrganisationDbTest {
protected:

    // The database clock, read the way the lists read it.
    QDateTime dbNow()
    {
        // The SQL expression for "now" depends on the engine, so the dialect supplies it.
        // Fractions are lost on the way, so a write in the same second gives an equal time; that
        // is why the tests compare with >= and <=.
        return QDateTime::fromString(
            ::scalar(db, QStringLiteral("SELECT GetDateTimeInCHAR(%1)").arg(CSqlDialect::of(db).nowTimestampSql())).toString(),
            QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    // Here table is SynchTables or DeleteSynchTables, and name is the table whose changes the
    // stamp records.
    QDateTime stamp(const QString &table, const QString &name)
    {
        return QDateTime::fromString(
            ::scalar(db, QStringLiteral("SELECT GetDateTimeInCHAR(lstModNum) FROM %1 WHERE tbName = ?").arg(table), {name})
                .toString(),
            QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    // Serves only tables with an ID column; the table name becomes part of the SQL text, the ID is
    // bound.
    QDateTime modifyDate(const QString &table, int id)
    {
        return QDateTime::fromString(
            ::scalar(db, QStringLiteral("SELECT GetDateTimeInCHAR(ModifyDate) FROM %1 WHERE ID = ?").arg(table), {id}).toString(),
            QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    // Sets every stamp of both tables to the year 2000. After that, a stamp that still shows 2000
    // has not moved, and one that moved can be compared with dbNow() without waiting for the
    // clock.
    void ageStamps()
    {
        for (const char *t : {"SynchTables", "DeleteSynchTables"})
            ::run(db, QStringLiteral("UPDATE %1 SET lstModNum = ?").arg(QLatin1String(t)), {QDateTime(QDate(2000, 1, 1), QTime(0, 0))});
    }
    // The rows of tbDataZmluva as "contract/place: value of the column", ordered.
    QStringList contractRows(const QString &column)
    {
        // The column goes into the SQL as it is, so callers may pass an expression such as
        // GetDateInCHAR(PrenajateDo) or several columns joined with ||.
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT ID, HroboveMiestoID, %1 FROM tbDataZmluva ORDER BY ID, HroboveMiestoID")
                                       .arg(column))
                          .exec(db);
        QStringList rows;
        // A NULL leaves nothing after the colon, as in "6/200:". The three values go into one
        // arg() call, which replaces in a single pass, so a percent sign inside a value is not
        // taken for a place marker.
        while (q.next())
            rows << QStringLiteral("%1/%2:%3").arg(q.value(0).toString(), q.value(1).toString(),
                                                   q.value(2).isNull() ? QString() : q.value(2).toString());
        return rows;
    }
};

TEST_P(DbTriggers, ModifyDateComesFromTheDatabaseClockButNotForPlaceholders)
{
    // Together with the reading after the writes, this encloses the time in which the triggers
    // must have set their values.
    const QDateTime before = dbNow();
    ::run(db, QStringLiteral("INSERT INTO Zmluva (ID) VALUES (1)"));
    // A row that holds only its ID counts as a placeholder and stays unstamped until it gets
    // content.
    EXPECT_TRUE(::scalar(db, QStringLiteral("SELECT ModifyDate FROM Zmluva WHERE ID = 1")).isNull());

    // A value the writer gives is replaced by the clock's.
    ::run(db, QStringLiteral("UPDATE Zmluva SET Cislo = 'Z-1', ModifyDate = ? WHERE ID = 1"),
        {QDateTime(QDate(1999, 1, 1), QTime(1, 2, 3))});
    ::run(db, QStringLiteral("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, ModifyDate) VALUES (1, 5, 10.0, ?)"),
        {QDateTime(QDate(1999, 1, 1), QTime(1, 2, 3))});
    const QDateTime after = dbNow();
    // The contract got its time through an UPDATE and the payment through an INSERT, so both paths
    // are covered. The 1999 given by the writer would fail the lower bound.
    for (const char *table : {"Zmluva", "PlatobneUdaje"}) {
        const QDateTime md = modifyDate(QString::fromLatin1(table), 1);
        EXPECT_GE(md, before) << table;
        EXPECT_LE(md, after) << table;
    }
}

TEST_P(DbTriggers, StampsMoveOnEveryChangeAndNeverBack)
{
    // Aged first, so that below the year 2000 means "not moved".
    ageStamps();
    const QDateTime before = dbNow();
    ::run(db, QStringLiteral("INSERT INTO Zosnuly (ID, Priezvisko) VALUES (1, 'Horváth')"));
    // An insert moves the change stamp of its own table only: the deletion stamp of the same table
    // and the change stamp of another one both stay at 2000.
    EXPECT_GE(stamp(QStringLiteral("SynchTables"), QStringLiteral("Zosnuly")), before);
    EXPECT_EQ(stamp(QStringLiteral("DeleteSynchTables"), QStringLiteral("Zosnuly")).date().year(), 2000);
    EXPECT_EQ(stamp(QStringLiteral("SynchTables"), QStringLiteral("Cintorin")).date().year(), 2000);

    ::run(db, QStringLiteral("DELETE FROM Zosnuly WHERE ID = 1"));
    // Deletions have their own stamp, which was still at 2000 just before.
    EXPECT_GE(stamp(QStringLiteral("DeleteSynchTables"), QStringLiteral("Zosnuly")), before);

    // A stamp ahead of the clock stays where it is.
    const QDateTime future(QDate(2099, 1, 1), QTime(0, 0));
    ::run(db, QStringLiteral("UPDATE SynchTables SET lstModNum = ? WHERE tbName = 'TypHrobov'"), {future});
    ::run(db, QStringLiteral("INSERT INTO TypHrobov (ID, Typ) VALUES (1, 'D')"));
    ::run(db, QStringLiteral("UPDATE TypHrobov SET Popis = 'Dvojhrob' WHERE ID = 1"));
    // Both an insert and an update passed over the row, and neither pulled the stamp back from
    // 2099 to the present.
    EXPECT_EQ(stamp(QStringLiteral("SynchTables"), QStringLiteral("TypHrobov")), future);

    // Rates have no ID key; their stamp and ModifyDate move all the same.
    ::run(db, QStringLiteral("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR) VALUES ('D', '01.01.2020', '12')"));
    EXPECT_GE(stamp(QStringLiteral("SynchTables"), QStringLiteral("TypHrobovSadzby")), before);
    EXPECT_FALSE(::scalar(db, QStringLiteral("SELECT ModifyDate FROM TypHrobovSadzby")).isNull());
}

// A contract with two grave places has two rows that follow the contract, its places, its tenant and
// its current lease period; a second contract is the control that nothing else is touched.
TEST_P(DbTriggers, ContractListFollowsContractPlacesTenantAndPeriod)
{
    ::run(db, QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Ján Novák'), (2, 'Eva Malá')"));
    ::run(db, QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, UhradaEur) "
                           "VALUES (10, 5, ?, ?, ?, 12.5, 0)"),
        {QDate(2020, 1, 1), QDate(2029, 12, 31), QDate(2020, 1, 1)});
    ::run(db, QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (5, 'Z-5', 1, 10, ?)"),
        {QDate(2020, 1, 1)});
    ::run(db, QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (6, 'Z-6', 2)"));
    ::run(db, QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES "
                           "(100, 1, 'A', '1', 1, 5), (101, 1, 'A', '1', 2, 5), (102, 1, 'B', '2', 7, NULL), "
                           "(200, 2, 'C', '3', 4, 6)"));

    // Contract 5 has places 100 and 101, contract 6 has place 200, and place 102 belongs to no
    // contract and so has no row: three rows in all.
    EXPECT_EQ(contractRows(QStringLiteral("Cislo")), (QStringList{"5/100:Z-5", "5/101:Z-5", "6/200:Z-6"}));
    EXPECT_EQ(contractRows(QStringLiteral("MenoPriezvisko")), (QStringList{"5/100:Ján Novák", "5/101:Ján Novák", "6/200:Eva Malá"}));
    // Contract 6 names no lease period, so its period columns are NULL and print as "6/200:".
    EXPECT_EQ(contractRows(QStringLiteral("PracovnaSadzb")), (QStringList{"5/100:12.5", "5/101:12.5", "6/200:"}));
    EXPECT_EQ(contractRows(QStringLiteral("GetDateInCHAR(PrenajateDo)")),
              (QStringList{"5/100:31.12.2029", "5/101:31.12.2029", "6/200:"}));
    EXPECT_EQ(contractRows(QStringLiteral("HrobCislo")), (QStringList{"5/100:1", "5/101:2", "6/200:4"}));

    // A change of the tenant's name re-stamps the contract's rows, not the other contract's.
    QThread::msleep(1100);
    // Contract 6 has a single row, so one value is enough. The pause before this lets the clock
    // pass into a later second than the inserts; without it, an old stamp could equal the new time
    // and the two contracts could not be told apart.
    const QDateTime control = QDateTime::fromString(
        ::scalar(db, QStringLiteral("SELECT GetDateTimeInCHAR(ModifyDate) FROM tbDataZmluva WHERE ID = 6")).toString(),
        QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    ageStamps();
    // Taken after the pause and before the change of name, so a row that was not stamped again
    // lies before it.
    const QDateTime before = dbNow();
    ::run(db, QStringLiteral("UPDATE Najomnik SET MenoPriezvisko = 'Ján Nový' WHERE ID = 1"));
    EXPECT_EQ(contractRows(QStringLiteral("MenoPriezvisko")), (QStringList{"5/100:Ján Nový", "5/101:Ján Nový", "6/200:Eva Malá"}));
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT ID, GetDateTimeInCHAR(ModifyDate) FROM tbDataZmluva ORDER BY ID")).exec(db);
    while (q.next()) {
        const QDateTime md = QDateTime::fromString(q.value(1).toString(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        // Both rows of contract 5 must carry a new time, and the row of contract 6 exactly the one
        // read earlier.
        if (q.value(0).toInt() == 5)
            EXPECT_GE(md, before);
        else
            EXPECT_EQ(md, control);
    }
    EXPECT_GE(stamp(QStringLiteral("SynchTables"), QStringLiteral("tbDataZmluva")), before);
    // The rows have to be updated in place: deleting and inserting them again would give the same
    // contents but would move the deletion stamp.
    EXPECT_EQ(stamp(QStringLiteral("DeleteSynchTables"), QStringLiteral("tbDataZmluva")).date().year(), 2000);

    // The current period's values follow it; a period that is no longer current does not count.
    ::run(db, QStringLiteral("UPDATE Lehota SET UhradaEur = 250 WHERE ID = 10"));
    // Only the rows of contract 5 follow: its LehotaID names period 10.
    EXPECT_EQ(contractRows(QStringLiteral("UhradaEur")), (QStringList{"5/100:250", "5/101:250", "6/200:"}));
    ::run(db, QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, PracovnaSadzb) VALUES (11, 5, ?, ?, 20)"),
        {QDate(2030, 1, 1), QDate(2039, 12, 31)});
    ::run(db, QStringLiteral("UPDATE Zmluva SET LehotaID = 11 WHERE ID = 5"));
    // Pointing the contract at period 11 is enough to bring in that period's rate of 20; neither
    // period is written after that.
    EXPECT_EQ(contractRows(QStringLiteral("PracovnaSadzb")), (QStringList{"5/100:20", "5/101:20", "6/200:"}));
    EXPECT_EQ(contractRows(QStringLiteral("LehotaID")), (QStringList{"5/100:11", "5/101:11", "6/200:"}));
    ::run(db, QStringLiteral("UPDATE Lehota SET PracovnaSadzb = 99 WHERE ID = 10"));
    // Period 10 still carries ZmluvaID 5, yet its new rate of 99 must not show: the current period
    // is the one the contract's LehotaID names, which is now 11.
    EXPECT_EQ(contractRows(QStringLiteral("PracovnaSadzb")), (QStringList{"5/100:20", "5/101:20", "6/200:"}));

    // Places: a moved position, a place released, a place taken.
    ::run(db, QStringLiteral("UPDATE HroboveMiesta SET HrobRad = '9' WHERE ID = 100"));
    ::run(db, QStringLiteral("UPDATE HroboveMiesta SET ZmluvaID = NULL WHERE ID = 101"));
    ::run(db, QStringLiteral("UPDATE HroboveMiesta SET ZmluvaID = 5 WHERE ID = 102"));
    // Place 100 shows its new row '9', 101 has left the list with its release, and 102 has come in
    // with its own row '2'.
    EXPECT_EQ(contractRows(QStringLiteral("HrobRad")), (QStringList{"5/100:9", "5/102:2", "6/200:3"}));
    // The newly taken place gets the tenant as well, not only its own position.
    EXPECT_EQ(contractRows(QStringLiteral("MenoPriezvisko")), (QStringList{"5/100:Ján Nový", "5/102:Ján Nový", "6/200:Eva Malá"}));
    // Releasing place 101 removed a list row, so now the deletion stamp has to move; it was still
    // at 2000 above.
    EXPECT_GE(stamp(QStringLiteral("DeleteSynchTables"), QStringLiteral("tbDataZmluva")), before);

    // The contract itself; a tenant change of the contract; then the contract goes away.
    ::run(db, QStringLiteral("UPDATE Zmluva SET Cislo = 'Z-5a', NajomnikID = 2, ZmlDo = ? WHERE ID = 5"), {QDate(2031, 5, 1)});
    EXPECT_EQ(contractRows(QStringLiteral("Cislo")), (QStringList{"5/100:Z-5a", "5/102:Z-5a", "6/200:Z-6"}));
    // Contract 5 now has tenant 2, so every row shows the same name, although no tenant was
    // written.
    EXPECT_EQ(contractRows(QStringLiteral("MenoPriezvisko")), (QStringList{"5/100:Eva Malá", "5/102:Eva Malá", "6/200:Eva Malá"}));
    EXPECT_EQ(contractRows(QStringLiteral("GetDateInCHAR(ZmlDo)")), (QStringList{"5/100:01.05.2031", "5/102:01.05.2031", "6/200:"}));
    ::run(db, QStringLiteral("DELETE FROM HroboveMiesta WHERE ID = 100"));
    // Deleting a place takes only its own row; 5/102 remains.
    EXPECT_EQ(contractRows(QStringLiteral("Cislo")), (QStringList{"5/102:Z-5a", "6/200:Z-6"}));
    ::run(db, QStringLiteral("DELETE FROM Zmluva WHERE ID = 5"));
    // The contract's rows go with it, even though place 102 still refers to contract 5.
    EXPECT_EQ(contractRows(QStringLiteral("Cislo")), (QStringList{"6/200:Z-6"}));
    ::run(db, QStringLiteral("DELETE FROM Najomnik WHERE ID = 2"));
    // Losing the tenant empties the name but keeps the row, as contract and place still exist.
    EXPECT_EQ(contractRows(QStringLiteral("MenoPriezvisko")), (QStringList{"6/200:"}));
}

// A whole contract written in one go (places before the contract row) still gets its rows.
TEST_P(DbTriggers, ContractListBuildsWhicheverRowComesFirst)
{
    ::run(db, QStringLiteral("INSERT INTO HroboveMiesta (ID, HrobSekcia, ZmluvaID) VALUES (1, 'A', 3)"));
    ::run(db, QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID) VALUES (3, 'Z-3', 4, 8)"));
    ::run(db, QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (4, 'Peter Veľký')"));
    ::run(db, QStringLiteral("INSERT INTO Lehota (ID, UhradaSKK) VALUES (8, 1500)"));
    // Each insert refers to rows that do not exist yet: the place to contract 3, the contract to
    // tenant 4 and period 8. Every later insert has to find the waiting row and fill in its part.
    // Period 8 has no ZmluvaID, so it can only be matched through the contract's LehotaID.
    EXPECT_EQ(contractRows(QStringLiteral("Cislo || ' ' || MenoPriezvisko")), (QStringList{"3/1:Z-3 Peter Veľký"}));
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT UhradaSKK FROM tbDataZmluva")).toDouble(), 1500.0);
}


// A database made before the lists read write counts and a deletion log: its lists poll by the stamps
// alone, and the update adds the bookkeeping and the triggers that keep it, once.
TEST_P(DbTriggers, AnOlderDatabaseGainsTheChangeBookkeepingOnce)
{
    // Receives the names of what an upgrade would add or replace. On a freshly created database
    // the script has to be empty.
    QStringList names;
    EXPECT_TRUE(CDbTriggers::upgradeStatements(db, &names).isEmpty()) << names.join(", ").toStdString();
    insert("HroboveMiesta", {{"ID", 1}, {"CintorinCislo", 1}, {"HrobSekcia", "A"}, {"HrobRad", "1"}, {"HrobCislo", 1}});
    insert("Zosnuly", {{"ID", 1}, {"Meno", "Ján"}, {"Priezvisko", "Starý"}, {"HroboveMiestoID", 1}});
    insert("Zosnuly", {{"ID", 2}, {"Meno", "Eva"}, {"Priezvisko", "Stará"}, {"HroboveMiestoID", 1}});

    // What an older version left: no bookkeeping tables, a deletion trigger that only moves the stamp.
    exec("DROP TABLE SynchCount");
    exec("DROP TABLE DeleteSynchLog");
    // The name under which the upgrade has to report the outdated deletion trigger; it differs by
    // engine.
    QString replaced;
    // PostgreSQL keeps a trigger's body in a function, so replacing the function is enough and the
    // trigger that calls it stays.
    if (GetParam() == DbEngine::PostgreSQL) {
        replaced = "kv_zosnuly_synch";
        exec("CREATE OR REPLACE FUNCTION kv_zosnuly_synch() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
             "IF TG_OP = 'DELETE' THEN UPDATE DeleteSynchTables SET lstModNum = localtimestamp(0) WHERE tbName = 'Zosnuly'; "
             "END IF; RETURN NULL; END $f$");
    } else {
        // In SQLite the trigger holds its own body, so it has to be dropped and made again with
        // the shorter one.
        replaced = "trg_Zosnuly_stamp_ad";
        exec("DROP TRIGGER trg_Zosnuly_stamp_ad");
        exec("CREATE TRIGGER trg_Zosnuly_stamp_ad AFTER DELETE ON Zosnuly FOR EACH ROW BEGIN UPDATE DeleteSynchTables "
             "SET lstModNum = datetime('now','localtime') WHERE tbName = 'Zosnuly'; END");
    }
    EXPECT_FALSE(CListCopy::keepsBookkeeping(db));
    // Built while the bookkeeping is missing, so this copy has only the stamps to notice changes
    // by.
    CListCopy list(db, ListKind::Zosnuly);
    list.build();
    ASSERT_EQ(list.rowCount(), 2);
    ::run(otherUser().getAdsConnection(), "DELETE FROM Zosnuly WHERE ID = 2");
    // The row was deleted over another user's connection. The stamp tells that something was
    // deleted but not which row, so the list has to be read again as a whole.
    EXPECT_EQ(list.poll(), CListCopy::Poll::Rebuilt);
    EXPECT_EQ(list.rowCount(), 1);

    // On the server, a clerk's role was given the tables before the update.
    const QString clerk = testDb->databaseName() + QStringLiteral("_older");
    // GRANT ON ALL TABLES covers only the tables that exist at this moment. The two bookkeeping
    // tables come with the upgrade, so the clerk's rights to them cannot stem from here.
    if (GetParam() == DbEngine::PostgreSQL) {
        exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(clerk));
        exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(clerk));
    }
    const SqlScript upgrade = CDbTriggers::upgradeStatements(db, &names);
    EXPECT_TRUE(names.contains("SynchCount"));
    EXPECT_TRUE(names.contains("DeleteSynchLog"));
    EXPECT_TRUE(names.contains(replaced, Qt::CaseInsensitive)) << names.join(", ").toStdString();
    // Exactly the two tables and the one trigger: objects that are already current must not be
    // made again.
    EXPECT_EQ(names.size(), 3) << names.join(", ").toStdString();
    runScript(upgrade);
    // A second look finds nothing to do, so the update can be offered at every start without
    // repeating itself.
    EXPECT_TRUE(CDbTriggers::upgradeStatements(db, &names).isEmpty()) << names.join(", ").toStdString();

    // Now every write is counted and every deletion logged, in the order of the commits.
    const qint64 before = ::scalar(db, "SELECT lstModCount FROM SynchCount WHERE tbName = 'Zosnuly'").toLongLong();
    exec("UPDATE Zosnuly SET Meno = 'Jano' WHERE ID = 1");
    // Compared with > and not with an exact number: what matters here is that the count moves.
    EXPECT_GT(::scalar(db, "SELECT lstModCount FROM SynchCount WHERE tbName = 'Zosnuly'").toLongLong(), before);
    if (GetParam() == DbEngine::PostgreSQL) {
        // The clerk's writes keep the new bookkeeping too.
        exec(QStringLiteral("SET ROLE %1").arg(clerk));
        exec("DELETE FROM Zosnuly WHERE ID = 1");
        exec("RESET ROLE");
        // PostgreSQL does not drop a role that still holds privileges, so they are revoked first,
        // by the session's own user after RESET ROLE.
        exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(clerk));
        exec(QStringLiteral("DROP ROLE %1").arg(clerk));
    } else {
        exec("DELETE FROM Zosnuly WHERE ID = 1");
    }
    exec("DELETE FROM HroboveMiesta WHERE ID = 1");
    QStringList logged;
    // Seq gives the order of the deletions. Deceased 2 is not in the log, as that row was deleted
    // before the log existed.
    for (const QVariant &v : column(SqlStatement("SELECT tbName || ':' || RowID AS e FROM DeleteSynchLog ORDER BY Seq"), "e"))
        logged << v.toString();
    EXPECT_EQ(logged, QStringList({"Zosnuly:1", "HroboveMiesta:1"}));
}

// The deceased's name as searched is kept beside the row by the triggers (written, changed; a
// placeholder keeps none), and a database made before it gains it once: filled without moving a
// row's stamp, then kept by the triggers made anew.
TEST_P(DbTriggers, TheDeceasedSearchKeyIsKeptAndAnOlderDatabaseGainsItOnce)
{
    const bool pg = GetParam() == DbEngine::PostgreSQL;
    const QString key = CDbTriggers::deceasedSearchColumn();
    // The column's name is put into the SQL text, because an identifier cannot be bound.
    auto keyOf = [&](int id) { return ::scalar(db, QStringLiteral("SELECT %1 FROM Zosnuly WHERE ID = ?").arg(key), {id}); };
    insert("Zosnuly", {{"ID", 1}, {"Meno", "ŠTEFAN"}, {"Priezvisko", "Čierny"}});
    insert("Zosnuly", {{"ID", 2}, {"Priezvisko", "Biela"}});
    exec("INSERT INTO Zosnuly (ID) VALUES (3)");
    // The key is first name, blank, surname in lower case with the accents kept: "ŠTEFAN" and
    // "Čierny" give "štefan čierny".
    EXPECT_EQ(keyOf(1).toString(), "štefan čierny");
    // A missing first name leaves its blank standing, so the key starts with a space. Code that
    // compares keys has to reckon with it.
    EXPECT_EQ(keyOf(2).toString(), " biela");
    EXPECT_TRUE(keyOf(3).isNull());
    EXPECT_TRUE(::scalar(db, "SELECT ModifyDate FROM Zosnuly WHERE ID = 3").isNull());
    exec("UPDATE Zosnuly SET Meno = 'Ľudmila', Priezvisko = 'ÓDOR' WHERE ID = 2");
    EXPECT_EQ(keyOf(2).toString(), "ľudmila ódor");

    // What an older version left: no key, its rows stamped long ago.
    if (pg) {
        // With the triggers on, the UPDATE below would get the clock's time instead of the year
        // 2001. USER leaves PostgreSQL's internal triggers alone.
        exec("ALTER TABLE Zosnuly DISABLE TRIGGER USER");
        // The older body knows nothing of the key column, which is about to be dropped; the
        // upgrade has to replace it.
        exec("CREATE OR REPLACE FUNCTION kv_zosnuly_stamp() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
             "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; NEW.ModifyDate := localtimestamp(0); RETURN NEW; END $f$");
    } else {
        // SQLite has no way to disable a trigger, so those of the table are dropped and the
        // upgrade has to create them again.
        runScript(CDbTriggers::dropStatements(CSqlDialect::of(db), {"Zosnuly"}));
    }
    // The order matters: SQLite refuses to drop a column that an index or a trigger still uses, so
    // the trigram objects and the index go before the column.
    runScript(CDbTriggers::dropDeceasedTrigramStatements(CSqlDialect::of(db)));
    exec(QStringLiteral("DROP INDEX ix_Zosnuly_%1").arg(key));
    exec(QStringLiteral("ALTER TABLE Zosnuly DROP COLUMN %1").arg(key));
    // Row 3 is left out and keeps its NULL stamp, as a placeholder should.
    exec("UPDATE Zosnuly SET ModifyDate = '2001-02-03 04:05:06' WHERE ID < 3");
    if (pg)
        exec("ALTER TABLE Zosnuly ENABLE TRIGGER USER");
    EXPECT_FALSE(CDbTriggers::keepsDeceasedSearch(db));

    QStringList names;
    const SqlScript upgrade = CDbTriggers::upgradeStatements(db, &names);
    EXPECT_TRUE(names.contains(key)) << names.join(", ").toStdString();
    runScript(upgrade);
    EXPECT_TRUE(CDbTriggers::upgradeStatements(db, &names).isEmpty()) << names.join(", ").toStdString();
    EXPECT_TRUE(CDbTriggers::keepsDeceasedSearch(db));
    // The names were not written again, so these keys were filled in by the upgrade itself. Row 3
    // has no name and still gets none.
    EXPECT_EQ(keyOf(1).toString(), "štefan čierny");
    EXPECT_EQ(keyOf(2).toString(), "ľudmila ódor");
    EXPECT_TRUE(keyOf(3).isNull());
    // Filling the keys must not pass for a change of the deceased: both rows still show the time
    // from 2001.
    EXPECT_EQ(modifyDate("Zosnuly", 1), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(modifyDate("Zosnuly", 2), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    exec("UPDATE Zosnuly SET Meno = 'Ján' WHERE ID = 1");
    EXPECT_EQ(keyOf(1).toString(), "ján čierny");
    // An ordinary change afterwards moves both the key and the stamp, so the triggers are at work
    // again.
    EXPECT_NE(modifyDate("Zosnuly", 1), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
}

// A bulk rewrite keys the deceased as their triggers key them row by row: every capital the key folds,
// capitals it leaves, missing names (on SQLite the rewrite folds through the connection's KeyFold).
TEST_P(DbTriggers, ABulkRewriteKeysTheDeceasedAsTheirTriggersDo)
{
    // Taken from the code that defines the folding, so a letter added there is tested here without
    // a change.
    const QString capitals = CDbTriggers::foldedCapitals();
    // The pairs cover both names, one of them missing on either side, none at all, each folded
    // capital, letters outside that set, and a null QString beside an empty one. Most keys are not
    // spelled out below: what the triggers produce is the measure for the rewrite.
    const QList<std::pair<QVariant, QVariant>> names{
        {QStringLiteral("ŠTEFAN"), QStringLiteral("Čierny")},
        {QVariant(), QStringLiteral("Biela")},
        {QStringLiteral("Mária"), QVariant()},
        {QVariant(), QVariant()},
        {capitals, capitals.toLower()},
        {QStringLiteral("ABC xyz 09"), QStringLiteral("ŁUKASZ ÑOÑO ĆĘ ßẞ Ω")},
        {QStringLiteral("Ľudmila"), QStringLiteral("ÓDOR-ŽÁK")},
        {QString(), QStringLiteral("")},
    };
    // Uses the same IDs from 1 upward each time. The second run therefore works only because the
    // rewrite has emptied the table first; otherwise the ID key would refuse the rows.
    auto write = [&] {
        for (int i = 0; i < names.size(); ++i)
            ::run(db, QStringLiteral("INSERT INTO Zosnuly (ID, Meno, Priezvisko) VALUES (?, ?, ?)"),
                  {i + 1, names.at(i).first, names.at(i).second});
    };
    // Writes a NULL key as the word NULL, so that it differs from an empty one in the comparison.
    auto keys = [&] {
        QStringList out;
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT ID, %1 FROM Zosnuly ORDER BY ID").arg(CDbTriggers::deceasedSearchColumn()))
                          .exec(db);
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + (q.value(1).isNull() ? QStringLiteral("NULL") : q.value(1).toString());
        return out;
    };
    write();
    const QStringList byTriggers = keys();
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(byTriggers.size(), names.size());
    EXPECT_EQ(byTriggers.at(0), QStringLiteral("1=štefan čierny"));
    EXPECT_EQ(byTriggers.at(3), QStringLiteral("4=NULL"));
    {
        // The block ends the rewrite's life before the keys are read again. finish() has to come
        // after the last row, since it completes what was put off during the filling.
        CBulkRewrite rewrite(db, {"Zosnuly"}, CBulkRewrite::Indexes::BuiltAfterFill);
        write();
        rewrite.finish();
    }
    // Joined into one string, so a failure prints all the rows side by side.
    EXPECT_EQ(keys().join(QStringLiteral(" | ")).toStdString(), byTriggers.join(QStringLiteral(" | ")).toStdString());
}

// SQLite's trigram table of the deceased's keys finds what a read of the keys finds after every kind of
// write of a deceased: an insert, a changed name, a name emptied, a changed ID, a delete, a bulk rewrite
// with the triggers set aside, and in a database made before the table, which gains it once.
TEST_P(DbTriggers, SqliteTheDeceasedTrigramTableFindsWhatTheKeysFind)
{
    if (GetParam() != DbEngine::SQLite)
        GTEST_SKIP() << "the server's trigram index is its own";
    const QString table = CDbTriggers::deceasedTrigramTable();
    ASSERT_TRUE(CDbTriggers::keepsDeceasedTrigramTable(db));
    // Runs the same search by the trigram table or by reading the keys, as the flag says, and
    // returns the grave places. They are sorted because the two ways need not find them in the
    // same order.
    auto places = [&](const QString &text, bool trigrams) {
        QStringList out;
        QSqlQuery q = CSqlRestore::getMiestaZosnulychByMeno(text, true, 1000, trigrams).exec(db);
        while (q.next())
            out << q.value(0).toString();
        out.sort();
        return out;
    };
    // Each text as both ways find it; the table's own check of its index against its keys.
    auto same = [&](const char *step) {
        // Adds the step's name to each failure message, as the same checks run after every kind of
        // write.
        SCOPED_TRACE(step);
        // The texts cover capitals, accents, a match in mid-word, a text that occurs nowhere, and
        // two that include the blank between the names. Each has at least three characters,
        // because a trigram index cannot match anything shorter.
        for (const char *text : {"nov", "NOVÁK", "ján nov", "ária", "ová", "jozef", "eva", "xyz", " nov", "k n"})
            EXPECT_EQ(places(QString::fromUtf8(text), true), places(QString::fromUtf8(text), false)) << text;
        // This insert is a command to SQLite's full-text search, not a row: it raises an error if
        // the index does not agree with the keys.
        EXPECT_NO_THROW(exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(table)));
        // COUNT of a column skips NULL, so a deceased without a key must have no row in the
        // trigram table.
        EXPECT_EQ(::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(),
                  ::scalar(db, QStringLiteral("SELECT COUNT(%1) FROM Zosnuly").arg(CDbTriggers::deceasedSearchColumn())).toInt());
    };
    exec("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (1, 'Ján', 'Novák', 10), (2, NULL, 'Nováková', 20), "
         "(3, 'Mária', NULL, 30), (4, NULL, NULL, 40), (5, 'Eva', 'Kováčová', 50)");
    same("inserted");
    // The text runs across the blank: "ján novák" matches, while " nováková" has no first name
    // before its blank.
    EXPECT_EQ(places("ján nov", true), QStringList{"10"});
    // One kind of change each: another name, another ID, the last remaining name removed, a first
    // name given to a row without one, and a place changed while the key stays the same.
    exec("UPDATE Zosnuly SET Meno = 'Jozef' WHERE ID = 1");
    exec("UPDATE Zosnuly SET ID = 22 WHERE ID = 2");
    exec("UPDATE Zosnuly SET Meno = NULL WHERE ID = 3");
    exec("UPDATE Zosnuly SET Meno = 'Eva' WHERE ID = 4");
    exec("UPDATE Zosnuly SET HroboveMiestoID = 55 WHERE ID = 5");
    same("updated");
    EXPECT_EQ(places("jozef", true), QStringList{"10"});
    // The old key of row 1 must be gone from the index, and not only the new one added.
    EXPECT_TRUE(places("ján nov", true).isEmpty());
    // Row 4 is found by the name it has just received, and row 5 at its new place 55, although its
    // key did not change.
    EXPECT_EQ(places("eva", true), (QStringList{"40", "55"}));
    exec("DELETE FROM Zosnuly WHERE ID IN (1, 5)");
    same("deleted");
    EXPECT_TRUE(places("jozef", true).isEmpty());

    {
        // The two rows are new ones and the older ones are gone afterwards, so remains of the
        // former index would show up as additional finds or a failed count.
        CBulkRewrite rewrite(db, {"Zosnuly"}, CBulkRewrite::Indexes::BuiltAfterFill);
        exec("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (7, 'Anna', 'Nováková', 70), (8, 'Eva', 'Ovál', 80)");
        rewrite.finish();
    }
    same("rewritten");
    // Found inside a word in "anna nováková" and at the start of the surname in "eva ovál".
    EXPECT_EQ(places("ová", true), (QStringList{"70", "80"}));

    // What an older version left: no trigram table.
    runScript(CDbTriggers::dropDeceasedTrigramStatements(CSqlDialect::of(db)));
    EXPECT_FALSE(CDbTriggers::keepsDeceasedTrigramTable(db));
    QStringList names;
    runScript(CDbTriggers::upgradeStatements(db, &names));
    // The table's name alone: its triggers are not reported separately, and nothing else is found
    // out of date.
    EXPECT_EQ(names, QStringList{table});
    EXPECT_TRUE(CDbTriggers::upgradeStatements(db, &names).isEmpty()) << names.join(", ").toStdString();
    ASSERT_TRUE(CDbTriggers::keepsDeceasedTrigramTable(db));
    same("upgraded");
    // Proves that the upgrade brought back the upkeep of the table too, and not just its contents.
    exec("UPDATE Zosnuly SET Priezvisko = 'Nová' WHERE ID = 8");
    same("upgraded and updated");
    EXPECT_EQ(places("nov", true), (QStringList{"70", "80"}));
}

// On the server the contract rows keep the keys of the contract list's orders, computed as each row is
// written (its triggers' writes too); a server database made before that gains them once, without a
// stamp moving. A SQLite file keeps none: its engine computes them as cheaply as it reads them.
TEST_P(DbTriggers, ServerContractRowsKeepTheirListKeysAndAnOlderDatabaseGainsThemOnce)
{
    const bool pg = GetParam() == DbEngine::PostgreSQL;
    EXPECT_EQ(CDbTriggers::keepsContractListKeys(db), pg);
    // The dialect without stored keys has no statements for them either, so the upgrade cannot add
    // them to a SQLite file.
    EXPECT_EQ(CDbTriggers::contractListKeyStatements(CSqlDialect::of(db)).isEmpty(), !pg);
    if (!pg)
        return;
    ::run(db, QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'ŠTEFAN Čierny')"));
    ::run(db, QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (5, '12/2020', 1)"));
    ::run(db, QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES "
                           "(100, 1, 'Ch', 'Ľ1', 1, 5)"));
    // Joins the four keys with a bar, so one comparison covers them all and shows which one
    // differs.
    const QString keys = QStringLiteral("aCislo || '|' || sk_HrobSekcia || '|' || sk_HrobRad || '|' || sk_MenoPriezvisko");
    // The last three parts are computed by the program's own slovakSortKey, so the test also shows
    // that server and program agree on the order. "Ch" is included as a letter of its own in
    // Slovak.
    auto expected = [](const char *cislo, const char *name) {
        return QStringLiteral("5/100:%1|%2|%3|%4")
            .arg(QString::fromUtf8(cislo), CDbFunctions::slovakSortKey(QStringLiteral("Ch")),
                 CDbFunctions::slovakSortKey(QString::fromUtf8("Ľ1")), CDbFunctions::slovakSortKey(QString::fromUtf8(name)));
    };
    // In aCislo each run of digits is preceded by its length: "12/2020" becomes 2 and 12, a slash,
    // then 4 and 2020, so "212/42020". That makes plain text order follow the numbers: "7/2021"
    // gives "17/42021" and sorts before it.
    EXPECT_EQ(contractRows(keys), QStringList{expected("212/42020", "ŠTEFAN Čierny")});
    ::run(db, QStringLiteral("UPDATE Najomnik SET MenoPriezvisko = 'Ábel Ôsmy' WHERE ID = 1"));
    ::run(db, QStringLiteral("UPDATE Zmluva SET Cislo = '7/2021' WHERE ID = 5"));
    // Neither statement touched tbDataZmluva directly. The triggers rewrote its row, and the keys
    // followed.
    EXPECT_EQ(contractRows(keys), QStringList{expected("17/42021", "Ábel Ôsmy")});

    // What an older version left: no keys, its rows stamped long ago.
    ::run(db, QStringLiteral("ALTER TABLE tbDataZmluva DROP COLUMN aCislo, DROP COLUMN sk_HrobSekcia, DROP COLUMN sk_HrobRad, "
                           "DROP COLUMN sk_MenoPriezvisko"));
    ::run(db, QStringLiteral("ALTER TABLE tbDataZmluva DISABLE TRIGGER USER"));
    ::run(db, QStringLiteral("UPDATE tbDataZmluva SET ModifyDate = '2001-02-03 04:05:06'"));
    ::run(db, QStringLiteral("ALTER TABLE tbDataZmluva ENABLE TRIGGER USER"));
    EXPECT_FALSE(CDbTriggers::keepsContractListKeys(db));
    QStringList names;
    const SqlScript upgrade = CDbTriggers::upgradeStatements(db, &names);
    EXPECT_TRUE(names.contains("tbDataZmluva.sk_MenoPriezvisko")) << names.join(", ").toStdString();
    runScript(upgrade);
    EXPECT_TRUE(CDbTriggers::upgradeStatements(db, &names).isEmpty()) << names.join(", ").toStdString();
    EXPECT_TRUE(CDbTriggers::keepsContractListKeys(db));
    EXPECT_EQ(contractRows(keys), QStringList{expected("17/42021", "Ábel Ôsmy")});
    // The keys are back but the row still has its time from 2001, so the upgrade does not make the
    // lists take every contract for changed.
    EXPECT_EQ(contractRows(QStringLiteral("GetDateTimeInCHAR(ModifyDate)")), QStringList{"5/100:03.02.2001 04:05:06"});
}

// A server database of the version whose stamp triggers made every writer queue for one lock and moved
// the stamps while the transaction was open gets the triggers that move them at commit, once.
TEST_P(DbTriggers, PostgresAnOlderServerDatabaseMovesItsStampsAtCommitAfterTheUpdate)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "the stamps of a SQLite file follow its one writer";
    // The trigger goes first, because PostgreSQL refuses to drop a function that a trigger still
    // depends on.
    exec("DROP TRIGGER trg_Zosnuly_synch ON Zosnuly");
    exec("DROP FUNCTION kv_zosnuly_synch()");
    // The outdated body takes the lock and moves the stamp within the write itself, so others
    // would wait until the transaction ends.
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_zosnuly_stamp() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                        "PERFORM pg_advisory_xact_lock(%1); NEW.ModifyDate := localtimestamp(0); "
                        "UPDATE SynchTables SET lstModNum = localtimestamp(0) WHERE tbName = 'Zosnuly'; RETURN NEW; END $f$")
             .arg(CDbTriggers::StampLockKey));
    QStringList names;
    const SqlScript upgrade = CDbTriggers::upgradeStatements(db, &names);
    // Sorted, so that the comparison does not depend on the order in which the upgrade lists its
    // work.
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, QStringList({"kv_zosnuly_stamp", "kv_zosnuly_synch", "trg_Zosnuly_synch"}));
    runScript(upgrade);
    EXPECT_TRUE(CDbTriggers::upgradeStatements(db, &names).isEmpty()) << names.join(", ").toStdString();

    insert("HroboveMiesta", {{"ID", 1}, {"CintorinCislo", 1}, {"HrobSekcia", "A"}, {"HrobRad", "1"}, {"HrobCislo", 1}});
    const qint64 before = ::scalar(db, "SELECT lstModCount FROM SynchCount WHERE tbName = 'Zosnuly'").toLongLong();
    // An explicit transaction, because otherwise each statement would commit by itself and the
    // moment before the commit could not be observed.
    ASSERT_TRUE(db.transaction());
    exec("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (1, 'Ján', 'Starý', 1)");
    // Counted by the commit, not while the transaction is open (the count's row is held by nobody).
    EXPECT_EQ(::scalar(db, "SELECT lstModCount FROM SynchCount WHERE tbName = 'Zosnuly'").toLongLong(), before);
    ASSERT_TRUE(db.commit());
    // One inserted row counts exactly once; the deferred work neither doubles nor drops it.
    EXPECT_EQ(::scalar(db, "SELECT lstModCount FROM SynchCount WHERE tbName = 'Zosnuly'").toLongLong(), before + 1);
}

// Runs the suite on both engines; tests that concern only one of them skip or return early on the
// other.
KOLVARY_BOTH_ENGINES(DbTriggers);

// SQLite only: the recursion guard holds when a connection turns recursive triggers on.
TEST(DbTriggersSqlite, RecursiveTriggersEndAtTheStamp)
{
    // Uses its own database and not the fixture, as the setting below belongs to the connection.
    TestDatabase tdb(DbEngine::SQLite);
    QSqlDatabase db = tdb.open();
    CDbSchema::createOrganisationDatabase(db);
    ::run(db, QStringLiteral("PRAGMA recursive_triggers = ON"));
    ::run(db, QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (1, 'Z-1')"));
    ::run(db, QStringLiteral("INSERT INTO HroboveMiesta (ID, ZmluvaID) VALUES (1, 1)"));
    ::run(db, QStringLiteral("UPDATE Zmluva SET Cislo = 'Z-2' WHERE ID = 1"));
    // With recursive triggers on, an UPDATE that a trigger makes on its own table fires that
    // trigger again. Without a guard this would run on until SQLite stops it with an error, and
    // the new number would not arrive here.
    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT Cislo FROM tbDataZmluva")).toString(), QStringLiteral("Z-2"));
    EXPECT_FALSE(::scalar(db, QStringLiteral("SELECT ModifyDate FROM Zmluva")).isNull());
}

// Rows written by the plain sqlite3 shell (which knows none of the program's functions) move the
// stamps and the contract list too.
TEST(DbTriggersSqlite, PlainShellWritesMoveTheStamps)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    TestDatabase tdb(DbEngine::SQLite);
    QSqlDatabase db = tdb.open();
    CDbSchema::createOrganisationDatabase(db);
    ::run(db, QStringLiteral("UPDATE SynchTables SET lstModNum = '2000-01-01 00:00:00'"));

    // Every view is read as well: none may call a function of the program.
    QString readViews;
    // A view that calls an unknown function cannot even be counted, so one such view makes the
    // shell report an error.
    for (const CDbTriggers::View &v : CDbTriggers::views())
        readViews += QStringLiteral(" SELECT count(*) FROM %1;").arg(v.name);
    QProcess p;
    // The arguments reach the program directly, without a command interpreter, so the quotes in
    // the SQL need no escaping.
    p.start(shell, {tdb.databaseName(),
                    QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (1, 'Z-1'); "
                                   "INSERT INTO HroboveMiesta (ID, HrobSekcia, ZmluvaID) VALUES (1, 'A', 1); "
                                   "UPDATE Zmluva SET Cislo = 'Z-1b' WHERE ID = 1;")
                        + readViews});
    // Also false if the process could not be started.
    ASSERT_TRUE(p.waitForFinished(kEventWaitMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT Cislo FROM tbDataZmluva WHERE ID = 1")).toString(), QStringLiteral("Z-1b"));
    // SQLite keeps the stamp as text with the year first, so a text comparison is enough:
    // "2000-01-01 00:00:00" sorts before "2001", any later year after it.
    EXPECT_GT(::scalar(db, QStringLiteral("SELECT lstModNum FROM SynchTables WHERE tbName = 'tbDataZmluva'")).toString(),
              QStringLiteral("2001"));
    EXPECT_GT(::scalar(db, QStringLiteral("SELECT lstModNum FROM SynchTables WHERE tbName = 'HroboveMiesta'")).toString(),
              QStringLiteral("2001"));
    EXPECT_FALSE(::scalar(db, QStringLiteral("SELECT ModifyDate FROM Zmluva WHERE ID = 1")).isNull());
}

// The same through psql.
TEST(DbTriggersPostgres, PsqlWritesMoveTheStamps)
{
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty())
        GTEST_SKIP() << "no psql";
    // Needs a reachable server; without one the test is skipped with the reason that TestDatabase
    // gives.
    TestDatabase tdb(DbEngine::PostgreSQL);
    if (!tdb.available())
        GTEST_SKIP() << tdb.skipReason().toStdString();
    QSqlDatabase db = tdb.open();
    CDbSchema::createOrganisationDatabase(db);
    ::run(db, QStringLiteral("UPDATE SynchTables SET lstModNum = '2000-01-01 00:00:00'"));

    QProcess p;
    // The statements go to the server in one -c argument and so run as one transaction.
    // ON_ERROR_STOP makes psql give up at an error, and the exit code below shows it.
    p.start(psql, {QStringLiteral("-h"), TestDatabase::pgHost(), QStringLiteral("-p"), QString::number(TestDatabase::pgPort()),
                   QStringLiteral("-U"), TestDatabase::pgUser(), QStringLiteral("-d"), tdb.databaseName(),
                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                   QStringLiteral("INSERT INTO Zmluva (ID, Cislo) VALUES (1, 'Z-1'); "
                                  "INSERT INTO HroboveMiesta (ID, HrobSekcia, ZmluvaID) VALUES (1, 'A', 1); "
                                  "UPDATE Zmluva SET Cislo = 'Z-1b' WHERE ID = 1;")});
    ASSERT_TRUE(p.waitForFinished(kEventWaitMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    EXPECT_EQ(::scalar(db, QStringLiteral("SELECT Cislo FROM tbDataZmluva WHERE ID = 1")).toString(), QStringLiteral("Z-1b"));
    // Here the driver returns a real date and time, so the year is compared and not the text as in
    // the SQLite test.
    EXPECT_GT(::scalar(db, QStringLiteral("SELECT lstModNum FROM SynchTables WHERE tbName = 'tbDataZmluva'")).toDateTime().date().year(),
              2001);
    EXPECT_FALSE(::scalar(db, QStringLiteral("SELECT ModifyDate FROM Zmluva WHERE ID = 1")).isNull());
}
