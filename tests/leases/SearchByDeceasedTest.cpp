#include "CZmluvyPodlaZosnulych.h"
#include "LeasesDbTest.h"
#include "TFHladatZmluvyPodlaZosnly.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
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
}

// The window: nothing to choose before a search or after one that finds nothing; a choice is kept
// after the window is gone.
TEST_P(SearchByDeceased, WindowChoosesAFoundContract)
{
    {
        TFHladatZmluvyPodlaZosnly w(*dm);
        EXPECT_FALSE(w.vybrat()->isEnabled());
        EXPECT_FALSE(w.grid()->isEnabled());
        w.searchEdit()->setText(u"nov"_s);
        w.search();
        EXPECT_EQ(w.grid()->model()->rowCount(), 2);
        EXPECT_TRUE(w.vybrat()->isEnabled());
        w.show();
        w.searchEdit()->setText(u"Derav Doz"_s);
        w.search();
        EXPECT_EQ(w.grid()->model()->rowCount(), 0);
        EXPECT_FALSE(w.vybrat()->isEnabled());
        w.choose();
        EXPECT_TRUE(TFHladatZmluvyPodlaZosnly::getSelectedID().isEmpty());
        w.searchEdit()->setText(u"kráľ"_s);
        w.search();
        w.choose();
    }
    EXPECT_EQ(TFHladatZmluvyPodlaZosnly::getSelectedID(), u"2"_s);
}

// Escape steps back before it closes: the search text goes first, then the focus moves to the control
// before "Koniec", then to the window, and only from there does Escape close it.
TEST_P(SearchByDeceased, EscapeStepsBackBeforeClosing)
{
    TFHladatZmluvyPodlaZosnly w(*dm);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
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
