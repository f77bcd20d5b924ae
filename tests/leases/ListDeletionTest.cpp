#include "CContractSave.h"
#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CListDeletion.h"
#include "CUsersConsolWindowText.h"
#include "LeasesDbTest.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Two contracts of one cemetery, each with a tenant, a grave place with a deceased, two lease periods
// (the later one has payments), and a termination notice; contract 2 is the bystander that must survive.
// Grave place 30 is free, with two deceased; tenant 9 has no contract.
class ListDeletion : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 7, 'Horný')"_s);
        exec(u"INSERT INTO TypHrobov (ID, Typ) VALUES (4, 'H1')"_s);
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Prvý'), (2, 'Druhý'), (9, 'Bez zmluvy')"_s);
        for (int z = 1; z <= 2; ++z) {
            exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (?, ?, ?)"_s, {z, u"%1/2010"_s.arg(z), z});
            exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo, HrobTyp, ZmluvaID) VALUES (?, 7, ?, 'H1', ?)"_s,
                 {10 * z, 10 * z, z});
            exec(u"INSERT INTO Zosnuly (ID, Priezvisko, HroboveMiestoID) VALUES (?, 'Z', ?)"_s, {10 * z, 10 * z});
            exec(u"INSERT INTO Lehota (ID, ZmluvaID, HroboveMiestoID, UhradaEur) VALUES (?, ?, ?, 0), (?, ?, ?, 30)"_s,
                 {10 * z, z, 10 * z, 10 * z + 1, z, 10 * z});
            exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (?, ?, 10), (?, ?, 20), (?, ?, 5)"_s,
                 {10 * z, 10 * z + 1, 10 * z + 1, 10 * z + 1, 10 * z + 2, 10 * z});
            exec(u"INSERT INTO Vypoved (ID, ZmlID, DovodInt) VALUES (?, ?, 1)"_s, {z, z});
        }
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo, HrobTyp) VALUES (30, 7, 30, 'H1')"_s);
        exec(u"INSERT INTO Zosnuly (ID, Priezvisko, HroboveMiestoID) VALUES (30, 'A', 30), (31, 'B', 30)"_s);
        other = newUser();
    }
    void TearDown() override
    {
        other.reset();
        LeasesDbTest::TearDown();
    }
    // Rows of every table that hang on a contract, then the other tables' totals.
    QList<qint64> contractRows(int z)
    {
        return {count(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE LehotaID IN (SELECT ID FROM Lehota WHERE ZmluvaID = ?)"_s, {z}),
                count(u"SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?"_s, {z}),
                count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID IN (SELECT ID FROM HroboveMiesta WHERE ZmluvaID = ?)"_s, {z}),
                count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID = ?"_s, {z}),
                count(u"SELECT COUNT(*) FROM Vypoved WHERE ZmlID = ?"_s, {z}),
                count(u"SELECT COUNT(*) FROM Zmluva WHERE ID = ?"_s, {z})};
    }
    QList<qint64> totals()
    {
        QList<qint64> t;
        for (const char *tb : {"PlatobneUdaje", "Lehota", "Zosnuly", "HroboveMiesta", "Vypoved", "Zmluva", "Najomnik",
                               "Cintorin", "TypHrobov"})
            t << count(u"SELECT COUNT(*) FROM %1"_s.arg(QLatin1StringView(tb)));
        return t;
    }
    static void expectLocked(const CEditCheck &c)
    {
        EXPECT_FALSE(c.passed);
        EXPECT_EQ(c.code, u"53"_s);
        EXPECT_EQ(c.text, CErrorText::instance().getErrorMsg(53) + u" - Zmazanie nebolo uspesné!!"_s);
    }

    std::unique_ptr<TDMDefault> other;
};

} // namespace

TEST_P(ListDeletion, ContractGoesWithEverythingOnItAndNothingElse)
{
    CListDeletion del(*dm);
    const QList<qint64> before = totals();
    const QList<qint64> bystander = contractRows(2);
    ASSERT_TRUE(del.deleteZmluva(1, 1).passed);
    EXPECT_EQ(contractRows(1), QList<qint64>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(contractRows(2), bystander);
    const QList<qint64> after = totals();
    // Payments 3, periods 2, deceased 1, places 1, notices 1, contracts 1; tenants and code lists stay.
    const QList<qint64> removed{3, 2, 1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i] - after[i], removed[i]) << "table " << i;
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = 30"_s), 2);
}

// The question names everything that goes with the contract, each with its count in the form Slovak
// wants after it (1, 2 to 4, 5 and more), and the verb agrees; a contract with nothing on it gets the plain
// question. The place's own question still names its deceased.
TEST_P(ListDeletion, ContractQuestionNamesWhatGoesWithIt)
{
    exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (5, '5/2011', 1), (6, '6/2011', 1), (7, '7/2011', 1), "
         "(8, '8/2011', 1), (9, '9/2011', 1), (10, '10/2011', 1), (11, '11/2011', 1), (12, '12/2011', 1)"_s);
    // Contract 1 gets a second place without deceased; 5 has one empty place; 6 nothing.
    exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo, ZmluvaID) VALUES (50, 7, 50, 5), (51, 7, 51, 1)"_s);
    // Contract 7: five places, the first with six deceased.
    for (int i = 0; i < 5; ++i)
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo, ZmluvaID) VALUES (?, 7, ?, 7)"_s, {70 + i, 70 + i});
    for (int i = 0; i < 6; ++i)
        exec(u"INSERT INTO Zosnuly (ID, Priezvisko, HroboveMiestoID) VALUES (?, 'Z', 70)"_s, {700 + i});
    // Contract 8: three periods; 9: one period with five payments.
    exec(u"INSERT INTO Lehota (ID, ZmluvaID) VALUES (80, 8), (81, 8), (82, 8), (90, 9)"_s);
    for (int i = 0; i < 5; ++i)
        exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (?, 90, 1)"_s, {900 + i});
    // Contract 10: four places alone; 11: five places alone; 12: four periods with five payments on one.
    for (int i = 0; i < 4; ++i)
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo, ZmluvaID) VALUES (?, 7, ?, 10)"_s, {100 + i, 100 + i});
    for (int i = 0; i < 5; ++i)
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo, ZmluvaID) VALUES (?, 7, ?, 11)"_s, {110 + i, 110 + i});
    exec(u"INSERT INTO Lehota (ID, ZmluvaID) VALUES (120, 12), (121, 12), (122, 12), (123, 12)"_s);
    for (int i = 0; i < 5; ++i)
        exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (?, 120, 1)"_s, {1200 + i});
    const QString ask = u"\r"_s + CUsersConsolWindowText::getText(5);
    struct Case {
        qint64 contract;
        QString question;
    };
    for (const Case &c :
         {Case{1, u"Vymazaním zmluvy sa vymažú aj 2 hrobové miesta, 1 zosnulý, 2 nájomné obdobia, 3 platby a 1 výpoveď."_s + ask},
          Case{5, u"Vymazaním zmluvy sa vymaže aj 1 hrobové miesto."_s + ask},
          Case{6, CUsersConsolWindowText::getText(5)},
          Case{7, u"Vymazaním zmluvy sa vymažú aj 5 hrobových miest a 6 zosnulých."_s + ask},
          Case{8, u"Vymazaním zmluvy sa vymažú aj 3 nájomné obdobia."_s + ask},
          Case{9, u"Vymazaním zmluvy sa vymažú aj 1 nájomné obdobie a 5 platieb."_s + ask},
          Case{10, u"Vymazaním zmluvy sa vymažú aj 4 hrobové miesta."_s + ask},
          Case{11, u"Vymazaním zmluvy sa vymaže aj 5 hrobových miest."_s + ask},
          Case{12, u"Vymazaním zmluvy sa vymažú aj 4 nájomné obdobia a 5 platieb."_s + ask}}) {
        SCOPED_TRACE(c.contract);
        const CListDeletion::Prepared p = CListDeletion(*dm).prepareZmluva(c.contract);
        EXPECT_TRUE(p.refusal.passed);
        EXPECT_EQ(p.question, c.question);
    }
    // The counts are those the delete removes.
    const QList<qint64> before = totals();
    ASSERT_TRUE(CListDeletion(*dm).deleteZmluva(7, 1).passed);
    const QList<qint64> after = totals();
    EXPECT_EQ(before[2] - after[2], 6);
    EXPECT_EQ(before[3] - after[3], 5);
    const CErrorText &e = CErrorText::instance();
    EXPECT_EQ(CListDeletion(*dm).prepareHrobMiesto(30).question,
              e.getErrorMsg(26) + u" "_s + e.getErrorMsg(27) + CUsersConsolWindowText::getText(5));
}

// A contract without lease periods, without grave places, or with neither, is deleted as well.
TEST_P(ListDeletion, ContractWithoutPeriodsOrPlacesIsDeleted)
{
    struct Case {
        bool periods, places;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "periods " << c.periods << " places " << c.places);
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (5, '5/2011', 1)"_s);
        if (c.periods)
            exec(u"INSERT INTO Lehota (ID, ZmluvaID) VALUES (50, 5)"_s);
        if (c.places)
            exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo, ZmluvaID) VALUES (50, 7, 50, 5)"_s);
        EXPECT_TRUE(CListDeletion(*dm).deleteZmluva(5, 1).passed);
        EXPECT_EQ(contractRows(5), QList<qint64>({0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(contractRows(1)[5], 1);
}

// Whatever record of the contract another user holds, nothing at all is deleted; once released it goes.
TEST_P(ListDeletion, ContractLockedElsewhereIsKeptWhole)
{
    struct Case {
        const char *table;
        qint64 id;
    };
    for (const Case c : {Case{"Lehota", 11}, Case{"Lehota", 10}, Case{"HroboveMiesta", 10}, Case{"Zmluva", 1},
                         Case{"Najomnik", 1}}) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const QList<qint64> before = totals();
        ASSERT_TRUE(other->lockRecords(c.id, table));
        expectLocked(CListDeletion(*dm).deleteZmluva(1, 1));
        EXPECT_EQ(totals(), before);
        EXPECT_TRUE(other->unlockRecords(c.id, table));
    }
    EXPECT_TRUE(CListDeletion(*dm).deleteZmluva(1, 1).passed);
    EXPECT_EQ(contractRows(1)[5], 0);
    // The tests only look: the other connection can lock what the delete tested.
    EXPECT_TRUE(other->lockRecords(2, u"Zmluva"_s));
}

// A lock taken after the first test is still seen inside the transaction: nothing is written.
TEST_P(ListDeletion, TransactionRefusedInsideWritesNothing)
{
    const QList<qint64> before = totals();
    bool asked = false;
    EXPECT_FALSE(dm->adsConnExecute({SqlStatement(u"DELETE FROM Zmluva WHERE ID = ?"_s, {1})}, [&] {
        asked = true;
        return false;
    }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(totals(), before);
    // The connection is usable afterwards: no transaction was left open.
    EXPECT_TRUE(dm->adsConnExecute({SqlStatement(u"DELETE FROM Zmluva WHERE ID = ?"_s, {1})}, [] { return true; }));
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zmluva"_s), 1);
}

TEST_P(ListDeletion, GravePlaceUnderContractIsRefused)
{
    const CListDeletion::Prepared p = CListDeletion(*dm).prepareHrobMiesto(10);
    EXPECT_FALSE(p.refusal.passed);
    EXPECT_EQ(p.refusal.code, u"25"_s);
    EXPECT_EQ(p.refusal.text, CErrorText::instance().getErrorMsg(25));
}

TEST_P(ListDeletion, FreeGravePlaceGoesWithItsDeceased)
{
    CListDeletion del(*dm);
    const CErrorText &e = CErrorText::instance();
    EXPECT_EQ(del.prepareHrobMiesto(30).question,
              e.getErrorMsg(26) + u" "_s + e.getErrorMsg(27) + CUsersConsolWindowText::getText(5));
    ASSERT_TRUE(del.deleteHrobMiesto(30).passed);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ID = 30"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly"_s), 2); // those of the contracts' places
    exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo) VALUES (31, 7, 31)"_s);
    EXPECT_EQ(del.prepareHrobMiesto(31).question, CUsersConsolWindowText::getText(5));
}

TEST_P(ListDeletion, GravePlaceRefusedWhileItOrItsCodeListsAreLocked)
{
    struct Case {
        const char *table;
        qint64 id;
    };
    for (const Case c : {Case{"HroboveMiesta", 30}, Case{"Cintorin", 1}, Case{"TypHrobov", 4}}) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(other->lockRecords(c.id, QString::fromLatin1(c.table)));
        expectLocked(CListDeletion(*dm).deleteHrobMiesto(30));
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = 30"_s), 2);
        other->unlockRecords(c.id, QString::fromLatin1(c.table));
    }
}

TEST_P(ListDeletion, DeceasedRefusedWhileItOrItsPlaceIsLocked)
{
    CListDeletion del(*dm);
    EXPECT_EQ(del.prepareZosnuly().question, CUsersConsolWindowText::getText(6));
    ASSERT_TRUE(other->lockRecords(30, u"HroboveMiesta"_s));
    expectLocked(del.deleteZosnuly(30, 30));
    other->unlockRecords(30, u"HroboveMiesta"_s);
    ASSERT_TRUE(other->lockRecords(30, u"Zosnuly"_s));
    expectLocked(del.deleteZosnuly(30, 30));
    other->unlockRecords(30, u"Zosnuly"_s);
    ASSERT_TRUE(del.deleteZosnuly(30, 30).passed);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = 30"_s), 1);
}

TEST_P(ListDeletion, PaymentOfAnOlderPeriodIsRefusedWithMessage19)
{
    try {
        CListDeletion(*dm).preparePlatUdaje(10);
        FAIL() << "no refusal";
    } catch (const CKolvaryException &e) {
        EXPECT_EQ(CKolvaryException::messageOf(e), CErrorText::instance().getErrorMsg(19));
    }
    EXPECT_EQ(CListDeletion(*dm).preparePlatUdaje(11).question, CUsersConsolWindowText::getText(6));
}

// The latest period's payment goes, the period's paid sum follows, and the period is free again.
TEST_P(ListDeletion, PaymentDeleteRecomputesThePeriodUnderItsLock)
{
    ASSERT_TRUE(CListDeletion(*dm).deletePlatUdaje(10, 11).passed);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = 10"_s), 0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 11"_s).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 21"_s).toDouble(), 30.0);
    EXPECT_TRUE(dm->lockTableList().isEmpty() || dm->lockTableList().first().idList.isEmpty());
    EXPECT_TRUE(other->lockRecords(11, u"Lehota"_s));
}

// The contract's lock counts too: the contract editor writes the payments it loaded back when it saves.
TEST_P(ListDeletion, PaymentRefusedWhileItOrItsPeriodIsLocked)
{
    struct Case {
        const char *table;
        qint64 id;
    };
    for (const Case c : {Case{"PlatobneUdaje", 10}, Case{"Lehota", 11}, Case{"Zmluva", 1}}) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(other->lockRecords(c.id, QString::fromLatin1(c.table)));
        expectLocked(CListDeletion(*dm).deletePlatUdaje(10, 11));
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = 10"_s), 1);
        EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 11"_s).toDouble(), 30.0);
        other->unlockRecords(c.id, QString::fromLatin1(c.table));
    }
}

TEST_P(ListDeletion, TenantWithContractsIsRefusedEvenWhenTheyEnded)
{
    exec(u"UPDATE Zmluva SET ZmlDo = ? WHERE ID = 1"_s, {QDate(2015, 1, 1)});
    const CListDeletion::Prepared p = CListDeletion(*dm).prepareNajomnik(1);
    EXPECT_FALSE(p.refusal.passed);
    EXPECT_EQ(p.refusal.code, u"18"_s);
    EXPECT_EQ(p.refusal.text, CErrorText::instance().getErrorMsg(18));
}

TEST_P(ListDeletion, TenantWithoutContractsGoesOnceFree)
{
    CListDeletion del(*dm);
    EXPECT_EQ(del.prepareNajomnik(9).question, CUsersConsolWindowText::getText(6));
    ASSERT_TRUE(other->lockRecords(9, u"Najomnik"_s));
    expectLocked(del.deleteNajomnik(9));
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik WHERE ID = 9"_s), 1);
    other->unlockRecords(9, u"Najomnik"_s);
    ASSERT_TRUE(del.deleteNajomnik(9).passed);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik"_s), 2);
}

// The question may stay open a while: a grave place that another clerk gave to a contract meanwhile, or
// a tenant who got a contract meanwhile, is refused as it would have been before the question, and
// nothing is deleted.
TEST_P(ListDeletion, RefusalsAreTestedAgainWhenTheDeleteRuns)
{
    CListDeletion del(*dm);
    ASSERT_TRUE(del.prepareHrobMiesto(30).refusal.passed);
    exec(u"UPDATE HroboveMiesta SET ZmluvaID = 1 WHERE ID = 30"_s);
    const CEditCheck place = del.deleteHrobMiesto(30);
    EXPECT_FALSE(place.passed);
    EXPECT_EQ(place.code, u"25"_s);
    EXPECT_EQ(place.text, CErrorText::instance().getErrorMsg(25));
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ID = 30"_s), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = 30"_s), 2);

    ASSERT_TRUE(del.prepareNajomnik(9).refusal.passed);
    exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (3, '3/2010', 9)"_s);
    const CEditCheck tenant = del.deleteNajomnik(9);
    EXPECT_FALSE(tenant.passed);
    EXPECT_EQ(tenant.code, u"18"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Najomnik WHERE ID = 9"_s), 1);
    EXPECT_TRUE(CContractSave::heldLocks(*dm).isEmpty());
}

KOLVARY_BOTH_ENGINES(ListDeletion);
