/*
 * Runs the SQL that CSqlTenantsPeriods builds for tenants, periods and their contracts against a
 * database, and checks the rows that come back. The fixture supplies ready-filled tenant and
 * period rows plus short inserts for contracts and payments; each test stores a few of these,
 * executes the statement under test and reads the result through the base class helpers. Expected
 * values lean on the fixture's constants, so a change to a default there shifts results in several
 * tests. Within a test the steps build on one another, as later checks reuse rows stored earlier.
 */
#include "CKolvaryException.h"
#include "CSqlTenantsPeriods.h"
#include "OrganisationDbTest.h"

#include <QThread>

using C = CSqlTenantsPeriods;

class CatalogueTenantsPeriods : public OrganisationDbTest {
protected:
    // Rows differ only in id, so two tenants made here share birth number, name and company
    // numbers. TenantLookups relies on that and changes just the fields meant to tell them apart.
    NajomnikRow tenant(qint64 id)
    {
        NajomnikRow r;
        r.id = id;
        r.rodCislo1 = QStringLiteral("800101");
        r.rodCislo2 = QStringLiteral("0012");
        r.menoPriezvisko = QStringLiteral("Mária Nováková");
        r.titul = QStringLiteral("Mgr.");
        r.cisloOP = QStringLiteral("EA123456");
        r.ulica = QStringLiteral("Kostolná");
        r.supisneCislo = 5;
        r.psc = QStringLiteral("03601");
        r.obec = QStringLiteral("Martin");
        r.orientacCislo = QStringLiteral("2");
        r.ico = QStringLiteral("12345678");
        r.dicIcdph = QStringLiteral("2020123456");
        return r;
    }
    // The term is ten years with both end days included: a start of 1 May 2010 ends on 30 April
    // 2020. The sums are fixed and do not depend on the dates or on any payment rows.
    LehotaRow period(qint64 id, qint64 zmluvaId, const QDate &od)
    {
        LehotaRow r;
        r.id = id;
        r.prenajateOd = od;
        r.prenajateDo = od.addYears(10).addDays(-1);
        r.poplatokNaRok = QStringLiteral("10");
        r.vystaveni = od;
        r.splatnost = od.addDays(30);
        r.pracovnaSadzb = Eur(QStringLiteral("10"));
        r.predpis = Eur(QStringLiteral("100"));
        r.uhradaSkk = Skk(QStringLiteral("301.26"));
        r.uhradaEur = Eur(QStringLiteral("90"));
        r.zmluvaId = zmluvaId;
        return r;
    }
    // The contract number follows from the id, so id 7 is stored as "Z-7", the text TenantLookups
    // searches for.
    void addContract(qint64 id, qint64 najomnikId)
    {
        run(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (?, ?, ?)"),
            {id, QStringLiteral("Z-%1").arg(id), najomnikId});
    }
    void addPayment(qint64 id, qint64 lehotaId, double eur, double skk)
    {
        run(QStringLiteral("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, PlatbaSkk) VALUES (?, ?, ?, ?)"),
            {id, lehotaId, eur, skk});
    }
};

TEST_P(CatalogueTenantsPeriods, TenantUpsertNullsEmptyCompanyNumbers)
{
    runScript(C::InsertIntoNajomnik(tenant(1)));
    QSqlRecord r = record(C::SelectNajomnikByID(1));
    EXPECT_EQ(r.value("MenoPriezvisko").toString(), QStringLiteral("Mária Nováková"));
    EXPECT_EQ(r.value("RodCislo2").toString(), QStringLiteral("0012"));
    EXPECT_EQ(r.value("ICO").toString(), QStringLiteral("12345678"));
    EXPECT_EQ(r.value("SupisneCislo").toLongLong(), 5);

    // The same id again must update the stored row. Cleared strings have to arrive as NULL, not as
    // empty text, while the fields still filled keep their values.
    NajomnikRow person = tenant(1);
    person.ico.clear();
    person.dicIcdph.clear();
    runScript(C::InsertIntoNajomnik(person));
    r = record(C::SelectNajomnikByID(1));
    EXPECT_TRUE(r.value("ICO").isNull());
    EXPECT_TRUE(r.value("DIC_ICDPH").isNull());
    EXPECT_EQ(r.value("CisloOP").toString(), QStringLiteral("EA123456"));

    runScript(C::InsertIntoNajomnik(tenant(2)));
    // Without an id the select returns every tenant. Two rows also prove that the second upsert of
    // tenant 1 did not add a duplicate.
    EXPECT_EQ(ids(C::SelectNajomnikByID(std::nullopt)).size(), 2);
}

TEST_P(CatalogueTenantsPeriods, TenantUpsertStampsExactlyThatTenantsContracts)
{
    runScript(C::InsertIntoNajomnik(tenant(1)));
    runScript(C::InsertIntoNajomnik(tenant(2)));
    addContract(1, 1);
    addContract(2, 1);
    addContract(3, 2);
    const SqlStatement stamps(QStringLiteral("SELECT GetDateTimeInCHAR(ModifyDate) AS ModifyDate FROM Zmluva ORDER BY ID"));
    const QVariantList before = column(stamps, QStringLiteral("ModifyDate"));
    QThread::msleep(1100); // stamps have whole seconds

    // Tenant 1 has two contracts, tenant 3 none.
    runScript(C::InsertIntoNajomnik(tenant(1)));
    runScript(C::InsertIntoNajomnik(tenant(3)));
    const QVariantList after = column(stamps, QStringLiteral("ModifyDate"));
    // Must be an ASSERT, because the lines below index into the list and would run past its end if
    // rows were missing.
    ASSERT_EQ(after.size(), 3);
    for (int i : {0, 1})
        EXPECT_GT(CSqlCatalogueBase::parseStamp(after[i].toString()), CSqlCatalogueBase::parseStamp(before[i].toString())) << i;
    // Contract 3 belongs to tenant 2, who was not saved again, so its stamp text must be
    // identical.
    EXPECT_EQ(after[2], before[2]);
    const QDateTime stamp = CSqlCatalogueBase::parseStamp(after[0].toString());
    // The five minutes allow for a slow run, yet a stamp written in UTC would still fail wherever
    // local time is an hour off, as 3600 seconds exceeds 300.
    EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 5 * 60) << "stamped with the local clock";
}

TEST_P(CatalogueTenantsPeriods, TenantLookups)
{
    NajomnikRow a = tenant(1);
    NajomnikRow b = tenant(2);
    b.menoPriezvisko = QStringLiteral("Iná Osoba");
    NajomnikRow c = tenant(3);
    c.rodCislo2 = QStringLiteral("0013");
    c.ico = QStringLiteral("87654321");
    for (const NajomnikRow &r : {a, b, c})
        runScript(C::InsertIntoNajomnik(r));

    // Sorts the ids so that the comparisons do not depend on the order in which the lookup returns
    // its rows.
    auto found = [this](const SqlStatement &st) {
        QList<qint64> out = ids(st);
        std::sort(out.begin(), out.end());
        return out;
    };
    const RodneCislo rc{QStringLiteral("800101"), QStringLiteral("0012")};
    // An empty name drops the name condition, so both tenants sharing the birth number are found.
    // An empty second part of the birth number is no such wildcard: it finds nobody, although all
    // three tenants have the first part.
    EXPECT_EQ(found(C::getNajomnikIDByRodneCisloMenoPriezvisko(rc, QString())), (QList<qint64>{1, 2}));
    EXPECT_EQ(found(C::getNajomnikIDByRodneCisloMenoPriezvisko(rc, QStringLiteral("Iná Osoba"))), QList<qint64>{2});
    EXPECT_EQ(found(C::getNajomnikIDByRodneCisloMenoPriezvisko({QStringLiteral("800101"), QString()}, QString())),
              QList<qint64>{});
    // Both numbers have to match. All three tenants share the second one, so a match on either
    // would return 1, 2 and 3.
    EXPECT_EQ(found(C::getNajomnikIDICODIC({QStringLiteral("87654321"), QStringLiteral("2020123456")})), QList<qint64>{3});

    addContract(7, 2);
    const QSqlRecord r = record(C::getNajomnikByZmluvaCislo(QStringLiteral("Z-7")));
    EXPECT_EQ(r.value("ID").toLongLong(), 2);
    EXPECT_EQ(r.value("MenoPriezvisko").toString(), QStringLiteral("Iná Osoba"));
}

TEST_P(CatalogueTenantsPeriods, PeriodUpsertAndEmptySumsOnUpdate)
{
    run(C::InsertIntoLehota(period(1, 5, QDate(2010, 5, 1))));
    QSqlRecord r = record(C::SelectLehotaByID(1));
    EXPECT_EQ(r.value("PrenajateOd").toString(), QStringLiteral("01.05.2010"));
    EXPECT_EQ(r.value("PrenajateDo").toString(), QStringLiteral("30.04.2020"));
    EXPECT_DOUBLE_EQ(r.value("Predpis").toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(r.value("UhradaSKK").toDouble(), 301.26);
    EXPECT_DOUBLE_EQ(r.value("PoplatokNaRok").toDouble(), 10.0);
    EXPECT_EQ(r.value("ZmluvaID").toLongLong(), 5);

    // Default-constructed amounts must overwrite the stored 301.26 and 90 with NULL, neither
    // keeping the old sums nor writing zero.
    LehotaRow unpaid = period(1, 5, QDate(2010, 5, 1));
    unpaid.uhradaSkk = Skk();
    unpaid.uhradaEur = Eur();
    run(C::InsertIntoLehota(unpaid));
    r = record(C::SelectLehotaByID(1));
    EXPECT_TRUE(r.value("UhradaSKK").isNull());
    EXPECT_TRUE(r.value("UhradaEur").isNull());
    EXPECT_DOUBLE_EQ(r.value("Predpis").toDouble(), 100.0);
}

TEST_P(CatalogueTenantsPeriods, PeriodsOfAContractInStartOrder)
{
    run(QStringLiteral("INSERT INTO Zmluva (ID, LehotaID) VALUES (1, 12)"));
    run(QStringLiteral("INSERT INTO Zmluva (ID) VALUES (2)"));
    // Inserted out of date order on purpose. Period 13 starts before period 12, so sorting by id
    // fails the list of all periods; sorting by the displayed text would fail too, since
    // "31.12.2009" comes after "01.05.2010".
    run(C::InsertIntoLehota(period(12, 1, QDate(2020, 5, 1))));
    run(C::InsertIntoLehota(period(11, 1, QDate(2010, 5, 1))));
    run(C::InsertIntoLehota(period(13, 2, QDate(2015, 1, 1))));
    run(C::InsertIntoLehota(period(10, 1, QDate(2009, 12, 31))));

    EXPECT_EQ(ids(C::SelectLehotaByZmluvaIDAll(1)), (QList<qint64>{10, 11, 12}));
    EXPECT_EQ(ids(C::SelectLehotaByZmluvaIDAll(std::nullopt)), (QList<qint64>{10, 11, 13, 12}));
    EXPECT_EQ(ids(C::SelectLehotaByZmluvaID(1)), (QList<qint64>{10, 11, 12}));
    const QSqlRecord r = record(C::SelectLehotaByZmluvaID(1));
    EXPECT_EQ(CSqlCatalogueBase::parseDate(r.value("PrenajateOd").toString()), QDate(2009, 12, 31));
    EXPECT_EQ(r.value("PrenajateDo").toString(), QStringLiteral("30.12.2019"));
    // This test adds no HroboveMiesta row; period 12 is found through the LehotaID stored in
    // contract 1.
    EXPECT_EQ(ids(C::SelectLehotaByHroboveMiestoID(1)), QList<qint64>{12}); // the contract's current period
    // The second argument names the period to leave out. Without 12 the ends are 30.12.2019 and
    // 30.04.2020, and the later date wins although its text sorts lower. Without 11, period 12
    // supplies 30.04.2030.
    EXPECT_EQ(scalar(C::selectMaxPrenajateDoByZmluvaIDLehotaID(1, 12)).toString(), QStringLiteral("30.04.2020"));
    EXPECT_EQ(scalar(C::selectMaxPrenajateDoByZmluvaIDLehotaID(1, 11)).toString(), QStringLiteral("30.04.2030"));
}

TEST_P(CatalogueTenantsPeriods, HighestPeriodOfThePaidPeriodsContract)
{
    run(C::InsertIntoLehota(period(1, 1, QDate(2000, 1, 1))));
    run(C::InsertIntoLehota(period(2, 1, QDate(2010, 1, 1))));
    run(C::InsertIntoLehota(period(3, 2, QDate(2010, 1, 1))));
    addPayment(1, 1, 5, 0);
    addPayment(2, 2, 5, 0);
    // A null maxId means the statement must yield NULL. Period 3 exists but has no payment,
    // whereas period 1 leads to 2, the highest period of its contract.
    struct Case { qint64 lehota; QVariant maxId; };
    for (const Case &c : {Case{1, 2}, Case{2, 2}, Case{3, QVariant()}}) {
        const QVariant v = record(C::getMaxIDFromLehotaByPlatUdajeLehotaID(c.lehota)).value("maxID");
        if (c.maxId.isNull())
            EXPECT_TRUE(v.isNull()) << c.lehota;
        else
            EXPECT_EQ(v.toLongLong(), c.maxId.toLongLong()) << c.lehota;
    }
}

TEST_P(CatalogueTenantsPeriods, PaidSumsAndRateSumRecomputed)
{
    run(C::InsertIntoLehota(period(1, 7, QDate(2010, 1, 1))));
    addPayment(1, 1, 10.5, 0);
    addPayment(2, 1, 4.5, 100);
    run(C::UpdateLehotaUhradaEur(1));
    run(C::UpdateLehotaUhradaSkk(1));
    QSqlRecord r = record(QStringLiteral("SELECT UhradaEur, UhradaSKK FROM Lehota WHERE ID = 1"));
    EXPECT_DOUBLE_EQ(r.value("UhradaEur").toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(r.value("UhradaSKK").toDouble(), 100.0);
    // With no payments left the recomputed sum becomes NULL and replaces the earlier 15.
    run(QStringLiteral("DELETE FROM PlatobneUdaje"));
    run(C::UpdateLehotaUhradaEur(1));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT UhradaEur FROM Lehota WHERE ID = 1")).isNull());

    run(QStringLiteral("INSERT INTO TypHrobov (ID, Typ, SadzbaEUR) VALUES (1, 'J', '12.5')"));
    run(QStringLiteral("INSERT INTO TypHrobov (ID, Typ, SadzbaEUR) VALUES (2, 'D', '20')"));
    // Contract 7 adds up to 12.5 + 12.5 + 20 = 45. Type X has no rate row and adds nothing, and
    // place 4 belongs to contract 8.
    for (auto [id, typ, zmluva] : {std::tuple{1, "J", 7}, std::tuple{2, "J", 7}, std::tuple{3, "D", 7},
                                   std::tuple{4, "D", 8}, std::tuple{5, "X", 7}})
        run(QStringLiteral("INSERT INTO HroboveMiesta (ID, HrobTyp, ZmluvaID) VALUES (?, ?, ?)"),
            {id, QString::fromLatin1(typ), zmluva});
    run(C::UpdatePracovnaSadzbPredpis(7, 1));
    r = record(QStringLiteral("SELECT PracovnaSadzb, Predpis FROM Lehota WHERE ID = 1"));
    EXPECT_DOUBLE_EQ(r.value("PracovnaSadzb").toDouble(), 45.0);
    EXPECT_DOUBLE_EQ(r.value("Predpis").toDouble(), 450.0);
    // The first argument picks the places to sum and the second the period to write, so period 1
    // is updated although it belongs to contract 7. An empty sum gives 0 here, unlike the payment
    // sums.
    run(C::UpdatePracovnaSadzbPredpis(99, 1)); // a contract without places
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT PracovnaSadzb FROM Lehota WHERE ID = 1")).toDouble(), 0.0);
}

TEST_P(CatalogueTenantsPeriods, PlaceholderRowsOfTenantsAndPeriods)
{
    struct Case {
        const char *table;
        SqlStatement insert;
        SqlStatement count;
        SqlStatement deleteAll;
        const char *filledColumn;
        // Yields the next free id, not the highest one: 1 for an empty table, 4 once id 3 is
        // taken.
        SqlStatement next;
    };
    const QList<Case> cases = {
        {"Najomnik", C::InsertIntoNajomnikEmptyRow(3), C::selectNajomnikEmthyRow(3), C::deleteFromNajomnikEmpthyRow(),
         "DIC_ICDPH", C::getNajomnikMaxID()},
        {"Lehota", C::InsertIntoLehotaEmthyRow(3), C::selectLehotaEmthyRow(3), C::deleteFromLehotaEmpthyRow(),
         "ZmluvaID", C::getLehotaMaxID()},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(scalar(c.next).toLongLong(), 1) << c.table;
        run(c.insert);
        EXPECT_EQ(scalar(c.count).toInt(), 1) << c.table;
        EXPECT_EQ(scalar(c.next).toLongLong(), 4) << c.table;
        // One filled column is enough to stop a row counting as a placeholder. Row 3 must
        // therefore survive the delete below, while the new row 1, which has only an id, must go.
        run(QStringLiteral("UPDATE %1 SET %2 = 7 WHERE ID = 3").arg(table, QLatin1String(c.filledColumn)));
        EXPECT_EQ(scalar(c.count).toInt(), 0) << c.table;
        run(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(table));
        run(c.deleteAll);
        EXPECT_EQ(ids(SqlStatement(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table))), QList<qint64>{3}) << c.table;
    }
}

TEST_P(CatalogueTenantsPeriods, PlaceholderPeriodOfAWorkingTable)
{
    // The false condition copies the columns of Lehota without any rows. The statements below
    // reach this table under the name "#TempObdobie".
    run(QStringLiteral("CREATE TEMP TABLE tmp_TempObdobie AS SELECT * FROM Lehota WHERE 1 = 0"));
    run(QStringLiteral("INSERT INTO tmp_TempObdobie (ID, ZmluvaID) VALUES (1, 5)"));
    run(QStringLiteral("INSERT INTO tmp_TempObdobie (ID, ZmluvaID, Predpis) VALUES (2, 5, 10)"));
    run(QStringLiteral("INSERT INTO tmp_TempObdobie (ID, ZmluvaID, ModifyDate) VALUES (3, 5, ?)"),
        {QStringLiteral("2018-04-16 09:05:03")});
    // Here the contract id is part of the search and may be filled. Any other value, even just
    // ModifyDate as in row 3, disqualifies the row.
    EXPECT_EQ(scalar(C::selectLehotaEmthyRowInDB(1, 5, QStringLiteral("#TempObdobie"))).toInt(), 1);
    EXPECT_EQ(scalar(C::selectLehotaEmthyRowInDB(1, 6, QStringLiteral("#TempObdobie"))).toInt(), 0);
    EXPECT_EQ(scalar(C::selectLehotaEmthyRowInDB(2, 5, QStringLiteral("#TempObdobie"))).toInt(), 0);
    EXPECT_EQ(scalar(C::selectLehotaEmthyRowInDB(3, 5, QStringLiteral("#TempObdobie"))).toInt(), 0);
    // The refusal comes while the statement is being built, so nothing is executed against the
    // real table.
    EXPECT_THROW(C::selectLehotaEmthyRowInDB(1, 5, QStringLiteral("Lehota")), CKolvaryException);
}

// TEST_P only defines test patterns; they run once the suite is instantiated with parameters.
KOLVARY_BOTH_ENGINES(CatalogueTenantsPeriods);
