#include "CDbTriggers.h"
#include "CSQLCommand.h"
#include "CZmluvyPodlaZosnulych.h"
#include "EventWait.h"
#include "LeasesDbTest.h"
#include "TFHladatZmluvyPodlaZosnly.h"
#include "TypeKeys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Contract 1 has two places (cemetery 7, A/1/4 and A/1/5) each holding a Novák; contract 2 one place with
// "100% Kráľ"; place 30 has no contract and holds another Novák.
class SearchByDeceased : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (1, 'H1', 'Jednohrob')"_s);
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Prvý Nájomník'), (2, 'Druhý')"_s);
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd) VALUES (1, '1/2010', 1, ?), (2, '2/2011', 2, ?)"_s,
             {QDate(2010, 3, 1), QDate(2011, 1, 1)});
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) VALUES "
             "(10, 7, 'A', '1', 4, 'H1', 1), (11, 7, 'A', '1', 5, 'H1', 1), (20, 7, 'B', '1', 1, 'H1', 2), "
             "(30, 7, 'C', '1', 1, 'H1', NULL)"_s);
        exec(u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (1, 'Ján', 'Novák', 10), "
             "(2, 'Mária', 'Nováková', 11), (3, '100%', 'Kráľ', 20), (4, 'Peter', 'Novák', 30)"_s);
    }
    // Shows the window, types the text and tabs into the grid, as a clerk does.
    static void searchAndTabIn(TFHladatZmluvyPodlaZosnly &w, const QString &text)
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kEventWaitMs));
        typeKeys(w.searchEdit(), text);
        QTest::keyClick(w.searchEdit(), Qt::Key_Tab);
        ASSERT_TRUE(w.grid()->hasFocus());
    }
    // Contracts K19564 .. K20000, each with one place (cemetery 8, Z/1/0 .. Z/1/436) of one Eva Bloková:
    // contract numbers counted down from the highest ID, so that the order by number is not the order of
    // the IDs nor of the places.
    static constexpr int kBlokova = CZmluvyPodlaZosnulych::kBlockRows * 2 + 37;
    void addBlokova()
    {
        for (int i = 0; i < kBlokova; ++i) {
            const int id = 100 + i;
            exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (?, ?, 1)"_s, {id, u"K%1"_s.arg(20000 - i)});
            exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
                 "VALUES (?, 8, 'Z', '1', ?, 'H1', ?)"_s,
                 {1000 + i, i, id});
            exec(u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (?, 'Eva', 'Bloková', ?)"_s, {1000 + i, 1000 + i});
        }
    }
    QStringList found(const QString &text)
    {
        QStringList out;
        for (const auto &r : CZmluvyPodlaZosnulych::search(conn, text))
            out << r.cislo + u" "_s + r.hrobMiesto;
        return out;
    }
};

} // namespace

// A part of "first name surname" in any letter case (Slovak capitals too); a contract with two matching
// places comes twice; a place without contract is not found; "%" is a plain character.
TEST_P(SearchByDeceased, FindsContractsOncePerMatchingPlace)
{
    const QStringList both{u"1/2010 7 | A | 1 | 4"_s, u"1/2010 7 | A | 1 | 5"_s};
    EXPECT_EQ(found(u"nov"_s), both);
    EXPECT_EQ(found(u"JÁN NOVÁK"_s), QStringList{u"1/2010 7 | A | 1 | 4"_s});
    EXPECT_EQ(found(u"RIA NOVÁKO"_s), QStringList{u"1/2010 7 | A | 1 | 5"_s});
    EXPECT_TRUE(found(u"Derav Doz"_s).isEmpty());
    EXPECT_EQ(found(u"%"_s), QStringList{u"2/2011 7 | B | 1 | 1"_s});
    EXPECT_TRUE(found(u"_"_s).isEmpty());
    EXPECT_TRUE(found(u"O'Neil"_s).isEmpty());
    EXPECT_TRUE(found(u"   "_s).isEmpty());
    const auto rows = CZmluvyPodlaZosnulych::search(conn, u"nov"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).menoPriezvisko, u"Prvý Nájomník"_s);
    EXPECT_EQ(rows.at(0).popis, u"Jednohrob"_s);
    EXPECT_EQ(rows.at(0).zmlOd, QDate(2010, 3, 1));
    EXPECT_EQ(rows.at(0).id, u"1"_s);

    // A second place at the same position under the same contract reads alike: the search shows it once.
    exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) VALUES "
         "(12, 7, 'A', '1', 5, 'H1', 1)"_s);
    exec(u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (5, 'Oto', 'Novák', 12)"_s);
    EXPECT_EQ(found(u"nov"_s), both);

    // A block shows the contract and its tenant as they are when it is read; a contract gone since leaves
    // its row in place, with its ID and place, and the rows after it where they were.
    exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd) VALUES (3, '0/2009', 2, ?)"_s, {QDate(2009, 1, 1)});
    exec(u"UPDATE HroboveMiesta SET ZmluvaID = 3 WHERE ID = 30"_s);
    CZmluvyPodlaZosnulych search(conn);
    ASSERT_EQ(search.find(u"nov"_s), 3);
    exec(u"UPDATE HroboveMiesta SET ZmluvaID = NULL WHERE ID = 30"_s);
    exec(u"DELETE FROM Zmluva WHERE ID = 3"_s);
    exec(u"UPDATE Najomnik SET MenoPriezvisko = 'Nový Nájomník' WHERE ID = 1"_s);
    EXPECT_EQ(search.row(0).id, u"3"_s);
    EXPECT_EQ(search.row(0).cislo, QString());
    EXPECT_EQ(search.row(0).hrobMiesto, u"7 | C | 1 | 1"_s);
    EXPECT_EQ(search.row(1).cislo, u"1/2010"_s);
    EXPECT_EQ(search.row(1).hrobMiesto, u"7 | A | 1 | 4"_s);
    EXPECT_EQ(search.row(1).menoPriezvisko, u"Nový Nájomník"_s);
    EXPECT_EQ(search.row(1).zmlOd, QDate(2010, 3, 1));
    EXPECT_EQ(search.row(2).hrobMiesto, u"7 | A | 1 | 5"_s);
}

// In a SQLite file a text of three letters or more is looked up by its trigrams (a name the trigram table
// lacks is not found by them), a shorter one or one with LIKE's wildcards by reading the keys.
TEST_P(SearchByDeceased, SqliteATextOfThreeLettersIsLookedUpByItsTrigrams)
{
    if (GetParam() != DbEngine::SQLite)
        GTEST_SKIP() << "the server chooses its index itself";
    const QStringList both{u"1/2010 7 | A | 1 | 4"_s, u"1/2010 7 | A | 1 | 5"_s};
    EXPECT_EQ(found(u"novák"_s), both);
    exec(u"DELETE FROM %1 WHERE rowid = 2"_s.arg(CDbTriggers::deceasedTrigramTable()));
    EXPECT_EQ(found(u"novák"_s), QStringList{u"1/2010 7 | A | 1 | 4"_s});
    EXPECT_EQ(found(u"nov"_s), QStringList{u"1/2010 7 | A | 1 | 4"_s});
    EXPECT_EQ(found(u"no"_s), both);
    // "%" and "_" stay plain characters.
    EXPECT_EQ(found(u"0% k"_s), QStringList{u"2/2011 7 | B | 1 | 1"_s});
    EXPECT_TRUE(found(u"0%k"_s).isEmpty());
    EXPECT_TRUE(found(u"n_v"_s).isEmpty());
}

// The window: nothing to choose before a search or after one that finds nothing; a choice is kept
// after the window is gone.
TEST_P(SearchByDeceased, WindowChoosesAFoundContract)
{
    {
        TFHladatZmluvyPodlaZosnly w(*dm);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kEventWaitMs));
        EXPECT_FALSE(w.vybrat()->isEnabled());
        EXPECT_FALSE(w.grid()->isEnabled());
        const auto typeAndSearch = [&](const QString &text) {
            w.searchEdit()->setFocus();
            QTest::keyClick(w.searchEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w.searchEdit(), Qt::Key_Delete);
            typeKeys(w.searchEdit(), text);
            QTest::keyClick(w.searchEdit(), Qt::Key_Return);
        };
        typeAndSearch(u"nov"_s);
        EXPECT_EQ(w.grid()->model()->rowCount(), 2);
        EXPECT_EQ(w.grid()->model()->index(1, 5).data().toString(), u"7 | A | 1 | 5"_s);
        EXPECT_TRUE(w.vybrat()->isEnabled());
        typeAndSearch(u"Derav Doz"_s);
        EXPECT_EQ(w.grid()->model()->rowCount(), 0);
        EXPECT_FALSE(w.vybrat()->isEnabled());
        QTest::mouseClick(w.vybrat(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(TFHladatZmluvyPodlaZosnly::getSelectedID().isEmpty());
        typeAndSearch(u"kráľ"_s);
        ASSERT_TRUE(w.grid()->isEnabled());
        QTest::keyClick(w.searchEdit(), Qt::Key_Tab);
        ASSERT_TRUE(w.grid()->hasFocus());
        QTest::keyClick(w.grid(), Qt::Key_Return);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(TFHladatZmluvyPodlaZosnly::getSelectedID(), u"2"_s);
}

// A search finding more rows than one block reads: every row comes in the search's order whichever
// block is asked first, the window scrolled to its last row shows it, and a new search starts afresh.
TEST_P(SearchByDeceased, RowsOfManyBlocksComeInOrder)
{
    constexpr int kPlaces = kBlokova;
    addBlokova();
    CZmluvyPodlaZosnulych found(conn);
    ASSERT_EQ(found.find(u"bloková"_s), kPlaces);
    // The last block first, then the rest backwards.
    QStringList numbers;
    for (int i = kPlaces - 1; i >= 0; --i)
        numbers.prepend(found.row(i).cislo);
    ASSERT_EQ(numbers.size(), kPlaces);
    for (int i = 0; i < kPlaces; ++i)
        EXPECT_EQ(numbers.at(i), u"K%1"_s.arg(20000 - kPlaces + 1 + i)) << "row " << i;
    EXPECT_EQ(found.row(kPlaces).cislo, QString());
    EXPECT_EQ(found.row(kPlaces - 1).hrobMiesto, u"8 | Z | 1 | 0"_s);
    EXPECT_EQ(found.find(u"nov"_s), 2);
    EXPECT_EQ(found.row(0).cislo, u"1/2010"_s);
    EXPECT_EQ(found.row(2).cislo, QString());

    TFHladatZmluvyPodlaZosnly w(*dm);
    ASSERT_NO_FATAL_FAILURE(searchAndTabIn(w, u"bloková"_s));
    QTest::keyClick(w.grid(), Qt::Key_End, Qt::ControlModifier);
    const QModelIndex last = w.grid()->currentIndex();
    EXPECT_EQ(last.row(), kPlaces - 1);
    EXPECT_EQ(last.siblingAtColumn(1).data().toString(), u"K20000"_s);
}

// A search after one of many rows writes beside those rows rather than first waiting for them to be
// emptied: they stay until a later search needs their table, and each search shows its own rows only.
TEST_P(SearchByDeceased, ASearchAfterOneOfManyRowsWritesBesideThem)
{
    addBlokova();
    const auto held = [this] {
        qint64 rows = 0;
        for (const QString &table : {u"tmp_ZmluvyNajdene"_s, u"tmp_ZmluvyNajdene_2"_s}) {
            if (CWorkingTable::exists(conn, table)) {
                QSqlQuery q = SqlStatement(u"SELECT COUNT(*) FROM "_s + table).exec(conn);
                rows += q.next() ? q.value(0).toLongLong() : 0;
            }
        }
        return rows;
    };
    EXPECT_EQ(found(u"bloková"_s).size(), kBlokova);
    {
        CZmluvyPodlaZosnulych none(conn);
        EXPECT_EQ(none.find(u"Qxzwv"_s), 0);
        EXPECT_EQ(none.row(0).id, QString());
    }
    EXPECT_EQ(held(), kBlokova);
    const QStringList both{u"1/2010 7 | A | 1 | 4"_s, u"1/2010 7 | A | 1 | 5"_s};
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(found(u"nov"_s), both) << "round " << round;
        const QStringList many = found(u"bloková"_s);
        ASSERT_EQ(many.size(), kBlokova) << "round " << round;
        EXPECT_EQ(many.first(), u"K19564 8 | Z | 1 | 436"_s);
        EXPECT_EQ(many.last(), u"K20000 8 | Z | 1 | 0"_s);
        EXPECT_TRUE(found(u"Qxzwv"_s).isEmpty()) << "round " << round;
    }
    // No more than the rows of the last two searches are held.
    EXPECT_EQ(held(), kBlokova);
}

// A text that many names contain is searched a piece at a time, the contracts in the search's order:
// the first rows come at once, the rest follow a piece at each step, and once complete the rows are those
// one statement finds, in its order (numbers that repeat, contracts without a number where the engine
// puts them, places that read alike once), whatever was read before they all came. The window shows the
// first rows with "Hľadám…", finds the rest while it answers keys, and keeps the row the clerk is on.
TEST_P(SearchByDeceased, AManyRowSearchComesInPiecesAndEndsAsOneStatementFindsIt)
{
    const int contracts = CZmluvyPodlaZosnulych::kPieceContracts * 2 + 500;
    const QString n = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s.arg(contracts);
    exec(n + u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) SELECT 1000 + i, CASE WHEN i % 97 = 0 THEN NULL "
                "ELSE 'K' || CAST(i % 1500 AS VARCHAR(10)) END, 1 + i % 2 FROM n"_s);
    exec(n + u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
                "SELECT 10000 + i, 9, 'P', '1', i, 'H1', 1000 + i FROM n"_s);
    // Every fourth place's deceased is someone else; the first ten contracts have a second place at the
    // same position.
    exec(n + u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) SELECT 10000 + i, 'Eva', "
                "CASE WHEN i % 4 = 0 THEN 'Iný' ELSE 'Bloková' END, 10000 + i FROM n"_s);
    exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
         "SELECT 20000 + ID - 10000, 9, 'P', '1', HrobCislo, 'H1', ZmluvaID FROM HroboveMiesta WHERE ID BETWEEN 10001 AND 10010"_s);
    exec(u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) SELECT ID, 'Ema', 'Bloková', ID FROM HroboveMiesta "
         "WHERE ID BETWEEN 20001 AND 20010"_s);

    // What one statement finds, in the search's order.
    QStringList expected;
    {
        const SqlStatement all = CSQLCommand::getZmluvaFromZoznamZmluvaByZosnulych(u"bloková"_s);
        QSqlQuery q = SqlStatement(u"SELECT f.ID, f.hrobMiesto FROM ("_s + all.sql + u") f ORDER BY f.Cislo, f.ID, f.hrobMiesto, f.Popis"_s,
                                   all.values)
                          .exec(conn);
        while (q.next())
            expected << q.value(0).toString() + u" "_s + q.value(1).toString();
    }
    ASSERT_GT(expected.size(), CZmluvyPodlaZosnulych::kFewDeceased);

    CZmluvyPodlaZosnulych found(conn);
    const int first = found.find(u"bloková"_s);
    EXPECT_FALSE(found.isComplete());
    EXPECT_GE(first, CZmluvyPodlaZosnulych::kFirstRows);
    EXPECT_LT(first, expected.size());
    // Rows read before the rest came, the last of them in a block the next pieces fill up.
    QStringList early;
    for (int i = 0; i < first; ++i)
        early << found.row(i).id + u" "_s + found.row(i).hrobMiesto;
    int steps = 0;
    for (bool more = true; more; ++steps)
        more = found.step();
    EXPECT_GE(steps, 2);
    ASSERT_EQ(found.rowCount(), expected.size());
    QStringList rows;
    for (int i = 0; i < found.rowCount(); ++i)
        rows << found.row(i).id + u" "_s + found.row(i).hrobMiesto;
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(early, expected.mid(0, first));
    EXPECT_EQ(found.row(0).menoPriezvisko, QStringLiteral("Druhý"));

    TFHladatZmluvyPodlaZosnly w(*dm);
    ASSERT_NO_FATAL_FAILURE(searchAndTabIn(w, u"bloková"_s));
    EXPECT_TRUE(w.isSearching());
    EXPECT_TRUE(w.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly) != nullptr);
    const auto searchingShown = [&] {
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->text() == u"Hľadám…"_s)
                return l->isVisible();
        return false;
    };
    EXPECT_TRUE(searchingShown());
    if (const QString dir = qEnvironmentVariable("KOLVARY_SCREENSHOT_DIR"); !dir.isEmpty())
        w.grab().save(dir + u"/kolvary-search-by-deceased.png"_s);
    QTest::keyClick(w.grid(), Qt::Key_Down);
    QTest::keyClick(w.grid(), Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return !w.isSearching(); })) << "the search never ended";
    EXPECT_FALSE(searchingShown());
    EXPECT_EQ(w.grid()->model()->rowCount(), expected.size());
    EXPECT_EQ(w.grid()->currentIndex().row(), 2);
    EXPECT_TRUE(w.vybrat()->isEnabled());
    QTest::keyClick(w.grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.grid()->currentIndex().row(), expected.size() - 1);
    EXPECT_EQ(w.grid()->currentIndex().siblingAtColumn(5).data().toString(), expected.last().section(u' ', 1));

    // A new search while one is under way replaces it.
    QTest::mouseClick(w.searchEdit(), Qt::LeftButton);
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    ASSERT_TRUE(w.isSearching());
    QTest::keyClick(w.searchEdit(), Qt::Key_A, Qt::ControlModifier);
    typeKeys(w.searchEdit(), u"iný"_s);
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    EXPECT_FALSE(w.isSearching());
    EXPECT_EQ(w.grid()->model()->rowCount(), contracts / 4);
    EXPECT_EQ(w.grid()->currentIndex().row(), 0);
}

// Escape steps back before it closes: the search text goes first, then the focus moves to the control
// before "Koniec", then to the window, and only from there does Escape close it.
TEST_P(SearchByDeceased, EscapeStepsBackBeforeClosing)
{
    TFHladatZmluvyPodlaZosnly w(*dm);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kEventWaitMs));
    const auto escape = [&] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape); };
    w.searchEdit()->setFocus();
    QTest::keyClicks(w.searchEdit(), u"nov"_s);
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    ASSERT_EQ(w.grid()->model()->rowCount(), 2);
    escape();
    EXPECT_TRUE(w.searchEdit()->text().isEmpty());
    EXPECT_TRUE(w.searchEdit()->hasFocus());
    escape();
    EXPECT_TRUE(w.vybrat()->hasFocus());
    escape();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.hasFocus());
    escape();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(TFHladatZmluvyPodlaZosnly::getSelectedID().isEmpty());
}

KOLVARY_BOTH_ENGINES(SearchByDeceased);
