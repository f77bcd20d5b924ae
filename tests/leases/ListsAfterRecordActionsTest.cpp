#include "CDbFunctions.h"
#include "CGravePlaceEditor.h"
#include "CListCopy.h"
#include "CListDeletion.h"
#include "CVypovedSession.h"
#include "LeasesDbTest.h"
#include "ListContents.h"

#include <functional>

using namespace Qt::StringLiterals;
using Reason = CVypovedSession::Reason;

namespace {

// The five lists of the main window on the clerk's own connection, polled after each record action
// the clerk takes there, against lists built afresh on a connection of their own.
// Contract 1 (tenant 1) holds places 10 (two deceased) and 11 (one); contract 2 (tenant 2) holds
// place 12 (one deceased); contract 3 (tenant 3) place 13 (one deceased); place 14 is free with one
// deceased; tenant 4 has no contract. Every contract has a period with a payment.
class ListsAfterRecordActions : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 7, 'Horný')"_s);
        exec(u"INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (1, 'H1', 'Hrob')"_s);
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Ján Prvý'), (2, 'Eva Druhá'), (3, 'Pavol Tretí'), "
             "(4, 'Bez Zmluvy')"_s);
        for (int z = 1; z <= 3; ++z) {
            exec(u"INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, Predpis) "
                 "VALUES (?, ?, '2020-01-01', '2029-12-31', '2020-01-01', 10, 100)"_s,
                 {z, z});
            exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (?, ?, ?, ?, '2020-01-01')"_s,
                 {z, u"%1/2020"_s.arg(z), z, z});
            exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (?, ?, 10)"_s, {z, z});
        }
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, PocetPochov, ZmluvaID) "
             "VALUES (10, 7, 'A', '1', 1, 'H1', 3, 1), (11, 7, 'A', '1', 2, 'H1', 3, 1), (12, 7, 'A', '2', 1, 'H1', 3, 2), "
             "(13, 7, 'B', '1', 1, 'H1', 3, 3), (14, 7, 'B', '1', 2, 'H1', 3, NULL)"_s);
        exec(u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (20, 'Ján', 'Starý', 10), "
             "(21, 'Mária', 'Stará', 10), (22, 'Peter', 'Kráľ', 11), (23, 'Jozef', 'Malý', 12), (24, 'Anna', 'Veľká', 13), "
             "(25, 'Juraj', 'Voľný', 14)"_s);
        fresh = testDb->open(u"fresh"_s);
        for (const QString &sql : CSqlDialect::of(fresh).connectionSetup())
            SqlStatement(sql).exec(fresh);
        CDbFunctions::registerOn(fresh);
        for (int i = 0; i < kListCount; ++i) {
            lists[i] = std::make_unique<CListCopy>(conn, ListKind(i));
            lists[i]->build();
        }
    }
    void TearDown() override
    {
        for (auto &l : lists)
            l.reset();
        fresh = QSqlDatabase();
        LeasesDbTest::TearDown();
    }

    // A termination as its window saves it, under the locks the main window takes for it.
    void terminate(qint64 zmluva, qint64 najomnik, Reason reason)
    {
        ASSERT_TRUE(dm->lockRecords(zmluva, u"Zmluva"_s));
        ASSERT_TRUE(dm->lockRecords(najomnik, u"Najomnik"_s));
        {
            CVypovedSession s(*dm);
            ASSERT_EQ(s.open(zmluva), CVypovedSession::Opened::Ok);
            s.save(true, QDate(2024, 5, 1), true, u"Dôvod"_s, reason);
            s.close();
        }
        dm->unlockAllRecords();
    }
    void deleteNotice(qint64 zmluva, qint64 najomnik)
    {
        ASSERT_TRUE(dm->lockRecords(zmluva, u"Zmluva"_s));
        ASSERT_TRUE(dm->lockRecords(najomnik, u"Najomnik"_s));
        {
            CVypovedSession s(*dm);
            ASSERT_EQ(s.open(zmluva), CVypovedSession::Opened::Ok);
            EXPECT_TRUE(s.deleteNotice().passed);
            s.close();
        }
        dm->unlockAllRecords();
    }
    // A free place saved through its editor: a new one at B/2/id, or place id renamed.
    void savePlace(qint64 id, const QString &poznamka)
    {
        CGravePlaceEditor ed(*dm);
        ASSERT_TRUE(ed.open(id).passed);
        GravePlaceValues v{{u"CintorinCislo"_s, u"7"_s}, {u"HrobSekcia"_s, u"C"_s},   {u"HrobRad"_s, u"2"_s},
                           {u"HrobCislo"_s, QString::number(ed.id())}, {u"HrobTyp"_s, u"H1"_s},
                           {u"Pamiatka"_s, u"False"_s}, {u"VojnovyHrob"_s, u"False"_s}, {u"PocetPochov"_s, u"2"_s},
                           {u"Poznamka"_s, poznamka}};
        ASSERT_TRUE(ed.checkBeforeSave(v).passed);
        ed.save(v, {});
        ed.close();
    }

    QSqlDatabase fresh;
    std::unique_ptr<CListCopy> lists[kListCount];
};

} // namespace

// After each action a clerk takes from the lists, one poll leaves every list as a build would make it
// now, and so the status panel's counts (the rows of the contract, grave-place and deceased lists).
TEST_P(ListsAfterRecordActions, EveryListEqualsAFreshBuildAfterEachAction)
{
    struct Action {
        const char *name;
        std::function<void()> run;
        // The panel's counts afterwards: contract rows, grave places, deceased.
        QList<int> counts;
    };
    CListDeletion del(*dm);
    const Action actions[] = {
        {"a free place added", [&] { savePlace(-1, u"nové"_s); }, {4, 6, 6}},
        {"a free place edited", [&] { savePlace(14, u"upravené"_s); }, {4, 6, 6}},
        // Places 10 and 11 and their three deceased go with contract 1; their copies without a
        // contract take their place.
        {"contract 1 terminated for another reason", [&] { terminate(1, 1, Reason::Other); }, {4, 6, 6}},
        // Place 12 and its deceased leave the lists with their contract.
        {"contract 2 terminated cancelling its places", [&] { terminate(2, 2, Reason::Cancellation); }, {4, 5, 5}},
        {"contract 2's notice deleted", [&] { deleteNotice(2, 2); }, {4, 6, 6}},
        {"a deceased deleted", [&] { ASSERT_TRUE(del.deleteZosnuly(25, 14).passed); }, {4, 6, 5}},
        {"a payment deleted", [&] { ASSERT_TRUE(del.deletePlatUdaje(3, 3).passed); }, {4, 6, 5}},
        {"a free place deleted", [&] { ASSERT_TRUE(del.deleteHrobMiesto(14).passed); }, {4, 5, 5}},
        {"a contract deleted", [&] { ASSERT_TRUE(del.deleteZmluva(3, 3).passed); }, {3, 4, 4}},
        {"a tenant deleted", [&] { ASSERT_TRUE(del.deleteNajomnik(4).passed); }, {3, 4, 4}},
    };
    for (const Action &a : actions) {
        SCOPED_TRACE(a.name);
        a.run();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < kListCount; ++i) {
            const ListKind k = ListKind(i);
            SCOPED_TRACE(ListDefinition::pageName(k).toStdString());
            lists[i]->poll();
            EXPECT_EQ(listContents(*lists[i]), freshListContents(fresh, k));
        }
        EXPECT_EQ((QList<int>{lists[int(ListKind::Zmluva)]->rowCount(), lists[int(ListKind::HrobMiesta)]->rowCount(),
                              lists[int(ListKind::Zosnuly)]->rowCount()}),
                  a.counts);
    }
}

KOLVARY_BOTH_ENGINES(ListsAfterRecordActions);
